// The behaviour every camera class inherits: software mirror, flip and
// colour offsets, frame counting, the camera lock.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "lumacore/lumacore.h"

// Only rate is atomic, because GetFrameRate may be called from a thread other than the one
// counting frames. After construction, startTick and count are touched by frameCount alone.
struct LCCameraBase::FrameCounter {
  uint32_t startTick = 0;
  uint32_t count = 0;
  std::atomic<float> rate{0.0f};
};

// Written by the UI thread, read by the streaming thread without the lock.
struct LCCameraBase::PixelSettings {
  std::atomic<uint8_t> flip{0}, mirror{0}, red{0}, green{0}, blue{0};
};

// Recursive, so a thread that holds the camera lock may take it again; each Lock still needs its
// own Unlock.
struct LCCameraBase::LockImpl {
  std::recursive_mutex mutex;
};

namespace {
// The 32-bit value wraps after about 49.7 days, which unsigned subtraction absorbs: a start of
// 4294967000 and a later reading of 704 still give 1000 ms.
uint32_t tickMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

LCCameraBase::LCCameraBase() {
  std::memset(&m_device, 0, sizeof m_device);
  InitLock();
  m_frameCounter = new FrameCounter;
  m_frameCounter->startTick = tickMs();
  m_pixelSettings = new PixelSettings;
}

LCCameraBase::~LCCameraBase() {
  delete m_frameCounter;
  delete m_pixelSettings;
  ReleaseLock();
}

void LCCameraBase::InitLock() { m_lock = new LockImpl; }
void LCCameraBase::ReleaseLock() {
  delete m_lock;
  m_lock = nullptr;
}
// Needs a live lock, so no call may come after ReleaseLock, which the destructor makes its last
// step.
void LCCameraBase::Lock() { m_lock->mutex.lock(); }
void LCCameraBase::Unlock() { m_lock->mutex.unlock(); }

// Function and user are stored under the lock as a pair, so a reader that takes the lock gets two
// that belong together. The two long arguments are ignored.
int LCCameraBase::Init(LCFrameCallback callback, void *user, long, long) {
  Lock();
  m_callback = callback;
  m_user = user;
  Unlock();
  return LC_OK;
}
void LCCameraBase::Release() {}
int LCCameraBase::Play() {
  m_paused = 0;
  return LC_OK;
}
int LCCameraBase::Pause() {
  m_paused = 1;
  return LC_OK;
}
int LCCameraBase::HasVideoVideoProperty() { return 0; }
// While this stays false, Snap and GetSnapImageSize take the preview path.
bool LCCameraBase::IsSupportStillCapture() { return false; }
int LCCameraBase::GetSupportedStillCaptureSizes(std::vector<tagSIZE> *) { return LC_ERR_NOT_SUPPORTED; }
int LCCameraBase::GetStillImageSize(int &, int &) { return LC_ERR_NOT_IMPLEMENTED; }
int LCCameraBase::SetStillImageSize(int, int) { return LC_ERR_NOT_IMPLEMENTED; }
void LCCameraBase::ShowCameraPropertyPages(void *, const wchar_t *) {}
int LCCameraBase::GetFrameRate(int *) { return 0; }
float LCCameraBase::GetFrameRate() { return m_frameCounter ? m_frameCounter->rate.load() : 0.0f; }
int LCCameraBase::IsSupportFrameRate() { return 0; }
int LCCameraBase::GetFrameRateRange(int *, int *) { return 0; }
int LCCameraBase::GetFrameRateDefault(int *) { return 0; }
int LCCameraBase::GetLongExposureRange(double *, double *) { return 0; }
int LCCameraBase::SetLongExposure(int, double) { return 0; }
int LCCameraBase::IsSupportLongExposure() { return 0; }
int LCCameraBase::GetLongExposure(int *, double *) { return 0; }
int LCCameraBase::GetLongExposureDefault(double *) { return 0; }
int LCCameraBase::SetFrameRate(int) { return 0; }

bool LCCameraBase::IsPropertySupport(int p) {
  return p == LC_PROP_POST_RED || p == LC_PROP_POST_GREEN || p == LC_PROP_POST_BLUE ||
         p == LC_PROP_MIRROR || p == LC_PROP_FLIP;
}

int LCCameraBase::GetPropertyRange(int p, double *min, double *max, double *def, int *) {
  // The test goes by the order of the constants, so a property numbered between LC_PROP_POST_RED
  // and LC_PROP_POST_BLUE would be given the 0 to 255 range as well.
  if (p < LC_PROP_POST_RED || p > LC_PROP_POST_BLUE) return LC_ERR_NOT_SUPPORTED;
  if (min) *min = 0;
  if (max) *max = 255;
  if (def) *def = 0;
  return LC_OK;
}

int LCCameraBase::GetPropertyRangeEnumInt(int, std::vector<int> &) { return 0; }

int LCCameraBase::GetProperty(int p, double *value, int *) {
  PixelSettings *ps = m_pixelSettings;
  double v;
  switch (p) {
    case LC_PROP_POST_RED: v = ps->red; break;
    case LC_PROP_POST_GREEN: v = ps->green; break;
    case LC_PROP_POST_BLUE: v = ps->blue; break;
    case LC_PROP_MIRROR: v = ps->mirror ? 1.0 : 0.0; break;
    case LC_PROP_FLIP: v = ps->flip ? 1.0 : 0.0; break;
    default: return LC_ERR_NOT_SUPPORTED;
  }
  // A null value pointer turns the call into a query for whether the property is known.
  if (value) *value = v;
  return LC_OK;
}

int LCCameraBase::GetPropertyUnit(int, wchar_t *, int) { return LC_ERR_NOT_IMPLEMENTED; }
int LCCameraBase::GetPropertyAlias(int, double, wchar_t *, int) { return LC_ERR_NOT_IMPLEMENTED; }

// Offsets lose their fraction and keep the low eight bits: 12.9 stores 12 and 300 stores 44, so
// callers hold them within 0 to 255. Mirror and flip are on for anything above zero.
int LCCameraBase::SetProperty(int p, double value, int) {
  PixelSettings *ps = m_pixelSettings;
  switch (p) {
    case LC_PROP_POST_RED: ps->red = uint8_t(int(value)); break;
    case LC_PROP_POST_GREEN: ps->green = uint8_t(int(value)); break;
    case LC_PROP_POST_BLUE: ps->blue = uint8_t(int(value)); break;
    case LC_PROP_MIRROR: ps->mirror = value > 0; break;
    case LC_PROP_FLIP: ps->flip = value > 0; break;
    default: return LC_ERR_NOT_SUPPORTED;
  }
  return LC_OK;
}

int LCCameraBase::GetPreviewImage(tagLCImage *) { return LC_ERR_NOT_IMPLEMENTED; }
int LCCameraBase::GetStillImage(tagLCImage *) { return LC_ERR_NOT_IMPLEMENTED; }

int LCCameraBase::GetStreamStats(LCStreamStats *stats) {
  if (!stats) return LC_ERR_NOT_SUPPORTED;
  *stats = {};
  stats->streamError = GetStreamError();
  return LC_OK;
}

void LCCameraBase::setCallback(LCFrameCallback callback, void *user) {
  Lock();
  m_callback = callback;
  m_user = user;
  Unlock();
}

// Acts in place on 32-bit images only: flip rows, mirror pixels, then add
// the colour offsets with saturation.
void LCCameraBase::processPixels(tagLCImage *image) {
  PixelSettings *ps = m_pixelSettings;
  if (!ps || !image || !image->data || (image->format != LC_FMT_RGB32 &&
                                        image->format != LC_FMT_ARGB32))
    return;
  const int w = image->width, h = image->height;
  if (w <= 0 || h <= 0) return;
  const size_t stride = size_t(w) * 4;
  // A record shorter than its dimensions says is left alone.
  if (image->size > 0 && size_t(image->size) < stride * h) return;
  uint8_t *d = image->data;
  // Rows swap in pairs from the outside in: with five rows, 0 and 4, then 1 and 3 change places,
  // and row 2 stays.
  if (ps->flip) {
    std::vector<uint8_t> tmp(stride);
    for (int i = 0; i < h / 2; ++i) {
      uint8_t *a = d + size_t(i) * stride, *b = d + size_t(h - 1 - i) * stride;
      std::memcpy(tmp.data(), a, stride);
      std::memcpy(a, b, stride);
      std::memcpy(b, tmp.data(), stride);
    }
  }
  if (ps->mirror) {
    auto *px = reinterpret_cast<uint32_t *>(d);
    for (int y = 0; y < h; ++y) {
      uint32_t *row = px + size_t(y) * w;
      for (int l = 0, r = w - 1; l < r; ++l, --r) std::swap(row[l], row[r]);
    }
  }
  // The sums are worked out once per byte value and then looked up for each pixel: an offset of 20
  // turns 100 into 120 and 250 into 255. The offsets are ordered blue, green, red to match the
  // bytes, and the fourth byte is left as it is.
  if (ps->red || ps->green || ps->blue) {
    uint8_t lut[3][256];
    const uint8_t off[3] = {ps->blue.load(), ps->green.load(), ps->red.load()};
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) lut[c][v] = uint8_t(std::min(255, v + off[c]));
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i, d += 4) {
      d[0] = lut[0][d[0]];
      d[1] = lut[1][d[1]];
      d[2] = lut[2][d[2]];
    }
  }
}

int LCCameraBase::Snap(tagLCImage *image) {
  return IsSupportStillCapture() ? GetStillImage(image) : GetPreviewImage(image);
}

// Reckoned at three bytes per pixel, so 1920 by 1080 gives 6220800. The result is 0 when the size
// query leaves w and h untouched.
long LCCameraBase::GetSnapImageSize() {
  int w = 0, h = 0;
  if (IsSupportStillCapture()) GetStillImageSize(w, h);
  else GetPreviewImageSize(&w, &h);
  return long(w) * h * 3;
}

_tag_VideoDeviceInfo LCCameraBase::GetDeviceInfo() { return m_device; }
void LCCameraBase::SetDeviceInfo(_tag_VideoDeviceInfo info) { m_device = info; }
// Both ids at 0xFFFF mark a network camera; one alone is not enough.
bool LCCameraBase::IsNetworkCamera() { return m_device.vid == 0xFFFF && m_device.pid == 0xFFFF; }
int LCCameraBase::IsPaused() { return m_paused; }

// The pointer reaches into m_stableId, so it may go stale at the next SetStableId.
const char *LCCameraBase::GetStableId() const { return m_stableId.c_str(); }
void LCCameraBase::SetStableId(const char *id) { m_stableId = id ? id : ""; }

int LCCameraBase::GetStreamError() const {
  return __atomic_load_n(&m_streamError, __ATOMIC_SEQ_CST);
}

void LCCameraBase::setEventCallback(LCEventCallback callback, void *user) {
  Lock();
  m_eventCallback = callback;
  m_eventUser = user;
  Unlock();
}

void LCCameraBase::SetStallTimeout(int milliseconds) { m_stallTimeoutMs = milliseconds; }
int LCCameraBase::GetStallTimeout() const { return m_stallTimeoutMs; }

// The code is stored first, so GetStreamError already returns it inside the callback. The callback
// is copied under the lock but called after the release, so it may wait for another thread that
// needs the lock.
void LCCameraBase::reportStreamError(int code) {
  __atomic_store_n(&m_streamError, code, __ATOMIC_SEQ_CST);
  Lock();
  LCEventCallback cb = m_eventCallback;
  void *user = m_eventUser;
  Unlock();
  if (cb) cb(user, code);
}

void LCCameraBase::clearStreamError() { __atomic_store_n(&m_streamError, 0, __ATOMIC_SEQ_CST); }

// Counts one delivered frame; the rate is refreshed once a second.
void LCCameraBase::frameCount() {
  FrameCounter *fc = m_frameCounter;
  if (!fc) return;
  ++fc->count;
  const uint32_t now = tickMs();
  const uint32_t elapsed = now - fc->startTick;
  // The rate uses the real elapsed time: 45 frames over 1500 ms store 30. It is refreshed only
  // when a frame arrives, so it keeps its last value after the stream stops.
  if (elapsed >= 1000) {
    fc->rate.store(float(double(fc->count) / elapsed * 1000.0));
    fc->startTick = tickMs();
    fc->count = 0;
  }
}
