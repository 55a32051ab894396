#pragma once
// Parsing of USB device and configuration descriptors, with the video class
// descriptors the driver needs. Descriptors come from the device, so every
// length is checked against the buffer and against the others: a truncated or
// inconsistent descriptor set is refused with STATUS_DEVICE_DATA_ERROR, never
// read past its end.

#include "nivcam/common/chip_access.h"
#include "nivcam/common/status.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nivcam::usb {

struct DeviceDescriptor {
    uint16_t bcdUSB = 0;
    uint8_t deviceClass = 0, deviceSubClass = 0, deviceProtocol = 0;
    uint8_t maxPacketSize0 = 0;
    uint16_t idVendor = 0, idProduct = 0, bcdDevice = 0;
    uint8_t iManufacturer = 0, iProduct = 0, iSerialNumber = 0;
    uint8_t numConfigurations = 0;
};

struct EndpointDescriptor {
    uint8_t address = 0;
    uint8_t attributes = 0;
    uint16_t rawMaxPacketSize = 0; // the wMaxPacketSize field as sent
    uint8_t interval = 0;

    bool isIn() const { return address & 0x80; }
    uint8_t transferType() const { return attributes & 0x03; } // 1 iso, 2 bulk, 3 interrupt
    // Bytes per (micro)frame: size bits 10..0 times 1 + the additional-transactions bits 12..11.
    uint32_t bytesPerInterval() const { return (rawMaxPacketSize & 0x7FFu) * (1u + ((rawMaxPacketSize >> 11) & 3u)); }
};

// A class-specific descriptor, kept whole (bytes[0] = bLength, [1] type, [2] subtype).
struct ClassDescriptor {
    std::vector<uint8_t> bytes;
    uint8_t subtype() const { return bytes.size() > 2 ? bytes[2] : 0; }
};

struct InterfaceDescriptor {
    uint8_t number = 0, alternate = 0, numEndpoints = 0;
    uint8_t interfaceClass = 0, interfaceSubClass = 0, interfaceProtocol = 0, iInterface = 0;
    std::vector<EndpointDescriptor> endpoints;
    std::vector<ClassDescriptor> classDescriptors; // CS_INTERFACE descriptors that follow it
    std::vector<uint8_t> bytes;                    // the interface descriptor and everything up to the next one

    bool isVideo(uint8_t subclass) const { return interfaceClass == 0x0E && interfaceSubClass == subclass; }
    const ClassDescriptor *findClassDescriptor(uint8_t subtype) const;
};

struct ConfigurationDescriptor {
    uint16_t totalLength = 0;
    uint8_t numInterfaces = 0, configurationValue = 0, attributes = 0, maxPower = 0;
    std::vector<InterfaceDescriptor> interfaces; // in descriptor order, every alternate setting
    std::vector<uint8_t> bytes;                  // the wTotalLength bytes parsed

    const InterfaceDescriptor *find(uint8_t number, uint8_t alternate) const;
    // First interface (alternate setting 0 or not) of the given class and subclass.
    const InterfaceDescriptor *findClass(uint8_t interfaceClass, int subclass = -1) const;
};

// What the video control interface says about its units and its status endpoint.
struct VideoControlInfo {
    VideoControlTopology topology;
    uint16_t bcdUVC = 0;
    bool hasProcessingUnit = false;
    bool hasExtensionUnit = false;
    uint8_t interruptEndpoint = 0; // 0: none
    uint16_t interruptMaxPacketSize = 0;
};

// One frame size of a streaming format.
struct FrameDescriptor {
    uint8_t subtype = 0; // kVsFrameUncompressed or kVsFrameMjpeg
    uint8_t index = 0;
    uint16_t width = 0, height = 0;
    uint32_t maxFrameBufferSize = 0;
    uint32_t defaultInterval = 0; // 100-ns units
    std::vector<uint32_t> intervals; // discrete; for a continuous range: min, max, step
    bool continuous = false;
};

struct FormatDescriptor {
    uint8_t subtype = 0; // kVsFormatUncompressed or kVsFormatMjpeg
    uint8_t index = 0;
    std::array<uint8_t, 16> guid{}; // uncompressed only
    uint8_t bitsPerPixel = 0;
    uint8_t defaultFrameIndex = 0;
    std::vector<FrameDescriptor> frames;

    bool isMjpeg() const { return subtype == 0x06; }
    std::string fourcc() const; // "MJPG", or the first four GUID bytes ("YUY2")
};

NTSTATUS ParseDeviceDescriptor(std::span<const uint8_t> bytes, DeviceDescriptor &out);
// `bytes` must hold at least wTotalLength bytes; only those are parsed.
NTSTATUS ParseConfigurationDescriptor(std::span<const uint8_t> bytes, ConfigurationDescriptor &out);
// The units of a video control interface (its class descriptors and endpoint).
NTSTATUS ParseVideoControl(const InterfaceDescriptor &control, VideoControlInfo &out);
// The formats and frames of a video streaming interface (alternate setting 0).
NTSTATUS ParseVideoStreaming(const InterfaceDescriptor &streaming, std::vector<FormatDescriptor> &out);

} // namespace nivcam::usb
