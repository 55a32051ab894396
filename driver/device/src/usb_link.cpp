#include "nivcam/device/usb_link.h"

#include "nivcam/common/log.h"
#include "nivcam/usb/uvc.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace nivcam {

using usb::SetupPacket;

namespace {

// Used in the vendor work modes when the device has no video control
// interface and no replacement descriptor is found: a camera terminal,
// a processing unit with the usual image controls and the chip's
// extension unit (id 4) with controls 1 to 7.
const uint8_t kDefaultControlConfig[] = {
    9, 2, 95, 0, 1, 1, 0, 0x80, 250,
    9, 4, 0, 0, 0, 14, 1, 0, 0,
    13, 0x24, 1, 0x00, 0x01, 77, 0, 0x00, 0x6C, 0xDC, 0x02, 1, 1,
    18, 0x24, 2, 1, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x0A, 0, 0,
    11, 0x24, 5, 2, 1, 0, 0, 2, 0x7F, 0x07, 0,
    26, 0x24, 6, 4, 0x3E, 0x4F, 0x9A, 0x28, 0x51, 0x6D, 0x4B, 0x17, 0x9C, 0x6B, 0x2D, 0x0E, 0x4A, 0x15, 0x77, 0x31,
    7, 1, 2, 1, 0x7F, 0,
    9, 0x24, 3, 3, 0x01, 0x01, 0, 4, 0,
};
static_assert(sizeof(kDefaultControlConfig) == 95);

bool isClassRequestIn(uint8_t request) { return request >= 0x81 && request <= 0x87; }

} // namespace

AltSettingTable BuildAltSettingTable(const usb::ConfigurationDescriptor &config, uint8_t streamingInterface)
{
    AltSettingTable table;
    for (int alt = 7; alt >= 1; --alt) {
        const auto *i = config.find(streamingInterface, static_cast<uint8_t>(alt));
        if (!i)
            continue;
        AltSettingEntry e{static_cast<uint8_t>(alt), 0, 0};
        for (const auto &ep : i->endpoints) {
            if (ep.bytesPerInterval() > e.packetSize) {
                e.packetSize = ep.bytesPerInterval();
                e.rawMaxPacketSize = ep.rawMaxPacketSize;
            }
        }
        table.entries.push_back(e);
    }
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const AltSettingEntry &a, const AltSettingEntry &b) { return a.packetSize < b.packetSize; });
    // A packet field above 1023 exists only on a high-speed link.
    table.highSpeed = !table.entries.empty() && table.entries.back().rawMaxPacketSize > 1023;
    return table;
}

std::vector<size_t> BandwidthCandidates(size_t count, uint32_t bandwidth, bool highSpeed)
{
    std::vector<size_t> out;
    if (count == 0)
        return out;
    long start; // 1-based entry
    if (bandwidth < 1 || bandwidth > 7) {
        start = static_cast<long>(count) - (highSpeed ? 0 : 1);
    } else {
        start = static_cast<long>(std::min<size_t>(bandwidth, count));
        if (!highSpeed && bandwidth == count)
            --start;
    }
    start = std::max(start, 1L);
    for (long e = start; e >= 1; --e)
        out.push_back(static_cast<size_t>(e - 1));
    return out;
}

UsbLink::UsbLink(usb::UsbBackend &backend) : backend_(backend) {}

NTSTATUS UsbLink::SubmitControl(const SetupPacket &setup, uint8_t *data, size_t *transferred)
{
    ks::SemaphoreLock lock(urbSemaphore_);
    size_t moved = 0;
    NTSTATUS s = backend_.ControlTransfer(setup, data, kSyncRequestTimeoutMs, &moved);
    if (transferred)
        *transferred = moved;
    return s;
}

NTSTATUS UsbLink::readDescriptor(uint8_t type, std::vector<uint8_t> &out, uint16_t length)
{
    out.assign(length, 0);
    size_t moved = 0;
    NTSTATUS s = SubmitControl({uvc::kStandardIn, uvc::kGetDescriptor, uint16_t(type << 8), 0, length}, out.data(), &moved);
    out.resize(NT_SUCCESS(s) ? moved : 0);
    return s;
}

void UsbLink::loadReplacement(const std::filesystem::path &configDir)
{
    const auto path = configDir / (table_.highSpeed ? kReplacementDescriptorHigh : kReplacementDescriptorFull);
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::vector<uint8_t> bytes;
        // A descriptor set never exceeds wTotalLength's 64 KiB.
        bytes.resize(65536);
        in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(in.gcount()));
        usb::ConfigurationDescriptor parsed;
        if (NT_SUCCESS(usb::ParseConfigurationDescriptor(bytes, parsed)) &&
            parsed.findClass(uvc::kClassVideo, uvc::kSubclassVideoControl)) {
            replacement_ = std::move(parsed);
            controlInterface_ = replacement_->findClass(uvc::kClassVideo, uvc::kSubclassVideoControl);
            if (const auto *vs = replacement_->findClass(uvc::kClassVideo, uvc::kSubclassVideoStreaming))
                formatInterface_ = vs;
            logf("using replacement descriptor %s", path.string().c_str());
            return;
        }
        logf("replacement descriptor %s is not a usable configuration descriptor", path.string().c_str());
    }
    usb::ConfigurationDescriptor builtIn;
    if (NT_SUCCESS(usb::ParseConfigurationDescriptor(kDefaultControlConfig, builtIn)) && !builtIn.interfaces.empty()) {
        defaultControlInterface_ = builtIn.interfaces.front();
        controlInterface_ = &defaultControlInterface_;
        defaultControl_ = true;
    }
}

NTSTATUS UsbLink::Configure(uint32_t workMode, const std::filesystem::path &configDir)
{
    workMode_ = workMode;
    registerChannel_ = workMode == 128 ? 1 : 0;
    replacement_.reset();
    defaultControl_ = false;
    controlInterface_ = streamingInterface_ = formatInterface_ = nullptr;
    control_ = {};
    table_ = {};
    configured_ = false;
    const bool vendorMode = workMode >= 128 && workMode <= 130;

    std::vector<uint8_t> bytes;
    NTSTATUS s = readDescriptor(uvc::kDeviceDescriptor, bytes, 18);
    if (!NT_SUCCESS(s))
        return s;
    if (s = usb::ParseDeviceDescriptor(bytes, device_); !NT_SUCCESS(s))
        return s;

    // The first 64 bytes tell the whole length; ask again while it is longer.
    uint16_t want = 64;
    for (int tries = 0; tries < 4; ++tries) {
        if (s = readDescriptor(uvc::kConfigurationDescriptor, bytes, want); !NT_SUCCESS(s))
            return s;
        if (bytes.size() < 4)
            return STATUS_DEVICE_DATA_ERROR;
        const uint16_t total = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
        if (total <= want)
            break;
        want = total;
    }
    if (s = usb::ParseConfigurationDescriptor(bytes, config_); !NT_SUCCESS(s))
        return s;

    controlInterface_ = config_.findClass(uvc::kClassVideo, uvc::kSubclassVideoControl);
    streamingInterface_ = vendorMode ? config_.findClass(uvc::kClassVendor)
                                     : config_.findClass(uvc::kClassVideo, uvc::kSubclassVideoStreaming);
    formatInterface_ = vendorMode ? nullptr : streamingInterface_;
    if (!streamingInterface_)
        return STATUS_INVALID_PARAMETER;

    table_ = BuildAltSettingTable(config_, streamingInterface_->number);
    if (vendorMode && !controlInterface_)
        loadReplacement(configDir);
    if (!controlInterface_)
        return STATUS_INVALID_PARAMETER;
    if (s = usb::ParseVideoControl(*controlInterface_, control_); !NT_SUCCESS(s))
        return s;
    control_.topology.streamingInterface = streamingInterface_->number;

    if (controlInterface_->alternate != 0 || streamingInterface_->alternate != 0)
        return STATUS_INVALID_PARAMETER;
    if (workMode < 128 && !control_.hasProcessingUnit)
        return STATUS_INVALID_PARAMETER;

    if (s = backend_.SetConfiguration(config_.configurationValue); !NT_SUCCESS(s))
        return s;
    std::vector<uint8_t> wanted;
    if (workMode < 128) {
        // The control interface must be one of the first two the configuration lists.
        std::vector<uint8_t> numbers;
        for (const auto &i : config_.interfaces)
            if (std::find(numbers.begin(), numbers.end(), i.number) == numbers.end())
                numbers.push_back(i.number);
        auto at = std::find(numbers.begin(), numbers.end(), controlInterface_->number);
        if (at == numbers.end() || at - numbers.begin() > 1)
            return STATUS_INVALID_PARAMETER;
        wanted.push_back(controlInterface_->number);
    }
    wanted.push_back(streamingInterface_->number);
    for (uint8_t n : wanted) {
        if (s = backend_.ClaimInterface(n); !NT_SUCCESS(s)) {
            ReleaseInterfaces();
            return s;
        }
        claimed_.push_back(n);
    }
    configured_ = true;
    return STATUS_SUCCESS;
}

void UsbLink::ReleaseInterfaces()
{
    for (auto it = claimed_.rbegin(); it != claimed_.rend(); ++it)
        backend_.ReleaseInterface(*it);
    claimed_.clear();
}

const usb::InterfaceDescriptor *UsbLink::FormatInterface() const { return formatInterface_; }
const usb::InterfaceDescriptor *UsbLink::StreamingInterface() const { return streamingInterface_; }

void UsbLink::SetBandwidth(uint32_t bandwidth)
{
    if (!table_.highSpeed && (bandwidth == 0 || bandwidth > 6))
        bandwidth = 6;
    bandwidth_ = bandwidth;
}

NTSTATUS UsbLink::SelectAlternateSetting(uint8_t alternate)
{
    if (!streamingInterface_)
        return STATUS_INVALID_PARAMETER;
    NTSTATUS s;
    {
        ks::SemaphoreLock lock(urbSemaphore_);
        s = backend_.SetAlternateSetting(streamingInterface_->number, alternate);
    }
    if (NT_SUCCESS(s)) {
        currentAlternate_ = alternate;
        maxTransferSize_ = alternate == 0 ? 0 : (table_.highSpeed ? kMaxTransferHighSpeed : kMaxTransferFullSpeed);
    }
    return s;
}

NTSTATUS UsbLink::SelectForBandwidth()
{
    NTSTATUS s = STATUS_INVALID_PARAMETER; // no isochronous setting at all
    for (size_t i : BandwidthCandidates(table_.entries.size(), bandwidth_.load(), table_.highSpeed)) {
        s = SelectAlternateSetting(table_.entries[i].alternate);
        if (NT_SUCCESS(s))
            break;
    }
    return s;
}

usb::EndpointDescriptor UsbLink::StreamingEndpoint() const
{
    if (!streamingInterface_ || currentAlternate_ == 0)
        return {};
    const auto *i = config_.find(streamingInterface_->number, currentAlternate_);
    return i && !i->endpoints.empty() ? i->endpoints.front() : usb::EndpointDescriptor{};
}

uint32_t UsbLink::GetFrameNumber()
{
    ks::SemaphoreLock lock(urbSemaphore_);
    return backend_.FrameNumber();
}

NTSTATUS UsbLink::ResetPipe()
{
    const auto ep = StreamingEndpoint();
    if (!ep.address)
        return STATUS_INVALID_PARAMETER;
    ks::SemaphoreLock lock(urbSemaphore_);
    return backend_.ClearHalt(ep.address);
}

// ---- class and vendor requests ----------------------------------------------

NTSTATUS UsbLink::ClassRequest(uint8_t request, uint8_t selector, uint8_t interfaceNumber, uint8_t unit,
                               uint16_t length, uint8_t *data)
{
    const bool in = isClassRequestIn(request);
    if (!in && request != uvc::kSetCur)
        return STATUS_NO_MATCH;
    // Work mode 128 firmware takes no class requests.
    if (workMode_ == 128)
        return STATUS_SUCCESS;
    SetupPacket setup{in ? uvc::kClassInterfaceIn : uvc::kClassInterfaceOut, request, uint16_t(selector << 8),
                      uint16_t(unit << 8 | interfaceNumber), length};
    size_t moved = 0;
    NTSTATUS s = SubmitControl(setup, data, &moved);
    if (NT_SUCCESS(s) && in && moved < length)
        return STATUS_DEVICE_DATA_ERROR; // a short answer would leave stale bytes
    return s;
}

NTSTATUS UsbLink::VendorRequest(uint8_t request, uint16_t value, uint16_t index)
{
    return SubmitControl({uvc::kVendorDeviceOut, request, value, index, 0}, nullptr);
}

bool UsbLink::extensionUnitReachable() const { return controlInterface_ && control_.hasExtensionUnit; }

NTSTATUS UsbLink::control4(const uint8_t request[4], uint8_t reply[4])
{
    const auto &t = control_.topology;
    uint8_t out[4] = {request[0], request[1], request[2], request[3]};
    NTSTATUS s = ClassRequest(uvc::kSetCur, 4, t.controlInterface, t.extensionUnitId, 4, out);
    if (!NT_SUCCESS(s) || !reply)
        return s;
    return ClassRequest(uvc::kGetCur, 4, t.controlInterface, t.extensionUnitId, 4, reply);
}

NTSTATUS UsbLink::readRegisterUnlocked(uint16_t address, uint8_t &value)
{
    if (registerChannel_ == 1) {
        uint8_t byte = 0;
        size_t moved = 0;
        NTSTATUS s = SubmitControl({uvc::kVendorDeviceIn, 0xA1, 1, address, 1}, &byte, &moved);
        if (NT_SUCCESS(s) && moved != 1)
            s = STATUS_DEVICE_DATA_ERROR;
        if (NT_SUCCESS(s))
            value = byte;
        return s;
    }
    if (registerChannel_ != 0 || !extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const uint8_t req[4] = {0x00, uint8_t(address & 0xFF), uint8_t(address >> 8), 0x00};
    uint8_t reply[4] = {};
    NTSTATUS s = control4(req, reply);
    if (NT_SUCCESS(s))
        value = reply[3];
    return s;
}

NTSTATUS UsbLink::writeRegisterUnlocked(uint16_t address, uint8_t value)
{
    if (registerChannel_ == 1)
        return SubmitControl({uvc::kVendorDeviceOut, 0xA0, value, address, 0}, nullptr);
    if (registerChannel_ != 0 || !extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const uint8_t req[4] = {0x20, uint8_t(address & 0xFF), uint8_t(address >> 8), value};
    return control4(req, nullptr);
}

NTSTATUS UsbLink::ReadRegister(uint16_t address, uint8_t &value)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    return readRegisterUnlocked(address, value);
}

NTSTATUS UsbLink::WriteRegister(uint16_t address, uint8_t value)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    return writeRegisterUnlocked(address, value);
}

NTSTATUS UsbLink::SetRegisterBits(uint16_t address, uint8_t mask)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    uint8_t v = 0;
    NTSTATUS s = readRegisterUnlocked(address, v);
    return NT_SUCCESS(s) ? writeRegisterUnlocked(address, v | mask) : s;
}

NTSTATUS UsbLink::ClearRegisterBits(uint16_t address, uint8_t mask)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    uint8_t v = 0;
    NTSTATUS s = readRegisterUnlocked(address, v);
    // The bits of the mask are the ones cleared.
    return NT_SUCCESS(s) ? writeRegisterUnlocked(address, static_cast<uint8_t>(v & ~mask)) : s;
}

NTSTATUS UsbLink::WriteSensorRegister16(uint16_t address, uint16_t value)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    if (registerChannel_ != 0 || !extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const uint8_t req[4] = {0x21, uint8_t(address >> 8), uint8_t(address & 0xFF), uint8_t(value & 0xFF)};
    return control4(req, nullptr);
}

NTSTATUS UsbLink::ReadSensorWord(uint8_t index, uint16_t word, uint16_t &result)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    if (registerChannel_ == 1)
        return STATUS_SUCCESS;
    if (registerChannel_ != 0 || !extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const uint8_t req[4] = {0x11, index, uint8_t(word & 0xFF), uint8_t(word >> 8)};
    uint8_t reply[4] = {};
    NTSTATUS s = control4(req, reply);
    if (NT_SUCCESS(s))
        result = static_cast<uint16_t>(reply[2] | reply[3] << 8);
    return s;
}

NTSTATUS UsbLink::WriteSensorWord(uint8_t index, uint16_t word)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    if (registerChannel_ == 1)
        return STATUS_SUCCESS;
    if (registerChannel_ != 0 || !extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const uint8_t req[4] = {0x31, index, uint8_t(word & 0xFF), uint8_t(word >> 8)};
    return control4(req, nullptr);
}

NTSTATUS UsbLink::ReadByteStore(uint16_t index, uint8_t &value)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    if (!extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const auto &t = control_.topology;
    uint8_t req[4] = {0xA0, uint8_t(index & 0xFF), uint8_t(index >> 8), 0};
    NTSTATUS s = ClassRequest(uvc::kSetCur, 5, t.controlInterface, t.extensionUnitId, 4, req);
    if (!NT_SUCCESS(s))
        return s;
    uint8_t reply[4] = {};
    s = ClassRequest(uvc::kGetCur, 5, t.controlInterface, t.extensionUnitId, 4, reply);
    if (NT_SUCCESS(s))
        value = reply[3];
    return s;
}

NTSTATUS UsbLink::WriteByteStore(uint16_t index, uint8_t value)
{
    ks::SemaphoreLock lock(registerSemaphore_);
    if (!extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const auto &t = control_.topology;
    uint8_t req[4] = {0xA1, uint8_t(index & 0xFF), uint8_t(index >> 8), value};
    return ClassRequest(uvc::kSetCur, 5, t.controlInterface, t.extensionUnitId, 4, req);
}

// The chip has room for 6 address bytes (0xB446..0xB44B) and 4 data bytes
// (0xB440..0xB443, 0xB44C..0xB44F); more would overwrite its command register.
NTSTATUS UsbLink::serialBusSetup(std::span<const uint8_t> addressBytes, uint8_t count)
{
    NTSTATUS s = STATUS_SUCCESS;
    for (size_t i = 0; i < addressBytes.size() && NT_SUCCESS(s); ++i)
        s = writeRegisterUnlocked(static_cast<uint16_t>(0xB446 + i), addressBytes[i]);
    return NT_SUCCESS(s) ? writeRegisterUnlocked(0xB438, count) : s;
}

NTSTATUS UsbLink::SerialBusWrite(std::span<const uint8_t> addressBytes, uint8_t count, const uint8_t *data)
{
    if (addressBytes.size() > 6 || count > 4 || (count && !data))
        return STATUS_INVALID_PARAMETER;
    ks::SemaphoreLock lock(registerSemaphore_);
    NTSTATUS s = serialBusSetup(addressBytes, count);
    for (uint8_t i = 0; i < count && NT_SUCCESS(s); ++i)
        s = writeRegisterUnlocked(static_cast<uint16_t>(0xB440 + i), data[i]);
    if (NT_SUCCESS(s))
        s = writeRegisterUnlocked(0xB444, 0x01);
    return s;
}

NTSTATUS UsbLink::SerialBusRead(std::span<const uint8_t> addressBytes, uint8_t count, uint8_t *data)
{
    if (addressBytes.size() > 6 || count > 4 || (count && !data))
        return STATUS_INVALID_PARAMETER;
    ks::SemaphoreLock lock(registerSemaphore_);
    NTSTATUS s = serialBusSetup(addressBytes, count);
    if (NT_SUCCESS(s))
        s = writeRegisterUnlocked(0xB444, 0x02);
    for (uint8_t i = 0; i < count && NT_SUCCESS(s); ++i)
        s = readRegisterUnlocked(static_cast<uint16_t>(0xB44C + i), data[i]);
    return s;
}

NTSTATUS UsbLink::ExtensionUnitGet(uint8_t selector, std::vector<uint8_t> &buffer)
{
    if (!extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const auto &t = control_.topology;
    uint8_t len[2] = {};
    NTSTATUS s = ClassRequest(uvc::kGetLen, selector, t.controlInterface, t.extensionUnitId, 2, len);
    if (!NT_SUCCESS(s))
        return s;
    const uint16_t n = static_cast<uint16_t>(len[0] | len[1] << 8);
    if (n == 0)
        return STATUS_DEVICE_DATA_ERROR;
    buffer.assign(n, 0);
    return ClassRequest(uvc::kGetCur, selector, t.controlInterface, t.extensionUnitId, n, buffer.data());
}

NTSTATUS UsbLink::ExtensionUnitSet(uint8_t selector, const std::vector<uint8_t> &buffer)
{
    if (!extensionUnitReachable())
        return STATUS_INVALID_PARAMETER;
    const auto &t = control_.topology;
    uint8_t len[2] = {};
    NTSTATUS s = ClassRequest(uvc::kGetLen, selector, t.controlInterface, t.extensionUnitId, 2, len);
    if (!NT_SUCCESS(s))
        return s;
    const uint16_t n = static_cast<uint16_t>(len[0] | len[1] << 8);
    if (workMode_ != 128 && n != buffer.size())
        return STATUS_INVALID_BUFFER_SIZE;
    std::vector<uint8_t> copy = buffer;
    return ClassRequest(uvc::kSetCur, selector, t.controlInterface, t.extensionUnitId,
                        static_cast<uint16_t>(copy.size()), copy.data());
}

} // namespace nivcam
