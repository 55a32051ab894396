#pragma once
// Opening a Nivcam camera: a real one over libusb by VID/PID, or the
// simulated Nivaro camera. The device's driver key comes from its hive
// (by VID/PID under the driver's config dir, or $NIVCAM_HIVE).

#include "nivcam/device/camera_device.h"
#include "nivcam/sim/sim_device.h"

#include <memory>

namespace nivcam {

struct OpenOptions {
    bool simulated = true;
    sim::SimOptions sim;            // for the simulated camera
    uint16_t vid = 0, pid = 0;      // for a real one
    bool detachKernelDriver = false; // take the camera from its kernel driver (given back on close)
    std::shared_ptr<platform::registry::Hive> hive; // default: the model's hive
};

// Adds the device (not started). `simulated` (optional) gets the simulated
// camera, owned by the device, for fault injection and inspection.
NTSTATUS OpenCamera(const OpenOptions &options, std::unique_ptr<CameraDevice> &device,
                    sim::SimNivaroDevice **simulated = nullptr);

} // namespace nivcam
