#include "lc_camera_directshow.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/capture/media.h"

namespace cap = platform::capture;
using lumacore::CaptureManager;

namespace {
// Doubles cross to the device as 32-bit integers: truncated, and the most
// negative value when out of the 32-bit range (NaN too).
long toDeviceValue(double v) {
  if (!(v >= double(INT_MIN) && v <= double(INT_MAX))) return INT_MIN;
  return long(int32_t(v));
}

struct PropMap {
  int property;
  cap::PropSet set;
  int id;
};
// Properties read and written through the device's standard interfaces.
constexpr PropMap kPropMap[] = {
    {LC_PROP_BRIGHTNESS, cap::PropSet::VideoProcAmp, cap::vpa::Brightness},
    {LC_PROP_CONTRAST, cap::PropSet::VideoProcAmp, cap::vpa::Contrast},
    {LC_PROP_HUE, cap::PropSet::VideoProcAmp, cap::vpa::Hue},
    {LC_PROP_SATURATION, cap::PropSet::VideoProcAmp, cap::vpa::Saturation},
    {LC_PROP_GAMMA, cap::PropSet::VideoProcAmp, cap::vpa::Gamma},
    {LC_PROP_SHARPNESS, cap::PropSet::VideoProcAmp, cap::vpa::Sharpness},
    {LC_PROP_GAIN, cap::PropSet::VideoProcAmp, cap::vpa::Gain},
    {LC_PROP_EXPOSURE, cap::PropSet::CameraControl, cap::cc::Exposure},
    {LC_PROP_AUTO_WB, cap::PropSet::VideoProcAmp, cap::vpa::WhiteBalance},
    {LC_PROP_WB_TEMPERATURE, cap::PropSet::VideoProcAmp, cap::vpa::WhiteBalance},
    {LC_PROP_IRIS, cap::PropSet::CameraControl, cap::cc::Iris},
};
const PropMap *findProp(int property) {
  for (const PropMap &m : kPropMap)
    if (m.property == property) return &m;
  return nullptr;
}
bool isBaseProperty(int p) {
  return (p >= LC_PROP_POST_RED && p <= LC_PROP_POST_BLUE) || p == LC_PROP_MIRROR ||
         p == LC_PROP_FLIP;
}
}  // namespace

int LCCameraDirectShow::formatToIndex(int format) {
  switch (format) {
    case LC_FMT_RGB24: return cap::kRGB24;
    case LC_FMT_MJPG: return cap::kMJPG;
    case LC_FMT_H264: return cap::kH264;
    default: return cap::kYUY2;
  }
}

int LCCameraDirectShow::indexToFormat(int index) {
  switch (index) {
    case cap::kRGB24: return LC_FMT_RGB24;
    case cap::kYUY2: return LC_FMT_YUY2;
    case cap::kMJPG: return LC_FMT_MJPG;
    case cap::kH264: return LC_FMT_H264;
    default: return LC_FMT_UNKNOWN;
  }
}

LCCameraDirectShow::LCCameraDirectShow() : m_manager(std::make_unique<CaptureManager>()) {}

LCCameraDirectShow::~LCCameraDirectShow() {
  m_manager.reset();  // tears every slot down before the events go
}

bool LCCameraDirectShow::running() {
  return m_manager->validIndex(m_deviceIndex) && m_manager->slot(m_deviceIndex).ready;
}

int LCCameraDirectShow::Init(LCFrameCallback callback, void *user, long width, long height) {
  CaptureManager &mgr = *m_manager;
  mgr.enumerateDevices();
  if (m_deviceIndex < 0) return LC_ERR_OPEN;
  // Device numbers move when cameras come and go: follow this camera's id
  // rather than open whichever device now sits at its old position.
  if (!std::string(GetStableId()).empty()) {
    const auto &infos = lumacore::lastEnumeration().infos;
    if (size_t(m_deviceIndex) >= infos.size() || infos[m_deviceIndex].stableId != std::string(GetStableId())) {
      auto it = std::find_if(infos.begin(), infos.end(), [&](const cap::DeviceInfo &d) {
        return d.stableId == std::string(GetStableId());
      });
      if (it == infos.end()) return LC_ERR_OPEN;
      m_deviceIndex = int(it - infos.begin());
    }
  }
  mgr.previewSubtype = m_previewIndex;
  mgr.requestedStillSubtype = formatToIndex(m_stillFormat);
  if (m_deviceIndex >= lumacore::kMaxDevices || mgr.slot(m_deviceIndex).ready) return LC_ERR_OPEN;
  lumacore::DeviceSlot &slot = mgr.slot(m_deviceIndex);
  slot.requestedWidth = int(width);
  slot.requestedHeight = int(height);
  slot.sizeRequested = true;

  clearStreamError();
  int stallMs = GetStallTimeout();
  if (stallMs < 0) {
    const char *env = std::getenv("LUMACORE_STALL_TIMEOUT_MS");
    stallMs = env && *env ? std::atoi(env) : 3000;
  }
  mgr.setStallTimeoutMs(std::max(stallMs, 0));
  mgr.setEventHandler([this](cap::GraphEvent e) {
    // Streaming or watchdog thread.
    if (e == cap::GraphEvent::StallRestarted) ++m_restarts;
    else reportStreamError(LC_ERR_OPEN);
  });
  mgr.setDequeueErrorHandler([this] { ++m_dequeueErrors; });
  if (!mgr.setupDevice(m_deviceIndex)) return LC_ERR_OPEN;

  slot.callback->set(&frameHandler, this);
  slot.stillCallback->set(&frameHandler, this);
  m_previewIndex = mgr.previewSubtype;
  m_stillFormat = indexToFormat(mgr.stillSubtypeIndex(m_deviceIndex));
  Lock();
  m_callback = callback;
  m_user = user;
  Unlock();
  return LC_OK;
}

void LCCameraDirectShow::Release() { m_manager->stopDevice(m_deviceIndex); }

int LCCameraDirectShow::HasVideoVideoProperty() { return 1; }

int LCCameraDirectShow::GetSupportedPreviewSizes(std::vector<tagSIZE> *sizes) {
  if (!sizes) return LC_ERR_NOT_SUPPORTED;
  return m_manager->listPreviewSizes(m_deviceIndex, sizes) > 0 ? LC_OK : LC_ERR_NOT_SUPPORTED;
}

int LCCameraDirectShow::GetPreviewImageSize(int *width, int *height) {
  const bool run = running();
  if (width) *width = run ? m_manager->slot(m_deviceIndex).width : 0;
  if (height) *height = run ? m_manager->slot(m_deviceIndex).height : 0;
  return LC_OK;
}

int LCCameraDirectShow::SetPreviewImageSize(int width, int height) {
  int w = 0, h = 0;
  GetPreviewImageSize(&w, &h);
  if (w == width && h == height) return LC_OK;
  Pause();
  const bool ok = m_manager->changeSize(m_deviceIndex, width, height);
  Play();
  return ok ? LC_OK : LC_ERR_FAILED;
}

std::vector<int> LCCameraDirectShow::GetSupportedImageFormats() {
  std::vector<int> out;
  for (int idx : m_manager->listPreviewSubtypes(m_deviceIndex)) out.push_back(indexToFormat(idx));
  return out;
}

int LCCameraDirectShow::GetImageFormat(int *format) {
  if (format) *format = indexToFormat(m_previewIndex);
  return LC_OK;
}

int LCCameraDirectShow::SetImageFormat(int format) {
  if (!running()) {
    m_previewIndex = formatToIndex(format);
    return LC_OK;
  }
  Pause();
  int current = 0;
  GetImageFormat(&current);
  int rc = LC_OK;
  if (format != current) {
    const std::vector<int> offered = GetSupportedImageFormats();
    // A format the device does not offer is refused rather than reported
    // as done.
    if (std::find(offered.begin(), offered.end(), format) == offered.end() ||
        !m_manager->changeSubtype(m_deviceIndex, formatToIndex(format)))
      rc = LC_ERR_FAILED;
    m_previewIndex = m_manager->previewSubtype;
  }
  Play();
  return rc;
}

bool LCCameraDirectShow::IsSupportStillCapture() { return running() && m_manager->stillSupported; }

int LCCameraDirectShow::GetSupportedStillCaptureSizes(std::vector<tagSIZE> *sizes) {
  if (!sizes) return LC_ERR_NOT_SUPPORTED;
  return m_manager->listStillSizes(m_deviceIndex, sizes) > 0 ? LC_OK : LC_ERR_NOT_SUPPORTED;
}

int LCCameraDirectShow::GetStillImageSize(int &width, int &height) {
  if (running()) {
    width = m_manager->slot(m_deviceIndex).stillWidth;
    height = m_manager->slot(m_deviceIndex).stillHeight;
  }
  return LC_OK;
}

int LCCameraDirectShow::SetStillImageSize(int width, int height) {
  std::vector<tagSIZE> sizes;
  GetSupportedStillCaptureSizes(&sizes);
  if (std::none_of(sizes.begin(), sizes.end(),
                   [&](const tagSIZE &s) { return s.cx == width && s.cy == height; }))
    return LC_ERR_NOT_SUPPORTED;
  int cw = 0, ch = 0;
  GetStillImageSize(cw, ch);
  if (cw == width && ch == height) return LC_OK;
  int pw = 0, ph = 0;
  GetPreviewImageSize(&pw, &ph);
  Lock();
  LCFrameCallback cb = m_callback;
  void *user = m_user;
  Unlock();
  Release();
  m_manager->requestedStillWidth = width;
  m_manager->requestedStillHeight = height;
  if (Init(cb, user, pw, ph) == LC_OK) Play();
  return LC_OK;
}

void LCCameraDirectShow::ShowCameraPropertyPages(void *parent, const wchar_t *) {
  if (running()) m_manager->showPropertyPages(m_deviceIndex, parent);
}

// ------------------------------------------------------------ properties

bool LCCameraDirectShow::vpaRange(int prop, double *min, double *max, double *def) {
  long mn = 0, mx = 0, step = 0, d = 0, flags = 0;
  if (!m_manager->range(m_deviceIndex, cap::PropSet::VideoProcAmp, prop, &mn, &mx, &step, &d, &flags))
    return false;
  // Some devices report a default outside their own range.
  if (d < mn || d > mx) d = (mx - mn) / 2;
  if (min) *min = double(mn);
  if (max) *max = double(mx);
  if (def) *def = double(d);
  return true;
}

bool LCCameraDirectShow::ccRange(int prop, double *min, double *max, double *def) {
  long mn = 0, mx = 0, step = 0, d = 0, flags = 0;
  if (!m_manager->range(m_deviceIndex, cap::PropSet::CameraControl, prop, &mn, &mx, &step, &d, &flags))
    return false;
  if (min) *min = double(mn);
  if (max) *max = double(mx);
  if (def) *def = double(d);
  return true;
}

// Values beyond the device's range are brought into it: a driver refuses
// them outright, which would leave the slider and the camera disagreeing.
long LCCameraDirectShow::clampToRange(cap::PropSet set, int prop, double value) {
  long v = toDeviceValue(value);
  long mn = 0, mx = 0, step = 1, d = 0, flags = 0;
  if (m_manager->range(m_deviceIndex, set, prop, &mn, &mx, &step, &d, &flags) && mn <= mx) {
    v = std::clamp(v, mn, mx);
    if (step > 1) v = mn + (v - mn) / step * step;
  }
  return v;
}

bool LCCameraDirectShow::IsPropertySupport(int property) {
  if (isBaseProperty(property)) return true;
  const PropMap *m = findProp(property);
  return m && m_manager->readable(m_deviceIndex, m->set, m->id);
}

int LCCameraDirectShow::GetPropertyRange(int property, double *min, double *max, double *def,
                                         int *flags) {
  if (isBaseProperty(property)) return LCCameraSDK::GetPropertyRange(property, min, max, def, flags);
  if (property == LC_PROP_AUTO_WB) return LC_ERR_NOT_SUPPORTED;
  const PropMap *m = findProp(property);
  if (!m) return LC_ERR_NOT_SUPPORTED;
  const bool ok = m->set == cap::PropSet::VideoProcAmp ? vpaRange(m->id, min, max, def)
                                                       : ccRange(m->id, min, max, def);
  return ok ? LC_OK : LC_ERR_NOT_SUPPORTED;
}

int LCCameraDirectShow::GetProperty(int property, double *value, int *autoFlag) {
  if (autoFlag) *autoFlag = 0;
  if (isBaseProperty(property)) return LCCameraSDK::GetProperty(property, value, autoFlag);
  const PropMap *m = findProp(property);
  if (value) *value = 0;
  if (!m) return LC_OK;
  long v = 0, flags = 0, mn = 0, mx = 0, step = 0, d = 0, caps = 0;
  const bool hasRange = m_manager->range(m_deviceIndex, m->set, m->id, &mn, &mx, &step, &d, &caps);
  if (!m_manager->read(m_deviceIndex, m->set, m->id, &v, &flags)) return LC_OK;
  // A driver that reports a value outside its own range is read as the
  // nearest end of it.
  if (hasRange && mn <= mx) v = std::clamp(v, mn, mx);
  if (value) *value = double(v);
  const bool flagWritten = property == LC_PROP_EXPOSURE || property == LC_PROP_AUTO_WB ||
                           property == LC_PROP_WB_TEMPERATURE || property == LC_PROP_IRIS;
  if (autoFlag && flagWritten) *autoFlag = flags == cap::kFlagAuto ? 1 : 0;
  return LC_OK;
}

int LCCameraDirectShow::SetProperty(int property, double value, int autoFlag) {
  const PropMap *m = findProp(property);
  if (!m) {
    LCCameraSDK::SetProperty(property, value, autoFlag);
    return LC_OK;
  }
  long mode = cap::kFlagManual;
  long v = 0;
  switch (property) {
    case LC_PROP_GAIN: case LC_PROP_EXPOSURE: case LC_PROP_IRIS:
      mode = autoFlag ? cap::kFlagAuto : cap::kFlagManual;
      v = clampToRange(m->set, m->id, value);
      break;
    case LC_PROP_AUTO_WB: {
      long cur = 0, f = 0;
      m_manager->read(m_deviceIndex, m->set, m->id, &cur, &f);
      mode = autoFlag ? cap::kFlagAuto : cap::kFlagManual;
      v = cur;
      break;
    }
    default:
      v = clampToRange(m->set, m->id, value);
      break;
  }
  m_manager->write(m_deviceIndex, m->set, m->id, v, mode);
  return LC_OK;
}

int LCCameraDirectShow::GetStreamStats(LCStreamStats *stats) {
  if (!stats) return LC_ERR_NOT_SUPPORTED;
  stats->framesDelivered = m_delivered.load();
  stats->framesDropped = m_dropped.load();
  stats->dequeueErrors = m_dequeueErrors.load();
  stats->restarts = m_restarts.load();
  stats->streamError = GetStreamError();
  return LC_OK;
}

// ------------------------------------------------------------ frame path

void LCCameraDirectShow::frameHandler(void *user, int kind, uint8_t *buffer, long length) {
  auto *self = static_cast<LCCameraDirectShow *>(user);
  if (kind == 1) self->onStill(buffer, length);
  else self->onPreview(buffer, length);
}

bool LCCameraDirectShow::frameLooksValid(int subtype, const uint8_t *buffer, long length) const {
  if (!buffer || length <= 0) return false;
  if (subtype == cap::kMJPG) return length >= 4 && buffer[0] == 0xFF && buffer[1] == 0xD8;
  const lumacore::DeviceSlot &s = m_manager->slot(m_deviceIndex);
  const uint32_t expected = cap::frameBytes(subtype, s.width, s.height);
  return expected == 0 || uint64_t(length) >= expected;
}

// Streaming thread. The buffer is the graph's own: lent to the callback for
// the call, copied only for a snapshot request.
void LCCameraDirectShow::onPreview(uint8_t *buffer, long length) {
  if (m_paused) return;
  const lumacore::DeviceSlot &s = m_manager->slot(m_deviceIndex);
  // Frames are labelled with what the device negotiated, which is what the
  // buffer really holds.
  const int subtype = s.mediaType.subtype;
  if (!frameLooksValid(subtype, buffer, length)) {
    ++m_dropped;
    return;
  }
  const uint32_t expected = cap::frameBytes(subtype, s.width, s.height);
  tagLCImage image{};
  image.format = indexToFormat(subtype);
  image.width = s.width;
  image.height = s.height;
  image.bottomUp = image.format == LC_FMT_RGB24 ? 1 : 0;
  image.data = buffer;
  image.size = int32_t(expected && uint64_t(length) > expected ? expected : length);
  image.capacity = 0;
  Lock();
  LCFrameCallback cb = m_callback;
  void *user = m_user;
  Unlock();
  if (cb) cb(user, 0, reinterpret_cast<long>(&image), 0);
  ++m_delivered;

  Lock();
  if (m_snapshotRequest && m_snapshotTarget) {
    tagLCImage *out = m_snapshotTarget;
    out->format = image.format;
    out->width = image.width;
    out->height = image.height;
    out->bottomUp = image.bottomUp;
    out->data = new unsigned char[size_t(image.size)];
    std::memcpy(out->data, buffer, size_t(image.size));
    out->size = image.size;
    m_snapshotRequest = 0;
    m_snapshotTarget = nullptr;
    Unlock();
    {
      std::lock_guard lock(m_eventMutex);
      m_snapshotDone = true;
    }
    m_eventCv.notify_all();
  } else {
    Unlock();
  }
  frameCount();
}

void LCCameraDirectShow::onStill(uint8_t *buffer, long length) {
  if (!buffer || length <= 0) return;
  {
    std::lock_guard lock(m_eventMutex);
    m_stillBuffer.assign(buffer, buffer + length);
    m_stillReady = true;
  }
  m_eventCv.notify_all();
}

int LCCameraDirectShow::GetStillImage(tagLCImage *out) {
  if (!m_manager->triggerStill(m_deviceIndex)) return LC_ERR_STILL_TRIGGER;
  std::unique_lock lock(m_eventMutex);
  if (!m_eventCv.wait_for(lock, std::chrono::milliseconds(6000), [&] { return m_stillReady; }))
    return LC_ERR_STILL_TIMEOUT;
  m_stillReady = false;
  if (m_stillBuffer.empty() || !out) return LC_ERR_FAILED;
  int w = 0, h = 0;
  GetStillImageSize(w, h);
  const int idx = m_manager->stillSubtypeIndex(m_deviceIndex);
  if (idx == -1) return LC_ERR_STILL_FORMAT;
  out->format = idx > 19 ? LC_FMT_UNKNOWN : indexToFormat(idx);
  out->width = w;
  out->height = h;
  out->bottomUp = idx == cap::kRGB24 ? 1 : 0;
  out->data = new unsigned char[m_stillBuffer.size()];
  std::memcpy(out->data, m_stillBuffer.data(), m_stillBuffer.size());
  out->size = out->capacity = int32_t(m_stillBuffer.size());
  m_stillBuffer.clear();
  return LC_OK;
}

int LCCameraDirectShow::GetPreviewImage(tagLCImage *out) {
  if (!out) return LC_ERR_FAILED;
  {
    std::lock_guard lock(m_eventMutex);
    m_snapshotDone = false;
  }
  Lock();
  m_snapshotTarget = out;
  m_snapshotRequest = 1;
  Unlock();
  std::unique_lock lock(m_eventMutex);
  if (m_eventCv.wait_for(lock, std::chrono::milliseconds(10000), [&] { return m_snapshotDone; })) {
    m_snapshotDone = false;
    return LC_OK;
  }
  lock.unlock();
  Lock();
  // A frame may have filled the record between the timeout and here.
  const bool filled = m_snapshotRequest == 0;
  m_snapshotRequest = 0;
  m_snapshotTarget = nullptr;
  Unlock();
  return filled ? LC_OK : LC_ERR_FRAME_TIMEOUT;
}
