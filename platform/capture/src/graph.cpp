/*
 * Connects one source to sample grabbers and renderers and keeps the stream alive. Samples travel
 * on the source's streaming thread through the grabber to its callback and then downstream, while
 * a watchdog thread uses the grabber's last sample time to detect a freeze. The graph's mutex_
 * guards filters, branches and running state; events go out under a separate eventMutex_. Add the
 * filters, call RenderStream, then Run.
 */
#include "platform/capture/graph.h"

#include <algorithm>
#include <cstdio>

namespace platform::capture {

int64_t steadyMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
std::atomic<FILE *> gLog{nullptr};
}
void setLogFile(FILE *file) { gLog.store(file); }
FILE *logFile() {
  FILE *f = gLog.load();
  // Falls back to stdout, so callers never get a null file.
  return f ? f : stdout;
}

// ------------------------------------------------------------ grabber

void SampleGrabber::SetCallback(SampleGrabberCB *cb) { callback_.store(cb); }

void SampleGrabber::receive(const uint8_t *data, size_t length, int64_t time100ns) {
  // Any sample counts as a sign of life, even one of zero length. A dequeue error does not pass
  // here, so a stream that yields only errors still looks idle to the watchdog.
  lastSampleTick.store(steadyMillis());
  ++samples;
  // Loaded once, so the test and the call use the same pointer. A call may still be under way
  // after SetCallback(nullptr) returns; stop the stream before destroying the callback.
  if (SampleGrabberCB *cb = callback_.load())
    cb->BufferCB(double(time100ns) / 1e7, const_cast<uint8_t *>(data), long(length));
  if (downstream) downstream->receive(data, length, time100ns);
}

void SampleGrabber::streamFailed(StreamError error) {
  // Set before the handler runs, so that the watchdog leaves a lost stream alone and does not try
  // to restart it.
  failed.store(true);
  if (onFailure) onFailure(error);
}

void SampleGrabber::dequeueFailed() {
  if (onDequeueError) onDequeueError();
}

// -------------------------------------------------------------- graph

FilterGraph::FilterGraph() {
  watchdog_ = std::thread([this] { watchdogLoop(); });
}

FilterGraph::~FilterGraph() {
  // Streams end first, since the grabbers' failure handlers point back to this graph; only then is
  // the watchdog told to quit and joined.
  Stop();
  {
    std::lock_guard lock(mutex_);
    watchdogQuit_ = true;
  }
  watchdogWake_.notify_all();
  watchdog_.join();
}

bool FilterGraph::AddFilter(std::shared_ptr<Filter> filter, const std::string &name) {
  if (!filter) return false;
  std::lock_guard lock(mutex_);
  filter->name = name;
  filters_.push_back(filter);
  // The first source added drives the graph; later ones are listed but do not replace it.
  if (auto src = std::dynamic_pointer_cast<Source>(filter); src && !source_) source_ = src;
  return true;
}

bool FilterGraph::RemoveFilter(const std::shared_ptr<Filter> &filter) {
  std::lock_guard lock(mutex_);
  auto it = std::find(filters_.begin(), filters_.end(), filter);
  if (it == filters_.end()) return false;
  filters_.erase(it);
  if (filter == source_) source_.reset();
  std::erase_if(branches_, [&](const Branch &b) {
    return b.grabber == filter || b.renderer == filter;
  });
  return true;
}

std::vector<std::shared_ptr<Filter>> FilterGraph::EnumFilters() const {
  std::lock_guard lock(mutex_);
  return filters_;
}

bool FilterGraph::FindStreamConfig(Source &source, PinCategory pin) {
  return source.hasPin(pin);
}

bool FilterGraph::RenderStream(PinCategory pin, const std::shared_ptr<Source> &source,
                               const std::shared_ptr<SampleGrabber> &grabber,
                               const std::shared_ptr<NullRenderer> &renderer) {
  if (!source || !grabber || !renderer) return false;
  PinCategory used = pin;
  if (!source->hasPin(pin)) {
    // Preview may borrow the Capture pin, but a pin feeds one branch only: once Capture is
    // rendered, asking for Preview is refused below.
    if (pin != PinCategory::Preview || !source->hasPin(PinCategory::Capture)) return false;
    used = PinCategory::Capture;  // the tee
  }
  std::lock_guard lock(mutex_);
  auto has = [&](const std::shared_ptr<Filter> &f) {
    return std::find(filters_.begin(), filters_.end(), f) != filters_.end();
  };
  if (!has(source) || !has(grabber) || !has(renderer)) return false;
  for (const Branch &b : branches_)
    if (b.pin == used || b.grabber == grabber) return false;
  grabber->downstream = renderer;
  // Runs on the streaming thread and takes eventMutex_, not mutex_. Stop holds mutex_ while it
  // waits for that thread, so taking mutex_ here could block both for good.
  grabber->onFailure = [this](StreamError e) {
    if (e == StreamError::DeviceLost) {
      std::fprintf(logFile(), "SETUP: device lost while streaming\n");
      std::fflush(logFile());
      notify(GraphEvent::DeviceLost);
    }
  };
  branches_.push_back({used, grabber, renderer});
  return true;
}

std::vector<std::shared_ptr<Filter>> FilterGraph::Downstream(const Filter *filter) const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Filter>> out;
  for (const Branch &b : branches_) {
    if (filter == source_.get()) out.push_back(b.grabber);
    else if (filter == b.grabber.get() && b.renderer) out.push_back(b.renderer);
  }
  return out;
}

void FilterGraph::Disconnect(const Filter *downstreamFilter) {
  std::lock_guard lock(mutex_);
  for (Branch &b : branches_) {
    if (b.renderer.get() == downstreamFilter) {
      // Without its renderer the branch remains, and samples still reach the grabber's callback.
      b.grabber->downstream.reset();
      b.renderer.reset();
    }
  }
  std::erase_if(branches_, [&](const Branch &b) { return b.grabber.get() == downstreamFilter; });
}

bool FilterGraph::startBranches() {
  if (!source_) return false;
  bool ok = true;
  for (Branch &b : branches_) {
    b.broken = false;
    b.grabber->failed.store(false);
    // Counts idle time from now; a tick left from an earlier run would look like a stall at once.
    b.grabber->lastSampleTick.store(steadyMillis());
    // The source gets a raw pointer; the branch keeps the grabber alive while the stream runs.
    if (!source_->start(b.pin, b.grabber.get())) {
      // Only the preview stream decides: a still pin that cannot start
      // leaves still capture unavailable.
      if (b.pin != PinCategory::Still) ok = false;
    }
  }
  // Branches that did start are stopped again, so a failed Run leaves none streaming.
  if (!ok) stopBranches();
  return ok;
}

void FilterGraph::stopBranches() {
  if (!source_) return;
  for (Branch &b : branches_) source_->stop(b.pin);
}

bool FilterGraph::Run() {
  std::lock_guard lock(mutex_);
  if (running_) return true;
  if (!startBranches()) return false;
  running_ = true;
  watchdogWake_.notify_all();
  return true;
}

// There is no paused state: the streams end, and the next Run starts them again.
bool FilterGraph::Pause() { return Stop(); }

bool FilterGraph::Stop() {
  std::lock_guard lock(mutex_);
  if (!running_) return true;
  stopBranches();
  running_ = false;
  return true;
}

bool FilterGraph::TriggerStill() {
  std::lock_guard lock(mutex_);
  if (!source_ || !running_) return false;
  bool hasStill = std::any_of(branches_.begin(), branches_.end(),
                              [](const Branch &b) { return b.pin == PinCategory::Still; });
  return hasStill && source_->triggerStill();
}

void FilterGraph::SetStallTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  stallTimeout_ = timeout;
  watchdogWake_.notify_all();
}

void FilterGraph::SetEventHandler(std::function<void(GraphEvent)> handler) {
  std::lock_guard lock(eventMutex_);
  eventHandler_ = std::move(handler);
}

void FilterGraph::notify(GraphEvent e) {
  // Held during the handler call, so SetEventHandler from another thread returns only when the old
  // handler is no longer running.
  std::lock_guard lock(eventMutex_);
  if (eventHandler_) eventHandler_(e);
}

// A camera that freezes without unplugging keeps its node open and simply
// stops completing buffers: restart the stream once, and give up (telling
// the owner) when that brings no sample either.
void FilterGraph::watchdogLoop() {
  std::unique_lock lock(mutex_);
  bool restarted = false;
  while (!watchdogQuit_) {
    // Four checks per timeout: 2000 ms is checked every 500 ms. A timeout of zero or less turns
    // detection off.
    auto period = stallTimeout_.count() > 0 ? stallTimeout_ / 4 : std::chrono::milliseconds(500);
    watchdogWake_.wait_for(lock, std::max(period, std::chrono::milliseconds(10)));
    if (watchdogQuit_) break;
    if (!running_ || stallTimeout_.count() <= 0 || !source_) {
      restarted = false;
      continue;
    }
    for (Branch &b : branches_) {
      if (b.pin == PinCategory::Still || b.broken || b.grabber->failed.load()) continue;
      int64_t idle = steadyMillis() - b.grabber->lastSampleTick.load();
      // A slow frame rate (long exposures) is no stall: allow four periods.
      int64_t limit = stallTimeout_.count();
      MediaType t;
      if (source_->getFormat(b.pin, &t) && t.frameInterval > 0)
        limit = std::max<int64_t>(limit, 4 * t.frameInterval / 10000);
      if (idle < limit) {
        // The restart sets samples to 0, so only a sample that arrived after it earns the stream
        // another restart.
        if (b.grabber->samples.load() > 0) restarted = false;
        continue;
      }
      if (!restarted) {
        std::fprintf(logFile(), "SETUP: no frame for %lld ms - restarting the stream\n",
                     static_cast<long long>(idle));
        std::fflush(logFile());
        source_->stop(b.pin);
        b.grabber->samples.store(0);
        b.grabber->lastSampleTick.store(steadyMillis());
        restarted = true;
        if (source_->start(b.pin, b.grabber.get())) {
          // The handler runs without mutex_ and may call Stop or Run. It must not destroy the
          // graph, whose destructor joins this thread.
          lock.unlock();
          notify(GraphEvent::StallRestarted);
          lock.lock();
          break;  // branches_ may have changed while unlocked
        }
      }
      std::fprintf(logFile(), "SETUP: stream restart failed - no frames from the device\n");
      std::fflush(logFile());
      // Keeps the failure from being reported on every pass; startBranches clears it at the next
      // Run.
      b.broken = true;
      lock.unlock();
      notify(GraphEvent::StallFailed);
      lock.lock();
      break;
    }
  }
}

}  // namespace platform::capture
