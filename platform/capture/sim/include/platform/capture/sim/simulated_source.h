// The simulated camera: a capture source with a capture pin and a still
// pin, streaming MJPEG, YUY2 and RGB24 on its own thread at its frame rate,
// with controls that act on its picture and faults that can be injected.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/capture/filter.h"
#include "platform/capture/sim/scene.h"

namespace platform::capture::sim {

// Faults a real driver shows now and then. Counts are "every Nth sample";
// 0 turns a fault off.
struct SimFaults {
  bool formatMismatch = false;    // the driver substitutes a format for every one asked
  int shortBufferEvery = 0;       // sample cut to half its length
  int zeroBufferEvery = 0;        // sample of length 0
  int dequeueErrorEvery = 0;      // buffer that fails to dequeue
  bool controlOutOfRange = false; // the driver reports values beyond its range
  bool vanishOnOpen = false;      // listed, but gone when opened
  int stallAfter = 0;             // no more samples after N (a restart cures it)
  bool stallForever = false;      // with stallAfter: a restart does not cure it
  int unplugAfter = 0;            // device lost after N samples
  bool freeRun = false;           // no frame pacing (benchmarks)

  // "short=5,zero=7,dqerr=9,mismatch,ctlrange,vanish,stall=30,stallforever,
  // unplug=60,freerun"; unknown words are ignored.
  static SimFaults parse(const std::string &text);
};

// Faults given to simulated cameras opened from now on (the environment
// variable LUMACORE_SIM_FAULTS is read when this was never called).
void setDefaultFaults(const SimFaults &faults);
SimFaults defaultFaults();

// Sizes and frame intervals the camera offers.
struct SimMode {
  int width, height;
  int64_t interval;  // 100 ns
};
extern const SimMode kSimModes[4];

class SimulatedSource : public Source {
 public:
  explicit SimulatedSource(SimFaults faults = defaultFaults());
  ~SimulatedSource() override;

  // Opening the device; false when it has vanished.
  bool open();

  std::string friendlyName() const override { return "Simulated Microscope Camera"; }
  bool hasPin(PinCategory pin) const override;
  std::vector<StreamCaps> streamCaps(PinCategory pin) override;
  bool getFormat(PinCategory pin, MediaType *type) override;
  FormatResult setFormat(PinCategory pin, const MediaType &type) override;
  bool start(PinCategory pin, SampleSink *sink) override;
  void stop(PinCategory pin) override;
  bool triggerStill() override;

  bool getRange(PropSet set, int id, PropRange *range) override;
  bool get(PropSet set, int id, long *value, long *flags) override;
  bool set(PropSet set, int id, long value, long flags) override;

  // Renders one frame as the pins deliver it (also used by tests).
  std::vector<uint8_t> renderSample(const MediaType &type, double t);
  SceneParams sceneParams();
  uint64_t samplesDelivered() const { return delivered_; }

 private:
  struct Control {
    PropRange range;
    long value;
    long flags;
  };
  struct Stream {
    std::thread thread;
    bool quit = false;
    SampleSink *sink = nullptr;
  };
  void previewLoop();
  void stillLoop();
  void stopStream(Stream &s);
  Control *control(PropSet set, int id);

  SimFaults faults_;
  bool opened_ = false;
  bool unplugged_ = false;
  std::mutex mutex_;  // formats, controls, stream state
  std::condition_variable wake_;
  MediaType preview_, still_;
  std::map<std::pair<int, int>, Control> controls_;
  Stream previewStream_, stillStream_;
  int stillRequests_ = 0;
  uint64_t sampleNo_ = 0;
  std::atomic<uint64_t> delivered_{0};
  bool stalled_ = false;
  bool stallDone_ = false;
  int64_t startTick_ = 0;
};

}  // namespace platform::capture::sim
