/*
 * Builds the list of cameras, real V4L2 nodes first and then the simulated one, and opens a chosen
 * entry as a Source. The DeviceInfo carries all that opening needs, so no second enumeration takes
 * place.
 */
#include "platform/capture/devices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/capture/sim/simulated_source.h"
#include "platform/capture/v4l2/v4l2_source.h"

namespace platform::capture {

namespace {
std::string hex4(unsigned v) {
  char b[8];
  // The mask keeps the text at four digits: 0xab becomes "00ab".
  std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
  return b;
}
}  // namespace

std::string stableIdFor(const DeviceInfo &info) {
  // Checked first, because the simulated device also carries a vid and pid.
  if (info.kind == DeviceKind::Simulated) return "sim:0";
  if (info.vid || info.pid) {
    // Vid 0x1234 and pid 0x00ab give "usb:1234:00ab:A7" with serial A7, or "usb:1234:00ab@1-2"
    // without a serial on port 1-2. The node name stays out, as it can change between connections.
    std::string base = "usb:" + hex4(info.vid) + ":" + hex4(info.pid);
    // Two cameras of one model without serial numbers are told apart only
    // by the port they are plugged into.
    return info.serial.empty() ? base + "@" + info.usbPort : base + ":" + info.serial;
  }
  return "v4l2:" + info.driver + ":" + info.busInfo;
}

std::vector<DeviceInfo> enumerateDevices() {
  std::vector<DeviceInfo> out;
  for (const v4l2::NodeInfo &n : v4l2::enumerateNodes()) {
    DeviceInfo d;
    d.kind = DeviceKind::V4l2;
    d.friendlyName = n.card;
    d.node = n.node;
    d.driver = n.driver;
    d.busInfo = n.busInfo;
    d.serial = n.serial;
    d.usbPort = n.usbPort;
    d.vid = n.vid;
    d.pid = n.pid;
    if (n.vid || n.pid)
      d.devicePath = "v4l2:usb#vid_" + hex4(n.vid) + "&pid_" + hex4(n.pid) + "#" +
                     (n.serial.empty() ? n.usbPort : n.serial) + "#" + n.node;
    else
      d.devicePath = "v4l2:" + n.busInfo + "#" + n.node;
    d.stableId = stableIdFor(d);
    out.push_back(d);
  }
  const char *hide = std::getenv("LUMACORE_NO_SIMCAM");
  // Only the exact value "1" hides the simulated camera; unset, empty or "0" keeps it.
  if (!hide || std::strcmp(hide, "1") != 0) {
    DeviceInfo d;
    d.kind = DeviceKind::Simulated;
    d.friendlyName = "Simulated Microscope Camera";
    d.vid = kSimulatedVid;
    d.pid = kSimulatedPid;
    d.devicePath = "sim:usb#vid_" + hex4(d.vid) + "&pid_" + hex4(d.pid) + "#0";
    d.driver = "simulated";
    d.stableId = stableIdFor(d);
    out.push_back(d);
  }
  return out;
}

// Returns null when the source cannot be opened, so callers must test the result.
std::shared_ptr<Source> openDevice(const DeviceInfo &info) {
  if (info.kind == DeviceKind::Simulated) {
    auto s = std::make_shared<sim::SimulatedSource>();
    return s->open() ? s : nullptr;
  }
  v4l2::NodeInfo n;
  n.node = info.node;
  n.card = info.friendlyName;
  n.driver = info.driver;
  n.busInfo = info.busInfo;
  n.vid = info.vid;
  n.pid = info.pid;
  n.serial = info.serial;
  n.usbPort = info.usbPort;
  auto s = std::make_shared<v4l2::V4l2Source>(n);
  return s->open() ? s : nullptr;
}

}  // namespace platform::capture
