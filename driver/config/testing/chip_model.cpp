#include "chip_model.h"

#include <cstring>

namespace nivcam::testing {

namespace {
// bmControls bit of a processing-unit control selector.
int puBit(uint8_t selector)
{
    static constexpr int kBits[] = {-1, 8, 0, 1, 9, 10, 2, 3, 4, 5, 6, 12, 7, 13, 14, 15, 11};
    return selector < sizeof kBits / sizeof kBits[0] && kBits[selector] >= 0 ? kBits[selector] : 31;
}
} // namespace

ChipModel::ChipModel()
{
    topology_.controlInterface = 0;
    topology_.streamingInterface = 1;
    topology_.processingUnitId = 2;
    topology_.extensionUnitId = 4;
    topology_.cameraTerminalId = 1;
    topology_.cameraTerminalControls = 1u << 3; // exposure time (absolute)
    // Processing unit: brightness, contrast, hue, saturation, sharpness,
    // gamma, white balance temperature, backlight, gain, power line.
    struct Def {
        uint8_t selector;
        UnitControl c;
    };
    const Def defs[] = {
        {0x02, {-64, 64, 1, 0, 0, 2}},     // brightness
        {0x03, {0, 95, 1, 32, 32, 2}},     // contrast
        {0x06, {-2000, 2000, 1, 0, 0, 2}}, // hue
        {0x07, {0, 100, 1, 64, 64, 2}},    // saturation
        {0x08, {0, 7, 1, 2, 2, 2}},        // sharpness
        {0x09, {100, 300, 1, 100, 100, 2}}, // gamma
        {0x0A, {2800, 6500, 1, 4600, 4600, 2}}, // white balance temperature
        {0x01, {0, 2, 1, 1, 1, 2}},        // backlight compensation
        {0x04, {0, 255, 1, 64, 64, 2}},    // gain
        {0x05, {0, 2, 1, 1, 1, 1}},        // power line frequency
        {0x0B, {0, 1, 1, 1, 1, 1}},        // white balance temperature, auto
    };
    for (const Def &d : defs) {
        pu_[d.selector] = d.c;
        topology_.processingUnitControls |= 1u << puBit(d.selector);
    }
}

void ChipModel::setRegister(uint16_t a, uint8_t v)
{
    std::lock_guard l(mutex_);
    registers_[a] = v;
}

uint8_t ChipModel::registerValue(uint16_t a) const
{
    std::lock_guard l(mutex_);
    auto it = registers_.find(a);
    return it == registers_.end() ? 0 : it->second;
}

void ChipModel::setByteStore(uint16_t i, uint8_t v)
{
    std::lock_guard l(mutex_);
    byteStore_[i] = v;
}

uint8_t ChipModel::byteStore(uint16_t i) const
{
    std::lock_guard l(mutex_);
    auto it = byteStore_.find(i);
    return it == byteStore_.end() ? 0 : it->second;
}

void ChipModel::addSensor(uint8_t bus, SimSensor s)
{
    std::lock_guard l(mutex_);
    sensors_[bus] = std::move(s);
}

uint16_t ChipModel::sensorRegister(uint8_t bus, uint16_t reg) const
{
    std::lock_guard l(mutex_);
    auto s = sensors_.find(bus);
    if (s == sensors_.end())
        return 0;
    auto r = s->second.registers.find(reg);
    return r == s->second.registers.end() ? 0 : r->second;
}

void ChipModel::setProcessingControl(uint8_t selector, UnitControl c)
{
    std::lock_guard l(mutex_);
    pu_[selector] = c;
    topology_.processingUnitControls |= 1u << puBit(selector);
}

UnitControl ChipModel::processingControl(uint8_t selector) const
{
    std::lock_guard l(mutex_);
    auto it = pu_.find(selector);
    return it == pu_.end() ? UnitControl{} : it->second;
}

void ChipModel::setReadHook(uint16_t a, std::function<uint8_t()> h)
{
    std::lock_guard l(mutex_);
    readHooks_[a] = std::move(h);
}

void ChipModel::setWriteHook(uint16_t a, std::function<void(uint8_t)> h)
{
    std::lock_guard l(mutex_);
    writeHooks_[a] = std::move(h);
}

void ChipModel::failRegister(uint16_t a, NTSTATUS s)
{
    std::lock_guard l(mutex_);
    failing_[a] = s;
}

void ChipModel::failEverything(NTSTATUS s)
{
    std::lock_guard l(mutex_);
    failAll_ = s;
}

void ChipModel::failClassRequests(NTSTATUS s)
{
    std::lock_guard l(mutex_);
    failClass_ = s;
}

std::vector<ChipWrite> ChipModel::writes() const
{
    std::lock_guard l(mutex_);
    return writes_;
}

void ChipModel::clearWrites()
{
    std::lock_guard l(mutex_);
    writes_.clear();
    classRequests_.clear();
}

std::vector<std::pair<uint8_t, uint8_t>> ChipModel::classRequests() const
{
    std::lock_guard l(mutex_);
    return classRequests_;
}

NTSTATUS ChipModel::fault(uint16_t a) const
{
    if (failAll_ != STATUS_SUCCESS)
        return failAll_;
    auto it = failing_.find(a);
    return it == failing_.end() ? STATUS_SUCCESS : it->second;
}

NTSTATUS ChipModel::readLocked(uint16_t a, uint8_t &v)
{
    if (NTSTATUS s = fault(a))
        return s;
    if (auto h = readHooks_.find(a); h != readHooks_.end()) {
        v = h->second();
        return STATUS_SUCCESS;
    }
    auto it = registers_.find(a);
    v = it == registers_.end() ? 0 : it->second;
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::writeLocked(uint16_t a, uint8_t v)
{
    if (NTSTATUS s = fault(a))
        return s;
    registers_[a] = v;
    writes_.push_back({ChipWrite::Register, a, v});
    if (auto h = writeHooks_.find(a); h != writeHooks_.end())
        h->second(v);
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::ReadRegister(uint16_t a, uint8_t &v)
{
    std::lock_guard l(mutex_);
    return readLocked(a, v);
}

NTSTATUS ChipModel::WriteRegister(uint16_t a, uint8_t v)
{
    std::lock_guard l(mutex_);
    return writeLocked(a, v);
}

NTSTATUS ChipModel::SetRegisterBits(uint16_t a, uint8_t mask)
{
    std::lock_guard l(mutex_);
    uint8_t v = 0;
    if (NTSTATUS s = readLocked(a, v); !NT_SUCCESS(s))
        return s;
    return writeLocked(a, v | mask);
}

NTSTATUS ChipModel::ClearRegisterBits(uint16_t a, uint8_t mask)
{
    std::lock_guard l(mutex_);
    uint8_t v = 0;
    if (NTSTATUS s = readLocked(a, v); !NT_SUCCESS(s))
        return s;
    return writeLocked(a, v & ~mask);
}

SimSensor *ChipModel::selectedSensor()
{
    auto it = sensors_.find(registers_[0xB43A]);
    if (it == sensors_.end() || it->second.wideRegisters != (registers_[0xB439] == 1))
        return nullptr; // nobody answers at that address and width
    return &it->second;
}

NTSTATUS ChipModel::WriteSensorRegister16(uint16_t a, uint16_t v)
{
    std::lock_guard l(mutex_);
    if (NTSTATUS s = fault(0xB444))
        return s;
    SimSensor *s = selectedSensor();
    if (!s)
        return STATUS_IO_TIMEOUT;
    s->registers[a] = v;
    writes_.push_back({ChipWrite::Sensor, a, v});
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::ReadSensorWord(uint8_t index, uint16_t, uint16_t &result)
{
    std::lock_guard l(mutex_);
    SimSensor *s = selectedSensor();
    if (!s)
        return STATUS_IO_TIMEOUT;
    result = s->registers[index];
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::WriteSensorWord(uint8_t index, uint16_t word)
{
    return WriteSensorRegister16(index, word);
}

NTSTATUS ChipModel::ReadByteStore(uint16_t i, uint8_t &v)
{
    std::lock_guard l(mutex_);
    if (failAll_)
        return failAll_;
    auto it = byteStore_.find(i);
    if (it == byteStore_.end())
        return STATUS_UNSUCCESSFUL;
    v = it->second;
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::WriteByteStore(uint16_t i, uint8_t v)
{
    std::lock_guard l(mutex_);
    if (failAll_)
        return failAll_;
    byteStore_[i] = v;
    writes_.push_back({ChipWrite::ByteStore, i, v});
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::SerialBusWrite(std::span<const uint8_t> addr, uint8_t count, const uint8_t *data)
{
    std::lock_guard l(mutex_);
    if (NTSTATUS s = fault(0xB444))
        return s;
    SimSensor *s = selectedSensor();
    if (!s || addr.empty() || count == 0)
        return STATUS_IO_TIMEOUT;
    uint16_t v = s->wideRegisters && count >= 2 ? uint16_t(data[0] << 8 | data[1]) : data[0];
    s->registers[addr[0]] = v;
    writes_.push_back({ChipWrite::Sensor, addr[0], v});
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::SerialBusRead(std::span<const uint8_t> addr, uint8_t count, uint8_t *data)
{
    std::lock_guard l(mutex_);
    if (NTSTATUS s = fault(0xB444))
        return s;
    SimSensor *s = selectedSensor();
    if (!s || addr.empty() || count == 0)
        return STATUS_IO_TIMEOUT;
    uint16_t v = s->registers[addr[0]];
    if (s->wideRegisters && count >= 2) {
        data[0] = static_cast<uint8_t>(v >> 8);
        data[1] = static_cast<uint8_t>(v);
    } else {
        data[0] = static_cast<uint8_t>(v);
    }
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::ExtensionUnitGet(uint8_t, std::vector<uint8_t> &buffer)
{
    std::lock_guard l(mutex_);
    if (failAll_)
        return failAll_;
    buffer.assign(4, 0);
    return STATUS_SUCCESS;
}

NTSTATUS ChipModel::ExtensionUnitSet(uint8_t, const std::vector<uint8_t> &)
{
    std::lock_guard l(mutex_);
    return failAll_;
}

NTSTATUS ChipModel::ClassRequest(uint8_t request, uint8_t selector, uint8_t, uint8_t unit, uint16_t length,
                                 uint8_t *data)
{
    std::lock_guard l(mutex_);
    classRequests_.push_back({request, selector});
    if (failAll_)
        return failAll_;
    if (failClass_)
        return failClass_;
    if (unit != topology_.processingUnitId)
        return STATUS_NOT_SUPPORTED; // a stall
    auto it = pu_.find(selector);
    if (it == pu_.end())
        return STATUS_NOT_SUPPORTED;
    UnitControl &c = it->second;
    auto put = [&](int32_t v) {
        for (uint16_t i = 0; i < length && i < 4; ++i)
            data[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    switch (request) {
    case UVC_SET_CUR: {
        int32_t v = 0;
        if (length >= 2)
            v = static_cast<int16_t>(data[0] | data[1] << 8);
        else if (length == 1)
            v = data[0];
        if (v < c.minimum || v > c.maximum)
            return STATUS_NOT_SUPPORTED;
        c.current = v;
        return STATUS_SUCCESS;
    }
    case UVC_GET_CUR: put(c.current); return STATUS_SUCCESS;
    case UVC_GET_MIN: put(c.minimum); return STATUS_SUCCESS;
    case UVC_GET_MAX: put(c.maximum); return STATUS_SUCCESS;
    case UVC_GET_RES: put(c.resolution); return STATUS_SUCCESS;
    case UVC_GET_DEF: put(c.defaultValue); return STATUS_SUCCESS;
    case UVC_GET_LEN: put(c.length); return STATUS_SUCCESS;
    case UVC_GET_INFO: put(3); return STATUS_SUCCESS;
    default: return STATUS_NO_MATCH;
    }
}

NTSTATUS ChipModel::VendorRequest(uint8_t request, uint16_t value, uint16_t)
{
    std::lock_guard l(mutex_);
    if (failAll_)
        return failAll_;
    writes_.push_back({ChipWrite::Vendor, request, value});
    return STATUS_SUCCESS;
}

} // namespace nivcam::testing
