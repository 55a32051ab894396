// Filters of the capture graph: the source interface every back-end
// implements (V4L2 device, simulated camera), sample sinks, and the
// standard camera properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/media.h"

namespace platform::capture {

enum class PinCategory { Capture, Preview, Still };

// Result of a negotiation: what the device really took.
enum class FormatResult { Ok, Adjusted, Invalid, Failed };

// Property sets and their numbers.
enum class PropSet { VideoProcAmp, CameraControl, Extended };
namespace vpa {
enum : int { Brightness = 0, Contrast = 1, Hue = 2, Saturation = 3, Sharpness = 4,
             Gamma = 5, ColorEnable = 6, WhiteBalance = 7, BacklightCompensation = 8,
             Gain = 9 };
}
namespace cc {
enum : int { Pan = 0, Tilt = 1, Roll = 2, Zoom = 3, Exposure = 4, Iris = 5, Focus = 6 };
}
namespace ext {
enum : int { HFlip = 0, VFlip = 1, PowerLineFrequency = 2 };
}
// Property flags: in a range, the capabilities; in a value, the mode.
constexpr long kFlagAuto = 0x1;
constexpr long kFlagManual = 0x2;

struct PropRange {
  long min = 0, max = 0, step = 1, def = 0, caps = kFlagManual;
};

// One control as the property page shows it.
struct ControlInfo {
  PropSet set;
  int id;
  std::string name;
  PropRange range;
};
const char *propertyName(PropSet set, int id);

// Error codes a source reports (errno values).
enum class StreamError { None = 0, DeviceLost, DequeueFailed, Stalled };

// Receives samples on the source's streaming thread.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void receive(const uint8_t *data, size_t length, int64_t time100ns) = 0;
  // The stream ended by itself (device gone): no more samples will come.
  virtual void streamFailed(StreamError error) = 0;
  // A buffer could not be dequeued; the stream goes on.
  virtual void dequeueFailed() {}
};

class Filter {
 public:
  virtual ~Filter() = default;
  std::string name;  // name in the graph
};

// A capture source. All calls but the sink's come on the caller's thread;
// each started pin streams on its own thread until stop().
class Source : public Filter {
 public:
  virtual std::string friendlyName() const = 0;
  virtual bool hasPin(PinCategory pin) const = 0;
  virtual std::vector<StreamCaps> streamCaps(PinCategory pin) = 0;
  virtual bool getFormat(PinCategory pin, MediaType *type) = 0;
  // Takes the format only as asked: a device that adjusts it answers
  // Adjusted and keeps its previous format.
  virtual FormatResult setFormat(PinCategory pin, const MediaType &type) = 0;
  virtual bool start(PinCategory pin, SampleSink *sink) = 0;
  virtual void stop(PinCategory pin) = 0;
  virtual bool triggerStill() { return false; }

  // Properties: false when the device lacks it or the call failed.
  virtual bool getRange(PropSet set, int id, PropRange *range) = 0;
  virtual bool get(PropSet set, int id, long *value, long *flags) = 0;
  virtual bool set(PropSet set, int id, long value, long flags) = 0;
  std::vector<ControlInfo> controls();
};

}  // namespace platform::capture
