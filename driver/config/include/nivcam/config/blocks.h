#pragma once
// Fixed-layout binary blocks of the driver key, parsed with every bound
// checked: a block shorter than its layout is refused with
// STATUS_INFO_LENGTH_MISMATCH and the output keeps its defaults.

#include "nivcam/common/bytes.h"
#include "nivcam/common/status.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace nivcam {

// GPIO_SnapShot, GPIO_Flip, GPIO_Privacy: four little-endian 32-bit words.
struct GpioBlock {
    static constexpr size_t kSize = 16;
    uint32_t pin = 0;          // chip GPIO pin the monitor reads
    uint32_t pollInterval = 0; // milliseconds; 0: the monitor's own default
    uint32_t enable = 0;       // non-zero: the monitor runs
    uint32_t polarity = 0;     // 1: active low
    bool enabled() const { return enable != 0; }
};
NTSTATUS ParseGpioBlock(std::span<const uint8_t> data, GpioBlock &out);
Bytes EncodeGpioBlock(const GpioBlock &block);

// FIFO: bandwidth adaptation of register 0xB613 on full-speed links.
struct FifoBlock {
    static constexpr size_t kSize = 18;
    uint32_t enable = 0;         // 0
    uint32_t pollInterval = 0;   // 4, milliseconds
    uint16_t startValue = 0;     // 8, first value of 0xB613 (0: leave)
    uint16_t failureLimit = 0;   // 10, failed frames before a raise
    uint16_t raiseStep = 0;      // 12
    uint16_t lowerStep = 0;      // 14
    uint16_t dropStep = 0;       // 16
};
NTSTATUS ParseFifoBlock(std::span<const uint8_t> data, FifoBlock &out);
Bytes EncodeFifoBlock(const FifoBlock &block);

// Range record of a video proc amp or camera control property: six
// little-endian 32-bit values.
struct PropertyRecord {
    static constexpr size_t kSize = 24;
    int32_t stepping = 1;
    int32_t current = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0;
    uint32_t flags = 0;
    friend bool operator==(const PropertyRecord &, const PropertyRecord &) = default;
};
NTSTATUS ParsePropertyRecord(std::span<const uint8_t> data, PropertyRecord &out);
Bytes EncodePropertyRecord(const PropertyRecord &record);

// "AEParm" (at most 32 bytes): target and tolerance first; the rest may be
// left off and then keeps the defaults here.
struct AeParameters {
    static constexpr size_t kMaxSize = 32;
    static constexpr size_t kMinSize = 2;
    uint8_t target = 110;        // 0, mean luminance aimed at
    uint8_t tolerance = 12;      // 1, half-width of the dead band
    uint8_t minGainIndex = 0;    // 2
    uint8_t maxGainIndex = 15;   // 3
    uint16_t minExposure = 1;    // 4, exposure lines
    uint16_t maxExposure = 1000; // 6
    uint8_t holdFrames = 2;      // 8, frames to wait for a change to show
    uint8_t exposureStep = 8;    // 9, percent per exposure step
};
NTSTATUS ParseAeParameters(std::span<const uint8_t> data, AeParameters &out);
Bytes EncodeAeParameters(const AeParameters &p);

// "SnrGain_Param" (at most 37 bytes): count, then up to 18 gains as 16-bit
// values in 1/16 steps, ascending; index i is the gain register value i.
struct SensorGainTable {
    static constexpr size_t kMaxSize = 37;
    static constexpr size_t kMaxGains = 18;
    std::vector<uint16_t> gains; // empty: unity steps
};
NTSTATUS ParseSensorGainTable(std::span<const uint8_t> data, SensorGainTable &out);
Bytes EncodeSensorGainTable(const SensorGainTable &t);

// "TAeParam" (at most 18 bytes): nine 16-bit values.
struct TimedAeParameters {
    static constexpr size_t kMaxSize = 18;
    // Exposure units the exposure is re-based on when the power-line
    // frequency changes; both 150 unless the model says otherwise.
    uint16_t lineTime50Hz = 150;
    uint16_t lineTime60Hz = 150;
    uint16_t settleFrames = 3;   // frames skipped after re-basing
    std::array<uint16_t, 6> reserved{};
};
NTSTATUS ParseTimedAeParameters(std::span<const uint8_t> data, TimedAeParameters &out);

// "S0", "S1", "S2": ten bytes each, with built-in defaults.
using SharpnessCurve = std::array<uint8_t, 10>;
SharpnessCurve DefaultSharpnessCurve(int index); // 0..2
NTSTATUS ParseSharpnessCurve(std::span<const uint8_t> data, SharpnessCurve &out);

// "Gamma_X", "Gamma_Y": at most 60 bytes of 8-bit points.
inline constexpr size_t kGammaMaxSize = 60;

} // namespace nivcam
