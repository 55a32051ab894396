/*
 * Picks a simulated or libusb backend, finds the hive for that camera's ids, and moves both into
 * CameraDevice::Add.
 */
#include "nivcam/nivcam.h"

#include "nivcam/config/hive_location.h"
#include "nivcam/usb/libusb_backend.h"

namespace nivcam {

NTSTATUS OpenCamera(const OpenOptions &options, std::unique_ptr<CameraDevice> &device,
                    sim::SimNivaroDevice **simulated)
{
    std::unique_ptr<usb::UsbBackend> backend;
    uint16_t vid = options.vid, pid = options.pid;
    if (options.simulated) {
        auto s = std::make_unique<sim::SimNivaroDevice>(options.sim);
        // Taken before the move below empties s; the pointer is valid only while the backend
        // lives.
        if (simulated)
            *simulated = s.get();
        // The hive lookup below must use the simulated camera's ids, not options.vid and
        // options.pid.
        vid = options.sim.idVendor;
        pid = options.sim.idProduct;
        backend = std::move(s);
    } else {
        NTSTATUS status = STATUS_NO_SUCH_DEVICE;
        backend = usb::LibusbBackend::Open(vid, pid, {options.detachKernelDriver}, &status);
        if (!backend)
            return status;
    }
    auto hive = options.hive ? options.hive : OpenDeviceHive(vid, pid);
    return CameraDevice::Add(std::move(backend), {hive, DriverConfigDir()}, device);
}

} // namespace nivcam
