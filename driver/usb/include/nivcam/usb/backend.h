#pragma once
// One interface over the two ways the driver reaches a camera: libusb for a
// real device, and the simulated Nivaro device. The calls are the bus requests
// the driver issues (the URBs of a kernel USB stack), reduced to what it uses.
//
// Synchronous calls block the calling thread. Asynchronous transfers complete
// on the backend's own event thread through UsbTransfer::onComplete.

#include "nivcam/common/status.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nivcam::usb {

enum class UsbSpeed { Unknown, Low, Full, High, Super };
const char *speedName(UsbSpeed speed);

struct SetupPacket {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;

    bool isIn() const { return requestType & 0x80; }
};

struct IsoPacket {
    NTSTATUS status = STATUS_SUCCESS;
    uint32_t actualLength = 0;
};

// An interrupt, bulk or isochronous IN transfer. The owner keeps it alive until
// onComplete has run (after Submit returned STATUS_PENDING).
struct UsbTransfer {
    enum class Type { Interrupt, Bulk, Isochronous };
    Type type = Type::Interrupt;
    uint8_t endpoint = 0;
    uint8_t *buffer = nullptr;
    size_t length = 0;
    // Isochronous: packets of packetLength bytes, packet i at offset i * packetLength.
    uint32_t packetLength = 0;
    std::vector<IsoPacket> packets;
    unsigned timeoutMs = 0; // 0: no timeout

    // Filled in before onComplete.
    NTSTATUS status = STATUS_PENDING;
    size_t actualLength = 0;
    std::function<void(UsbTransfer &)> onComplete; // runs on the backend's event thread
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;

    virtual UsbSpeed Speed() const = 0;
    // "bus-port.port vid:pid" or "sim:high"; for messages.
    virtual std::string Location() const = 0;

    // A control transfer; data holds setup.length bytes. `transferred` gets the
    // bytes moved. A stall gives STATUS_UNSUCCESSFUL, a timeout
    // STATUS_IO_TIMEOUT, an unplugged device STATUS_DEVICE_NOT_CONNECTED.
    virtual NTSTATUS ControlTransfer(const SetupPacket &setup, uint8_t *data, unsigned timeoutMs,
                                     size_t *transferred) = 0;

    virtual NTSTATUS SetConfiguration(uint8_t value) = 0;
    virtual NTSTATUS ClaimInterface(uint8_t number) = 0;
    virtual NTSTATUS ReleaseInterface(uint8_t number) = 0;
    virtual NTSTATUS SetAlternateSetting(uint8_t interfaceNumber, uint8_t alternate) = 0;
    virtual NTSTATUS ClearHalt(uint8_t endpoint) = 0;
    // The bus's current (micro)frame number; 0 when the backend cannot tell.
    virtual uint32_t FrameNumber() = 0;

    // STATUS_PENDING when queued; any other status means it was not.
    virtual NTSTATUS Submit(UsbTransfer &transfer) = 0;
    // Asks for a pending transfer to end; it completes with STATUS_CANCELLED
    // (or its real status if it finished first). No effect on others.
    virtual void Cancel(UsbTransfer &transfer) = 0;

    // Selective suspend of the link (the bus's idle request). STATUS_NOT_SUPPORTED
    // where the backend cannot do it.
    virtual NTSTATUS SetSuspended(bool suspended) = 0;
};

} // namespace nivcam::usb
