/*
 * Acts as a camera by drawing scene frames in software and handing them to a SampleSink from its
 * own threads, one for the capture pin and one for the still pin. A streaming thread copies format
 * and sink under mutex_, then releases it to render and deliver, so controls can change while a
 * frame is being made. The order of calls is open, setFormat, start, stop; triggerStill needs a
 * running still stream. Injected faults bend this path, some at set sample numbers, and after a
 * simulated unplug, controls, starts and triggers fail.
 */
#include "platform/capture/sim/simulated_source.h"

#include <libyuv.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace platform::capture::sim {

// Intervals are in 100 ns units: 333333 is about 30 frames per second, 666666 about 15. The
// constructor takes entries 0 and 3 by index for its default formats, so reordering the table
// changes those too.
const SimMode kSimModes[4] = {
    {640, 480, 333333}, {1280, 720, 333333}, {1920, 1080, 333333}, {2592, 1944, 666666}};

namespace {
constexpr int kFormats[] = {kMJPG, kYUY2, kRGB24};

std::mutex gFaultsMutex;
// Tells "set to no faults" from "never set": once setDefaultFaults has run, even with an empty
// SimFaults, the environment is no longer consulted.
bool gFaultsSet = false;
SimFaults gFaults;

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

MediaType makeType(int subtype, int w, int h, int64_t interval) {
  MediaType t;
  t.subtype = subtype;
  t.fourcc = subtypeFourcc(subtype);
  t.width = w;
  t.height = h;
  // MJPG frames vary in length, so 0 stands for no fixed size; YUY2 at 640x480 gives 640 * 480 * 2
  // = 614400.
  t.sampleSize = subtype == kMJPG ? 0 : frameBytes(subtype, w, h);
  t.frameInterval = interval;
  return t;
}

const SimMode *findMode(int w, int h) {
  for (const SimMode &m : kSimModes)
    if (m.width == w && m.height == h) return &m;
  return nullptr;
}

// Lets a thread_local unique_ptr own the compressor handle, so it is freed when its streaming
// thread ends.
struct TjDeleter {
  void operator()(void *h) const { tjDestroy(h); }
};
}  // namespace

// Reads a comma-separated list: "short=5,mismatch" sets shortBufferEvery to 5 and formatMismatch
// to true. Items are matched exactly, without trimming spaces, and unknown keys are ignored. A
// missing or non-numeric count becomes 0, which leaves that counted fault off.
SimFaults SimFaults::parse(const std::string &text) {
  SimFaults f;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    auto eq = item.find('=');
    std::string key = item.substr(0, eq);
    int n = eq == std::string::npos ? 0 : std::atoi(item.c_str() + eq + 1);
    if (key == "mismatch") f.formatMismatch = true;
    else if (key == "short") f.shortBufferEvery = n;
    else if (key == "zero") f.zeroBufferEvery = n;
    else if (key == "dqerr") f.dequeueErrorEvery = n;
    else if (key == "ctlrange") f.controlOutOfRange = true;
    else if (key == "vanish") f.vanishOnOpen = true;
    else if (key == "stall") f.stallAfter = n;
    else if (key == "stallforever") f.stallForever = true;
    else if (key == "unplug") f.unplugAfter = n;
    else if (key == "freerun") f.freeRun = true;
  }
  return f;
}

void setDefaultFaults(const SimFaults &faults) {
  std::lock_guard lock(gFaultsMutex);
  gFaults = faults;
  gFaultsSet = true;
}

SimFaults defaultFaults() {
  std::lock_guard lock(gFaultsMutex);
  if (gFaultsSet) return gFaults;
  const char *env = std::getenv("LUMACORE_SIM_FAULTS");
  return env ? SimFaults::parse(env) : SimFaults{};
}

SimulatedSource::SimulatedSource(SimFaults faults) : faults_(faults) {
  preview_ = makeType(kMJPG, 640, 480, kSimModes[0].interval);
  still_ = makeType(kYUY2, 2592, 1944, kSimModes[3].interval);
  using P = PropSet;
  // Every control starts at its default in manual mode, including those whose caps also allow
  // automatic.
  auto add = [&](P s, int id, long mn, long mx, long step, long def, long caps) {
    controls_[{int(s), id}] = {{mn, mx, step, def, caps}, def, kFlagManual};
  };
  const long M = kFlagManual, A = kFlagAuto | kFlagManual;
  add(P::VideoProcAmp, vpa::Brightness, -64, 64, 1, 0, M);
  add(P::VideoProcAmp, vpa::Contrast, 0, 100, 1, 50, M);
  add(P::VideoProcAmp, vpa::Hue, -180, 180, 1, 0, M);
  add(P::VideoProcAmp, vpa::Saturation, 0, 200, 1, 100, M);
  add(P::VideoProcAmp, vpa::Sharpness, 0, 10, 1, 3, M);
  add(P::VideoProcAmp, vpa::Gamma, 100, 300, 1, 100, M);
  add(P::VideoProcAmp, vpa::WhiteBalance, 2800, 6500, 10, 5000, A);
  add(P::VideoProcAmp, vpa::BacklightCompensation, 0, 1, 1, 0, M);
  add(P::VideoProcAmp, vpa::Gain, 0, 100, 1, 0, A);
  add(P::CameraControl, cc::Exposure, 1, 5000, 1, 333, A);  // 100 us units
  add(P::CameraControl, cc::Zoom, 100, 400, 1, 100, M);
  add(P::CameraControl, cc::Focus, 0, 255, 1, 128, A);
  add(P::Extended, ext::HFlip, 0, 1, 1, 0, M);
  add(P::Extended, ext::VFlip, 0, 1, 1, 0, M);
  add(P::Extended, ext::PowerLineFrequency, 0, 2, 1, 1, M);
  // Time zero for both the scene animation and the sample timestamps, shared by the two streams.
  startTick_ = nowMs();
}

// Both threads use this object's members, and destroying a std::thread that is still joinable ends
// the process, so both are joined first.
SimulatedSource::~SimulatedSource() {
  stop(PinCategory::Capture);
  stop(PinCategory::Still);
}

bool SimulatedSource::open() {
  if (faults_.vanishOnOpen) return false;
  opened_ = true;
  return true;
}

// Preview is not offered as a pin of its own; FilterGraph::RenderStream falls back to Capture for
// it.
bool SimulatedSource::hasPin(PinCategory pin) const {
  return pin == PinCategory::Capture || pin == PinCategory::Still;
}

std::vector<StreamCaps> SimulatedSource::streamCaps(PinCategory pin) {
  std::vector<StreamCaps> out;
  if (!hasPin(pin)) return out;
  for (int f : kFormats) {
    for (const SimMode &m : kSimModes) {
      StreamCaps c;
      c.type = makeType(f, m.width, m.height, m.interval);
      c.minWidth = c.maxWidth = m.width;
      c.minHeight = c.maxHeight = m.height;
      // Each mode is offered at full and at half rate, for example about 30 and 15 frames per
      // second.
      c.frameIntervals = {m.interval, m.interval * 2};
      out.push_back(c);
    }
  }
  // Reversal puts the largest RGB24 mode first for stills, while the capture pin lists 640x480
  // MJPG first.
  if (pin == PinCategory::Still) std::reverse(out.begin(), out.end());
  return out;
}

bool SimulatedSource::getFormat(PinCategory pin, MediaType *type) {
  if (!hasPin(pin) || !type) return false;
  std::lock_guard lock(mutex_);
  *type = pin == PinCategory::Still ? still_ : preview_;
  return true;
}

// Only a listed subtype at an exact mode size is accepted. The stored format changes only when the
// result is Ok.
FormatResult SimulatedSource::setFormat(PinCategory pin, const MediaType &type) {
  if (!hasPin(pin)) return FormatResult::Invalid;
  const SimMode *mode = findMode(type.width, type.height);
  if (std::find(std::begin(kFormats), std::end(kFormats), type.subtype) == std::end(kFormats) ||
      !mode)
    return FormatResult::Invalid;
  // This driver bug answers every request with a format of its own choice;
  // the source reports it and keeps the format it had.
  if (faults_.formatMismatch) return FormatResult::Adjusted;
  std::lock_guard lock(mutex_);
  MediaType &cur = pin == PinCategory::Still ? still_ : preview_;
  // The preview loop rereads its format for each frame, so a change while streaming would switch
  // the frame size under the sink.
  if ((pin == PinCategory::Still ? stillStream_ : previewStream_).thread.joinable())
    return FormatResult::Failed;  // busy: stop the stream first
  int64_t interval = mode->interval;
  // A longer interval is kept, a shorter or zero one falls back to the mode's own. At 640x480,
  // 400000 stays 400000, while 0 or 166666 becomes 333333.
  if (type.frameInterval >= mode->interval) interval = type.frameInterval;
  cur = makeType(type.subtype, mode->width, mode->height, interval);
  return FormatResult::Ok;
}

// The caller holds mutex_. The pointer stays valid after the lookup because controls_ gets its
// entries in the constructor only.
SimulatedSource::Control *SimulatedSource::control(PropSet set, int id) {
  auto it = controls_.find({int(set), id});
  return it == controls_.end() ? nullptr : &it->second;
}

bool SimulatedSource::getRange(PropSet set, int id, PropRange *range) {
  std::lock_guard lock(mutex_);
  Control *c = control(set, id);
  // A false return for a control that was not added is what lets Source::controls() probe each id
  // and skip the gaps.
  if (!c || unplugged_) return false;
  if (range) *range = c->range;
  return true;
}

bool SimulatedSource::get(PropSet set, int id, long *value, long *flags) {
  std::lock_guard lock(mutex_);
  Control *c = control(set, id);
  if (!c || unplugged_) return false;
  // With the fault on, brightness (maximum 64) reads as 1064; the stored value is untouched.
  if (value) *value = faults_.controlOutOfRange ? c->range.max + 1000 : c->value;
  if (flags) *flags = c->flags;
  return true;
}

bool SimulatedSource::set(PropSet set, int id, long value, long flags) {
  std::lock_guard lock(mutex_);
  Control *c = control(set, id);
  if (!c || unplugged_) return false;
  if (flags & kFlagAuto) {  // the value is the camera's own while automatic
    if (!(c->range.caps & kFlagAuto)) return false;
    // The stored manual value is left alone, so get still reports it while the control is
    // automatic.
    c->flags = kFlagAuto;
    return true;
  }
  // Like a V4L2 driver: a value outside the range is refused (ERANGE).
  if (value < c->range.min || value > c->range.max) return false;
  c->value = value;
  c->flags = kFlagManual;
  return true;
}

// Takes mutex_ itself, so the streaming loops release it before they call renderSample.
SceneParams SimulatedSource::sceneParams() {
  std::lock_guard lock(mutex_);
  SceneParams p;
  // No null check here: each id read below must have been added in the constructor.
  auto v = [&](PropSet s, int id) { return control(s, id)->value; };
  // Equality is enough because set() stores either kFlagAuto or kFlagManual, never both.
  auto isAuto = [&](PropSet s, int id) { return control(s, id)->flags == kFlagAuto; };
  const double exposure = isAuto(PropSet::CameraControl, cc::Exposure)
                              ? 1.0 : v(PropSet::CameraControl, cc::Exposure) / 333.0;
  const double gain = isAuto(PropSet::VideoProcAmp, vpa::Gain)
                          ? 1.0 : 1.0 + v(PropSet::VideoProcAmp, vpa::Gain) / 25.0;
  // Exposure 666 with gain 50 gives 2.0 * 3.0 = 6.0. Both at maximum would give about 15 * 5 = 75,
  // which the cap holds at 40.
  p.exposureGain = std::min(exposure * gain, 40.0);
  p.brightness = int(v(PropSet::VideoProcAmp, vpa::Brightness));
  p.contrast = int(v(PropSet::VideoProcAmp, vpa::Contrast));
  p.saturation = int(v(PropSet::VideoProcAmp, vpa::Saturation));
  p.hue = int(v(PropSet::VideoProcAmp, vpa::Hue));
  p.gamma = int(v(PropSet::VideoProcAmp, vpa::Gamma));
  if (!isAuto(PropSet::VideoProcAmp, vpa::WhiteBalance)) {
    // The camera corrects for the light it is told: a low temperature
    // (warm light) gets less red and more blue.
    const double k = v(PropSet::VideoProcAmp, vpa::WhiteBalance) / 5000.0;
    // At 2800, k is 0.56, so red is scaled by 0.56 and blue by about 1.79; at 5000 both are 1.0.
    p.redGain = std::clamp(k, 0.4, 1.6);
    p.blueGain = std::clamp(1.0 / k, 0.4, 1.8);
  }
  p.zoom = int(v(PropSet::CameraControl, cc::Zoom));
  p.hflip = v(PropSet::Extended, ext::HFlip) != 0;
  p.vflip = v(PropSet::Extended, ext::VFlip) != 0;
  return p;
}

// Draws one frame in BGRX and converts it to the requested subtype. The result is empty for an
// unsupported subtype or a failed JPEG compression.
std::vector<uint8_t> SimulatedSource::renderSample(const MediaType &type, double t) {
  const int w = type.width, h = type.height;
  // One scratch buffer per thread, as preview and still frames may be rendered at the same time;
  // it is reused from frame to frame.
  thread_local std::vector<uint8_t> bgrx;
  bgrx.resize(size_t(w) * h * 4);
  sharedScene().render(w, h, t, sceneParams(), bgrx.data());
  std::vector<uint8_t> out;
  switch (type.subtype) {
    case kYUY2:
      out.resize(size_t(w) * h * 2);
      // What libyuv calls ARGB lies in memory as B,G,R,A, which matches the BGRX scene buffer.
      libyuv::ARGBToYUY2(bgrx.data(), w * 4, out.data(), w * 2, w, h);
      break;
    case kRGB24:
      // Bottom-up rows, B,G,R bytes.
      out.resize(size_t(w) * h * 3);
      // Starting at the last row with a negative stride flips the picture: at 640x480 reading
      // begins at byte 479 * 2560 and steps back 2560 bytes per row.
      libyuv::ARGBToRGB24(bgrx.data() + size_t(h - 1) * w * 4, -w * 4, out.data(), w * 3, w, h);
      break;
    case kMJPG: {
      thread_local std::unique_ptr<void, TjDeleter> tj(tjInitCompress());
      // This is the worst-case size. TJFLAG_NOREALLOC makes the compressor write into this buffer
      // and not allocate its own, so the buffer must be that large; it is cut to the real length
      // afterwards.
      unsigned long size = tjBufSize(w, h, TJSAMP_422);
      out.resize(size);
      unsigned char *dst = out.data();
      if (tjCompress2(tj.get(), bgrx.data(), w, w * 4, h, TJPF_BGRX, &dst, &size, TJSAMP_422,
                      85, TJFLAG_NOREALLOC | TJFLAG_FASTDCT) != 0)
        size = 0;
      out.resize(size);
      break;
    }
    default:
      break;
  }
  return out;
}

// The sink is kept as a raw pointer and must outlive the stream.
bool SimulatedSource::start(PinCategory pin, SampleSink *sink) {
  if (!hasPin(pin) || !sink || !opened_) return false;
  std::unique_lock lock(mutex_);
  if (unplugged_) return false;
  Stream &s = pin == PinCategory::Still ? stillStream_ : previewStream_;
  // A thread that ended by itself after an unplug is still joinable, so stop has to come before
  // another start.
  if (s.thread.joinable()) return false;
  s.quit = false;
  s.sink = sink;
  if (pin == PinCategory::Still) {
    // The new loop first waits for mutex_, so it cannot run before the stream's fields are
    // complete.
    s.thread = std::thread([this] { stillLoop(); });
  } else {
    // A restart cures an ordinary stall (a camera that froze until it was
    // restarted); stallForever models one that stays dead.
    if (!faults_.stallForever) stalled_ = false;
    s.thread = std::thread([this] { previewLoop(); });
  }
  return true;
}

// Returns once the thread has ended, so that thread makes no further sink calls. It must not be
// called from a sink callback, where the thread would join itself.
void SimulatedSource::stopStream(Stream &s) {
  std::unique_lock lock(mutex_);
  if (!s.thread.joinable()) return;
  s.quit = true;
  // Both loops wait on the same condition variable, so waking only one could wake the wrong one.
  wake_.notify_all();
  std::thread t = std::move(s.thread);
  // The loop needs mutex_ to leave its wait, so joining with the lock held would never finish.
  lock.unlock();
  t.join();
}

void SimulatedSource::stop(PinCategory pin) {
  if (pin == PinCategory::Still) stopStream(stillStream_);
  else if (hasPin(pin)) stopStream(previewStream_);
}

bool SimulatedSource::triggerStill() {
  std::lock_guard lock(mutex_);
  if (!stillStream_.thread.joinable() || unplugged_) return false;
  // Requests are counted, so two quick triggers yield two samples.
  ++stillRequests_;
  wake_.notify_all();
  return true;
}

// Streaming thread of the capture pin: paces frames at the frame interval
// (or the exposure time, when that is longer), renders, applies the
// injected faults, hands the sample to the sink.
void SimulatedSource::previewLoop() {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  std::unique_lock lock(mutex_);
  while (!previewStream_.quit) {
    const MediaType type = preview_;
    const long exposure = control(PropSet::CameraControl, cc::Exposure)->value;
    // Exposure counts 100 us steps, hence the factor 1000 to reach 100 ns. An exposure of 5000
    // gives 5000000, or two frames per second, whatever shorter interval the format has.
    const int64_t period100ns = std::max<int64_t>(type.frameInterval, int64_t(exposure) * 1000);
    if (!faults_.freeRun) {
      // Advancing from the previous deadline keeps rendering time from adding to the period. A
      // loop more than 200 ms behind starts afresh and does not send a burst of late frames.
      next += std::chrono::microseconds(period100ns / 10);
      if (next < clock::now() - std::chrono::milliseconds(200)) next = clock::now();
      wake_.wait_until(lock, next, [&] { return previewStream_.quit; });
      if (previewStream_.quit) break;
    }
    if (stalled_) {
      // The timed wait releases mutex_; without it a stalled free-running loop would spin with the
      // lock held and stop could never set quit.
      if (faults_.freeRun) wake_.wait_for(lock, std::chrono::milliseconds(5));
      continue;
    }
    // Numbering starts at 1 and runs on across restarts. With short=5, samples 5, 10 and 15 are
    // cut.
    const uint64_t n = ++sampleNo_;
    SampleSink *sink = previewStream_.sink;
    // With unplug=100, samples 1 to 100 take the normal path and the 101st reports the loss.
    if (faults_.unplugAfter && n > uint64_t(faults_.unplugAfter)) {
      unplugged_ = true;
      lock.unlock();
      sink->streamFailed(StreamError::DeviceLost);
      return;
    }
    if (faults_.stallAfter && !stallDone_ && n > uint64_t(faults_.stallAfter)) {
      stalled_ = true;
      stallDone_ = !faults_.stallForever;  // an ordinary freeze happens once
      // The frozen sample was not sent, so its number is given back. With stall=50, number 51
      // comes up again after a restart, and stallDone_ keeps it from freezing a second time.
      --sampleNo_;
      continue;
    }
    lock.unlock();
    const double t = (nowMs() - startTick_) / 1000.0;
    if (faults_.dequeueErrorEvery && n % faults_.dequeueErrorEvery == 0) {
      sink->dequeueFailed();
    } else {
      std::vector<uint8_t> sample = renderSample(type, t);
      size_t len = sample.size();
      // When both faults fall on the same sample, the empty buffer wins.
      if (faults_.zeroBufferEvery && n % faults_.zeroBufferEvery == 0) len = 0;
      else if (faults_.shortBufferEvery && n % faults_.shortBufferEvery == 0) len /= 2;
      sink->receive(sample.data(), len, int64_t(t * 1e7));
      ++delivered_;
    }
    lock.lock();
  }
}

// Streaming thread of the still pin: one sample per trigger.
void SimulatedSource::stillLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stillStream_.quit || stillRequests_ > 0; });
    if (stillStream_.quit) break;
    --stillRequests_;
    const MediaType type = still_;
    SampleSink *sink = stillStream_.sink;
    lock.unlock();
    const double t = (nowMs() - startTick_) / 1000.0;
    std::vector<uint8_t> sample = renderSample(type, t);
    sink->receive(sample.data(), sample.size(), int64_t(t * 1e7));
    lock.lock();
  }
}

}  // namespace platform::capture::sim
