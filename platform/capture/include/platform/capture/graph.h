// The capture graph: source -> sample grabber -> null renderer per stream
// (preview, and still where the source has a still pin), run/pause/stop,
// and a stall watchdog on the preview stream.
#pragma once

#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/capture/filter.h"

namespace platform::capture {

// Callback of a sample grabber, run on the streaming thread.
class SampleGrabberCB {
 public:
  virtual ~SampleGrabberCB() = default;
  virtual int BufferCB(double sampleTime, uint8_t *buffer, long length) = 0;
};

class NullRenderer : public Filter, public SampleSink {
 public:
  void receive(const uint8_t *, size_t, int64_t) override { ++rendered; }
  void streamFailed(StreamError) override {}
  std::atomic<uint64_t> rendered{0};
};

// Hands every sample once to its callback, in the sample's own buffer, then
// to the downstream renderer.
class SampleGrabber : public Filter, public SampleSink {
 public:
  void SetCallback(SampleGrabberCB *cb);
  void receive(const uint8_t *data, size_t length, int64_t time100ns) override;
  void streamFailed(StreamError error) override;
  void dequeueFailed() override;

  std::function<void(StreamError)> onFailure;  // set by the graph
  std::function<void()> onDequeueError;
  std::shared_ptr<NullRenderer> downstream;
  std::atomic<int64_t> lastSampleTick{0};  // steady ms of the last sample
  std::atomic<uint64_t> samples{0};
  std::atomic<bool> failed{false};  // the source ended the stream

 private:
  std::atomic<SampleGrabberCB *> callback_{nullptr};
};

enum class GraphEvent { DeviceLost, StallRestarted, StallFailed };

class FilterGraph {
 public:
  FilterGraph();
  ~FilterGraph();
  FilterGraph(const FilterGraph &) = delete;
  FilterGraph &operator=(const FilterGraph &) = delete;

  bool AddFilter(std::shared_ptr<Filter> filter, const std::string &name);
  bool RemoveFilter(const std::shared_ptr<Filter> &filter);
  std::vector<std::shared_ptr<Filter>> EnumFilters() const;

  // Whether the source offers a stream configuration in this category.
  static bool FindStreamConfig(Source &source, PinCategory pin);
  // Connects pin -> grabber -> renderer; preview falls back to the capture
  // pin (the tee a device with only a capture pin needs).
  bool RenderStream(PinCategory pin, const std::shared_ptr<Source> &source,
                    const std::shared_ptr<SampleGrabber> &grabber,
                    const std::shared_ptr<NullRenderer> &renderer);
  // Filters downstream of one filter (grabber of a source, renderer of a grabber).
  std::vector<std::shared_ptr<Filter>> Downstream(const Filter *filter) const;
  void Disconnect(const Filter *downstreamFilter);

  bool Run();
  bool Pause();
  bool Stop();
  bool IsRunning() const { return running_; }

  // Still trigger on the source's still pin.
  bool TriggerStill();

  // Stall watchdog: restart the preview stream once when no sample came for
  // this long while running; 0 turns it off.
  void SetStallTimeout(std::chrono::milliseconds timeout);
  void SetEventHandler(std::function<void(GraphEvent)> handler);

 private:
  struct Branch {
    PinCategory pin;  // the source pin really used
    std::shared_ptr<SampleGrabber> grabber;
    std::shared_ptr<NullRenderer> renderer;
    bool broken = false;
  };
  bool startBranches();
  void stopBranches();
  void watchdogLoop();
  void notify(GraphEvent e);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Filter>> filters_;
  std::shared_ptr<Source> source_;
  std::vector<Branch> branches_;
  bool running_ = false;

  std::mutex eventMutex_;
  std::function<void(GraphEvent)> eventHandler_;

  std::chrono::milliseconds stallTimeout_{3000};
  std::condition_variable watchdogWake_;
  bool watchdogQuit_ = false;
  std::thread watchdog_;
};

int64_t steadyMillis();

// Where the graph's diagnostic lines go (standard output unless set).
void setLogFile(FILE *file);
FILE *logFile();

}  // namespace platform::capture
