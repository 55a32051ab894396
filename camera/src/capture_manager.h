// The capture manager: builds, changes and tears down the capture graph of
// one device slot, negotiates format and size, and reaches the device's
// properties. Runs on the caller's thread; only the grabber callbacks run
// on the streaming thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumacore/lumacore.h"
#include "platform/capture/devices.h"
#include "platform/capture/graph.h"

namespace lumacore {

namespace cap = platform::capture;

constexpr int kMaxDevices = 20;

// Frame handler of the camera: (user, kind, buffer, length); kind 0 preview, 1 still.
using GrabberFunction = void (*)(void *user, int kind, uint8_t *buffer, long length);

// Forwards grabber samples to the camera's frame handler.
class SampleGrabberCallback : public cap::SampleGrabberCB {
 public:
  explicit SampleGrabberCallback(int kind) : kind_(kind) {}
  int BufferCB(double sampleTime, uint8_t *buffer, long length) override;
  void set(GrabberFunction fn, void *user) {
    fn_.store(fn);
    user_.store(user);
  }
  long bufferSize = 0;

 private:
  const int kind_;
  std::atomic<GrabberFunction> fn_{nullptr};
  std::atomic<void *> user_{nullptr};
};
class SampleGrabberCallbackStill : public SampleGrabberCallback {
 public:
  SampleGrabberCallbackStill() : SampleGrabberCallback(1) {}
};

struct FormatEntry {
  int subtype;
  std::vector<tagSIZE> sizes;
};

struct DeviceSlot {
  int deviceNumber = -1;
  std::string narrowName;
  std::wstring wideName;
  int requestedWidth = 0, requestedHeight = 0;
  bool sizeRequested = false;
  int width = 0, height = 0;
  long bufferSize = 0;
  bool sizeSet = false;
  int stillWidth = 0, stillHeight = 0;
  bool setupStarted = false, ready = false;

  std::unique_ptr<cap::FilterGraph> graph;  // graph builder, filter graph, media control
  bool builder = false, control = false;
  std::shared_ptr<cap::Source> source;
  cap::DeviceInfo device;

  std::shared_ptr<cap::SampleGrabber> grabberFilter, grabber;
  std::shared_ptr<cap::NullRenderer> nullRenderer;
  bool streamConfig = false, hasMediaType = false;
  cap::MediaType mediaType;
  cap::PinCategory streamPin = cap::PinCategory::Capture;

  std::shared_ptr<cap::SampleGrabber> stillGrabberFilter, stillGrabber;
  std::shared_ptr<cap::NullRenderer> stillNullRenderer;
  bool stillStreamConfig = false, hasStillMediaType = false;
  cap::MediaType stillMediaType;

  std::unique_ptr<SampleGrabberCallback> callback = std::make_unique<SampleGrabberCallback>(0);
  std::unique_ptr<SampleGrabberCallbackStill> stillCallback =
      std::make_unique<SampleGrabberCallbackStill>();

  std::vector<FormatEntry> previewFormats, stillFormats;
};

// Names and paths of the last enumeration (module-wide, as every capture
// manager and the factory share them).
struct EnumeratedDevices {
  std::vector<std::wstring> names;
  std::vector<std::string> paths;
  std::vector<cap::DeviceInfo> infos;
};
const EnumeratedDevices &lastEnumeration();

class CaptureManager {
 public:
  CaptureManager();
  ~CaptureManager();
  CaptureManager(const CaptureManager &) = delete;
  CaptureManager &operator=(const CaptureManager &) = delete;

  int enumerateDevices();
  int countDevices();
  bool setupDevice(int index);
  void stopDevice(int index);
  bool changeSize(int index, int width, int height);
  bool changeSubtype(int index, int subtype);
  int listPreviewSizes(int index, std::vector<tagSIZE> *sizes);
  int listStillSizes(int index, std::vector<tagSIZE> *sizes);
  std::vector<int> listPreviewSubtypes(int index);
  bool triggerStill(int index);
  int stillSubtypeIndex(int index);

  bool readable(int index, cap::PropSet set, int prop);
  bool range(int index, cap::PropSet set, int prop, long *min, long *max, long *step,
             long *def, long *flags);
  bool read(int index, cap::PropSet set, int prop, long *value, long *flags);
  bool write(int index, cap::PropSet set, int prop, long value, long flags);
  bool showPropertyPages(int index, void *owner);

  DeviceSlot &slot(int index) { return slots_[index]; }
  bool validIndex(int index) const { return index >= 0 && index < kMaxDevices; }

  // Stall watchdog period for graphs set up from now on; 0 turns it off.
  void setStallTimeoutMs(int ms) { stallTimeoutMs_ = ms; }
  void setEventHandler(std::function<void(cap::GraphEvent)> h) { eventHandler_ = std::move(h); }
  // Called on the streaming thread for every buffer the device failed to hand over.
  void setDequeueErrorHandler(std::function<void()> h) { dequeueHandler_ = std::move(h); }

  int deviceCount = 0;
  cap::PinCategory pinCategory = cap::PinCategory::Capture;
  int previewSubtype = cap::kMJPG;
  int requestedStillSubtype = cap::kYUY2;
  int requestedStillWidth = 0, requestedStillHeight = 0;
  bool stillSupported = false;

 private:
  bool formatSetStep(DeviceSlot &s, int width, int height, int subtype);
  void recordSize(DeviceSlot &s, int width, int height, bool onceOnly = true);
  void teardown(DeviceSlot &s);
  bool failSetup(int index);
  bool usable(int index);

  DeviceSlot slots_[kMaxDevices];
  int stallTimeoutMs_ = 3000;
  std::function<void(cap::GraphEvent)> eventHandler_;
  std::function<void()> dequeueHandler_;
};

// Builds a format list from stream capabilities: one entry per subtype,
// sizes sorted by width, each size once.
// UTF-8 to wide characters; invalid bytes are taken as Latin-1.
std::wstring widenUtf8(const std::string &s);

// Closest size any capability offers to w x h (H264 and capabilities without
// a positive granularity are skipped); false when none qualifies.
bool closestSupportedSize(const std::vector<cap::StreamCaps> &caps, int w, int h, int *bestW,
                          int *bestH, int *bestSubtype);
void addToFormatList(std::vector<FormatEntry> &list, int subtype, int width, int height);

}  // namespace lumacore
