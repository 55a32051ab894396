// Device-change notifications: video4linux nodes arriving and leaving, from
// udev (or the kernel's own uevents where no udev daemon runs), with a
// periodic rescan as the fallback when neither can be had.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace platform::capture {

enum class DeviceChange { Arrived, Removed, Changed };

class DeviceMonitor {
 public:
  // handler runs on the monitor's own thread; post to the UI from there.
  explicit DeviceMonitor(std::function<void(DeviceChange)> handler);
  ~DeviceMonitor();
  DeviceMonitor(const DeviceMonitor &) = delete;
  DeviceMonitor &operator=(const DeviceMonitor &) = delete;
  bool usesUdev() const { return usesUdev_; }

 private:
  void run();
  std::function<void(DeviceChange)> handler_;
  int wakeFd_ = -1;
  std::atomic<bool> usesUdev_{false};
  std::thread thread_;
};

}  // namespace platform::capture
