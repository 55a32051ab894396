/*
 * Keeps the picture's mean luminance inside a target band by moving a gain table index and an
 * exposure in sensor lines. LoadParameters must run before Step has any effect; it fills the
 * tables and writes a first gain and exposure. Step then either waits, re-bases on the power-line
 * period, follows a manual exposure, or makes at most one correction and starts a new wait. mutex_
 * guards the loaded parameters and the current gain and exposure, and the private helpers expect
 * it to be held; the hold-off counter is atomic and is accessed without it.
 */
#include "nivcam/props/auto_exposure.h"

#include "nivcam/common/log.h"
#include "nivcam/config/device_settings.h"
#include "nivcam/props/video_properties.h"

#include <algorithm>
#include <cmath>

namespace nivcam {

namespace {
const SensorGainTable kDefaultGains = {{16, 18, 20, 22, 25, 28, 32, 36, 40, 45, 50, 56, 64, 72, 80, 90}};
} // namespace

// Halving the mantissa drops its low bit, so large gains are approximate. Gain 90 gives mantissa
// 180, range 0; gain 200 gives 400, halved to 200 with range 1. What still exceeds 255 at range 7
// is capped.
void EncodeGain(uint16_t gain16, uint8_t &mantissa, uint8_t &range)
{
    // The gain register counts in 1/32 (0x20 = unity); the range bits
    // double it for gains the mantissa cannot hold.
    range = 0;
    uint32_t m = uint32_t(gain16) * 2;
    while (m > 255 && range < 7) {
        m >>= 1;
        ++range;
    }
    mantissa = static_cast<uint8_t>(std::min<uint32_t>(m, 255));
}

// Takes the whole range register, not the bare range from EncodeGain: mantissa 200 with register
// 0x04 is (200 << 1) / 2 = 200.
uint32_t DecodeGain16(uint8_t mantissa, uint8_t rangeRegister)
{
    return (uint32_t(mantissa) << ((rangeRegister >> 2) & 7)) / 2;
}

AutoExposure::AutoExposure(PropertyContext &ctx, VideoProcAmpProvider *procAmp, CameraControlProvider *cameraControl)
    : ctx_(ctx), procAmp_(procAmp), cameraControl_(cameraControl)
{
    // Starts at 0 so that auto exposure stays off unless the setting supplies a nonzero value.
    uint32_t enable = 0;
    ctx_.registry.ReadDword(kSettingEnableAE, enable);
    enabled_ = enable != 0;
    gains_ = kDefaultGains;
}

bool AutoExposure::Loaded() const
{
    std::lock_guard l(mutex_);
    return loaded_;
}

NTSTATUS AutoExposure::LoadParameters()
{
    std::lock_guard l(mutex_);
    // Returning before loaded_ is set leaves Step without effect in this mode, although the call
    // succeeds.
    if (ctx_.workMode == kWorkModeRawSensor)
        return STATUS_SUCCESS;
    AeParameters p;
    SensorGainTable g = kDefaultGains;
    TimedAeParameters t;
    if (ctx_.sensorConfig) {
        Bytes b;
        if (NT_SUCCESS(ctx_.sensorConfig->ReadSensorValue("ISPSettings\\AEParm", b, AeParameters::kMaxSize)) &&
            !NT_SUCCESS(ParseAeParameters(b, p)))
            logf("\"AEParm\" is malformed (%zu bytes); built-in auto-exposure parameters used", b.size());
        if (NT_SUCCESS(ctx_.sensorConfig->ReadSensorValue("ISPSettings\\SnrGain_Param", b, SensorGainTable::kMaxSize))) {
            // An empty table is refused as well, because the last index is computed below as
            // size() - 1.
            if (!NT_SUCCESS(ParseSensorGainTable(b, g)) || g.gains.empty()) {
                logf("\"SnrGain_Param\" is malformed; built-in gain steps used");
                g = kDefaultGains;
            }
        }
        if (NT_SUCCESS(ctx_.sensorConfig->ReadSensorValue("ISPSettings\\TAeParam", b, TimedAeParameters::kMaxSize)) &&
            !NT_SUCCESS(ParseTimedAeParameters(b, t)))
            logf("\"TAeParam\" is malformed; built-in timing used");
    }
    // The gain index must stay inside the table, whatever AEParm says.
    uint8_t last = static_cast<uint8_t>(g.gains.size() - 1);
    p.maxGainIndex = std::min(p.maxGainIndex, last);
    // Lowered along with the maximum so that the clamp of gainIndex_ below gets ordered bounds.
    p.minGainIndex = std::min(p.minGainIndex, p.maxGainIndex);
    params_ = p;
    gains_ = g;
    timing_ = t;
    gainIndex_ = std::clamp<uint32_t>(gainIndex_, p.minGainIndex, p.maxGainIndex);
    uint32_t level = ctx_.values.Get(kCtrlExposureLevel);
    // Resumes from the stored level, which is lines times 100: 20000 gives 200 lines. With no
    // level stored, a quarter of the maximum is the starting point.
    exposure_ = std::clamp<uint32_t>(level ? level / 100 : p.maxExposure / 4, p.minExposure, p.maxExposure);
    loaded_ = true;
    // Makes the next Step adopt the current power-line setting without re-basing the exposure just
    // chosen.
    lastPowerLine_ = -1;
    WriteGain(gainIndex_);
    WriteExposure(exposure_);
    return STATUS_SUCCESS;
}

void AutoExposure::MarkReinit()
{
    std::lock_guard l(mutex_);
    reinit_ = true;
}

uint32_t AutoExposure::GainIndex() const
{
    std::lock_guard l(mutex_);
    return gainIndex_;
}

uint32_t AutoExposure::ExposureLines() const
{
    std::lock_guard l(mutex_);
    return exposure_;
}

NTSTATUS AutoExposure::WriteGain(uint32_t index)
{
    uint8_t mantissa = 0, range = 0;
    EncodeGain(gains_.gains[index], mantissa, range);
    uint8_t rangeReg = 0;
    NTSTATUS s = ctx_.chip.ReadRegister(GainRangeRegister(), rangeReg);
    // Only bits 2..4 are replaced, hence the read first; range 1 sets 0x04. The sensor object
    // learns the new index only if all three register accesses succeed.
    if (NT_SUCCESS(s))
        s = ctx_.chip.WriteRegister(GainRangeRegister(), static_cast<uint8_t>((rangeReg & ~0x1C) | range << 2));
    if (NT_SUCCESS(s))
        s = ctx_.chip.WriteRegister(GainRegister(), mantissa);
    if (NT_SUCCESS(s))
        ctx_.sensor.NoteGainIndex(index);
    return s;
}

NTSTATUS AutoExposure::WriteExposure(uint32_t lines)
{
    ctx_.values.Set(kCtrlExposureLevel, lines * 100);
    return ctx_.sensor.SetExposure(lines);
}

uint32_t AutoExposure::FlickerUnit(int32_t powerLine) const
{
    // Power line 1: 50 Hz, 2: 60 Hz; 0: off.
    if (powerLine == 2)
        return timing_.lineTime60Hz;
    if (powerLine == 1)
        return timing_.lineTime50Hz;
    // Also reached for -1, the value before the first step, so Quantize then only clamps.
    return 0;
}

uint32_t AutoExposure::Quantize(uint32_t lines) const
{
    int32_t pl = lastPowerLine_;
    uint32_t unit = FlickerUnit(pl);
    // Whole flicker periods keep bands off the picture, when the limits
    // leave room for one.
    // Below one period banding cannot be avoided; a bright scene still
    // needs the short exposure.
    if (unit == 0 || params_.maxExposure < unit || lines < unit)
        return std::clamp<uint32_t>(lines, params_.minExposure, params_.maxExposure);
    // Rounds down to whole periods: with a unit of 150, 400 lines become 300. With a maximum of
    // 250 the loop takes that to 150; it cannot go below one unit because the guard above ensured
    // the maximum holds one.
    uint32_t q = std::max<uint32_t>(unit, lines / unit * unit);
    while (q > params_.maxExposure)
        q -= unit;
    return q;
}

void AutoExposure::Step()
{
    if (!enabled_)
        return;
    std::lock_guard l(mutex_);
    if (!loaded_)
        return;
    // 1. Hold-off.
    if (uint64_t h = holdOff_.load(); h > 0) {
        holdOff_.store(h - 1);
        return;
    }
    // 2. A new power-line frequency re-bases the exposure on its flicker
    // period (150 units at 50 Hz unless "TAeParam" says otherwise).
    int32_t powerLine = lastPowerLine_;
    uint32_t flags = 0;
    if (procAmp_)
        procAmp_->GetValue(KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY, powerLine, flags);
    if (reinit_ || powerLine != lastPowerLine_) {
        // The first reading after LoadParameters is only remembered, unless MarkReinit asked for a
        // re-base.
        bool first = lastPowerLine_ < 0 && !reinit_;
        reinit_ = false;
        lastPowerLine_ = powerLine;
        if (!first) {
            uint32_t unit = FlickerUnit(powerLine);
            if (unit == 0)
                unit = 150;
            // Rounds down to whole periods but never below one: with 150 units, 400 becomes 300
            // and 100 becomes 150.
            exposure_ = exposure_ <= unit ? unit : exposure_ / unit * unit;
            exposure_ = std::min<uint32_t>(exposure_, std::max<uint32_t>(params_.maxExposure, unit));
            WriteExposure(exposure_);
            holdOff_.store(timing_.settleFrames);
            return;
        }
    }
    // 3. Manual exposure: follow key 0x400.
    if (cameraControl_ && cameraControl_->ExposureManual()) {
        uint32_t level = ctx_.values.Get(kCtrlExposureLevel);
        if (level < 100) {
            level = 100;
            ctx_.values.Set(kCtrlExposureLevel, level);
        }
        if (level / 100 != exposure_) {
            exposure_ = level / 100;
            // Calls the sensor directly, since WriteExposure would overwrite the client's level
            // with a rounded one (12345 would become 12300). Updating exposure_ avoids repeated
            // writes and lets automatic mode continue from here.
            ctx_.sensor.SetExposure(exposure_);
        }
        return;
    }
    // 4. Luminance.
    uint8_t lum = 0;
    if (!NT_SUCCESS(ctx_.chip.ReadRegister(LuminanceRegister(), lum)))
        return; // try again next frame
    // 5. The band.
    int target = params_.target, tol = params_.tolerance;
    int lo = target - tol, hi = target + tol;
    if (lum >= lo && lum <= hi)
        return;
    bool bright = lum > hi;
    double gainNow = gains_.gains[gainIndex_];
    // Assumes luminance scales with gain: a reading of 140 at gain 32 predicts 122.5 at gain 28.
    auto predicted = [&](uint32_t index) { return lum * gains_.gains[index] / gainNow; };
    // Proportional exposure towards the target, at least one exposure step
    // and at most a doubling or halving per step.
    auto exposureToward = [&]() {
        // A reading of 0 counts as 1 to avoid dividing by zero.
        double ratio = double(target) / std::max<int>(lum, 1);
        double stepMin = 1.0 + params_.exposureStep / 100.0;
        // With exposureStep 10, a bright picture is scaled by 0.5 to about 0.91, a dark one by 1.1
        // to 2.
        ratio = bright ? std::clamp(ratio, 0.5, 1.0 / stepMin) : std::clamp(ratio, stepMin, 2.0);
        if (lum >= 250) // clipped: the real brightness is unknown
            ratio = 0.5;
        return Quantize(static_cast<uint32_t>(std::lround(exposure_ * ratio)));
    };
    bool changed = false;
    if (bright) {
        bool canLowerGain = gainIndex_ > params_.minGainIndex;
        // Gain goes down first, as long as the prediction does not fall below the band.
        if (canLowerGain && predicted(gainIndex_ - 1) >= lo) {
            WriteGain(--gainIndex_);
            changed = true;
        } else {
            uint32_t e = exposureToward();
            if (e < exposure_) {
                exposure_ = e;
                WriteExposure(e);
                // Exposure can go no lower, so gain drops even if that overshoots the band.
                changed = true;
            } else if (canLowerGain) {
                WriteGain(--gainIndex_);
                changed = true;
            }
        }
    } else {
        bool canRaiseGain = gainIndex_ < params_.maxGainIndex;
        // Gain is preferred here too; exposure grows first only when gain is at its top or its
        // next step would pass the upper edge.
        if (exposure_ < params_.maxExposure && (!canRaiseGain || predicted(gainIndex_ + 1) > hi)) {
            uint32_t e = exposureToward();
            if (e > exposure_) {
                exposure_ = e;
                WriteExposure(e);
                changed = true;
            }
        }
        // Also catches an exposure increase lost to rounding: 300 lines times 1.1 is 330, which a
        // 150-line period turns back into 300.
        if (!changed && canRaiseGain) {
            WriteGain(++gainIndex_);
            changed = true;
        }
        if (!changed && exposure_ < params_.maxExposure) {
            uint32_t e = exposureToward();
            if (e > exposure_) {
                exposure_ = e;
                WriteExposure(e);
                changed = true;
            }
        }
    }
    if (changed)
        holdOff_.store(params_.holdFrames);
}

} // namespace nivcam
