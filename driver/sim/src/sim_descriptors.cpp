// The descriptors of the simulated camera, built byte by byte as the chip's
// firmware reports them.
#include "nivcam/sim/sim_device.h"
#include "nivcam/usb/uvc.h"

namespace nivcam::sim {

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits of v, least significant byte first as USB descriptors need; higher bits
// are dropped. put32 builds on it, so 48000000 (0x02DC6C00) goes out as 00 6C DC 02.
void put16(Bytes &b, uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

constexpr uint8_t kYuy2Guid[16] = {'Y', 'U', 'Y', '2', 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The chip's extension unit.
constexpr uint8_t kXuGuid[16] = {0x3E, 0x4F, 0x9A, 0x28, 0x51, 0x6D, 0x4B, 0x17,
                                 0x9C, 0x6B, 0x2D, 0x0E, 0x4A, 0x15, 0x77, 0x31};

struct FrameSpec {
    uint16_t width, height;
};
// A format's place in the list given to videoStreaming sets its index, counted from 1, and a
// frame's place sets its frame index. Reordering them changes what the same probe bytes select.
struct FormatSpec {
    bool mjpeg;
    std::vector<FrameSpec> frames;
};

// Frame intervals in units of 100 ns: 10,000,000 / 30 = 333333.
constexpr uint32_t k30fps = 333333, k15fps = 666666;

void addInterface(Bytes &b, uint8_t number, uint8_t alt, uint8_t endpoints, uint8_t cls, uint8_t sub)
{
    b.insert(b.end(), {9, uvc::kInterfaceDescriptor, number, alt, endpoints, cls, sub, 0, 0});
}

// Attributes 0x05 mean isochronous (bits 1..0) with asynchronous synchronisation (bits 3..2).
// rawMaxPacket is the encoded wMaxPacketSize, not a plain byte count.
void addIsoEndpoint(Bytes &b, uint16_t rawMaxPacket, uint8_t interval)
{
    b.insert(b.end(), {7, uvc::kEndpointDescriptor, SimNivaroDevice::kIsoEndpoint, 0x05});
    put16(b, rawMaxPacket);
    b.push_back(interval);
}

// Units are chained by source id: camera terminal 1, processing unit 2, extension unit 4, output
// terminal 3. The camera terminal and processing unit bitmaps must agree with the controls the
// device's constructor registers, or a host would be offered a control that stalls.
Bytes videoControl(uint8_t streamingInterface)
{
    Bytes cs;
    // Header (UVC 1.00), one streaming interface.
    Bytes header = {13, uvc::kCsInterface, uvc::kVcHeader};
    put16(header, 0x0100);
    put16(header, 0); // total, patched below
    put32(header, 48000000);
    header.push_back(1);
    header.push_back(streamingInterface);
    // Camera terminal: auto-exposure mode and absolute exposure time.
    Bytes it = {18, uvc::kCsInterface, uvc::kVcInputTerminal, SimNivaroDevice::kCameraTerminalId};
    put16(it, uvc::kItCamera);
    it.insert(it.end(), {0, 0});
    put16(it, 0);
    put16(it, 0);
    put16(it, 0);
    it.insert(it.end(), {3, 0x0A, 0x00, 0x00});
    // Processing unit: brightness, contrast, hue, saturation, sharpness,
    // gamma, white balance temperature, backlight, gain, power line.
    Bytes pu = {11, uvc::kCsInterface, uvc::kVcProcessingUnit, SimNivaroDevice::kProcessingUnitId,
                SimNivaroDevice::kCameraTerminalId};
    put16(pu, 0);
    pu.insert(pu.end(), {2, 0x7F, 0x07, 0});
    // Extension unit: controls 1 to 7.
    Bytes xu = {0, uvc::kCsInterface, uvc::kVcExtensionUnit, SimNivaroDevice::kExtensionUnitId};
    xu.insert(xu.end(), std::begin(kXuGuid), std::end(kXuGuid));
    xu.insert(xu.end(), {7, 1, SimNivaroDevice::kProcessingUnitId, 1, 0x7F, 0});
    xu[0] = static_cast<uint8_t>(xu.size());
    Bytes ot = {9, uvc::kCsInterface, uvc::kVcOutputTerminal, SimNivaroDevice::kOutputTerminalId};
    put16(ot, 0x0101);
    ot.insert(ot.end(), {0, SimNivaroDevice::kExtensionUnitId, 0});

    cs = header;
    for (const Bytes *d : {&it, &pu, &xu, &ot})
        cs.insert(cs.end(), d->begin(), d->end());
    // The total covers the header and all units: 13 + 18 + 11 + 26 + 9 = 77, stored as 4D 00.
    cs[5] = cs.size() & 0xFF;
    cs[6] = (cs.size() >> 8) & 0xFF;
    return cs;
}

Bytes videoStreaming(const std::vector<FormatSpec> &formats)
{
    Bytes body;
    uint8_t formatIndex = 0;
    for (const auto &f : formats) {
        ++formatIndex;
        const auto frames = static_cast<uint8_t>(f.frames.size());
        if (f.mjpeg) {
            body.insert(body.end(), {11, uvc::kCsInterface, uvc::kVsFormatMjpeg, formatIndex, frames, 1, 1, 0, 0, 0, 0});
        } else {
            body.insert(body.end(), {27, uvc::kCsInterface, uvc::kVsFormatUncompressed, formatIndex, frames});
            body.insert(body.end(), std::begin(kYuy2Guid), std::end(kYuy2Guid));
            body.insert(body.end(), {16, 1, 0, 0, 0, 0});
        }
        uint8_t frameIndex = 0;
        for (const auto &fr : f.frames) {
            ++frameIndex;
            // Two bytes per pixel; the same figure is the buffer bound for MJPEG. 640x480 gives
            // 614400 bytes, so 73,728,000 bit/s at 15 fps and 147,456,000 at 30 fps.
            const uint32_t bytes = uint32_t(fr.width) * fr.height * 2;
            Bytes d = {34, uvc::kCsInterface, f.mjpeg ? uvc::kVsFrameMjpeg : uvc::kVsFrameUncompressed, frameIndex, 0};
            put16(d, fr.width);
            put16(d, fr.height);
            put32(d, bytes * 8 * 15);
            put32(d, bytes * 8 * 30);
            put32(d, bytes);
            put32(d, k30fps);
            d.push_back(2);
            put32(d, k30fps);
            put32(d, k15fps);
            body.insert(body.end(), d.begin(), d.end());
        }
    }
    // Built after the body because its total spans both: at high speed 15 + 129 + 79 = 223 bytes.
    Bytes header = {static_cast<uint8_t>(13 + formats.size()), uvc::kCsInterface, uvc::kVsInputHeader,
                    static_cast<uint8_t>(formats.size())};
    put16(header, 0);
    header.insert(header.end(), {SimNivaroDevice::kIsoEndpoint, 0, SimNivaroDevice::kOutputTerminalId, 1, 1, 0, 1});
    for (size_t i = 0; i < formats.size(); ++i)
        header.push_back(0);
    const size_t total = header.size() + body.size();
    header[4] = total & 0xFF;
    header[5] = (total >> 8) & 0xFF;
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

} // namespace

std::vector<uint8_t> SimNivaroDevice::BuildConfigurationDescriptor(usb::UsbSpeed speed, bool vendorInterfaceOnly)
{
    const bool high = speed == usb::UsbSpeed::High;
    // wMaxPacketSize of alternate settings 1..7. High speed ends with two
    // high-bandwidth settings (2 and 3 transactions per microframe).
    const uint16_t highPackets[7] = {0x00C0, 0x0180, 0x0200, 0x0280, 0x0320, 0x0B20, 0x13FC};
    // Full-speed values are plain byte counts per 1 ms frame, the last being 956. At high speed
    // bits 12..11 add transactions, so 0x13FC is 3 x 1020 = 3060 bytes per microframe.
    // handleStreaming caps the payload size at these two maxima, so change them together.
    const uint16_t fullPackets[7] = {0x0080, 0x0100, 0x0180, 0x0200, 0x02A8, 0x0320, 0x03BC};
    const uint16_t *packets = high ? highPackets : fullPackets;
    // One packet in each frame or microframe, the pace Submit uses for due times.
    const uint8_t interval = 1;

    Bytes b = {9, uvc::kConfigurationDescriptor, 0, 0, 0, 1, 0, 0x80, 250};
    if (vendorInterfaceOnly) {
        b[4] = 1;
        addInterface(b, 0, 0, 0, uvc::kClassVendor, 0);
        for (uint8_t alt = 1; alt <= 7; ++alt) {
            addInterface(b, 0, alt, 1, uvc::kClassVendor, 0);
            addIsoEndpoint(b, packets[alt - 1], interval);
        }
    } else {
        b[4] = 2;
        b.insert(b.end(), {8, uvc::kInterfaceAssociation, 0, 2, uvc::kClassVideo, 0x03, 0, 0});
        addInterface(b, 0, 0, 1, uvc::kClassVideo, uvc::kSubclassVideoControl);
        Bytes vc = videoControl(1);
        b.insert(b.end(), vc.begin(), vc.end());
        // High-speed intervals are exponents: 8 means 2^7 microframes, or 16 ms. Full speed counts
        // frames directly, so 32 means 32 ms.
        b.insert(b.end(), {7, uvc::kEndpointDescriptor, kInterruptEndpoint, 0x03, 16, 0, high ? uint8_t(8) : uint8_t(32)});
        b.insert(b.end(), {5, uvc::kCsEndpoint, 0x03, 16, 0});

        // Format 1 is YUY2 at high speed but MJPEG at full speed; frame 1 of format 1 is 640x480
        // in both, which the initial probe selects.
        std::vector<FormatSpec> formats;
        if (high)
            formats = {{false, {{640, 480}, {320, 240}, {160, 120}}}, {true, {{1280, 1024}, {640, 480}}}};
        else
            formats = {{true, {{640, 480}, {320, 240}}}, {false, {{320, 240}, {160, 120}}}};
        addInterface(b, 1, 0, 0, uvc::kClassVideo, uvc::kSubclassVideoStreaming);
        Bytes vs = videoStreaming(formats);
        b.insert(b.end(), vs.begin(), vs.end());
        for (uint8_t alt = 1; alt <= 7; ++alt) {
            addInterface(b, 1, alt, 1, uvc::kClassVideo, uvc::kSubclassVideoStreaming);
            addIsoEndpoint(b, packets[alt - 1], interval);
        }
    }
    // Patched last, once the size is known: 459 bytes (CB 01) at high speed with both interfaces,
    // 130 with the vendor interface alone.
    b[2] = b.size() & 0xFF;
    b[3] = (b.size() >> 8) & 0xFF;
    return b;
}

} // namespace nivcam::sim
