#pragma once
// The software auto exposure: one step per delivered frame. It reads the
// chip's mean luminance and moves the gain index (and, at the ends of the
// gain range, the exposure) towards the target band of "AEParm".
//
// What keeps it from hunting:
//  - a dead band of target +- tolerance in which nothing changes;
//  - after every change, "hold" frames are skipped so the next reading
//    shows the change (sensor latency);
//  - a gain step that would carry the luminance past the far edge of the
//    band is replaced by a proportional exposure change, which can land
//    inside it.

#include "nivcam/config/blocks.h"
#include "nivcam/props/property_context.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace nivcam {

class VideoProcAmpProvider;
class CameraControlProvider;

class AutoExposure {
public:
    // Reads "Settings\EnableAE".
    AutoExposure(PropertyContext &ctx, VideoProcAmpProvider *procAmp, CameraControlProvider *cameraControl);

    bool Enabled() const { return enabled_; }
    bool Loaded() const;
    // "AEParm", "SnrGain_Param", "TAeParam" of the sensor's subtree, read at
    // stream start; built-in defaults stand in for missing ones.
    NTSTATUS LoadParameters();
    // The power-line frequency changed: re-base at the next step.
    void MarkReinit();

    // One step. Does nothing unless enabled and loaded.
    void Step();

    // The frame loop's hold-off counter (64-bit, decremented per frame).
    uint64_t HoldOff() const { return holdOff_.load(); }
    void SetHoldOff(uint64_t frames) { holdOff_.store(frames); }

    uint32_t GainIndex() const;
    uint32_t ExposureLines() const;
    const AeParameters &Parameters() const { return params_; }

    // Registers of the chip in use.
    uint16_t LuminanceRegister() const { return ctx_.chipId == 38 ? 0xB895 : 0xB91B; }
    uint16_t GainRegister() const { return ctx_.chipId == 38 ? 0xB826 : 0xB830; }
    uint16_t GainRangeRegister() const { return ctx_.chipId == 38 ? 0xB827 : 0xB831; }

private:
    NTSTATUS WriteGain(uint32_t index);
    NTSTATUS WriteExposure(uint32_t lines);
    uint32_t FlickerUnit(int32_t powerLine) const;
    uint32_t Quantize(uint32_t lines) const;

    PropertyContext &ctx_;
    VideoProcAmpProvider *procAmp_;
    CameraControlProvider *cameraControl_;
    bool enabled_ = false;
    std::atomic<uint64_t> holdOff_{0};
    mutable std::mutex mutex_;
    bool loaded_ = false;
    bool reinit_ = false;
    AeParameters params_;
    SensorGainTable gains_;
    TimedAeParameters timing_;
    int32_t lastPowerLine_ = -1;
    uint32_t gainIndex_ = 0;
    uint32_t exposure_ = 0;
};

// The gain register pair for a gain in 1/16 steps: mantissa in the gain
// register in 1/32 (0x20 = unity), range (a power of two) in bits 2..4 of
// the range register.
void EncodeGain(uint16_t gain16, uint8_t &mantissa, uint8_t &range);
uint32_t DecodeGain16(uint8_t mantissa, uint8_t rangeRegister);

} // namespace nivcam
