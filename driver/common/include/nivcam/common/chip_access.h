#pragma once
// What the configuration and property code needs of the device: the chip's
// registers, the sensor behind the chip, the extension unit and class
// requests. The device's USB link implements it; tests implement it over the
// simulated chip. Every call is serialized by the implementer (register
// semaphore), the serial-bus sequences as a whole.

#include "nivcam/common/status.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace nivcam {

// Unit ids and control bitmaps of the video control interface, as read from
// its descriptors.
struct VideoControlTopology {
    uint8_t controlInterface = 0;
    uint8_t streamingInterface = 1;
    uint8_t processingUnitId = 0;
    uint32_t processingUnitControls = 0; // bmControls of the USB video class (bit 0 brightness, ...)
    uint8_t cameraTerminalId = 0;
    uint32_t cameraTerminalControls = 0;
    uint8_t extensionUnitId = 0;
    uint32_t extensionUnitControls = 0;
    std::array<uint8_t, 16> extensionUnitGuid{};
};

class ChipAccess {
public:
    virtual ~ChipAccess() = default;

    virtual NTSTATUS ReadRegister(uint16_t address, uint8_t &value) = 0;
    virtual NTSTATUS WriteRegister(uint16_t address, uint8_t value) = 0;
    virtual NTSTATUS SetRegisterBits(uint16_t address, uint8_t mask) = 0;
    virtual NTSTATUS ClearRegisterBits(uint16_t address, uint8_t mask) = 0;
    virtual NTSTATUS WriteSensorRegister16(uint16_t address, uint16_t value) = 0;
    virtual NTSTATUS ReadSensorWord(uint8_t index, uint16_t word, uint16_t &result) = 0;
    virtual NTSTATUS WriteSensorWord(uint8_t index, uint16_t word) = 0;
    virtual NTSTATUS ReadByteStore(uint16_t index, uint8_t &value) = 0;
    virtual NTSTATUS WriteByteStore(uint16_t index, uint8_t value) = 0;
    virtual NTSTATUS SerialBusWrite(std::span<const uint8_t> addressBytes, uint8_t count,
                                    const uint8_t *data) = 0;
    virtual NTSTATUS SerialBusRead(std::span<const uint8_t> addressBytes, uint8_t count,
                                   uint8_t *data) = 0;
    // GET_LEN, then GET_CUR / SET_CUR of an extension-unit control.
    virtual NTSTATUS ExtensionUnitGet(uint8_t selector, std::vector<uint8_t> &buffer) = 0;
    virtual NTSTATUS ExtensionUnitSet(uint8_t selector, const std::vector<uint8_t> &buffer) = 0;
    // Video class interface request: wValue = selector << 8,
    // wIndex = unit << 8 | interface; 0x01 out, 0x81..0x87 in.
    virtual NTSTATUS ClassRequest(uint8_t request, uint8_t selector, uint8_t interface, uint8_t unit,
                                  uint16_t length, uint8_t *data) = 0;
    // Vendor device request, out, no data.
    virtual NTSTATUS VendorRequest(uint8_t request, uint16_t value, uint16_t index) = 0;
    virtual const VideoControlTopology &Topology() const = 0;
};

// UVC class request codes.
inline constexpr uint8_t UVC_SET_CUR = 0x01;
inline constexpr uint8_t UVC_GET_CUR = 0x81;
inline constexpr uint8_t UVC_GET_MIN = 0x82;
inline constexpr uint8_t UVC_GET_MAX = 0x83;
inline constexpr uint8_t UVC_GET_RES = 0x84;
inline constexpr uint8_t UVC_GET_LEN = 0x85;
inline constexpr uint8_t UVC_GET_INFO = 0x86;
inline constexpr uint8_t UVC_GET_DEF = 0x87;

} // namespace nivcam
