/*
 * Turns small binary configuration records into structs and back. A Parse function touches the
 * caller's object only once the data has passed its checks, so a failed parse leaves the old
 * contents in place. Too little data gives STATUS_INFO_LENGTH_MISMATCH, and values that contradict
 * each other give STATUS_INVALID_PARAMETER where they are checked. The Encode functions write the
 * fields little-endian in the order the parsers read them, so a change of layout must be made on
 * both sides together.
 */
#include "nivcam/config/blocks.h"

#include <algorithm>

namespace nivcam {

NTSTATUS ParseGpioBlock(std::span<const uint8_t> data, GpioBlock &out)
{
    ByteReader r(data);
    GpioBlock b;
    if (!(r.u32(b.pin) && r.u32(b.pollInterval) && r.u32(b.enable) && r.u32(b.polarity)))
        return STATUS_INFO_LENGTH_MISMATCH;
    out = b;
    return STATUS_SUCCESS;
}

Bytes EncodeGpioBlock(const GpioBlock &b)
{
    Bytes out;
    appendLe32(out, b.pin);
    appendLe32(out, b.pollInterval);
    appendLe32(out, b.enable);
    appendLe32(out, b.polarity);
    return out;
}

// Two 32-bit fields are followed by five 16-bit ones, 18 bytes in all; bytes beyond those are
// ignored.
NTSTATUS ParseFifoBlock(std::span<const uint8_t> data, FifoBlock &out)
{
    ByteReader r(data);
    FifoBlock b;
    if (!(r.u32(b.enable) && r.u32(b.pollInterval) && r.u16(b.startValue) && r.u16(b.failureLimit) &&
          r.u16(b.raiseStep) && r.u16(b.lowerStep) && r.u16(b.dropStep)))
        return STATUS_INFO_LENGTH_MISMATCH;
    out = b;
    return STATUS_SUCCESS;
}

Bytes EncodeFifoBlock(const FifoBlock &b)
{
    Bytes out;
    appendLe32(out, b.enable);
    appendLe32(out, b.pollInterval);
    appendLe16(out, b.startValue);
    appendLe16(out, b.failureLimit);
    appendLe16(out, b.raiseStep);
    appendLe16(out, b.lowerStep);
    appendLe16(out, b.dropStep);
    return out;
}

NTSTATUS ParsePropertyRecord(std::span<const uint8_t> data, PropertyRecord &out)
{
    ByteReader r(data);
    uint32_t v[6];
    for (uint32_t &x : v)
        if (!r.u32(x))
            return STATUS_INFO_LENGTH_MISMATCH;
    PropertyRecord p;
    p.stepping = static_cast<int32_t>(v[0]);
    p.current = static_cast<int32_t>(v[1]);
    p.minimum = static_cast<int32_t>(v[2]);
    p.maximum = static_cast<int32_t>(v[3]);
    p.defaultValue = static_cast<int32_t>(v[4]);
    p.flags = v[5];
    // The default is not compared with the limits here, so describeBinary tests it itself before
    // it writes a range.
    if (p.minimum > p.maximum)
        return STATUS_INVALID_PARAMETER;
    out = p;
    return STATUS_SUCCESS;
}

Bytes EncodePropertyRecord(const PropertyRecord &p)
{
    Bytes out;
    for (int32_t v : {p.stepping, p.current, p.minimum, p.maximum, p.defaultValue})
        appendLe32(out, static_cast<uint32_t>(v));
    appendLe32(out, p.flags);
    return out;
}

NTSTATUS ParseAeParameters(std::span<const uint8_t> data, AeParameters &out)
{
    if (data.size() < AeParameters::kMinSize)
        return STATUS_INFO_LENGTH_MISMATCH;
    ByteReader r(data.first(std::min(data.size(), AeParameters::kMaxSize)));
    AeParameters p;
    // Only kMinSize bytes are required. The && chain stops at the first field the data does not
    // reach, and the fields after it keep the defaults of AeParameters.
    r.u8(p.target) && r.u8(p.tolerance) && r.u8(p.minGainIndex) && r.u8(p.maxGainIndex) &&
        r.u16(p.minExposure) && r.u16(p.maxExposure) && r.u8(p.holdFrames) && r.u8(p.exposureStep);
    // A range may shrink to a single value, but an exposure minimum of 0 is refused even when the
    // maximum is larger.
    if (p.minGainIndex > p.maxGainIndex || p.minExposure > p.maxExposure || p.minExposure == 0)
        return STATUS_INVALID_PARAMETER;
    out = p;
    return STATUS_SUCCESS;
}

Bytes EncodeAeParameters(const AeParameters &p)
{
    Bytes out = {p.target, p.tolerance, p.minGainIndex, p.maxGainIndex};
    appendLe16(out, p.minExposure);
    appendLe16(out, p.maxExposure);
    out.push_back(p.holdFrames);
    out.push_back(p.exposureStep);
    return out;
}

// The first byte is the number of 16-bit gains that follow; a count of 0 gives an empty table, and
// bytes after the last counted gain are ignored.
NTSTATUS ParseSensorGainTable(std::span<const uint8_t> data, SensorGainTable &out)
{
    ByteReader r(data.first(std::min(data.size(), SensorGainTable::kMaxSize)));
    uint8_t count = 0;
    if (!r.u8(count))
        return STATUS_INFO_LENGTH_MISMATCH;
    if (count > SensorGainTable::kMaxGains)
        return STATUS_INVALID_PARAMETER;
    SensorGainTable t;
    for (uint8_t i = 0; i < count; ++i) {
        uint16_t g = 0;
        if (!r.u16(g))
            return STATUS_INFO_LENGTH_MISMATCH;
        // Equal neighbours pass: 16, 32, 32 is accepted, while 32, 16 is refused at the second
        // gain.
        if (g == 0 || (!t.gains.empty() && g < t.gains.back()))
            return STATUS_INVALID_PARAMETER; // the controller relies on ascending gains
        t.gains.push_back(g);
    }
    out = std::move(t);
    return STATUS_SUCCESS;
}

Bytes EncodeSensorGainTable(const SensorGainTable &t)
{
    Bytes out = {static_cast<uint8_t>(t.gains.size())};
    for (uint16_t g : t.gains)
        appendLe16(out, g);
    return out;
}

NTSTATUS ParseTimedAeParameters(std::span<const uint8_t> data, TimedAeParameters &out)
{
    ByteReader r(data.first(std::min(data.size(), TimedAeParameters::kMaxSize)));
    TimedAeParameters p;
    if (!(r.u16(p.lineTime50Hz) && r.u16(p.lineTime60Hz) && r.u16(p.settleFrames)))
        return STATUS_INFO_LENGTH_MISMATCH;
    // The reserved words are optional, so a failed read is no error and a record of just the three
    // leading fields, 6 bytes, is accepted.
    for (uint16_t &x : p.reserved)
        r.u16(x);
    if (p.lineTime50Hz == 0 || p.lineTime60Hz == 0)
        return STATUS_INVALID_PARAMETER;
    out = p;
    return STATUS_SUCCESS;
}

SharpnessCurve DefaultSharpnessCurve(int index)
{
    static constexpr SharpnessCurve kCurves[3] = {
        {32, 25, 19, 12, 6, 6, 11, 17, 22, 27},
        {38, 29, 21, 13, 6, 6, 12, 17, 22, 26},
        {33, 25, 18, 11, 5, 5, 9, 13, 16, 20},
    };
    // An index outside 0 to 2 selects the first curve, so the array is never read out of bounds.
    return kCurves[index < 0 || index > 2 ? 0 : index];
}

NTSTATUS ParseSharpnessCurve(std::span<const uint8_t> data, SharpnessCurve &out)
{
    // A longer record is accepted, but only its first out.size() bytes are used.
    if (data.size() < out.size())
        return STATUS_INFO_LENGTH_MISMATCH;
    std::copy_n(data.begin(), out.size(), out.begin());
    return STATUS_SUCCESS;
}

} // namespace nivcam
