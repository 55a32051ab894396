/*
 * Watches for video devices coming and going and reports each change to the handler from a thread
 * of its own. It listens to udev or kernel events when it can and otherwise compares directory
 * listings; an eventfd ends the wait at destruction.
 */
#include "platform/capture/device_monitor.h"

#include <dirent.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

namespace platform::capture {

namespace {
std::set<std::string> videoNodes() {
  std::set<std::string> out;
  if (DIR *d = opendir("/sys/class/video4linux")) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.insert(e->d_name);
    closedir(d);
  }
  return out;
}
}  // namespace

DeviceMonitor::DeviceMonitor(std::function<void(DeviceChange)> handler)
    : handler_(std::move(handler)) {
  // Created before the thread starts, because run() polls this descriptor.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

DeviceMonitor::~DeviceMonitor() {
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
  // The handler may be running now, so destruction waits for it; a handler that destroys the
  // monitor would join its own thread.
  thread_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void DeviceMonitor::run() {
  udev *u = udev_new();
  udev_monitor *mon = nullptr;
  if (u) {
    // Without a udev daemon the kernel's own events still arrive.
    struct stat st;
    const bool daemon = stat("/run/udev/control", &st) == 0;
    mon = udev_monitor_new_from_netlink(u, daemon ? "udev" : "kernel");
    if (mon && (udev_monitor_filter_add_match_subsystem_devtype(mon, "video4linux", nullptr) < 0 ||
                udev_monitor_enable_receiving(mon) < 0)) {
      udev_monitor_unref(mon);
      mon = nullptr;
    }
  }
  usesUdev_ = mon != nullptr;
  // This snapshot only serves the fallback, as the baseline for its first comparison.
  std::set<std::string> known = videoNodes();
  for (;;) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {mon ? udev_monitor_get_fd(mon) : -1, POLLIN, 0}};
    // With a monitor the wait has no time limit; the fallback wakes every 2000 ms to list the
    // nodes.
    const int r = poll(fds, mon ? 2 : 1, mon ? -1 : 2000);
    if (r < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) break;
    if (mon && (fds[1].revents & POLLIN)) {
      if (udev_device *dev = udev_monitor_receive_device(mon)) {
        // The action string belongs to the device, so it is compared before the unref.
        const char *action = udev_device_get_action(dev);
        DeviceChange c = DeviceChange::Changed;
        if (action && std::strcmp(action, "add") == 0) c = DeviceChange::Arrived;
        else if (action && std::strcmp(action, "remove") == 0) c = DeviceChange::Removed;
        udev_device_unref(dev);
        handler_(c);
      }
      continue;
    }
    if (!mon) {  // fallback: compare the node list every two seconds
      std::set<std::string> now = videoNodes();
      if (now != known) {
        // Going from {video0} to {video0, video1} is reported once as Arrived, however many nodes
        // were added.
        const bool grew = now.size() > known.size();
        known = std::move(now);
        handler_(grew ? DeviceChange::Arrived : DeviceChange::Removed);
      }
    }
  }
  if (mon) udev_monitor_unref(mon);
  if (u) udev_unref(u);
}

}  // namespace platform::capture
