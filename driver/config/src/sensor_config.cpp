#include "nivcam/config/sensor_config.h"

#include "nivcam/common/log.h"

#include <chrono>
#include <thread>

namespace nivcam {

const std::vector<SensorKind> &SensorKinds()
{
    static const std::vector<SensorKind> kinds = {
        {"UVC", 11, 0x00, false, {4000, 4000}},
        {"MI1320", 0, 0xC8, true, {1280, 1024}},
        {"MI360", 3, 0xDD, true, {1280, 1024}},
        {"OV9655", 8, 0xB0, false, {1280, 1024}},
        {"MI1325", 9, 0xDD, true, {1280, 1024}},
        {"MI2020", 10, 0xBA, true, {1600, 1200}},
    };
    return kinds;
}

const SensorKind *FindSensorKind(const std::string &name)
{
    for (const SensorKind &k : SensorKinds())
        if (name == k.name)
            return &k;
    return nullptr;
}

const FrameEntry *MatchFrameEntry(const std::vector<FrameEntry> &entries, const PinFormat &format,
                                  bool highSpeed)
{
    const FrameEntry *any = nullptr;
    const FrameEntry *first = nullptr;
    for (const FrameEntry &e : entries) {
        if (e.width != format.width || e.height != format.height || e.highSpeed != highSpeed)
            continue;
        if (e.fourcc == format.fourcc)
            return &e;
        if (e.fourcc == FOURCC_ANY && !any)
            any = &e;
        if (!first)
            first = &e;
    }
    return any ? any : first;
}

SensorConfig::SensorConfig(RegistryAccessor &registry, ChipAccess &chip, uint32_t workMode)
    : registry_(registry), chip_(chip), workMode_(workMode),
      sleep_([](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

DeviceConfiguration SensorConfig::ReadConfiguration()
{
    DeviceConfiguration c;
    Bytes b;
    auto gpio = [&](const char *path, GpioBlock &out) {
        if (NT_SUCCESS(registry_.ReadBinary(path, b, GpioBlock::kSize)) &&
            !NT_SUCCESS(ParseGpioBlock(b, out)))
            logf("\"%s\" is %zu bytes, not %zu; monitor off", path, b.size(), GpioBlock::kSize);
    };
    gpio(kSettingGpioSnapShot, c.gpioSnapShot);
    gpio(kSettingGpioFlip, c.gpioFlip);
    gpio(kSettingGpioPrivacy, c.gpioPrivacy);
    if (NT_SUCCESS(registry_.ReadBinary(kSettingFifo, b, 64)) && !NT_SUCCESS(ParseFifoBlock(b, c.fifo)))
        logf("\"%s\" is %zu bytes, shorter than %zu; bandwidth adaptation off", kSettingFifo, b.size(),
             FifoBlock::kSize);
    registry_.ReadDword(kSettingMirrorH, c.mirrorH);
    registry_.ReadDword(kSettingMirrorV, c.mirrorV);

    uint8_t v = 0;
    if (NT_SUCCESS(chip_.ReadByteStore(kByteStoreAutoWhiteBalance, v)))
        c.autoWhiteBalance = v != 0;
    if (NT_SUCCESS(chip_.ReadByteStore(kByteStoreRedGain, v)))
        c.redGain = v;
    if (NT_SUCCESS(chip_.ReadByteStore(kByteStoreGreenGain, v)))
        c.greenGain = v;
    if (NT_SUCCESS(chip_.ReadByteStore(kByteStoreBlueGain, v)))
        c.blueGain = v;
    return c;
}

NTSTATUS SensorConfig::SelectBus(const SensorKind &kind)
{
    static constexpr struct {
        uint16_t address;
        uint8_t value;
    } kBusSetup[] = {{0xB300, 0x20}, {0xB064, 1}, {0xB066, 1}, {0xB067, 1}};
    for (auto [address, value] : kBusSetup)
        if (NTSTATUS s = chip_.WriteRegister(address, value); !NT_SUCCESS(s))
            return s;
    if (NTSTATUS s = chip_.WriteRegister(0xB43A, kind.busAddress); !NT_SUCCESS(s))
        return s;
    if (NTSTATUS s = chip_.WriteRegister(0xB439, kind.wideRegisters ? 1 : 0); !NT_SUCCESS(s))
        return s;
    if (std::string_view(kind.name) == "OV9655")
        return chip_.WriteRegister(0xB435, 4);
    return STATUS_SUCCESS;
}

NTSTATUS SensorConfig::ReadSensorRegister(uint16_t address, uint16_t &value)
{
    if (!kind_ || kind_->busAddress == 0)
        return STATUS_INVALID_DEVICE_REQUEST;
    uint8_t reg = static_cast<uint8_t>(address);
    uint8_t data[2] = {};
    uint8_t count = kind_->wideRegisters ? 2 : 1;
    NTSTATUS s = chip_.SerialBusRead(std::span<const uint8_t>(&reg, 1), count, data);
    if (NT_SUCCESS(s))
        value = kind_->wideRegisters ? uint16_t(data[0] << 8 | data[1]) : data[0]; // MSB first on the bus
    return s;
}

NTSTATUS SensorConfig::WriteSensorRegister(uint16_t address, uint16_t value)
{
    if (sensorWrite_)
        return sensorWrite_(address, value);
    if (!kind_ || kind_->busAddress == 0)
        return STATUS_SUCCESS; // the generic kind has no sensor registers of ours
    if (kind_->wideRegisters)
        return chip_.WriteSensorRegister16(address, value);
    uint8_t reg = static_cast<uint8_t>(address);
    uint8_t data = static_cast<uint8_t>(value);
    return chip_.SerialBusWrite(std::span<const uint8_t>(&reg, 1), 1, &data);
}

bool SensorConfig::Probe(const SensorKind &kind)
{
    std::string_view name = kind.name;
    if (name == "UVC")
        return GenericFormats(workMode_);
    if (name == "MI2020")
        return true;
    if (!NT_SUCCESS(SelectBus(kind)))
        return false;
    const SensorKind *previous = kind_;
    kind_ = &kind;
    auto reads = [&](uint16_t reg, uint16_t expected) {
        uint16_t v = 0;
        return NT_SUCCESS(ReadSensorRegister(reg, v)) && v == expected;
    };
    bool ok = false;
    if (name == "MI1320")
        ok = reads(0, 0x148C);
    else if (name == "MI360")
        ok = reads(0, 0x8243);
    else if (name == "OV9655")
        ok = reads(0x0A, 0x96) && reads(0x0B, 0x57);
    else if (name == "MI1325")
        ok = reads(0, 20) && reads(1, 1);
    kind_ = previous;
    return ok;
}

NTSTATUS SensorConfig::IdentifySensor()
{
    if (!IdentifiesSensor(workMode_))
        return STATUS_SUCCESS;
    const SensorKind *winner = nullptr;
    for (const SensorKind &k : SensorKinds()) {
        if (Probe(k)) {
            winner = &k;
            break;
        }
    }
    if (!winner)
        winner = FindSensorKind(kFallbackSensor);
    // Leave the chip's serial bus pointed at the winner.
    if (winner->busAddress != 0)
        SelectBus(*winner);
    kind_ = winner;
    identity_ = {winner->typeId, winner->name};
    logf("sensor %s (type %d)", winner->name, winner->typeId);
    return STATUS_SUCCESS;
}

std::string SensorConfig::SensorKey() const
{
    return identity_.identified() ? "ChipConfig\\Sensor\\" + identity_.name : std::string();
}

NTSTATUS SensorConfig::ReadSensorValue(const std::string &subpath, Bytes &out, uint32_t maxBytes) const
{
    if (!identity_.identified())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    return registry_.ReadBinary(SensorKey() + "\\" + subpath, out, maxBytes);
}

NTSTATUS SensorConfig::LoadFrameEntries()
{
    entries_.clear();
    outputTables_.clear();
    if (!LoadsFrameEntries(workMode_) || !identity_.identified())
        return STATUS_SUCCESS;
    std::string key = SensorKey();
    for (RegistryValue &v : registry_.EnumerateValues(key)) {
        if (v.type != REG_BINARY || v.data.size() < kFrameEntryMinSize)
            continue;
        if (v.data.size() > kFrameEntryMaxSize) {
            logf("frame entry \"%s\" is %zu bytes, more than %zu; skipped", v.name.c_str(), v.data.size(),
                 kFrameEntryMaxSize);
            continue;
        }
        FrameEntry e;
        if (!NT_SUCCESS(ParseFrameEntry(v.data, e))) {
            logf("frame entry \"%s\" has an invalid format or size; skipped", v.name.c_str());
            continue;
        }
        e.name = v.name;
        entries_.push_back(std::move(e));
    }
    for (RegistryValue &v : registry_.EnumerateValues(key + "\\OutputTables")) {
        uint32_t code = fourcc(v.name);
        if (v.name == "RGB24")
            code = FOURCC_RGB24;
        if (code != 0 && v.type == REG_BINARY && v.data.size() <= kFrameEntryMaxSize)
            outputTables_[code] = ParseRegisterTable(v.data);
    }
    return STATUS_SUCCESS;
}

const FrameEntry *SensorConfig::FindFrameEntry(const PinFormat &format, bool highSpeed) const
{
    return MatchFrameEntry(entries_, format, highSpeed);
}

NTSTATUS SensorConfig::ApplyRegisterTable(const RegisterTable &table)
{
    if (busy_)
        busy_();
    for (const RegisterRecord &r : table) {
        switch (r.kind) {
        case kRegisterSensor:
            // A sensor write that fails is not fatal: the chip writes are.
            if (NTSTATUS s = WriteSensorRegister(r.address, r.value); !NT_SUCCESS(s))
                logf("sensor register 0x%04X write failed: %s", r.address, statusName(s).c_str());
            break;
        case kRegisterChip:
            if (NTSTATUS s = chip_.WriteRegister(r.address, static_cast<uint8_t>(r.value)); !NT_SUCCESS(s))
                return s;
            break;
        case kRegisterDelay: sleep_(r.address); break;
        default: break;
        }
    }
    return STATUS_SUCCESS;
}

NTSTATUS SensorConfig::ApplyOutputTables(uint32_t outputFourcc, uint64_t averageTimePerFrame)
{
    if (workMode_ == kWorkModeVendor)
        return STATUS_SUCCESS;
    auto it = outputTables_.find(outputFourcc);
    if (it == outputTables_.end())
        return STATUS_INVALID_PARAMETER;
    RegisterTable group;
    if (NTSTATUS s = SelectRateGroup(it->second, FrameRateIndex(averageTimePerFrame), group); !NT_SUCCESS(s))
        return s;
    return ApplyRegisterTable(group);
}

FrameSize SensorConfig::MaxSize() const { return kind_ ? kind_->maxSize : FrameSize{4000, 4000}; }

NTSTATUS WriteMirrorSettings(RegistryAccessor &registry, uint32_t mirrorH, uint32_t mirrorV)
{
    NTSTATUS s = registry.WriteDword(kSettingMirrorH, mirrorH);
    NTSTATUS v = registry.WriteDword(kSettingMirrorV, mirrorV);
    return NT_SUCCESS(s) ? v : s;
}

} // namespace nivcam
