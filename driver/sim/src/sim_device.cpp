/*
 * Simulates the camera in memory. A control request enters ControlTransfer, passes gate
 * (connection, injected faults, suspension) and is routed by request type to a handler working on
 * registers, byte store, sensor registers or probe state. Both register channels meet in
 * writeRegister and readRegister, where writing 0xB444 runs a sensor bus command. Asynchronous
 * transfers go through Submit into a queue that eventLoop drains on its own thread, from status
 * packets or the payload source. One mutex guards the device state; it is released around
 * completion callbacks but held while fault predicates and payload sources run.
 */
#include "nivcam/sim/sim_device.h"

#include "nivcam/usb/descriptors.h"
#include "nivcam/usb/uvc.h"

#include <algorithm>
#include <cstring>

namespace nivcam::sim {

using usb::SetupPacket;
using usb::UsbTransfer;

struct SimNivaroDevice::Control {
    uint8_t length;
    // A negative minimum marks the control as signed on the wire. The initialisers in the
    // constructor follow this field order.
    int32_t minimum, maximum, resolution, defaultValue, current;
};

namespace {

constexpr uint8_t kStreamingInterface = 1;

// busAddress 0 means no sensor. identity holds the register values seeded at construction, by
// which a driver can tell apart sensors that share a bus address, as two do at 0xDD.
struct SensorSpec {
    uint8_t busAddress;
    bool wide; // 16-bit registers
    std::vector<std::pair<uint16_t, uint16_t>> identity;
};

SensorSpec sensorSpec(SimSensor s)
{
    switch (s) {
    case SimSensor::MI1320: return {0xC8, true, {{0x00, 0x148C}}};
    case SimSensor::MI360: return {0xDD, true, {{0x00, 0x8243}}};
    case SimSensor::OV9655: return {0xB0, false, {{0x0A, 0x96}, {0x0B, 0x57}}};
    case SimSensor::MI1325: return {0xDD, true, {{0x00, 20}, {0x01, 1}}};
    default: return {0, true, {}};
    }
}

// Writes the low bytes of v in little-endian two's complement: -64 in 2 bytes becomes C0 FF.
void storeValue(uint8_t *dst, uint8_t length, int32_t v)
{
    for (uint8_t i = 0; i < length; ++i)
        dst[i] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// Reverses storeValue. C0 FF reads as 0xFFC0 = 65472 when unsigned; when signed, bit 15 is set, so
// the upper 16 bits are filled and the result is -64.
int32_t loadValue(const uint8_t *src, uint8_t length, bool isSigned)
{
    uint32_t v = 0;
    for (uint8_t i = 0; i < length; ++i)
        v |= uint32_t(src[i]) << (8 * i);
    // The length check keeps the fill shift below 32, where shifting a 32-bit value would be
    // undefined; four bytes need no extension.
    if (isSigned && length < 4 && (v & (1u << (8 * length - 1))))
        v |= ~0u << (8 * length);
    return static_cast<int32_t>(v);
}

} // namespace

// ---- request matchers -------------------------------------------------------

RequestMatch AnyRequest()
{
    return [](const SetupPacket &) { return true; };
}
// Compares only the descriptor type in the high byte of wValue, so a string rule hits each string
// index.
RequestMatch DescriptorRequest(uint8_t type)
{
    return [type](const SetupPacket &s) {
        return s.requestType == uvc::kStandardIn && s.request == uvc::kGetDescriptor && (s.value >> 8) == type;
    };
}
RequestMatch SetConfigurationRequest()
{
    return [](const SetupPacket &s) { return s.requestType == uvc::kStandardOut && s.request == uvc::kSetConfiguration; };
}
RequestMatch SetInterfaceRequest()
{
    return [](const SetupPacket &s) { return s.requestType == uvc::kStandardInterfaceOut && s.request == uvc::kSetInterface; };
}
// Masking off the direction bit lets 0x21 (out) and 0xA1 (in) both match. The interface number in
// the low byte of wIndex is not compared.
RequestMatch ClassRequestTo(uint8_t entity, int selector)
{
    return [entity, selector](const SetupPacket &s) {
        return (s.requestType & 0x7F) == 0x21 && (s.index >> 8) == entity && (selector < 0 || (s.value >> 8) == selector);
    };
}
// Bits 6..5 equal to 2 mark a vendor request; direction and recipient are left open.
RequestMatch VendorRequestCode(uint8_t request)
{
    return [request](const SetupPacket &s) { return (s.requestType & 0x60) == 0x40 && s.request == request; };
}

// ---- pattern source ---------------------------------------------------------

void PatternSource::Committed(uint8_t, uint8_t, uint32_t frameBytes)
{
    std::lock_guard lock(mutex_);
    frameBytes_ = frameBytes;
    // Restarts at the first byte of a frame and drops a trailer still due from the previous
    // format. A frame size of 0 makes NextPacket return empty packets.
    offset_ = 0;
    trailerDue_ = false;
}

// Sends one frame as a run of packets, then a trailer. With 614400-byte frames and 3060-byte
// packets, 200 packets carry 3058 data bytes each, the 201st carries the remaining 2800 with the
// end-of-frame bit, and the 202nd is the 2-byte trailer.
uint32_t PatternSource::NextPacket(uint8_t *dst, uint32_t maxBytes)
{
    std::lock_guard lock(mutex_);
    // Below 2 bytes the header does not fit and the unsigned maxBytes - 2 further down would wrap
    // around.
    if (frameBytes_ == 0 || maxBytes < 2)
        return 0;
    if (trailerDue_) {
        // Header only, next frame ID: ends the frame for a reader that waits for it.
        trailerDue_ = false;
        // fid_ was already toggled by the last data packet, so it is the next frame's ID here.
        // 0x80 is the end-of-header bit.
        dst[0] = 2;
        dst[1] = static_cast<uint8_t>(0x80 | fid_);
        return 2;
    }
    const uint32_t n = std::min(maxBytes - 2, frameBytes_ - offset_);
    const bool last = offset_ + n >= frameBytes_;
    dst[0] = 2;
    dst[1] = static_cast<uint8_t>(0x80 | fid_ | (last ? 0x02 : 0));
    // The value rises by one every 64 bytes and the whole picture shifts by one per frame, modulo
    // 256, which makes consecutive frames differ.
    for (uint32_t i = 0; i < n; ++i)
        dst[2 + i] = static_cast<uint8_t>((offset_ + i) / 64 + frames_);
    offset_ += n;
    if (last) {
        offset_ = 0;
        fid_ ^= 1;
        trailerDue_ = true;
        ++frames_;
    }
    return n + 2;
}

// ---- device -----------------------------------------------------------------

SimNivaroDevice::SimNivaroDevice(SimOptions options) : options_(options)
{
    // Class EF/02/01 announces an interface association. The three string indexes 1, 2, 3 refer to
    // the table in handleStandard, and the final 1 is the configuration count.
    deviceDescriptor_ = {18, uvc::kDeviceDescriptor, 0x00, 0x02, 0xEF, 0x02, 0x01, 64,
                         static_cast<uint8_t>(options.idVendor), static_cast<uint8_t>(options.idVendor >> 8),
                         static_cast<uint8_t>(options.idProduct), static_cast<uint8_t>(options.idProduct >> 8),
                         0x00, 0x01, 1, 2, 3, 1};
    // Anything but high speed reports USB 1.10 instead of 2.00, low byte first.
    if (options.speed != usb::UsbSpeed::High)
        deviceDescriptor_[2] = 0x10, deviceDescriptor_[3] = 0x01;
    configDescriptor_ = BuildConfigurationDescriptor(options.speed, options.vendorInterfaceOnly);

    // The version is split over two registers: 0x3421 puts 0x21 at 0xB00A and 0x34 at 0xB00B.
    registers_[0xB00A] = options.chipVersion & 0xFF;
    registers_[0xB00B] = options.chipVersion >> 8;
    registers_[0x811A] = 0x01;
    registers_[0x811D] = options.register811D;
    registers_[0x8107] = 0x00;
    registers_[0xB830] = 0x20; // gain
    // Gain behind luminance register 0xB895, as 0xB830 is behind 0xB91B. Both start at unity, so
    // both luminance registers first read the scene brightness of 110.
    registers_[0xB826] = 0x20;
    registers_[0xB613] = 0x40;
    byteStore_[119] = 1;
    byteStore_[120] = byteStore_[121] = byteStore_[122] = 64;
    for (int i = 0; i < 5; ++i)
        byteStore_[37 + i] = static_cast<uint8_t>(0x10 + i);
    const SensorSpec spec = sensorSpec(options.sensor);
    for (auto [reg, value] : spec.identity)
        sensorRegisters_[reg] = value;
    // The vector sizes are the control lengths: GET_LEN reports them and other transfers must
    // match them exactly.
    extensionControls_[1] = std::vector<uint8_t>(4, 0);
    extensionControls_[2] = std::vector<uint8_t>(8, 0);
    extensionControls_[3] = std::vector<uint8_t>(2, 0);
    extensionControls_[6] = std::vector<uint8_t>(4, 0);

    // The key must be formed as in handleClass and ProcessingUnitValue: entity in the high byte,
    // selector in the low byte, so processing unit controls sit at 0x0200 and up.
    auto add = [this](uint8_t entity, uint8_t selector, Control c) {
        controls_[uint16_t(entity) << 8 | selector] = std::make_unique<Control>(c);
    };
    const uint8_t pu = kProcessingUnitId;
    add(pu, uvc::kPuBrightness, {2, -64, 64, 1, 0, 0});
    add(pu, uvc::kPuContrast, {2, 0, 100, 1, 50, 50});
    add(pu, uvc::kPuHue, {2, -180, 180, 1, 0, 0});
    add(pu, uvc::kPuSaturation, {2, 0, 200, 1, 64, 64});
    add(pu, uvc::kPuSharpness, {2, 0, 15, 1, 3, 3});
    add(pu, uvc::kPuGamma, {2, 100, 300, 1, 100, 100});
    add(pu, uvc::kPuWhiteBalanceTemperature, {2, 2800, 6500, 10, 4600, 4600});
    add(pu, uvc::kPuBacklightCompensation, {2, 0, 2, 1, 1, 1});
    add(pu, uvc::kPuGain, {2, 0, 63, 1, 16, 16});
    add(pu, uvc::kPuPowerLineFrequency, {1, 0, 2, 1, 1, 1});
    // For this control the resolution is a bitmap of supported modes rather than a step: 0x09 =
    // manual (1) and aperture priority (8).
    add(kCameraTerminalId, uvc::kCtAeMode, {1, 1, 8, 0x09, 8, 8});
    // In units of 100 us, so the default 156 is 15.6 ms.
    add(kCameraTerminalId, uvc::kCtExposureTimeAbsolute, {4, 1, 5000, 1, 156, 156});

    // Probe defaults: format 1, frame 1, 30 fps.
    probe_.assign(34, 0);
    // Byte 2 is the format index, byte 3 the frame index and bytes 4..7 the frame interval.
    probe_[2] = 1;
    probe_[3] = 1;
    storeValue(&probe_[4], 4, 333333);
    // The frame size in bytes 18..21 is still 0 and the source has not been told of a format, so
    // the default source yields empty packets until a commit.
    commit_ = probe_;
    source_ = std::make_shared<PatternSource>();
    started_ = std::chrono::steady_clock::now();
    // Started last because eventLoop uses the members set up above as soon as it runs.
    events_ = std::thread([this] { eventLoop(); });
}

// stopping_ is set before completeAll because callbacks run unlocked: a callback that resubmits is
// then refused instead of leaving a transfer that nobody completes. Must not run on the event
// thread, which cannot join itself.
SimNivaroDevice::~SimNivaroDevice()
{
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        completeAll(STATUS_CANCELLED, lock);
    }
    wake_.notify_all();
    events_.join();
}

// The new bytes also decide which format and frame indexes a probe or commit accepts. Interface
// claims and alternate settings still follow options_.
void SimNivaroDevice::SetConfigurationDescriptor(std::vector<uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    configDescriptor_ = std::move(bytes);
}

std::string SimNivaroDevice::Location() const
{
    return std::string("sim:") + usb::speedName(options_.speed);
}

bool SimNivaroDevice::Connected() const
{
    std::lock_guard lock(mutex_);
    return connected_;
}

bool SimNivaroDevice::Suspended() const
{
    std::lock_guard lock(mutex_);
    return suspended_;
}

// Rules are tried in the order they were added. The predicate runs under mutex_, so it must not
// call back into the device.
void SimNivaroDevice::InjectFault(SimFault fault, RequestMatch match, int skip, int times)
{
    std::lock_guard lock(mutex_);
    rules_.push_back({fault, std::move(match), skip, times});
}

void SimNivaroDevice::ClearFaults()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
}

void SimNivaroDevice::Unplug()
{
    {
        std::unique_lock lock(mutex_);
        // Cleared before the callbacks run, so a transfer resubmitted from one is refused. Nothing
        // sets connected_ again; an unplugged device stays unplugged.
        connected_ = false;
        completeAll(STATUS_DEVICE_NOT_CONNECTED, lock);
    }
    wake_.notify_all();
}

// Completes every pending transfer now (lock is released around callbacks).
void SimNivaroDevice::completeAll(NTSTATUS status, std::unique_lock<std::mutex> &lock)
{
    std::vector<Pending> all;
    // The list is moved out first because callbacks may call Submit or Cancel and change pending_
    // during the loop. Callers must expect shared state to have changed when the lock is back.
    all.swap(pending_);
    lock.unlock();
    for (auto &p : all) {
        p.transfer->status = status;
        p.transfer->actualLength = 0;
        if (p.transfer->onComplete)
            p.transfer->onComplete(*p.transfer);
    }
    lock.lock();
}

// The first matching rule with no skips left decides. With skip 2 and times 1, two matching
// requests pass, the third fails and the rule is removed. Rules after the one that fires do not
// see the request, so their skip counts stay as they are.
std::optional<NTSTATUS> SimNivaroDevice::faultFor(const SetupPacket &setup, std::unique_lock<std::mutex> &lock)
{
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (!it->match(setup))
            continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied because erasing the rule invalidates the iterator. A times of zero or less is not
        // counted down, so such a rule stays until ClearFaults.
        const SimFault fault = it->fault;
        if (it->times > 0 && --it->times == 0)
            rules_.erase(it);
        switch (fault) {
        case SimFault::Stall:
            // Counted here because ControlTransfer returns on a gate failure before reaching its
            // own stall count.
            ++stats_.stalls;
            return STATUS_UNSUCCESSFUL;
        case SimFault::Timeout:
            // The caller would have waited its whole timeout for nothing.
            return STATUS_IO_TIMEOUT;
        case SimFault::Disconnect:
            connected_ = false;
            // This drops the lock, so rules_ may change meanwhile; returning right after keeps the
            // loop from using a stale iterator.
            completeAll(STATUS_DEVICE_NOT_CONNECTED, lock);
            return STATUS_DEVICE_NOT_CONNECTED;
        }
    }
    return std::nullopt;
}

// The order matters: faults come before the suspend check, so a rule fires, and is used up, on a
// suspended device too. Such a request is not counted in requestsWhileSuspended.
NTSTATUS SimNivaroDevice::gate(const SetupPacket &setup, std::unique_lock<std::mutex> &lock)
{
    if (!connected_)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (auto fault = faultFor(setup, lock))
        return *fault;
    if (suspended_) {
        ++stats_.requestsWhileSuspended;
        return STATUS_DEVICE_POWERED_OFF;
    }
    return STATUS_SUCCESS;
}

// Runs the whole request under mutex_, so requests from several threads are handled one after
// another. Refused requests count in controlRequests too, and the timeout argument is ignored
// because answers are immediate.
NTSTATUS SimNivaroDevice::ControlTransfer(const SetupPacket &setup, uint8_t *data, unsigned, size_t *transferred)
{
    if (transferred)
        *transferred = 0;
    std::unique_lock lock(mutex_);
    ++stats_.controlRequests;
    if (NTSTATUS s = gate(setup, lock); !NT_SUCCESS(s))
        return s;
    size_t moved = 0;
    NTSTATUS s = handleControl(setup, data, &moved);
    // Handlers use STATUS_UNSUCCESSFUL to mean a stall; other errors, such as a missing buffer,
    // are not counted as one.
    if (s == STATUS_UNSUCCESSFUL)
        ++stats_.stalls;
    if (transferred)
        *transferred = moved;
    return s;
}

NTSTATUS SimNivaroDevice::SetConfiguration(uint8_t value)
{
    // Going through ControlTransfer makes injected faults, suspension and statistics apply as for
    // a request sent directly.
    SetupPacket s{uvc::kStandardOut, uvc::kSetConfiguration, value, 0, 0};
    size_t n = 0;
    return ControlTransfer(s, nullptr, 5000, &n);
}

// Claiming and releasing need no request on the bus.
NTSTATUS SimNivaroDevice::interfaceStatus(uint8_t number) const
{
    std::lock_guard lock(mutex_);
    if (!connected_)
        return STATUS_DEVICE_NOT_CONNECTED;
    // Interface 0 alone in vendor mode, otherwise 0 and 1. Suspension and fault rules play no part
    // here.
    const bool exists = options_.vendorInterfaceOnly ? number == 0 : number <= 1;
    return exists ? STATUS_SUCCESS : STATUS_NOT_FOUND;
}

NTSTATUS SimNivaroDevice::ClaimInterface(uint8_t number) { return interfaceStatus(number); }
NTSTATUS SimNivaroDevice::ReleaseInterface(uint8_t number) { return interfaceStatus(number); }

NTSTATUS SimNivaroDevice::SetAlternateSetting(uint8_t interfaceNumber, uint8_t alternate)
{
    SetupPacket s{uvc::kStandardInterfaceOut, uvc::kSetInterface, alternate, interfaceNumber, 0};
    size_t n = 0;
    return ControlTransfer(s, nullptr, 5000, &n);
}

NTSTATUS SimNivaroDevice::ClearHalt(uint8_t endpoint)
{
    std::lock_guard lock(mutex_);
    if (!connected_)
        return STATUS_DEVICE_NOT_CONNECTED;
    // No halt state is kept, so this only checks that the endpoint is one of the two the chip has.
    return endpoint == kIsoEndpoint || endpoint == kInterruptEndpoint ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

uint32_t SimNivaroDevice::FrameNumber()
{
    std::lock_guard lock(mutex_);
    if (!connected_)
        return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_).count();
    // Milliseconds since construction, cut to the 11 bits of a USB frame number: 2050 ms gives 2.
    // The 0 returned when unplugged is also an ordinary frame number.
    return static_cast<uint32_t>(us / 1000) & 0x7FF;
}

// While suspended, gate refuses control requests, interrupt transfers stay pending, and
// isochronous ones complete on time with empty packets. Only a change from running to suspended
// counts in suspends.
NTSTATUS SimNivaroDevice::SetSuspended(bool suspended)
{
    std::lock_guard lock(mutex_);
    if (!connected_)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (suspended && !suspended_)
        ++stats_.suspends;
    suspended_ = suspended;
    return STATUS_SUCCESS;
}

// ---- control requests -------------------------------------------------------

NTSTATUS SimNivaroDevice::handleControl(const SetupPacket &s, uint8_t *data, size_t *transferred)
{
    // The handlers write to data after checking only the length, and rely on this test for a null
    // buffer.
    if (s.length && !data)
        return STATUS_INVALID_PARAMETER;
    switch (s.requestType & 0x60) {
    case 0x00: return handleStandard(s, data, transferred);
    case 0x20: return handleClass(s, data, transferred);
    case 0x40: return handleVendor(s, data, transferred);
    default: return STATUS_UNSUCCESSFUL;
    }
}

NTSTATUS SimNivaroDevice::handleStandard(const SetupPacket &s, uint8_t *data, size_t *transferred)
{
    if (s.requestType == uvc::kStandardIn && s.request == uvc::kGetDescriptor) {
        const uint8_t type = s.value >> 8;
        std::vector<uint8_t> d;
        if (type == uvc::kDeviceDescriptor) {
            d = deviceDescriptor_;
        } else if (type == uvc::kConfigurationDescriptor && (s.value & 0xFF) == 0) {
            d = configDescriptor_;
        } else if (type == uvc::kStringDescriptor) {
            static const char *strings[] = {nullptr, "Nivaro", "Nivaro USB Camera (simulated)", "SIM0001"};
            const uint8_t i = s.value & 0xFF;
            if (i == 0) {
                d = {4, uvc::kStringDescriptor, 0x09, 0x04};
            } else if (i <= 3) {
                d = {0, uvc::kStringDescriptor};
                // Widens each ASCII character to UTF-16LE. The length byte is patched afterwards:
                // six characters give 2 + 12 = 14.
                for (const char *c = strings[i]; *c; ++c)
                    d.insert(d.end(), {static_cast<uint8_t>(*c), 0});
                d[0] = static_cast<uint8_t>(d.size());
            }
        }
        // An unknown type or index left d empty, which is answered with a stall.
        if (d.empty())
            return STATUS_UNSUCCESSFUL;
        // A short request gets the leading bytes only, which lets a host read the 9-byte
        // configuration header first and then ask for the total length.
        const size_t n = std::min<size_t>(d.size(), s.length);
        std::memcpy(data, d.data(), n);
        *transferred = n;
        return STATUS_SUCCESS;
    }
    if (s.requestType == uvc::kStandardOut && s.request == uvc::kSetConfiguration) {
        if (s.value > 1)
            return STATUS_UNSUCCESSFUL;
        stats_.configuration = static_cast<uint8_t>(s.value);
        return STATUS_SUCCESS;
    }
    if (s.requestType == uvc::kStandardInterfaceOut && s.request == uvc::kSetInterface) {
        const uint8_t streaming = options_.vendorInterfaceOnly ? 0 : kStreamingInterface;
        // Alternate settings exist only in a configured device, so SetConfiguration(1) has to come
        // first.
        if (stats_.configuration == 0)
            return STATUS_UNSUCCESSFUL;
        if ((s.index & 0xFF) == streaming && s.value <= 7) {
            stats_.streamingAlternate = static_cast<uint8_t>(s.value);
            return STATUS_SUCCESS;
        }
        // Any other interface than the streaming one has alternate setting 0 alone, and only
        // interface 0 is known.
        return (s.index & 0xFF) == 0 && s.value == 0 ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    }
    return STATUS_UNSUCCESSFUL;
}

NTSTATUS SimNivaroDevice::handleRangeControl(Control &c, const SetupPacket &s, uint8_t *data, size_t *transferred)
{
    // Decides how SET_CUR bytes are read: for brightness (-64..64) C0 FF is -64, while an unsigned
    // reading would be 65472 and fail the range check.
    const bool isSigned = c.minimum < 0;
    int32_t v;
    switch (s.request) {
    case uvc::kSetCur: {
        // A write must have exactly the control's length, while the reads below also accept a
        // longer buffer and fill only its start.
        if (s.length != c.length)
            return STATUS_UNSUCCESSFUL;
        v = loadValue(data, c.length, isSigned);
        if (v < c.minimum || v > c.maximum)
            return STATUS_UNSUCCESSFUL; // out of range: the device stalls
        c.current = v;
        *transferred = c.length;
        return STATUS_SUCCESS;
    }
    case uvc::kGetInfo:
        if (s.length < 1)
            return STATUS_UNSUCCESSFUL;
        // Bits 0 and 1: the control supports both GET and SET.
        data[0] = 0x03;
        *transferred = 1;
        return STATUS_SUCCESS;
    case uvc::kGetLen:
        if (s.length < 2)
            return STATUS_UNSUCCESSFUL;
        storeValue(data, 2, c.length);
        *transferred = 2;
        return STATUS_SUCCESS;
    case uvc::kGetCur: v = c.current; break;
    case uvc::kGetMin: v = c.minimum; break;
    case uvc::kGetMax: v = c.maximum; break;
    case uvc::kGetRes: v = c.resolution; break;
    case uvc::kGetDef: v = c.defaultValue; break;
    default: return STATUS_UNSUCCESSFUL;
    }
    if (s.length < c.length)
        return STATUS_UNSUCCESSFUL;
    storeValue(data, c.length, v);
    *transferred = c.length;
    return STATUS_SUCCESS;
}

NTSTATUS SimNivaroDevice::handleClass(const SetupPacket &s, uint8_t *data, size_t *transferred)
{
    const bool in = s.isIn();
    // The recipient must be an interface. Inbound codes run from GET_CUR (0x81) to GET_DEF (0x87);
    // the only outbound one is SET_CUR.
    if ((s.requestType & 0x1F) != 0x01 || (in ? s.request < 0x81 || s.request > 0x87 : s.request != uvc::kSetCur))
        return STATUS_UNSUCCESSFUL;
    const uint8_t interfaceNumber = s.index & 0xFF;
    const uint8_t entity = s.index >> 8;
    const uint8_t selector = s.value >> 8;
    // Early firmware describes only its vendor interface 0, but the chip
    // behind it answers the same unit requests there.
    const uint8_t streaming = options_.vendorInterfaceOnly ? 0 : kStreamingInterface;
    // Tested before the unit lookup because in vendor mode streaming and units share interface 0,
    // and only entity 0 marks a streaming request.
    if (interfaceNumber == streaming && entity == 0)
        return handleStreaming(s, data, transferred);
    if (interfaceNumber != 0)
        return STATUS_UNSUCCESSFUL;
    if (entity == kExtensionUnitId)
        return handleExtensionUnit(s, data, transferred);
    auto it = controls_.find(uint16_t(entity) << 8 | selector);
    if (it == controls_.end())
        return STATUS_UNSUCCESSFUL;
    return handleRangeControl(*it->second, s, data, transferred);
}

// Controls 4 and 5 are 4-byte command slots: SET_CUR carries out the command and leaves any result
// in the slot, and a following GET_CUR fetches it. Two callers interleaving these steps would read
// each other's results, so the pair must be serialised by the caller.
NTSTATUS SimNivaroDevice::handleExtensionUnit(const SetupPacket &s, uint8_t *data, size_t *transferred)
{
    const uint8_t selector = s.value >> 8;
    std::vector<uint8_t> *other = nullptr;
    uint8_t length = 4;
    if (selector == 7) {
        if (!options_.chipIdControl)
            return STATUS_UNSUCCESSFUL;
    } else if (selector != 4 && selector != 5) {
        auto it = extensionControls_.find(selector);
        if (it == extensionControls_.end())
            return STATUS_UNSUCCESSFUL;
        // other stays null for selectors 4, 5 and 7; the branches below must handle those before
        // using it.
        other = &it->second;
        length = static_cast<uint8_t>(other->size());
    }
    // GET_LEN and GET_INFO have answer sizes of their own, so they come before the exact length
    // check.
    if (s.request == uvc::kGetLen) {
        if (s.length < 2)
            return STATUS_UNSUCCESSFUL;
        storeValue(data, 2, length);
        *transferred = 2;
        return STATUS_SUCCESS;
    }
    if (s.request == uvc::kGetInfo) {
        if (s.length < 1)
            return STATUS_UNSUCCESSFUL;
        data[0] = selector == 7 ? 0x01 : 0x03;
        *transferred = 1;
        return STATUS_SUCCESS;
    }
    if (s.length != length)
        return STATUS_UNSUCCESSFUL;
    if (s.request == uvc::kSetCur) {
        if (selector == 4) {
            std::memcpy(control4_.data(), data, 4);
            // Register addresses arrive low byte first: 20 0A B0 55 writes 0x55 to 0xB00A.
            const uint16_t address = uint16_t(data[1] | data[2] << 8);
            switch (data[0]) {
            case 0x20: writeRegister(address, data[3]); break;
            case 0x00: control4_[3] = readRegister(address); break;
            // Here the sensor register address comes high byte first, unlike the chip register
            // commands above. The sensor commands of this control reach sensorRegisters_ directly,
            // without the bus address and mode checks of serialBusCommand.
            case 0x21: sensorRegisters_[uint16_t(data[1] << 8 | data[2])] = data[3]; break;
            case 0x11: {
                // Unknown registers are created as 0. With the MI1320, 11 00 00 00 leaves 11 00 8C
                // 14 in the slot, the value 0x148C low byte first.
                const uint16_t v = sensorRegisters_[data[1]];
                control4_[2] = v & 0xFF;
                control4_[3] = v >> 8;
                break;
            }
            case 0x31: sensorRegisters_[data[1]] = uint16_t(data[2] | data[3] << 8); break;
            default: return STATUS_UNSUCCESSFUL;
            }
        } else if (selector == 5) {
            const uint16_t index = uint16_t(data[1] | data[2] << 8);
            // Checked before the slot is overwritten, so a refused command leaves the previous
            // result readable.
            if (index >= byteStore_.size() || (data[0] != 0xA0 && data[0] != 0xA1))
                return STATUS_UNSUCCESSFUL;
            std::memcpy(control5_.data(), data, 4);
            // In this control 0xA1 writes and 0xA0 reads, the reverse of the vendor requests with
            // the same codes.
            if (data[0] == 0xA1)
                byteStore_[index] = data[3];
            else
                control5_[3] = byteStore_[index];
        } else if (selector == 7) {
            return STATUS_UNSUCCESSFUL; // read only
        } else {
            std::memcpy(other->data(), data, length);
        }
        *transferred = length;
        return STATUS_SUCCESS;
    }
    if (s.request != uvc::kGetCur)
        return STATUS_UNSUCCESSFUL; // no ranges on the chip's own controls
    if (selector == 4)
        std::memcpy(data, control4_.data(), 4);
    else if (selector == 5)
        std::memcpy(data, control5_.data(), 4);
    else if (selector == 7) {
        const uint8_t id[4] = {0, 0, 0, *options_.chipIdControl};
        std::memcpy(data, id, 4);
    } else
        std::memcpy(data, other->data(), length);
    *transferred = length;
    return STATUS_SUCCESS;
}

NTSTATUS SimNivaroDevice::handleStreaming(const SetupPacket &s, uint8_t *data, size_t *transferred)
{
    const uint8_t selector = s.value >> 8;
    if (selector != uvc::kVsProbe && selector != uvc::kVsCommit)
        return STATUS_UNSUCCESSFUL;
    // Probe and commit are 26 bytes in UVC 1.0; longer requests carry the
    // 1.1 fields, which this chip ignores.
    if (s.request == uvc::kGetLen) {
        if (s.length < 2)
            return STATUS_UNSUCCESSFUL;
        storeValue(data, 2, 26);
        *transferred = 2;
        return STATUS_SUCCESS;
    }
    if (s.request == uvc::kGetInfo) {
        if (s.length < 1)
            return STATUS_UNSUCCESSFUL;
        data[0] = 0x03;
        *transferred = 1;
        return STATUS_SUCCESS;
    }
    if (s.length < 26 || s.length > 48)
        return STATUS_UNSUCCESSFUL;
    auto &target = selector == uvc::kVsProbe ? probe_ : commit_;
    // At most the 34 stored bytes are moved: a 48-byte request transfers 34, a 26-byte one leaves
    // the rest of next at zero.
    const size_t n = std::min<size_t>(s.length, target.size());
    if (s.request == uvc::kSetCur) {
        // Changes are made in a copy, so a refused request leaves the stored probe or commit
        // untouched.
        std::vector<uint8_t> next(target.size(), 0);
        std::memcpy(next.data(), data, n);
        // The descriptor is parsed on each request so that one set through
        // SetConfigurationDescriptor takes effect here too.
        usb::ConfigurationDescriptor config;
        std::vector<usb::FormatDescriptor> formats;
        if (!NT_SUCCESS(usb::ParseConfigurationDescriptor(configDescriptor_, config)))
            return STATUS_UNSUCCESSFUL;
        const auto *vs = config.find(kStreamingInterface, 0);
        if (!vs || !NT_SUCCESS(usb::ParseVideoStreaming(*vs, formats)))
            return STATUS_UNSUCCESSFUL;
        const usb::FrameDescriptor *frame = nullptr;
        for (const auto &f : formats)
            if (f.index == next[2])
                for (const auto &fr : f.frames)
                    if (fr.index == next[3])
                        frame = &fr;
        if (!frame)
            return STATUS_UNSUCCESSFUL;
        // The device fills in what it will send.
        storeValue(&next[18], 4, frame->maxFrameBufferSize);
        const bool high = options_.speed == usb::UsbSpeed::High;
        // Zero or too large a payload size becomes the speed's maximum, smaller ones are kept: at
        // high speed 0 and 5000 both give 3060, and 1024 stays 1024.
        const uint32_t payload = loadValue(&next[22], 4, false);
        storeValue(&next[22], 4, payload ? std::min<uint32_t>(payload, high ? 3060 : 956) : (high ? 3060 : 956));
        // A commit must name the format of the last accepted probe; the frame index is not
        // compared.
        if (selector == uvc::kVsCommit && next[2] != probe_[2])
            return STATUS_UNSUCCESSFUL;
        // Stored before commitProbe, which reads the new values from commit_.
        target = next;
        if (selector == uvc::kVsCommit)
            commitProbe();
        *transferred = n;
        return STATUS_SUCCESS;
    }
    if (s.request == uvc::kGetCur || s.request == uvc::kGetDef || s.request == uvc::kGetMin ||
        s.request == uvc::kGetMax) {
        // Current, default, minimum and maximum all answer with the stored state.
        std::memcpy(data, target.data(), n);
        *transferred = n;
        return STATUS_SUCCESS;
    }
    return STATUS_UNSUCCESSFUL;
}

// Tells the source the committed format while mutex_ is held, so a source must not call back into
// the device from Committed.
void SimNivaroDevice::commitProbe()
{
    const uint32_t frameBytes = loadValue(&commit_[18], 4, false);
    if (source_)
        source_->Committed(commit_[2], commit_[3], frameBytes);
}

NTSTATUS SimNivaroDevice::handleVendor(const SetupPacket &s, uint8_t *data, size_t *transferred)
{
    // Only requests addressed to the device itself are accepted.
    if ((s.requestType & 0x1F) != 0)
        return STATUS_UNSUCCESSFUL;
    switch (s.request) {
    case 0xA0: // register write: wValue = value, wIndex = address
        if (s.isIn() || s.length)
            return STATUS_UNSUCCESSFUL;
        writeRegister(s.index, static_cast<uint8_t>(s.value));
        return STATUS_SUCCESS;
    case 0xA1: // register read
        if (!s.isIn() || s.length < 1)
            return STATUS_UNSUCCESSFUL;
        data[0] = readRegister(s.index);
        *transferred = 1;
        return STATUS_SUCCESS;
    // Accepted in the outbound direction without any effect on the simulated state.
    case 0xA8:
    case 0xB2:
        return s.isIn() ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS;
    default:
        return STATUS_UNSUCCESSFUL;
    }
}

// ---- the chip ---------------------------------------------------------------

void SimNivaroDevice::writeRegister(uint16_t address, uint8_t value)
{
    // The value is stored before the command check below, as serialBusCommand takes its parameters
    // from registers_.
    registers_[address] = value;
    auto &log = registerWrites_[address];
    // Caps the log per register; later writes still change the register but are no longer
    // recorded.
    if (log.size() < 4096)
        log.push_back(value);
    // Writing here starts the bus transaction at once, so address, width, count, register number
    // and data must already be written.
    if (address == 0xB444)
        serialBusCommand(value);
}

// Computes luminance on each read instead of storing it. With a scene of 110, gain 0x20 reads 110,
// 0x40 reads 220, and 0x60 would be 330 and is limited to 255.
uint8_t SimNivaroDevice::readRegister(uint16_t address)
{
    if (address == 0xB91B || address == 0xB895) {
        // Luminance: the scene scaled by the analog gain (0x20 = unity).
        const uint8_t gain = registers_[address == 0xB91B ? 0xB830 : 0xB826];
        return static_cast<uint8_t>(std::min<uint32_t>(255, uint32_t(sceneBrightness_) * gain / 0x20));
    }
    return registers_[address];
}

// Runs one sensor transaction from the parameter registers. Command 2 reads into 0xB44C onwards
// and command 1 writes from 0xB440 onwards. If no sensor matches the address, width and mode, a
// read returns 0xFF bytes and a write is dropped.
void SimNivaroDevice::serialBusCommand(uint8_t command)
{
    const SensorSpec spec = sensorSpec(options_.sensor);
    const uint8_t bus = registers_[0xB43A];
    const bool wide = registers_[0xB439] == 1;
    // At most four bytes, which keeps the result within 0xB44C..0xB44F.
    const uint8_t count = std::min<uint8_t>(registers_[0xB438], 4);
    const uint16_t reg = registers_[0xB446];
    // OV sensors answer only once the chip's bus runs in their mode.
    const bool present = spec.busAddress && bus == spec.busAddress && wide == spec.wide &&
                         (options_.sensor != SimSensor::OV9655 || registers_[0xB435] == 4);
    if (command == 0x02) {
        uint16_t v = present ? sensorRegisters_[reg] : 0xFFFF;
        for (uint8_t i = 0; i < count; ++i) {
            // Most significant byte first, as the sensor sends it.
            const int shift = 8 * (count - 1 - i);
            // For the MI1320's register 0 with count 2, shifts 8 and 0 put 0x14 at 0xB44C and 0x8C
            // at 0xB44D.
            registers_[0xB44C + i] = present ? static_cast<uint8_t>((v >> shift) & 0xFF) : 0xFF;
        }
    } else if (command == 0x01 && present) {
        uint16_t v = 0;
        // Builds the value from the most significant byte down; with more than two bytes only the
        // last two remain in the 16-bit result.
        for (uint8_t i = 0; i < count; ++i)
            v = static_cast<uint16_t>(v << 8 | registers_[0xB440 + i]);
        sensorRegisters_[reg] = v;
    }
}

uint8_t SimNivaroDevice::Register(uint16_t address) const
{
    std::lock_guard lock(mutex_);
    // The stored byte, without the luminance calculation that readRegister applies.
    return registers_[address];
}

void SimNivaroDevice::SetRegister(uint16_t address, uint8_t value)
{
    std::lock_guard lock(mutex_);
    // Unlike a driver's write, this is not logged and starts no bus transaction, even at 0xB444.
    registers_[address] = value;
}

std::vector<uint8_t> SimNivaroDevice::RegisterWrites(uint16_t address) const
{
    std::lock_guard lock(mutex_);
    auto it = registerWrites_.find(address);
    return it == registerWrites_.end() ? std::vector<uint8_t>{} : it->second;
}

uint16_t SimNivaroDevice::SensorRegister(uint16_t address) const
{
    std::lock_guard lock(mutex_);
    // Uses find because indexing would insert the register; an unknown one reads as 0.
    auto it = sensorRegisters_.find(address);
    return it == sensorRegisters_.end() ? 0 : it->second;
}

uint8_t SimNivaroDevice::ByteStore(uint16_t index) const
{
    std::lock_guard lock(mutex_);
    return index < byteStore_.size() ? byteStore_[index] : 0;
}

int32_t SimNivaroDevice::ProcessingUnitValue(uint8_t selector) const
{
    std::lock_guard lock(mutex_);
    auto it = controls_.find(uint16_t(kProcessingUnitId) << 8 | selector);
    return it == controls_.end() ? 0 : it->second->current;
}

void SimNivaroDevice::SetSceneBrightness(uint8_t value)
{
    std::lock_guard lock(mutex_);
    sceneBrightness_ = value;
}

void SimNivaroDevice::SetPayloadSource(std::shared_ptr<IsoPayloadSource> source)
{
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
    // Gives a new source the committed format at once, without waiting for the next commit. A null
    // source is allowed and makes isochronous packets empty.
    commitProbe();
}

std::vector<uint8_t> SimNivaroDevice::CommittedProbe() const
{
    std::lock_guard lock(mutex_);
    return commit_;
}

SimStats SimNivaroDevice::Stats() const
{
    std::lock_guard lock(mutex_);
    return stats_;
}

// ---- status endpoint and isochronous transfers ------------------------------

void SimNivaroDevice::PressSnapshotButton() { QueueStatusPacket({uvc::kStatusVideoStreaming, kStreamingInterface, 0, 1}); }
// The last byte is the button state, 1 pressed and 0 released; the 0 before it marks a button
// event.
void SimNivaroDevice::ReleaseSnapshotButton() { QueueStatusPacket({uvc::kStatusVideoStreaming, kStreamingInterface, 0, 0}); }

// Packets wait in order until an interrupt transfer is pending, and each transfer takes one. They
// are kept through a suspend.
void SimNivaroDevice::QueueStatusPacket(std::vector<uint8_t> packet)
{
    {
        std::lock_guard lock(mutex_);
        statusPackets_.push_back(std::move(packet));
    }
    wake_.notify_all();
}

// STATUS_PENDING means the transfer was queued and onComplete, if set, will run later; any other
// result means it was not queued and no callback follows. The device keeps only a pointer, so the
// transfer and its buffer must live until completion.
NTSTATUS SimNivaroDevice::Submit(UsbTransfer &t)
{
    std::lock_guard lock(mutex_);
    if (!connected_)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (stopping_)
        return STATUS_CANCELLED;
    if (!t.buffer && t.length)
        return STATUS_INVALID_PARAMETER;
    Pending p{&t, {}};
    if (t.type == UsbTransfer::Type::Bulk)
        return STATUS_INVALID_PARAMETER; // the chip has no bulk endpoint
    if (t.type == UsbTransfer::Type::Interrupt) {
        if (t.endpoint != kInterruptEndpoint || options_.vendorInterfaceOnly)
            return STATUS_INVALID_PARAMETER;
        ++stats_.interruptTransfers;
    } else {
        // Needs a nonzero alternate setting, since setting 0 has no isochronous endpoint, and a
        // buffer with room for every packet at full packetLength.
        if (t.endpoint != kIsoEndpoint || stats_.streamingAlternate == 0 || t.packets.empty() ||
            t.packets.size() * size_t(t.packetLength) > t.length)
            return STATUS_INVALID_PARAMETER;
        const auto perPacket = std::chrono::microseconds(options_.speed == usb::UsbSpeed::High ? 125 : 1000);
        // Due when the bus would have carried all packets: 32 packets take 4 ms at high speed and
        // 32 ms at full speed.
        p.due = std::chrono::steady_clock::now() + perPacket * t.packets.size();
        ++stats_.isoTransfers;
    }
    t.status = STATUS_PENDING;
    pending_.push_back(p);
    wake_.notify_all();
    return STATUS_PENDING;
}

// Only marks the transfer; the event thread completes it with STATUS_CANCELLED. It is still in use
// when this returns, so wait for onComplete before freeing it. A transfer that is not pending is
// ignored.
void SimNivaroDevice::Cancel(UsbTransfer &t)
{
    {
        std::lock_guard lock(mutex_);
        for (auto &p : pending_)
            if (p.transfer == &t)
                p.cancelled = true;
    }
    wake_.notify_all();
}

// Scans pending_ for one transfer that can finish, completes it and starts over. It sleeps only
// after a full pass found none, until the nearest due time or a notification.
void SimNivaroDevice::eventLoop()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::milliseconds(100);
        bool progressed = false;
        for (size_t i = 0; i < pending_.size(); ++i) {
            Pending p = pending_[i];
            UsbTransfer &t = *p.transfer;
            const bool iso = t.type == UsbTransfer::Type::Isochronous;
            bool done = false;
            // Checked first, so a cancelled transfer finishes even while suspended, before its due
            // time or with no status packet queued.
            if (p.cancelled) {
                t.status = STATUS_CANCELLED;
                t.actualLength = 0;
                done = true;
            } else if (!suspended_ && !iso && !statusPackets_.empty()) {
                auto packet = std::move(statusPackets_.front());
                statusPackets_.pop_front();
                // A packet longer than the buffer is cut, and the rest is lost because it has
                // already left the queue.
                const size_t n = std::min(packet.size(), t.length);
                std::memcpy(t.buffer, packet.data(), n);
                t.actualLength = n;
                t.status = STATUS_SUCCESS;
                done = true;
            } else if (iso && p.due <= now) {
                size_t total = 0;
                for (size_t k = 0; k < t.packets.size(); ++k) {
                    // Packets sit at fixed steps of packetLength, whatever their real size, so
                    // actualLength is the sum of the lengths and not the extent of the data in the
                    // buffer.
                    uint8_t *dst = t.buffer + k * t.packetLength;
                    // NextPacket runs with mutex_ held, so a source must not call the device.
                    // Suspended or without a source, the packets are empty but the transfer still
                    // succeeds.
                    const uint32_t n = (source_ && !suspended_) ? source_->NextPacket(dst, t.packetLength) : 0;
                    t.packets[k] = {STATUS_SUCCESS, n};
                    total += n;
                }
                t.actualLength = total;
                t.status = STATUS_SUCCESS;
                done = true;
            } else if (iso) {
                next = std::min(next, p.due);
            }
            if (done) {
                // Removed before unlocking, so the callback can submit the same transfer again and
                // completeAll cannot complete it twice. t is not touched after the callback, which
                // may free it.
                pending_.erase(pending_.begin() + static_cast<long>(i));
                lock.unlock();
                if (t.onComplete)
                    t.onComplete(t);
                lock.lock();
                progressed = true;
                break; // pending_ may have changed while unlocked
            }
        }
        if (!progressed)
            wake_.wait_until(lock, next);
    }
}

} // namespace nivcam::sim
