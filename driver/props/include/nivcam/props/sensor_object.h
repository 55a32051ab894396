#pragma once
// The sensor object: what the property providers and the auto-exposure step
// ask of the sensor behind the chip (exposure, mirror, flip, power-line
// frequency, the selectors of the private set), and which frame entry suits
// a pin format. Made at start by work mode and chip.

#include "nivcam/common/chip_access.h"
#include "nivcam/config/sensor_config.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace nivcam {

// Selectors answered by sub-ids 32..36 of the private set.
enum SensorSelector : uint32_t {
    kSelectorTypeId = 3,
    kSelectorExposure = 6,
    kSelectorGainIndex = 7,
    kSelectorPowerLine = 8,
    kSelectorBandwidth = 9,
};

class SensorObject {
public:
    enum class Kind { Generic, ChipSpecific, RawSensor };

    SensorObject(Kind kind, ChipAccess &chip, SensorConfig *config);
    virtual ~SensorObject() = default;

    Kind kind() const { return kind_; }

    // Exposure in sensor lines (the auto-exposure unit).
    virtual NTSTATUS SetExposure(uint32_t lines);
    uint32_t Exposure() const;
    virtual NTSTATUS SetExposureMode(uint32_t mode);
    uint32_t ExposureMode() const;
    // The gain step the auto exposure chose, for the selectors.
    void NoteGainIndex(uint32_t index);
    virtual NTSTATUS SetMirror(bool on);
    virtual NTSTATUS SetFlip(bool on);
    virtual NTSTATUS SetPowerLineFrequency(uint32_t value);
    virtual NTSTATUS SetBandwidth(uint32_t value);
    virtual NTSTATUS EnterStillMode(bool still);
    bool StillMode() const;

    NTSTATUS GetSelector(uint32_t selector, uint32_t &value) const;
    // Sub-id 41: chooses what selector reads of the private set report.
    NTSTATUS SetSelector(uint32_t selector);
    uint32_t Selector() const;

    virtual const FrameEntry *FindFrameEntry(const PinFormat &format, const std::vector<FrameEntry> &entries,
                                             bool highSpeed) const;

protected:
    ChipAccess &chip_;
    SensorConfig *config_; // null in the raw-copy modes

private:
    Kind kind_;
    mutable std::mutex mutex_;
    uint32_t exposure_ = 0;
    uint32_t exposureMode_ = 1;
    uint32_t gainIndex_ = 0;
    uint32_t powerLine_ = 0;
    uint32_t bandwidth_ = 0;
    uint32_t selector_ = 0;
    bool mirror_ = false, flip_ = false, still_ = false;
};

// The chip's ISP objects (chips 50 and 54): gamma points and sharpness
// curves are written at creation.
class ChipSensorObject : public SensorObject {
public:
    ChipSensorObject(ChipAccess &chip, SensorConfig *config);
    NTSTATUS ProgramIsp();
};

// Sensor register for exposure (shutter width, in lines) on the serial
// sensors; the generic object uses the camera terminal instead.
inline constexpr uint16_t kSensorShutterRegister = 0x09;
// Camera terminal exposure time (absolute), 100 us units.
inline constexpr uint8_t kCtExposureTimeAbsolute = 0x04;
// ISP register blocks of the chip-specific object.
inline constexpr uint16_t kIspGammaX = 0xB8C0;
inline constexpr uint16_t kIspGammaY = 0xB900;
inline constexpr uint16_t kIspSharpness = 0xB940; // S0, S1, S2: 10 bytes each

// Work mode 3: the raw-sensor object; modes 1, 128, 129: chip 50 or 54 the
// chip-specific object, else the generic one; modes 0, 2, 130: generic.
std::unique_ptr<SensorObject> CreateSensorObject(uint32_t workMode, uint32_t chipId, ChipAccess &chip,
                                                 SensorConfig *config);

} // namespace nivcam
