/*
 * Holds the sensor state that properties and auto exposure work with, and carries exposure out to
 * the hardware. Of the setters only SetExposure reaches the device; the others record a value
 * under the mutex for GetSelector or a getter to return. CreateSensorObject picks the kind from
 * the work mode and chip id, and for the chip-specific kind loads the ISP tables before handing
 * the object out.
 */
#include "nivcam/props/sensor_object.h"

#include "nivcam/common/log.h"

namespace nivcam {

SensorObject::SensorObject(Kind kind, ChipAccess &chip, SensorConfig *config)
    : chip_(chip), config_(config), kind_(kind)
{
}

// Sends the exposure to the sensor's shutter register or, for a generic camera, to its camera
// terminal. A camera with neither path still succeeds and has the value recorded, so success does
// not prove that anything was sent.
NTSTATUS SensorObject::SetExposure(uint32_t lines)
{
    NTSTATUS s = STATUS_SUCCESS;
    if (config_ && config_->SensorInfo().identified() && config_->SensorInfo().name != "UVC") {
        // The register is 16 bits wide, so larger values are capped, not wrapped: 70000 is written
        // as 65535 instead of 4464.
        s = config_->WriteSensorRegister(kSensorShutterRegister, static_cast<uint16_t>(std::min<uint32_t>(lines, 0xFFFF)));
    } else {
        // A generic camera: its camera terminal, if it has the control.
        const VideoControlTopology &t = chip_.Topology();
        if (t.cameraTerminalControls & (1u << 3)) {
            uint8_t data[4];
            storeLe32(data, lines);
            s = chip_.ClassRequest(UVC_SET_CUR, kCtExposureTimeAbsolute, t.controlInterface, t.cameraTerminalId, 4, data);
        }
    }
    // Recorded only after success, so a failed transfer leaves the earlier exposure in place. The
    // lock is taken this late so that readers do not wait for the transfer.
    if (NT_SUCCESS(s)) {
        std::lock_guard l(mutex_);
        exposure_ = lines;
    }
    return s;
}

uint32_t SensorObject::Exposure() const
{
    std::lock_guard l(mutex_);
    return exposure_;
}

NTSTATUS SensorObject::SetExposureMode(uint32_t mode)
{
    std::lock_guard l(mutex_);
    exposureMode_ = mode;
    return STATUS_SUCCESS;
}

uint32_t SensorObject::ExposureMode() const
{
    std::lock_guard l(mutex_);
    return exposureMode_;
}

void SensorObject::NoteGainIndex(uint32_t index)
{
    std::lock_guard l(mutex_);
    gainIndex_ = index;
}

// Mirror and flip are applied by the frame conversion; the sensor keeps its
// read-out order so that the two never cancel each other.
NTSTATUS SensorObject::SetMirror(bool on)
{
    std::lock_guard l(mutex_);
    mirror_ = on;
    return STATUS_SUCCESS;
}

NTSTATUS SensorObject::SetFlip(bool on)
{
    std::lock_guard l(mutex_);
    flip_ = on;
    return STATUS_SUCCESS;
}

NTSTATUS SensorObject::SetPowerLineFrequency(uint32_t value)
{
    std::lock_guard l(mutex_);
    powerLine_ = value;
    return STATUS_SUCCESS;
}

NTSTATUS SensorObject::SetBandwidth(uint32_t value)
{
    std::lock_guard l(mutex_);
    bandwidth_ = value;
    return STATUS_SUCCESS;
}

NTSTATUS SensorObject::EnterStillMode(bool still)
{
    std::lock_guard l(mutex_);
    still_ = still;
    return STATUS_SUCCESS;
}

bool SensorObject::StillMode() const
{
    std::lock_guard l(mutex_);
    return still_;
}

NTSTATUS SensorObject::GetSelector(uint32_t selector, uint32_t &value) const
{
    std::lock_guard l(mutex_);
    switch (selector) {
    case kSelectorTypeId:
        // Type 0 stands for no configuration or a sensor that has not been identified.
        value = config_ && config_->SensorInfo().identified() ? static_cast<uint32_t>(config_->SensorInfo().typeId) : 0;
        return STATUS_SUCCESS;
    case kSelectorExposure: value = exposure_; return STATUS_SUCCESS;
    case kSelectorGainIndex: value = gainIndex_; return STATUS_SUCCESS;
    case kSelectorPowerLine: value = powerLine_; return STATUS_SUCCESS;
    case kSelectorBandwidth: value = bandwidth_; return STATUS_SUCCESS;
    default: return STATUS_NOT_SUPPORTED;
    }
}

NTSTATUS SensorObject::SetSelector(uint32_t selector)
{
    std::lock_guard l(mutex_);
    selector_ = selector;
    return STATUS_SUCCESS;
}

uint32_t SensorObject::Selector() const
{
    std::lock_guard l(mutex_);
    return selector_;
}

const FrameEntry *SensorObject::FindFrameEntry(const PinFormat &format, const std::vector<FrameEntry> &entries,
                                               bool highSpeed) const
{
    return MatchFrameEntry(entries, format, highSpeed);
}

ChipSensorObject::ChipSensorObject(ChipAccess &chip, SensorConfig *config)
    : SensorObject(Kind::ChipSpecific, chip, config)
{
}

// Loads two gamma tables and three sharpness curves into the chip. The first failed register write
// ends the work, leaving the earlier blocks written; without a configuration nothing is written at
// all.
NTSTATUS ChipSensorObject::ProgramIsp()
{
    if (!config_)
        return STATUS_SUCCESS;
    // Puts one byte in each consecutive register from base upward, so an empty block writes
    // nothing and still succeeds.
    auto writeBlock = [&](uint16_t base, const Bytes &b) -> NTSTATUS {
        for (size_t i = 0; i < b.size(); ++i)
            if (NTSTATUS s = chip_.WriteRegister(static_cast<uint16_t>(base + i), b[i]); !NT_SUCCESS(s))
                return s;
        return STATUS_SUCCESS;
    };
    Bytes b;
    // The gamma tables are optional: one that cannot be read is skipped and its registers stay as
    // they are.
    if (NT_SUCCESS(config_->ReadSensorValue("ISPSettings\\Gamma_X", b, kGammaMaxSize)))
        if (NTSTATUS s = writeBlock(kIspGammaX, b); !NT_SUCCESS(s))
            return s;
    if (NT_SUCCESS(config_->ReadSensorValue("ISPSettings\\Gamma_Y", b, kGammaMaxSize)))
        if (NTSTATUS s = writeBlock(kIspGammaY, b); !NT_SUCCESS(s))
            return s;
    static const char *kCurves[] = {"ISPSettings\\S0", "ISPSettings\\S1", "ISPSettings\\S2"};
    for (int i = 0; i < 3; ++i) {
        // Starting from the built-in curve means that, unlike gamma, every curve gets written even
        // when the registry has none.
        SharpnessCurve c = DefaultSharpnessCurve(i);
        if (NT_SUCCESS(config_->ReadSensorValue(kCurves[i], b, c.size())) && !NT_SUCCESS(ParseSharpnessCurve(b, c)))
            logf("\"%s\" is shorter than %zu bytes; built-in curve used", kCurves[i], c.size());
        // The three curves lie back to back, so curve 2 starts two curve lengths after
        // kIspSharpness.
        if (NTSTATUS s = writeBlock(static_cast<uint16_t>(kIspSharpness + i * c.size()), Bytes(c.begin(), c.end()));
            !NT_SUCCESS(s))
            return s;
    }
    return STATUS_SUCCESS;
}

std::unique_ptr<SensorObject> CreateSensorObject(uint32_t workMode, uint32_t chipId, ChipAccess &chip,
                                                 SensorConfig *config)
{
    switch (workMode) {
    case kWorkModeRawSensor: return std::make_unique<SensorObject>(SensorObject::Kind::RawSensor, chip, config);
    case kWorkModeSensor:
    case kWorkModeVendor:
    case kWorkModeVendorRawCopy:
        // Only these two chip ids get the ISP tables; other chips in the same work modes fall
        // through to the generic object.
        if (chipId == 50 || chipId == 54) {
            auto o = std::make_unique<ChipSensorObject>(chip, config);
            // A failed set-up is logged and the object is returned anyway, so callers receive a
            // sensor object in every case.
            if (NTSTATUS s = o->ProgramIsp(); !NT_SUCCESS(s))
                logf("ISP set-up failed: %s", statusName(s).c_str());
            return o;
        }
        [[fallthrough]];
    default: return std::make_unique<SensorObject>(SensorObject::Kind::Generic, chip, config);
    }
}

} // namespace nivcam
