/*
 * Drives capture devices, each through a slot that owns its graph, source, grabbers and callbacks.
 * setupDevice opens a device, settles a format, connects source, grabber and null renderer, tries
 * to add a still branch and runs the graph; samples then reach the registered handler through the
 * slot's callback object. Size and subtype changes stop the graph, renegotiate and run it again.
 * Property calls and still triggers work only between a successful setup and stopDevice.
 * previewSubtype, pinCategory, stillSupported and the still request belong to the manager, so its
 * slots share them.
 */
#include "capture_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/capture/propertypage.h"

namespace lumacore {

namespace {
// Diagnostic lines go to standard output, flushed so they interleave with
// the program's own output in order.
template <typename... A>
void say(const char *fmt, A... args) {
  std::fprintf(cap::logFile(), fmt, args...);
  std::fflush(cap::logFile());
}
void say(const char *text) {
  std::fputs(text, cap::logFile());
  std::fflush(cap::logFile());
}

std::mutex gEnumMutex;
EnumeratedDevices gEnum;

// Device names from drivers and USB string descriptors are UTF-8; a byte
// that is not part of a valid sequence is taken as Latin-1.
}  // namespace

// The lead byte sets how many continuation bytes must follow; if one is wrong or absent, only the
// lead byte is consumed, as Latin-1. C3 A9 gives (0x03 << 6) | 0x29 = U+00E9, and a lone E9 at the
// end of the string gives U+00E9 too.
std::wstring widenUtf8(const std::string &s) {
  std::wstring w;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
    bool ok = extra > 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + k >= s.size()) { ok = false; break; }
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      w += wchar_t(cp);
      i += size_t(extra) + 1;
    } else {
      w += wchar_t(c);
      ++i;
    }
  }
  return w;
}
namespace {
std::string narrow(const std::wstring &w) {
  std::string s;
  for (wchar_t c : w) s += char(c & 0xFF);
  return s;
}
}  // namespace

// Returns success even when nobody is listening. Delivery needs both a function and a non-null
// user, so a handler registered with a null user gets no frames. The buffer is passed on without a
// copy.
int SampleGrabberCallback::BufferCB(double, uint8_t *buffer, long length) {
  if (!buffer) return -2;  // invalid pointer
  GrabberFunction fn = fn_.load();
  void *user = user_.load();
  if (fn && user) fn(user, kind_, buffer, length);
  return 0;
}

const EnumeratedDevices &lastEnumeration() { return gEnum; }

// A new size goes in front of the first wider one, so equal widths keep their order of arrival:
// with 640x480 and 1280x720 listed, 800x600 lands between them and 1280x960 at the end.
// changeSubtype takes the front entry, the narrowest, as its fallback.
void addToFormatList(std::vector<FormatEntry> &list, int subtype, int width, int height) {
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const FormatEntry &e) { return e.subtype == subtype; });
  if (it == list.end()) {
    list.push_back({subtype, {}});
    // push_back may move the entries and invalidate the old iterator, so it is taken again.
    it = list.end() - 1;
  }
  auto &sizes = it->sizes;
  for (const tagSIZE &s : sizes)
    if (s.cx == width && s.cy == height) return;
  auto pos = std::find_if(sizes.begin(), sizes.end(), [&](const tagSIZE &s) { return s.cx > width; });
  sizes.insert(pos, tagSIZE{width, height});
}

CaptureManager::CaptureManager() = default;

CaptureManager::~CaptureManager() {
  for (DeviceSlot &s : slots_) teardown(s);
}

// names, paths and infos are filled in step, so one index picks the same device in all three.
// names and paths are cut to 253 bytes, while infos keeps the full strings.
int CaptureManager::enumerateDevices() {
  std::vector<cap::DeviceInfo> found = cap::enumerateDevices();
  if (found.size() > size_t(kMaxDevices)) found.resize(kMaxDevices);
  std::lock_guard lock(gEnumMutex);
  gEnum = {};
  for (const cap::DeviceInfo &d : found) {
    gEnum.names.push_back(widenUtf8(d.friendlyName.substr(0, 253)));
    gEnum.paths.push_back(d.devicePath.substr(0, 253));
    gEnum.infos.push_back(d);
  }
  return int(found.size());
}

int CaptureManager::countDevices() {
  return std::min<int>(int(cap::enumerateDevices().size()), kMaxDevices);
}

// teardown frees the callback object, so the slot is replaced by a new one that has its own;
// otherwise the next setup would meet a null callback in recordSize. The size requested in the
// slot is lost as well.
bool CaptureManager::failSetup(int index) {
  teardown(slots_[index]);
  slots_[index] = DeviceSlot{};
  return false;
}

// The requested size must be in the slot before the call, since setup reads it from there. A bad
// index or a slot already in use is refused before the slot is touched.
bool CaptureManager::setupDevice(int index) {
  // 1. the device must exist and be free
  std::vector<cap::DeviceInfo> devices = cap::enumerateDevices();
  if (devices.size() > size_t(kMaxDevices)) devices.resize(kMaxDevices);
  deviceCount = int(devices.size());
  if (index < 0 || index >= deviceCount) {
    say("SETUP: device[%i] not found - you have %i devices available\n", index, deviceCount);
    if (deviceCount >= 0)
      say("SETUP: this means that the last device you can use is device[%i] \n", deviceCount - 1);
    return false;
  }
  DeviceSlot &s = slots_[index];
  if (s.ready) {
    say("SETUP: can't setup, device %i is currently being used\n", index);
    return false;
  }
  // 3.
  s.deviceNumber = index;
  // From here on a failure has to leave through failSetup, because teardown skips the graph and
  // filters of a slot without this flag.
  s.setupStarted = true;
  pinCategory = cap::PinCategory::Capture;
  say("SETUP: Setting up device %i\n", index);
  // 4. graph builder, filter graph, media control
  s.graph = std::make_unique<cap::FilterGraph>();
  s.builder = s.control = true;
  s.graph->SetStallTimeout(std::chrono::milliseconds(stallTimeoutMs_));
  if (eventHandler_) s.graph->SetEventHandler(eventHandler_);
  // 5. open the device
  s.device = devices[index];
  s.wideName = widenUtf8(s.device.friendlyName);
  s.narrowName = narrow(s.wideName);
  s.source = cap::openDevice(s.device);
  if (!s.source) {
    say("ERROR - Could not find specified video device\n");
    return failSetup(index);
  }
  say("SETUP: %s\n", s.narrowName.c_str());
  s.graph->AddFilter(s.source, s.narrowName);
  // 6. stream configuration
  if (cap::FilterGraph::FindStreamConfig(*s.source, cap::PinCategory::Preview))
    pinCategory = cap::PinCategory::Preview;
  else
    say("SETUP: Couldn't find preview pin using SmartTee\n");
  if (!cap::FilterGraph::FindStreamConfig(*s.source, pinCategory)) {
    say("ERROR: Couldn't config the stream!\n");
    return failSetup(index);
  }
  s.streamConfig = true;
  // pinCategory is shared and the next setup overwrites it, so the slot keeps its own copy for
  // later format changes.
  s.streamPin = pinCategory;
  // 7. preview format list
  for (const cap::StreamCaps &c : s.source->streamCaps(s.streamPin))
    addToFormatList(s.previewFormats, c.type.subtype, c.type.width, c.type.height);
  // 8. current format
  if (!s.source->getFormat(s.streamPin, &s.mediaType)) {
    say("ERROR: Couldn't getFormat for pAmMediaType!\n");
    return failSetup(index);
  }
  s.hasMediaType = true;
  const int defaultWidth = s.mediaType.width, defaultHeight = s.mediaType.height;
  say("SETUP: Default Format is set to %i by %i \n", defaultWidth, defaultHeight);
  // 9. the requested subtype and size
  say("SETUP: trying requested format %s @ %i by %i\n", cap::subtypeName(previewSubtype),
      s.requestedWidth, s.requestedHeight);
  // Attempts move away from the request step by step: exact match, same size in another subtype,
  // nearest size, and finally whatever the device already has. Size is thus held on to longer than
  // subtype.
  if (formatSetStep(s, s.requestedWidth, s.requestedHeight, previewSubtype)) {
    recordSize(s, s.requestedWidth, s.requestedHeight);
  } else {
    // 10. every table subtype at the requested size
    bool found = false;
    for (int i = 0; i < cap::kSubtypeCount && !found; ++i) {
      say("SETUP: trying format %s @ %i by %i\n", cap::subtypeName(i), s.requestedWidth,
          s.requestedHeight);
      if (formatSetStep(s, s.requestedWidth, s.requestedHeight, i)) {
        previewSubtype = i;
        recordSize(s, s.requestedWidth, s.requestedHeight);
        found = true;
      }
    }
    // 11. the closest size the device offers
    if (!found) {
      say("SETUP: couldn't find requested size - searching for closest matching size\n");
      int bw = 0, bh = 0, bsub = -1;
      if (closestSupportedSize(s.source->streamCaps(s.streamPin), s.requestedWidth,
                                 s.requestedHeight, &bw, &bh, &bsub)) {
        say("SETUP: closest supported size is %s @ %i %i\n", cap::subtypeName(bsub), bw, bh);
        if (formatSetStep(s, bw, bh, bsub)) {
          previewSubtype = bsub;
          recordSize(s, bw, bh);
          found = true;
        }
      }
      if (!found) {
        // The device keeps its own format: say what that is, so frames are
        // not labelled with a subtype they are not in.
        cap::MediaType cur;
        if (s.source->getFormat(s.streamPin, &cur)) {
          s.mediaType = cur;
          if (cur.subtype >= 0) previewSubtype = cur.subtype;
        }
        recordSize(s, s.mediaType.width, s.mediaType.height);
      }
    }
  }
  // 12. sample grabber
  s.grabberFilter = std::make_shared<cap::SampleGrabber>();
  // Both pointers name the same grabber. grabberFilter serves to build the graph and is dropped
  // once it runs; grabber stays so that teardown can detach the callback.
  s.grabber = s.grabberFilter;
  if (!s.graph->AddFilter(s.grabberFilter, "Sample Grabber")) {
    say("Could not add Sample Grabber - AddFilter()\n");
    return failSetup(index);
  }
  // The grabber gets a raw pointer while the slot keeps ownership, so teardown must clear it
  // before the callback object is freed.
  s.grabber->SetCallback(s.callback.get());
  s.grabber->onDequeueError = dequeueHandler_;
  say("SETUP: Capture callback set\n");
  // 13. null renderer and the preview stream
  s.nullRenderer = std::make_shared<cap::NullRenderer>();
  if (!s.graph->AddFilter(s.nullRenderer, "NullRenderer")) {
    say("ERROR: Could not add filter - NullRenderer\n");
    return failSetup(index);
  }
  if (!s.graph->RenderStream(cap::PinCategory::Preview, s.source, s.grabberFilter,
                             s.nullRenderer)) {
    say("ERROR: Could not connect pins - RenderStream()\n");
    return failSetup(index);
  }
  // 14. still branch: failures leave still capture unsupported
  stillSupported = false;
  // Wrapped in a lambda so that a return ends only the still branch and preview setup goes on.
  // Filters added before such a return stay in the graph until teardown.
  [&] {
    if (!cap::FilterGraph::FindStreamConfig(*s.source, cap::PinCategory::Still)) {
      say("SETUP: Couldn't find still pin\n");
      return;
    }
    s.stillStreamConfig = true;
    for (const cap::StreamCaps &c : s.source->streamCaps(cap::PinCategory::Still))
      addToFormatList(s.stillFormats, c.type.subtype, c.type.width, c.type.height);
    if (!s.source->getFormat(cap::PinCategory::Still, &s.stillMediaType)) {
      say("ERROR: Couldn't getFormat for pAmMediaTypeStill!\n");
      return;
    }
    s.hasStillMediaType = true;
    cap::MediaType still = s.stillMediaType;
    // A request counts only when both dimensions are non-zero. Otherwise the pin's own size
    // becomes the request: with 0 by 0 asked and a pin at 1600 by 1200, the manager now holds 1600
    // by 1200, and the next setup asks for that.
    if (requestedStillWidth && requestedStillHeight) {
      still.width = requestedStillWidth;
      still.height = requestedStillHeight;
    } else {
      requestedStillWidth = still.width;
      requestedStillHeight = still.height;
    }
    for (const FormatEntry &e : s.stillFormats)
      if (e.subtype == requestedStillSubtype) {
        still.subtype = requestedStillSubtype;
        still.fourcc = cap::subtypeFourcc(requestedStillSubtype);
      }
    s.source->setFormat(cap::PinCategory::Still, still);
    // What the pin really took is what stills will come in.
    s.source->getFormat(cap::PinCategory::Still, &s.stillMediaType);
    s.stillWidth = s.stillMediaType.width;
    s.stillHeight = s.stillMediaType.height;
    s.stillGrabberFilter = std::make_shared<cap::SampleGrabber>();
    s.stillGrabber = s.stillGrabberFilter;
    if (!s.graph->AddFilter(s.stillGrabberFilter, "Still Sample Grabber")) {
      say("Could not add Still Sample Grabber - AddFilter()\n");
      return;
    }
    s.stillGrabber->SetCallback(s.stillCallback.get());
    say("SETUP: Still callback set\n");
    s.stillStreamConfig = false;  // released once the format is applied
    s.stillNullRenderer = std::make_shared<cap::NullRenderer>();
    if (!s.graph->AddFilter(s.stillNullRenderer, "Still NullRenderer")) {
      say("ERROR: Could not add filter - NullRenderer\n");
      return;
    }
    if (!s.graph->RenderStream(cap::PinCategory::Still, s.source, s.stillGrabberFilter,
                               s.stillNullRenderer)) {
      say("ERROR: Could not connect pins - RenderStream()\n");
      return;
    }
    stillSupported = true;
  }();
  // 15. run
  if (!s.graph->Run()) {
    say("ERROR: Could not start graph\n");
    return failSetup(index);
  }
  say("SETUP: Device is setup and ready to capture.\n\n");
  s.ready = true;
  // The graph still holds these filters and teardown removes them from there. With the slot's
  // pointers cleared, teardown prints no freeing lines for them.
  s.grabberFilter.reset();
  s.nullRenderer.reset();
  s.stillGrabberFilter.reset();
  s.stillNullRenderer.reset();
  return true;
}

// Only Ok counts as success; after any other result the format read at the start is put back.
// sampleSize is reckoned at three bytes per pixel whatever the subtype, so 640 by 480 gives
// 921600.
bool CaptureManager::formatSetStep(DeviceSlot &s, int width, int height, int subtype) {
  cap::MediaType fallback;
  if (!s.source->getFormat(s.streamPin, &fallback)) return false;
  cap::MediaType t;
  t.subtype = subtype;
  t.fourcc = cap::subtypeFourcc(subtype);
  t.width = width;
  t.height = height;
  t.sampleSize = uint32_t(width) * uint32_t(height) * 3;
  if (s.source->setFormat(s.streamPin, t) == cap::FormatResult::Ok) {
    s.source->getFormat(s.streamPin, &s.mediaType);
    return true;
  }
  s.source->setFormat(s.streamPin, fallback);
  return false;
}

// Needs a live callback object, so it cannot follow teardown until the slot is replaced. Callers
// that change a running device pass false for onceOnly or clear sizeSet first.
void CaptureManager::recordSize(DeviceSlot &s, int width, int height, bool onceOnly) {
  if (onceOnly && s.sizeSet) {
    say("SETUP: Error device size should not be set more than once \n");
    return;
  }
  s.width = width;
  s.height = height;
  s.bufferSize = long(width) * height * 3;
  s.callback->bufferSize = s.bufferSize;
  s.sizeSet = true;
}

// The score is the width difference plus the height difference. Asking for 800x600 among fixed
// sizes 640x480 and 1280x720 compares 160 + 120 = 280 with 480 + 120 = 600 and takes 640x480. Ties
// keep the earlier capability, and on false the outputs are not written.
bool closestSupportedSize(const std::vector<cap::StreamCaps> &caps, int w, int h, int *bestW,
                          int *bestH, int *bestSubtype) {
  int bw = 9999999, bh = 9999999, bsub = -1;
  bool any = false;
  for (const cap::StreamCaps &c : caps) {
    if (c.type.subtype == cap::kH264 || c.type.subtype < 0) continue;
    // A step of zero would keep the loops below from ending.
    if (c.granularityX <= 0 || c.granularityY <= 0) continue;
    int cw = c.minWidth, ch = c.minHeight;
    bool exactW = false, exactH = false;
    // Walks the widths the capability allows. For 320 to 1280 in steps of 320 and a wanted 800,
    // both 640 and 960 are 160 away, and the strict comparison keeps 640.
    for (int x = c.minWidth; x <= c.maxWidth; x += c.granularityX) {
      if (std::abs(w - x) < std::abs(w - cw)) cw = x;
      if (x == w) { exactW = true; break; }
    }
    for (int y = c.minHeight; y <= c.maxHeight; y += c.granularityY) {
      if (std::abs(h - y) < std::abs(h - ch)) ch = y;
      if (y == h) { exactH = true; break; }
    }
    any = true;
    // Both dimensions must match within one capability; no later one can beat a distance of zero,
    // so the search ends.
    if (exactW && exactH) {
      bw = w;
      bh = h;
      bsub = c.type.subtype;
      break;
    }
    if (std::abs(h - ch) + std::abs(w - cw) < std::abs(w - bw) + std::abs(h - bh)) {
      bw = cw;
      bh = ch;
      bsub = c.type.subtype;
    }
  }
  if (!any || bsub < 0) return false;
  *bestW = bw;
  *bestH = bh;
  *bestSubtype = bsub;
  return true;
}

// Bounded by kMaxDevices and not by deviceCount, so a slot can still be stopped after a later scan
// found fewer devices. The fresh slot brings new callback objects and drops any requested size.
void CaptureManager::stopDevice(int index) {
  if (!validIndex(index)) return;
  teardown(slots_[index]);
  slots_[index] = DeviceSlot{};
}

// The order matters: detach the callbacks, halt the graph, free the preview callback, unhook the
// filters, drop the slot's references, then destroy the graph. Each resource is tested first, so a
// half-finished setup can come through here too.
void CaptureManager::teardown(DeviceSlot &s) {
  if (!s.setupStarted) {
    s.callback.reset();
    return;
  }
  say("\nSETUP: Disconnecting device %i\n", s.deviceNumber);
  if (s.grabber) s.grabber->SetCallback(nullptr);
  say("SETUP: freeing Grabber Callback\n");
  if (s.stillGrabber) s.stillGrabber->SetCallback(nullptr);
  if (s.graph) {
    if (!s.graph->Pause()) say("ERROR - Could not pause pControl\n");
    if (!s.graph->Stop()) say("ERROR - Could not stop pControl\n");
  }
  s.callback.reset();  // no sample can reach it any more
  // Everything downstream of the source, deepest first.
  if (s.graph && s.source) {
    // A std::function, because the lambda has to call itself. With source, grabber and renderer in
    // a chain, the renderer is removed first and then the grabber; the source stays for the loop
    // further down.
    std::function<void(const cap::Filter *)> nuke = [&](const cap::Filter *f) {
      for (const std::shared_ptr<cap::Filter> &down : s.graph->Downstream(f)) {
        nuke(down.get());
        s.graph->Disconnect(down.get());
        s.graph->RemoveFilter(down);
      }
    };
    nuke(s.source.get());
  }
  auto release = [](auto &p, const char *line) {
    if (p) {
      p.reset();
      say(line);
    }
  };
  release(s.nullRenderer, "SETUP: freeing Renderer \n");
  release(s.source, "SETUP: freeing Capture Source \n");
  release(s.grabberFilter, "SETUP: freeing Grabber Filter  \n");
  release(s.grabber, "SETUP: freeing Grabber  \n");
  if (s.control) {
    s.control = false;
    say("SETUP: freeing Control   \n");
  }
  if (s.streamConfig) {
    s.streamConfig = false;
    say("SETUP: freeing Stream  \n");
  }
  if (s.hasMediaType) {
    s.hasMediaType = false;
    say("SETUP: freeing Media Type  \n");
  }
  release(s.stillNullRenderer, "SETUP: freeing Renderer \n");
  release(s.stillGrabberFilter, "SETUP: freeing Grabber Filter  \n");
  release(s.stillGrabber, "SETUP: freeing Grabber  \n");
  if (s.stillStreamConfig) {
    s.stillStreamConfig = false;
    say("SETUP: freeing Stream  \n");
  }
  if (s.hasStillMediaType) {
    s.hasStillMediaType = false;
    say("SETUP: freeing Media Type  \n");
  }
  if (s.graph) {
    // Takes out what the walk could not reach: the source and filters that were added but never
    // connected. The list is fetched again on each pass because removal changes it, and a failed
    // removal ends the loop, which could otherwise pick the same filter for ever.
    for (;;) {
      std::vector<std::shared_ptr<cap::Filter>> filters = s.graph->EnumFilters();
      if (filters.empty()) break;
      const std::string name = filters.front()->name;
      say("SETUP: removing filter %s...\n", name.c_str());
      if (!s.graph->RemoveFilter(filters.front())) {
        say("SETUP: pGraph->RemoveFilter() failed. \n");
        break;
      }
      say("SETUP: filter removed %s  \n", name.c_str());
    }
  }
  if (s.builder) {
    s.builder = false;
    say("SETUP: freeing Capture Graph \n");
  }
  if (s.graph) {
    s.graph.reset();
    say("SETUP: freeing Main Graph \n");
  }
  say("SETUP: Device %i disconnected and freed\n\n", s.deviceNumber);
  s.setupStarted = false;
  s.ready = false;
}

// False also covers a size that is already active, so it does not always mean that the device
// refused.
bool CaptureManager::changeSize(int index, int width, int height) {
  if (!validIndex(index)) return false;
  DeviceSlot &s = slots_[index];
  if (!s.ready || !s.graph) return false;
  if (width == s.width && height == s.height) return false;
  s.graph->Stop();
  bool ok = formatSetStep(s, width, height, previewSubtype);
  if (ok) recordSize(s, width, height, false);
  // Runs after a refused change too, since formatSetStep has asked for the old format back.
  s.graph->Run();
  return ok;
}

bool CaptureManager::changeSubtype(int index, int subtype) {
  if (!validIndex(index)) return false;
  DeviceSlot &s = slots_[index];
  if (!s.ready || !s.graph) return false;
  if (subtype == previewSubtype) return false;
  s.graph->Stop();
  bool ok = formatSetStep(s, s.width, s.height, subtype);
  previewSubtype = subtype;
  if (ok) {
    recordSize(s, s.width, s.height, false);
  } else {
    // When the current size is refused in the new subtype, the narrowest listed size is tried: at
    // 1920x1080, with 320x240 and 640x480 listed, the device is asked for 320x240.
    for (const FormatEntry &e : s.previewFormats) {
      if (e.subtype != subtype || e.sizes.empty()) continue;
      // Lets the once-only recordSize below accept the new size.
      s.sizeSet = false;
      ok = formatSetStep(s, e.sizes.front().cx, e.sizes.front().cy, subtype);
      if (ok) recordSize(s, e.sizes.front().cx, e.sizes.front().cy);
      break;
    }
  }
  s.graph->Run();
  return ok;
}

// Appends to the caller's vector and returns its total length, so the count fits this device only
// if the vector came in empty.
int CaptureManager::listPreviewSizes(int index, std::vector<tagSIZE> *sizes) {
  if (!validIndex(index) || !sizes) return 0;
  for (const FormatEntry &e : slots_[index].previewFormats)
    if (e.subtype == previewSubtype) sizes->insert(sizes->end(), e.sizes.begin(), e.sizes.end());
  return int(sizes->size());
}

int CaptureManager::listStillSizes(int index, std::vector<tagSIZE> *sizes) {
  if (!validIndex(index) || !sizes) return 0;
  const auto &list = slots_[index].stillFormats;
  if (!list.empty()) sizes->insert(sizes->end(), list[0].sizes.begin(), list[0].sizes.end());
  return int(sizes->size());
}

std::vector<int> CaptureManager::listPreviewSubtypes(int index) {
  std::vector<int> out;
  if (!validIndex(index)) return out;
  for (const FormatEntry &e : slots_[index].previewFormats) out.push_back(e.subtype);
  return out;
}

bool CaptureManager::triggerStill(int index) {
  if (!usable(index)) return false;
  return slots_[index].graph->TriggerStill();
}

int CaptureManager::stillSubtypeIndex(int index) {
  if (!validIndex(index) || !slots_[index].hasStillMediaType) return -1;
  int st = slots_[index].stillMediaType.subtype;
  return st >= 0 && st < cap::kSubtypeCount ? st : -1;
}

// setupDevice keeps deviceCount within kMaxDevices, so the index tests must stay ahead of the
// array access they guard.
bool CaptureManager::usable(int index) {
  return index >= 0 && index < deviceCount && slots_[index].ready && slots_[index].source;
}

bool CaptureManager::readable(int index, cap::PropSet set, int prop) {
  long v, f;
  return usable(index) && slots_[index].source->get(set, prop, &v, &f);
}

// Each output may be null, and none is written unless the device delivers the range.
bool CaptureManager::range(int index, cap::PropSet set, int prop, long *min, long *max,
                           long *step, long *def, long *flags) {
  if (!usable(index)) return false;
  cap::PropRange r;
  if (!slots_[index].source->getRange(set, prop, &r)) return false;
  if (min) *min = r.min;
  if (max) *max = r.max;
  if (step) *step = r.step;
  if (def) *def = r.def;
  if (flags) *flags = r.caps;
  return true;
}

bool CaptureManager::read(int index, cap::PropSet set, int prop, long *value, long *flags) {
  return usable(index) && slots_[index].source->get(set, prop, value, flags);
}

bool CaptureManager::write(int index, cap::PropSet set, int prop, long value, long flags) {
  return usable(index) && slots_[index].source->set(set, prop, value, flags);
}

bool CaptureManager::showPropertyPages(int index, void *owner) {
  if (!usable(index)) return false;
  return cap::showPropertyPage(owner, slots_[index].narrowName, slots_[index].source);
}

}  // namespace lumacore
