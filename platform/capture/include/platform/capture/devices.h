// Video input devices of this machine: V4L2 capture nodes, then the
// simulated camera. Opening one gives its capture source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/filter.h"

namespace platform::capture {

enum class DeviceKind { V4l2, Simulated };

struct DeviceInfo {
  DeviceKind kind = DeviceKind::V4l2;
  std::string friendlyName;
  // Holds "vid_xxxx&pid_xxxx" for USB devices, so the USB ids can be read
  // from it as from any capture device path.
  std::string devicePath;
  std::string stableId;  // the same camera keeps it across reboots and renumbering
  std::string node;      // /dev/videoN; empty for the simulated camera
  std::string driver;
  std::string busInfo;
  std::string serial;
  std::string usbPort;
  uint16_t vid = 0, pid = 0;
};

// USB ids of the simulated camera (a row of the supported-device table that
// selects the plain capture-graph camera).
constexpr uint16_t kSimulatedVid = 0x1B71;
constexpr uint16_t kSimulatedPid = 0x3002;

// Lists the devices now. The simulated camera comes last and is left out
// when LUMACORE_NO_SIMCAM=1.
std::vector<DeviceInfo> enumerateDevices();
// The id a device is known by: "usb:VVVV:PPPP:SERIAL", "usb:VVVV:PPPP@PORT",
// "v4l2:DRIVER:BUS" or "sim:0".
std::string stableIdFor(const DeviceInfo &info);
// Opens the device's source; null when it is gone or cannot be opened.
std::shared_ptr<Source> openDevice(const DeviceInfo &info);

}  // namespace platform::capture
