#pragma once
// The backend for a real camera, over libusb-1.0 (usbfs). Interfaces a kernel
// driver holds are detached only when the options ask for it, and are given
// back to that driver when released or when the backend is destroyed.

#include "nivcam/usb/backend.h"

#include <memory>
#include <string>
#include <vector>

namespace nivcam::usb {

struct LibusbDeviceInfo {
    uint8_t bus = 0, address = 0;
    uint16_t idVendor = 0, idProduct = 0;
    UsbSpeed speed = UsbSpeed::Unknown;
};

struct LibusbOptions {
    bool detachKernelDriver = false;
};

class LibusbBackend final : public UsbBackend {
public:
    // Every USB device libusb can see (empty when libusb cannot start).
    static std::vector<LibusbDeviceInfo> Enumerate();
    // The first device with this VID/PID (bus 0: any bus and address).
    // Nothing when not found or not openable; `status` says why.
    static std::unique_ptr<LibusbBackend> Open(uint16_t vid, uint16_t pid, const LibusbOptions &options,
                                               NTSTATUS *status = nullptr, uint8_t bus = 0, uint8_t address = 0);
    ~LibusbBackend() override;

    UsbSpeed Speed() const override;
    std::string Location() const override;
    NTSTATUS ControlTransfer(const SetupPacket &setup, uint8_t *data, unsigned timeoutMs,
                             size_t *transferred) override;
    NTSTATUS SetConfiguration(uint8_t value) override;
    NTSTATUS ClaimInterface(uint8_t number) override;
    NTSTATUS ReleaseInterface(uint8_t number) override;
    NTSTATUS SetAlternateSetting(uint8_t interfaceNumber, uint8_t alternate) override;
    NTSTATUS ClearHalt(uint8_t endpoint) override;
    uint32_t FrameNumber() override { return 0; }
    NTSTATUS Submit(UsbTransfer &transfer) override;
    void Cancel(UsbTransfer &transfer) override;
    NTSTATUS SetSuspended(bool) override { return STATUS_NOT_SUPPORTED; }

    // Whether a kernel driver is bound to the interface now.
    bool KernelDriverActive(uint8_t number) const;

    struct Impl;

private:
    explicit LibusbBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// libusb's error codes as the driver's status codes.
NTSTATUS StatusFromLibusb(int error);

} // namespace nivcam::usb
