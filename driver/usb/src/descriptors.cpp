#include "nivcam/usb/descriptors.h"

#include "nivcam/usb/uvc.h"

namespace nivcam::usb {

namespace {

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A bitmap of up to `size` bytes (only the low 4 are kept).
uint32_t bitmap(const uint8_t *p, size_t size)
{
    uint32_t v = 0;
    for (size_t i = 0; i < size && i < 4; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

constexpr NTSTATUS kBad = STATUS_DEVICE_DATA_ERROR;

} // namespace

const ClassDescriptor *InterfaceDescriptor::findClassDescriptor(uint8_t subtype) const
{
    for (const auto &d : classDescriptors)
        if (d.subtype() == subtype)
            return &d;
    return nullptr;
}

const InterfaceDescriptor *ConfigurationDescriptor::find(uint8_t number, uint8_t alternate) const
{
    for (const auto &i : interfaces)
        if (i.number == number && i.alternate == alternate)
            return &i;
    return nullptr;
}

const InterfaceDescriptor *ConfigurationDescriptor::findClass(uint8_t interfaceClass, int subclass) const
{
    for (const auto &i : interfaces)
        if (i.interfaceClass == interfaceClass && (subclass < 0 || i.interfaceSubClass == subclass))
            return &i;
    return nullptr;
}

std::string FormatDescriptor::fourcc() const
{
    if (isMjpeg())
        return "MJPG";
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += (guid[i] >= 0x20 && guid[i] < 0x7F) ? static_cast<char>(guid[i]) : '?';
    return s;
}

NTSTATUS ParseDeviceDescriptor(std::span<const uint8_t> b, DeviceDescriptor &out)
{
    if (b.size() < 18 || b[0] < 18 || b[1] != uvc::kDeviceDescriptor)
        return kBad;
    out.bcdUSB = le16(&b[2]);
    out.deviceClass = b[4];
    out.deviceSubClass = b[5];
    out.deviceProtocol = b[6];
    out.maxPacketSize0 = b[7];
    out.idVendor = le16(&b[8]);
    out.idProduct = le16(&b[10]);
    out.bcdDevice = le16(&b[12]);
    out.iManufacturer = b[14];
    out.iProduct = b[15];
    out.iSerialNumber = b[16];
    out.numConfigurations = b[17];
    return STATUS_SUCCESS;
}

NTSTATUS ParseConfigurationDescriptor(std::span<const uint8_t> b, ConfigurationDescriptor &out)
{
    out = {};
    if (b.size() < 9 || b[0] < 9 || b[1] != uvc::kConfigurationDescriptor)
        return kBad;
    const uint16_t total = le16(&b[2]);
    if (total < b[0] || total > b.size())
        return kBad;
    out.totalLength = total;
    out.numInterfaces = b[4];
    out.configurationValue = b[5];
    out.attributes = b[7];
    out.maxPower = b[8];
    out.bytes.assign(b.begin(), b.begin() + total);

    InterfaceDescriptor *current = nullptr;
    auto closeInterface = [&]() {
        return !current || current->endpoints.size() == current->numEndpoints;
    };
    size_t pos = b[0];
    while (pos < total) {
        if (total - pos < 2)
            return kBad;
        const uint8_t len = b[pos];
        const uint8_t type = b[pos + 1];
        if (len < 2 || len > total - pos)
            return kBad;
        const uint8_t *d = &b[pos];
        switch (type) {
        case uvc::kInterfaceDescriptor: {
            if (len < 9 || !closeInterface())
                return kBad;
            InterfaceDescriptor i;
            i.number = d[2];
            i.alternate = d[3];
            i.numEndpoints = d[4];
            i.interfaceClass = d[5];
            i.interfaceSubClass = d[6];
            i.interfaceProtocol = d[7];
            i.iInterface = d[8];
            out.interfaces.push_back(std::move(i));
            current = &out.interfaces.back();
            break;
        }
        case uvc::kEndpointDescriptor: {
            if (len < 7 || !current || current->endpoints.size() >= current->numEndpoints)
                return kBad;
            EndpointDescriptor e;
            e.address = d[2];
            e.attributes = d[3];
            e.rawMaxPacketSize = le16(&d[4]);
            e.interval = d[6];
            current->endpoints.push_back(e);
            break;
        }
        case uvc::kCsInterface:
            if (len < 3)
                return kBad;
            if (current)
                current->classDescriptors.push_back({std::vector<uint8_t>(d, d + len)});
            break;
        default:
            break; // association, class-specific endpoint and vendor descriptors
        }
        if (current)
            current->bytes.insert(current->bytes.end(), d, d + len);
        pos += len;
    }
    return closeInterface() ? STATUS_SUCCESS : kBad;
}

NTSTATUS ParseVideoControl(const InterfaceDescriptor &control, VideoControlInfo &info)
{
    info = {};
    VideoControlTopology &out = info.topology;
    out.controlInterface = control.number;
    bool streamingSeen = false;
    for (const auto &cd : control.classDescriptors) {
        const auto &d = cd.bytes;
        const size_t n = d.size();
        switch (cd.subtype()) {
        case uvc::kVcHeader: {
            if (n < 12)
                return kBad;
            info.bcdUVC = le16(&d[3]);
            const uint8_t collection = d[11];
            if (n < 12u + collection)
                return kBad;
            if (collection > 0 && !streamingSeen) {
                out.streamingInterface = d[12];
                streamingSeen = true;
            }
            break;
        }
        case uvc::kVcInputTerminal: {
            if (n < 8)
                return kBad;
            if (le16(&d[4]) == uvc::kItCamera) {
                if (n < 15 || n < 15u + d[14])
                    return kBad;
                out.cameraTerminalId = d[3];
                out.cameraTerminalControls = bitmap(&d[15], d[14]);
            }
            break;
        }
        case uvc::kVcProcessingUnit: {
            if (n < 8 || n < 8u + d[7])
                return kBad;
            if (!info.hasProcessingUnit) {
                info.hasProcessingUnit = true;
                out.processingUnitId = d[3];
                out.processingUnitControls = bitmap(&d[8], d[7]);
            }
            break;
        }
        case uvc::kVcExtensionUnit: {
            if (n < 22)
                return kBad;
            const size_t pins = d[21];
            if (n < 23 + pins)
                return kBad;
            const size_t controlSize = d[22 + pins];
            if (n < 23 + pins + controlSize)
                return kBad;
            if (!info.hasExtensionUnit) {
                info.hasExtensionUnit = true;
                out.extensionUnitId = d[3];
                std::copy(d.begin() + 4, d.begin() + 20, out.extensionUnitGuid.begin());
                out.extensionUnitControls = bitmap(&d[23 + pins], controlSize);
            }
            break;
        }
        default:
            break;
        }
    }
    for (const auto &e : control.endpoints) {
        if (e.transferType() == 3 && e.isIn()) {
            info.interruptEndpoint = e.address;
            info.interruptMaxPacketSize = static_cast<uint16_t>(e.bytesPerInterval());
            break;
        }
    }
    return STATUS_SUCCESS;
}

NTSTATUS ParseVideoStreaming(const InterfaceDescriptor &streaming, std::vector<FormatDescriptor> &out)
{
    out.clear();
    FormatDescriptor *format = nullptr;
    for (const auto &cd : streaming.classDescriptors) {
        const auto &d = cd.bytes;
        const size_t n = d.size();
        switch (cd.subtype()) {
        case uvc::kVsFormatUncompressed:
        case uvc::kVsFormatMjpeg: {
            const bool mjpeg = cd.subtype() == uvc::kVsFormatMjpeg;
            if (n < (mjpeg ? 11u : 27u))
                return kBad;
            FormatDescriptor f;
            f.subtype = cd.subtype();
            f.index = d[3];
            if (mjpeg) {
                f.defaultFrameIndex = d[6];
            } else {
                std::copy(d.begin() + 5, d.begin() + 21, f.guid.begin());
                f.bitsPerPixel = d[21];
                f.defaultFrameIndex = d[22];
            }
            out.push_back(std::move(f));
            format = &out.back();
            break;
        }
        case uvc::kVsFrameUncompressed:
        case uvc::kVsFrameMjpeg: {
            if (n < 26 || !format)
                return kBad;
            const bool mjpegFrame = cd.subtype() == uvc::kVsFrameMjpeg;
            if (mjpegFrame != format->isMjpeg())
                return kBad;
            FrameDescriptor fr;
            fr.subtype = cd.subtype();
            fr.index = d[3];
            fr.width = le16(&d[5]);
            fr.height = le16(&d[7]);
            fr.maxFrameBufferSize = le32(&d[17]);
            fr.defaultInterval = le32(&d[21]);
            const uint8_t type = d[25];
            const size_t count = type == 0 ? 3 : type;
            if (n < 26 + 4 * count)
                return kBad;
            fr.continuous = type == 0;
            for (size_t i = 0; i < count; ++i)
                fr.intervals.push_back(le32(&d[26 + 4 * i]));
            format->frames.push_back(std::move(fr));
            break;
        }
        default:
            break;
        }
    }
    return STATUS_SUCCESS;
}

} // namespace nivcam::usb
