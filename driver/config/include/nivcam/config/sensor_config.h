#pragma once
// The sensor configuration object: identifies the image sensor behind the
// chip, loads the sensor's frame entries from its registry subtree and
// applies register tables. One per device; fixed after start.

#include "nivcam/common/chip_access.h"
#include "nivcam/config/blocks.h"
#include "nivcam/config/device_settings.h"
#include "nivcam/config/frame_entry.h"
#include "nivcam/config/registry_accessor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nivcam {

struct SensorIdentity {
    int typeId = -1; // -1: none identified
    std::string name;
    bool identified() const { return typeId >= 0; }
};

struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// One entry of the identification table, tried in order.
struct SensorKind {
    const char *name;
    int typeId;
    uint8_t busAddress;    // serial-bus address; 0 for the generic kind
    bool wideRegisters;    // 16-bit registers
    FrameSize maxSize;
};
// In probe order: "UVC", "MI1320", "MI360", "OV9655", "MI1325", "MI2020".
const std::vector<SensorKind> &SensorKinds();
const SensorKind *FindSensorKind(const std::string &name);
inline constexpr const char *kFallbackSensor = "MI360";

// What ReadConfiguration gathers at start.
struct DeviceConfiguration {
    GpioBlock gpioSnapShot;
    GpioBlock gpioFlip;
    GpioBlock gpioPrivacy;
    FifoBlock fifo;
    uint32_t mirrorH = 0;
    uint32_t mirrorV = 0;
    bool autoWhiteBalance = true;
    uint8_t redGain = 64;
    uint8_t greenGain = 64;
    uint8_t blueGain = 64;
};

// Extension-unit byte-store entries that keep white balance across starts.
inline constexpr uint16_t kByteStoreAutoWhiteBalance = 119;
inline constexpr uint16_t kByteStoreRedGain = 120;
inline constexpr uint16_t kByteStoreGreenGain = 121;
inline constexpr uint16_t kByteStoreBlueGain = 122;

struct PinFormat {
    uint32_t fourcc = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Among entries of the format's size and the link's speed: one with the
// format's transfer FOURCC, else one that takes any, else the first (the
// pin converts). Nullptr when no entry has that size.
const FrameEntry *MatchFrameEntry(const std::vector<FrameEntry> &entries, const PinFormat &format,
                                  bool highSpeed);

class SensorConfig {
public:
    using Sleep = std::function<void(uint32_t milliseconds)>;
    using SensorWrite = std::function<NTSTATUS(uint16_t address, uint16_t value)>;

    SensorConfig(RegistryAccessor &registry, ChipAccess &chip, uint32_t workMode);

    // Replaces the wait of delay records (tests, or a stop-aware wait).
    void SetSleep(Sleep sleep) { sleep_ = std::move(sleep); }
    // Called before a table is applied: the device is busy for the idle logic.
    void SetBusyHook(std::function<void()> hook) { busy_ = std::move(hook); }
    // Replaces the sensor-register write of the identified kind.
    void SetSensorWrite(SensorWrite write) { sensorWrite_ = std::move(write); }

    DeviceConfiguration ReadConfiguration();
    // Runs the probes (not in the raw-copy work modes). Always ends with an
    // identity there: the fallback kind when no probe succeeds.
    NTSTATUS IdentifySensor();
    // Frame entries and output tables of the identified sensor's subtree.
    NTSTATUS LoadFrameEntries();
    const FrameEntry *FindFrameEntry(const PinFormat &format, bool highSpeed) const;
    NTSTATUS ApplyRegisterTable(const RegisterTable &table);
    // The output table of the pin's format (subtree key "OutputTables",
    // value named by the FOURCC), group chosen by the frame rate.
    NTSTATUS ApplyOutputTables(uint32_t outputFourcc, uint64_t averageTimePerFrame);

    const SensorIdentity &SensorInfo() const { return identity_; }
    FrameSize MaxSize() const;
    const std::vector<FrameEntry> &FrameEntries() const { return entries_; }
    // "ChipConfig\Sensor\<name>"; empty without an identity.
    std::string SensorKey() const;
    // A value under the sensor's subtree, cut at maxBytes.
    NTSTATUS ReadSensorValue(const std::string &subpath, Bytes &out, uint32_t maxBytes) const;
    uint32_t workMode() const { return workMode_; }

    // A sensor register write through the identified kind's serial bus.
    NTSTATUS WriteSensorRegister(uint16_t address, uint16_t value);
    NTSTATUS ReadSensorRegister(uint16_t address, uint16_t &value);

private:
    bool Probe(const SensorKind &kind);
    NTSTATUS SelectBus(const SensorKind &kind);

    RegistryAccessor &registry_;
    ChipAccess &chip_;
    uint32_t workMode_;
    Sleep sleep_;
    std::function<void()> busy_;
    SensorWrite sensorWrite_;
    const SensorKind *kind_ = nullptr;
    SensorIdentity identity_;
    std::vector<FrameEntry> entries_;
    std::map<uint32_t, RegisterTable> outputTables_;
};

// Writes the mirror state back ("Settings\MirrorH", "Settings\MirrorV").
NTSTATUS WriteMirrorSettings(RegistryAccessor &registry, uint32_t mirrorH, uint32_t mirrorV);

// Value names are bounded by the enumeration buffer; larger values are
// skipped, as a too-small query buffer would.
inline constexpr size_t kFrameEntryMaxSize = 2048;

} // namespace nivcam
