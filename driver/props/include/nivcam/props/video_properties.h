#pragma once
// The standard video capture property sets: video proc amp, camera control
// (exposure), video control (still trigger) and dropped frames, plus the
// further set that answers E_NOTIMPL. Layouts are the published ones: a
// get/set carries {24-byte header, value i32, flags u32, capabilities u32}.

#include "nivcam/config/blocks.h"
#include "nivcam/props/property_context.h"
#include "nivcam/props/property_dispatcher.h"

#include <mutex>
#include <optional>
#include <vector>

namespace nivcam {

inline constexpr uint32_t kRangedValueSize = 36;   // KSPROPERTY_VIDEOPROCAMP_S / CAMERACONTROL_S
inline constexpr uint32_t kDescriptionSize = 40;   // KSPROPERTY_DESCRIPTION
inline constexpr uint32_t kBasicSupportSize = 72;  // + members header + stepping range
inline constexpr uint32_t kDefaultValuesSize = 60; // + members header + default value
inline constexpr uint32_t kVideoControlSize = 32;  // KSPROPERTY_VIDEOCONTROL_CAPS_S / MODE_S
inline constexpr uint32_t kDroppedFramesSize = 48; // KSPROPERTY_DROPPEDFRAMES_CURRENT_S

// How one property maps to the device and the registry.
struct ControlMap {
    uint32_t id;              // property id in its set
    const char *registryName; // record under PropertySettings\VideoCam or \CameraCtrl
    uint8_t selector;         // unit control selector
    uint8_t bmBit;            // bit in the unit's bmControls
    uint8_t length;           // bytes of the control's value
    bool isSigned;
    uint8_t autoSelector = 0; // the unit's automatic-mode control, 0: none
    uint8_t autoBit = 0;
};
const std::vector<ControlMap> &VideoProcAmpControls();

// A property with a range: proc amp controls and camera-control exposure.
struct RangedControl {
    ControlMap map;
    PropertyRecord range;
    uint32_t capabilities = 0;
    bool fromRegistry = false;
};

class RangedProvider : public PropertyProvider {
public:
    NTSTATUS Handle(PropertyRequest &request) override;
    std::optional<RangedControl> Control(uint32_t id) const;
    // Sets a control (the private set uses this for the power line).
    NTSTATUS SetValue(uint32_t id, int32_t value, uint32_t flags);
    NTSTATUS GetValue(uint32_t id, int32_t &value, uint32_t &flags) const;

protected:
    RangedProvider(PropertyContext &ctx, const char *registryKey) : ctx_(ctx), registryKey_(registryKey) {}
    // Ranges at filter creation: the registry record, else the device; in
    // work modes 0 and 130 the device's, stored to the registry once.
    void LoadRanges(const std::vector<ControlMap> &maps, uint8_t unit, uint32_t unitControls);
    virtual NTSTATUS WriteDevice(const RangedControl &c, int32_t value, uint32_t flags);
    virtual NTSTATUS ReadDeviceRange(const ControlMap &m, PropertyRecord &r);
    std::string RecordPath(const ControlMap &m) const;
    void Persist(const RangedControl &c);

    PropertyContext &ctx_;
    const char *registryKey_;
    uint8_t unit_ = 0;
    mutable std::mutex mutex_;
    std::vector<RangedControl> controls_;
};

class VideoProcAmpProvider : public RangedProvider {
public:
    explicit VideoProcAmpProvider(PropertyContext &ctx);
    const Guid &Set() const override { return PROPSETID_VIDCAP_VIDEOPROCAMP; }
};

// Exposure only; the value is the published log2-seconds scale. Manual
// values drive the sensor through key 0x400, auto leaves it to the
// auto-exposure step.
class CameraControlProvider : public RangedProvider {
public:
    explicit CameraControlProvider(PropertyContext &ctx);
    const Guid &Set() const override { return PROPSETID_VIDCAP_CAMERACONTROL; }
    bool ExposureManual() const;

protected:
    NTSTATUS WriteDevice(const RangedControl &c, int32_t value, uint32_t flags) override;
    NTSTATUS ReadDeviceRange(const ControlMap &m, PropertyRecord &r) override;
};
// log2 seconds <-> 100 us exposure units.
uint32_t ExposureUnitsFromLog2(int32_t log2Seconds);
int32_t Log2FromExposureUnits(uint32_t units);

class VideoControlProvider : public PropertyProvider {
public:
    explicit VideoControlProvider(PropertyContext &ctx) : ctx_(ctx) {}
    const Guid &Set() const override { return PROPSETID_VIDCAP_VIDEOCONTROL; }
    NTSTATUS Handle(PropertyRequest &request) override;

private:
    PropertyContext &ctx_;
    std::mutex mutex_;
    uint32_t mode_[2] = {0, 0};
};

class DroppedFramesProvider : public PropertyProvider {
public:
    explicit DroppedFramesProvider(PropertyContext &ctx) : ctx_(ctx) {}
    const Guid &Set() const override { return PROPSETID_VIDCAP_DROPPEDFRAMES; }
    NTSTATUS Handle(PropertyRequest &request) override;

private:
    PropertyContext &ctx_;
};

class FurtherSetProvider : public PropertyProvider {
public:
    const Guid &Set() const override { return PROPSETID_NIVCAM_FURTHER; }
    NTSTATUS Handle(PropertyRequest &) override { return E_NOTIMPL; }
};

} // namespace nivcam
