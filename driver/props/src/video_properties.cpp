/*
 * Implements the standard video property sets: picture controls, camera exposure, still triggering
 * and dropped-frame counts. RangedProvider does the shared work: LoadRanges builds the control
 * list from registry and device, after which Handle answers reads from that list and sends writes
 * through SetValue to the device, the list and the registry. CameraControlProvider reuses this but
 * converts between the log2 seconds of the property and the device's exposure units. The mutex
 * covers the control list once the constructor has filled it.
 */
#include "nivcam/props/video_properties.h"

#include "nivcam/common/log.h"
#include "nivcam/config/device_settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace nivcam {

namespace {

// Property type set "general" with a 32-bit signed value.
constexpr Guid kPropTypeSetGeneral = guid("{97E99BA0-BDEA-11CF-A5D6-28DB04C10000}");
constexpr uint32_t kVtI4 = 3;
constexpr uint32_t kMemberSteppedRanges = 2;
constexpr uint32_t kMemberValues = 3;
constexpr uint32_t kMemberFlagDefault = 1;

// Fills the 40-byte description that opens both kinds of support answer, so p must have that much
// room. totalSize is the size of the complete answer, even when the caller's buffer holds only the
// description; that tells the caller how much to ask for next.
void writeDescription(uint8_t *p, uint32_t totalSize)
{
    storeLe32(p, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT | KSPROPERTY_TYPE_DEFAULTVALUES);
    storeLe32(p + 4, totalSize);
    auto g = kPropTypeSetGeneral.bytes();
    std::copy(g.begin(), g.end(), p + 8);
    storeLe32(p + 24, kVtI4);
    storeLe32(p + 28, 0);
    storeLe32(p + 32, 1); // one members list
    storeLe32(p + 36, 0);
}

// Reads up to four little-endian bytes and extends the sign of shorter signed values. The bytes F6
// FF with length 2 give 0xFFF6; bit 15 is set, so the upper half is filled and the result is -10.
// Unsigned, the same bytes give 65526.
int32_t decode(const uint8_t *p, uint8_t length, bool isSigned)
{
    uint32_t raw = 0;
    for (uint8_t i = 0; i < length && i < 4; ++i)
        raw |= uint32_t(p[i]) << (8 * i);
    // The length test also keeps the shift below 32 bits, as a shift by 32 would be undefined.
    if (isSigned && length < 4 && (raw >> (8 * length - 1)) & 1)
        raw |= ~0u << (8 * length);
    return static_cast<int32_t>(raw);
}

} // namespace

// Each row gives the property id, registry name, control selector, capability bit, byte length and
// signedness, then the selector and bit of the automatic mode where there is one. Hue, for
// example, is selector 0x06 at bit 2, two signed bytes, with automatic mode at selector 0x10 and
// bit 11.
const std::vector<ControlMap> &VideoProcAmpControls()
{
    // Processing-unit control selectors and bmControls bits of the USB
    // video class.
    static const std::vector<ControlMap> maps = {
        {KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, "BrightnessDefault", 0x02, 0, 2, true},
        {KSPROPERTY_VIDEOPROCAMP_CONTRAST, "ContrastDefault", 0x03, 1, 2, false},
        {KSPROPERTY_VIDEOPROCAMP_HUE, "HueDefault", 0x06, 2, 2, true, 0x10, 11},
        {KSPROPERTY_VIDEOPROCAMP_SATURATION, "SaturationDefault", 0x07, 3, 2, false},
        {KSPROPERTY_VIDEOPROCAMP_SHARPNESS, "SharpnessDefault", 0x08, 4, 2, false},
        {KSPROPERTY_VIDEOPROCAMP_GAMMA, "GammaDefault", 0x09, 5, 2, false},
        {KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, "WhitebalanceDefault", 0x0A, 6, 2, false, 0x0B, 12},
        {KSPROPERTY_VIDEOPROCAMP_BACKLIGHT_COMPENSATION, "BackLightDefault", 0x01, 8, 2, false},
        {KSPROPERTY_VIDEOPROCAMP_GAIN, "GainDefault", 0x04, 9, 2, false},
        {KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY, "PowerLineFreDefault", 0x05, 10, 1, false},
    };
    return maps;
}

// For brightness in the VideoCam group the path ends in
// PropertySettings\VideoCam\BrightnessDefault. LoadRanges reads and Persist writes through this
// one path, so a kept value is found again at the next start.
std::string RangedProvider::RecordPath(const ControlMap &m) const
{
    return ctx_.SensorPrefix() + "PropertySettings\\" + registryKey_ + "\\" + m.registryName;
}

// Asks the device for step, current, minimum, maximum and default, one request each. A control
// that fails any of the five counts as having no usable range, and r is then left untouched.
NTSTATUS RangedProvider::ReadDeviceRange(const ControlMap &m, PropertyRecord &r)
{
    const VideoControlTopology &t = ctx_.chip.Topology();
    uint8_t buf[4];
    int32_t v[5];
    const uint8_t requests[5] = {UVC_GET_RES, UVC_GET_CUR, UVC_GET_MIN, UVC_GET_MAX, UVC_GET_DEF};
    for (int i = 0; i < 5; ++i) {
        std::fill(std::begin(buf), std::end(buf), 0);
        if (NTSTATUS s = ctx_.chip.ClassRequest(requests[i], m.selector, t.controlInterface, unit_, m.length, buf);
            !NT_SUCCESS(s))
            return s;
        v[i] = decode(buf, m.length, m.isSigned);
    }
    // The order of requests above must match the field order here. A reported step of 0 becomes 1,
    // so the range always has a usable step.
    r = PropertyRecord{v[0] == 0 ? 1 : v[0], v[1], v[2], v[3], v[4], KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL};
    if (r.minimum > r.maximum)
        return STATUS_DEVICE_DATA_ERROR;
    return STATUS_SUCCESS;
}

// Fills controls_ with the controls whose bit is set in unitControls and whose range is known. In
// generic work modes the device's range comes first and the registry is the fallback; otherwise a
// stored range wins and the device is not asked. No lock is taken, as this runs while the provider
// is being constructed.
void RangedProvider::LoadRanges(const std::vector<ControlMap> &maps, uint8_t unit, uint32_t unitControls)
{
    unit_ = unit;
    bool generic = GenericFormats(ctx_.workMode);
    bool store = ctx_.storeRanges;
    for (const ControlMap &m : maps) {
        if (!(unitControls & (1u << m.bmBit)))
            continue;
        RangedControl c{m, {}, KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL, false};
        Bytes record;
        PropertyRecord stored;
        bool haveStored = NT_SUCCESS(ctx_.registry.ReadBinary(RecordPath(m), record, PropertyRecord::kSize)) &&
                          NT_SUCCESS(ParsePropertyRecord(record, stored));
        PropertyRecord device;
        bool haveDevice = false;
        if (!generic && haveStored) {
            c.range = stored;
            c.fromRegistry = true;
        } else if (NT_SUCCESS(ReadDeviceRange(m, device))) {
            c.range = device;
            haveDevice = true;
        } else if (haveStored) {
            c.range = stored;
            c.fromRegistry = true;
        } else {
            logf("property %u: no range in the registry and none from the device; not offered", m.id);
            continue;
        }
        // Automatic mode is offered if the range's flags already ask for it or the unit has the
        // matching automatic control.
        if ((c.range.flags & KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO) ||
            (m.autoSelector && (unitControls & (1u << m.autoBit))))
            c.capabilities |= KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO;
        // storeRanges is set only while the dispatcher is built on a first start, so device ranges
        // are written out once.
        if (generic && store && haveDevice) {
            Bytes b = EncodePropertyRecord(c.range);
            if (!NT_SUCCESS(ctx_.registry.WriteValue(RecordPath(m), REG_BINARY, b.data(), uint32_t(b.size()))))
                logf("cannot store the range of property %u", m.id);
        }
        // The stored current value is the user's last setting: bring the
        // device back to it.
        if (haveStored && stored.current >= c.range.minimum && stored.current <= c.range.maximum &&
            (!haveDevice || stored.current != device.current)) {
            // With a range of 0 to 255 and the device at 128, a stored 140 is sent to the device,
            // while a stored 300 is ignored. When the device's value is unknown, the stored one is
            // sent without comparison.
            c.range.current = stored.current;
            WriteDevice(c, stored.current, c.range.flags);
        }
        controls_.push_back(c);
    }
}

// Sends one control to the processing unit. Where the camera has an automatic mode, that switch is
// set before the value, so a manual value is written with automatic mode already off.
NTSTATUS RangedProvider::WriteDevice(const RangedControl &c, int32_t value, uint32_t flags)
{
    const VideoControlTopology &t = ctx_.chip.Topology();
    bool autoMode = flags & KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO;
    if (c.map.autoSelector && (t.processingUnitControls & (1u << c.map.autoBit))) {
        // The camera's own automatic mode: switch it, and leave the value
        // to the camera while it is on.
        uint8_t on = autoMode ? 1 : 0;
        if (NTSTATUS s = ctx_.chip.ClassRequest(UVC_SET_CUR, c.map.autoSelector, t.controlInterface, unit_, 1, &on);
            !NT_SUCCESS(s))
            return s;
        if (autoMode)
            return STATUS_SUCCESS;
    }
    uint8_t buf[4];
    // The little-endian layout puts the low bytes first, so a two-byte control gets the right
    // part: -10 is stored as F6 FF FF FF and F6 FF is sent.
    storeLe32(buf, static_cast<uint32_t>(value));
    return ctx_.chip.ClassRequest(UVC_SET_CUR, c.map.selector, t.controlInterface, unit_, c.map.length, buf);
}

// A failure is only logged: the device already has the value, and the record is not needed until
// the ranges are next loaded.
void RangedProvider::Persist(const RangedControl &c)
{
    Bytes b = EncodePropertyRecord(c.range);
    NTSTATUS s = ctx_.registry.WriteValue(RecordPath(c.map), REG_BINARY, b.data(), uint32_t(b.size()));
    if (!NT_SUCCESS(s))
        logf("cannot keep property %u: %s", c.map.id, statusName(s).c_str());
}

// Returns a copy, so the caller can go on using it after the lock is released.
std::optional<RangedControl> RangedProvider::Control(uint32_t id) const
{
    std::lock_guard l(mutex_);
    for (const RangedControl &c : controls_)
        if (c.map.id == id)
            return c;
    return std::nullopt;
}

// Answers from the list without asking the device. In automatic mode the value is therefore the
// last one recorded here, which the camera may have moved away from.
NTSTATUS RangedProvider::GetValue(uint32_t id, int32_t &value, uint32_t &flags) const
{
    std::lock_guard l(mutex_);
    for (const RangedControl &c : controls_) {
        if (c.map.id == id) {
            value = c.range.current;
            flags = c.range.flags & (KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO | KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL);
            // A stored record may carry neither mode flag; it is reported as manual so that
            // callers always see a mode.
            if (!flags)
                flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_NOT_FOUND;
}

// Checks, writes the device, then updates the list and the registry, in that order, so a refused
// write changes neither record. The lock is held throughout, which keeps two writers from leaving
// device and list with different values.
NTSTATUS RangedProvider::SetValue(uint32_t id, int32_t value, uint32_t flags)
{
    std::lock_guard l(mutex_);
    for (RangedControl &c : controls_) {
        if (c.map.id != id)
            continue;
        bool autoMode = flags & KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO;
        if (autoMode && !(c.capabilities & KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO))
            return STATUS_INVALID_PARAMETER;
        // The range matters only for manual values. With 0 to 255, a manual 300 is refused, but
        // with the automatic flag the 300 is ignored and the current value kept. If both flags are
        // given, automatic wins.
        if (!autoMode && (value < c.range.minimum || value > c.range.maximum))
            return STATUS_INVALID_PARAMETER;
        if (autoMode)
            value = c.range.current;
        if (NTSTATUS s = WriteDevice(c, value, flags); !NT_SUCCESS(s))
            return s;
        c.range.current = value;
        // Only the two mode bits are replaced; other flag bits in the record survive.
        c.range.flags = (c.range.flags & ~(KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO | KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL)) |
                        (autoMode ? KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO : KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL);
        Persist(c);
        return STATUS_SUCCESS;
    }
    return STATUS_NOT_FOUND;
}

NTSTATUS RangedProvider::Handle(PropertyRequest &req)
{
    std::optional<RangedControl> c = Control(req.property.id);
    if (!c)
        return STATUS_NOT_FOUND;
    if (req.isBasicSupport()) {
        if (req.length == 0) {
            req.returned = kBasicSupportSize;
            return STATUS_BUFFER_OVERFLOW;
        }
        if (req.length < 4)
            return STATUS_BUFFER_TOO_SMALL;
        // Basic support has three answer sizes. A buffer of at least 4 bytes gets the access
        // flags, one that fits the description gets that, and only the full size adds the range.
        if (req.length < kDescriptionSize) {
            storeLe32(req.data, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT |
                                    KSPROPERTY_TYPE_DEFAULTVALUES);
            req.returned = 4;
            return STATUS_SUCCESS;
        }
        writeDescription(req.data, kBasicSupportSize);
        req.returned = kDescriptionSize;
        if (req.length < kBasicSupportSize)
            return STATUS_SUCCESS;
        uint8_t *m = req.data + kDescriptionSize;
        storeLe32(m, kMemberSteppedRanges);
        // One member of 16 bytes follows: step, a reserved zero, minimum and maximum.
        storeLe32(m + 4, 16);
        storeLe32(m + 8, 1);
        storeLe32(m + 12, 0);
        storeLe32(m + 16, static_cast<uint32_t>(c->range.stepping));
        storeLe32(m + 20, 0);
        storeLe32(m + 24, static_cast<uint32_t>(c->range.minimum));
        storeLe32(m + 28, static_cast<uint32_t>(c->range.maximum));
        req.returned = kBasicSupportSize;
        return STATUS_SUCCESS;
    }
    if (req.property.flags & KSPROPERTY_TYPE_DEFAULTVALUES) {
        if (NTSTATUS s = CheckBuffer(req, kDefaultValuesSize); s != STATUS_SUCCESS)
            return s;
        writeDescription(req.data, kDefaultValuesSize);
        uint8_t *m = req.data + kDescriptionSize;
        storeLe32(m, kMemberValues);
        // Here the single member is one 4-byte value, marked as the default.
        storeLe32(m + 4, 4);
        storeLe32(m + 8, 1);
        storeLe32(m + 12, kMemberFlagDefault);
        storeLe32(m + 16, static_cast<uint32_t>(c->range.defaultValue));
        req.returned = kDefaultValuesSize;
        return STATUS_SUCCESS;
    }
    if (NTSTATUS s = CheckBuffer(req, kRangedValueSize); s != STATUS_SUCCESS)
        return s;
    if (req.isGet()) {
        int32_t value = 0;
        uint32_t flags = 0;
        // The control was found above, so this lookup succeeds; going through GetValue also takes
        // the newest value and fills in a missing mode flag.
        GetValue(req.property.id, value, flags);
        storeLe32(req.data + 24, static_cast<uint32_t>(value));
        storeLe32(req.data + 28, flags);
        // Capabilities tell which modes the control supports, while the flags before them tell
        // which one is active.
        storeLe32(req.data + 32, c->capabilities);
        req.returned = kRangedValueSize;
        return STATUS_SUCCESS;
    }
    if (req.isSet()) {
        req.returned = kRangedValueSize;
        return SetValue(req.property.id, static_cast<int32_t>(loadLe32(req.data + 24)), loadLe32(req.data + 28));
    }
    return STATUS_INVALID_DEVICE_REQUEST;
}

VideoProcAmpProvider::VideoProcAmpProvider(PropertyContext &ctx) : RangedProvider(ctx, "VideoCam")
{
    const VideoControlTopology &t = ctx.chip.Topology();
    LoadRanges(VideoProcAmpControls(), t.processingUnitId, t.processingUnitControls);
}

// Turns log2 seconds into units of 100 microseconds. For -5 this is 10000 / 32 = 312.5, rounded to
// 313. The clamp keeps very short times at 1 instead of 0 and caps long ones at 0xFFFFFF.
uint32_t ExposureUnitsFromLog2(int32_t log2Seconds)
{
    double units = std::ldexp(1.0, log2Seconds) * 10000.0;
    return static_cast<uint32_t>(std::clamp(std::lround(units), 1L, 0xFFFFFFL));
}

// The inverse, rounded to the nearest power of two: 313 gives -5 again, but so does 333, so a
// round trip need not return the same units. Treating 0 as 1 avoids the logarithm of zero and
// gives -13.
int32_t Log2FromExposureUnits(uint32_t units)
{
    return static_cast<int32_t>(std::lround(std::log2(std::max<uint32_t>(units, 1) / 10000.0)));
}

namespace {
const std::vector<ControlMap> kCameraControls = {
    // Camera terminal exposure time (absolute), bmControls bit 3.
    {KSPROPERTY_CAMERACONTROL_EXPOSURE, "ExposureDefault", kCtExposureTimeAbsolute, 3, 4, false},
};
} // namespace

CameraControlProvider::CameraControlProvider(PropertyContext &ctx) : RangedProvider(ctx, "CameraCtrl")
{
    const VideoControlTopology &t = ctx.chip.Topology();
    // The driver runs its own auto exposure: offer exposure even when the
    // camera terminal lacks it, as long as a range is configured.
    uint32_t bits = t.cameraTerminalControls;
    Bytes record;
    // This must be the bit in the table row above, because LoadRanges tests the row's bit and
    // would otherwise skip the control.
    if (NT_SUCCESS(ctx.registry.ReadBinary(RecordPath(kCameraControls[0]), record, PropertyRecord::kSize)))
        bits |= 1u << 3;
    LoadRanges(kCameraControls, t.cameraTerminalId, bits);
    std::lock_guard l(mutex_);
    // Both modes are offered whatever the camera reports. LoadRanges and SetValue test the
    // picture-control flag names, which works because the two flag sets share the same numbers.
    for (RangedControl &c : controls_)
        c.capabilities |= KSPROPERTY_CAMERACONTROL_FLAGS_AUTO | KSPROPERTY_CAMERACONTROL_FLAGS_MANUAL;
}

// Converts the device's range to log2 seconds: a range of 1 to 10000 units becomes -13 to 0. The
// step becomes 1 because the scale now counts powers of two.
NTSTATUS CameraControlProvider::ReadDeviceRange(const ControlMap &m, PropertyRecord &r)
{
    NTSTATUS s = RangedProvider::ReadDeviceRange(m, r);
    if (!NT_SUCCESS(s))
        return s;
    r.minimum = Log2FromExposureUnits(static_cast<uint32_t>(r.minimum));
    r.maximum = Log2FromExposureUnits(static_cast<uint32_t>(r.maximum));
    r.current = Log2FromExposureUnits(static_cast<uint32_t>(r.current));
    r.defaultValue = Log2FromExposureUnits(static_cast<uint32_t>(r.defaultValue));
    r.stepping = 1;
    // A range taken from the device starts in automatic mode.
    r.flags = KSPROPERTY_CAMERACONTROL_FLAGS_AUTO;
    return STATUS_SUCCESS;
}

// Sends a manual exposure through the sensor object instead of the processing unit.
NTSTATUS CameraControlProvider::WriteDevice(const RangedControl &, int32_t value, uint32_t flags)
{
    if (flags & KSPROPERTY_CAMERACONTROL_FLAGS_AUTO)
        return STATUS_SUCCESS; // the auto-exposure step takes over
    uint32_t units = ExposureUnitsFromLog2(value);
    // The shared level is in hundredths of a unit, matching private sub-id 9: -5 gives 313 units
    // and a level of 31300. The largest case, 0xFFFFFF times 100, still fits in 32 bits.
    ctx_.values.Set(kCtrlExposureLevel, units * 100);
    return ctx_.sensor.SetExposure(units);
}

bool CameraControlProvider::ExposureManual() const
{
    int32_t v = 0;
    uint32_t flags = 0;
    // Without an exposure control the answer is not manual.
    if (!NT_SUCCESS(GetValue(KSPROPERTY_CAMERACONTROL_EXPOSURE, v, flags)))
        return false;
    return !(flags & KSPROPERTY_CAMERACONTROL_FLAGS_AUTO);
}

NTSTATUS VideoControlProvider::Handle(PropertyRequest &req)
{
    uint32_t id = req.property.id;
    if (id != KSPROPERTY_VIDEOCONTROL_CAPS && id != KSPROPERTY_VIDEOCONTROL_MODE)
        return STATUS_NOT_FOUND;
    if (NTSTATUS s = CheckBuffer(req, kVideoControlSize); s != STATUS_SUCCESS)
        return s;
    uint32_t stream = loadLe32(req.data + 24);
    // The stream number comes from the caller and indexes mode_ below, so it is checked against
    // the pin count first.
    if (stream >= static_cast<uint32_t>(ctx_.pinCount))
        return STATUS_INVALID_PARAMETER;
    // The still pin (stream 1) can be triggered.
    uint32_t caps = stream == 1 ? KS_VideoControlFlag_Trigger | KS_VideoControlFlag_ExternalTriggerEnable : 0;
    req.returned = kVideoControlSize;
    if (id == KSPROPERTY_VIDEOCONTROL_CAPS) {
        if (!req.isGet())
            return STATUS_INVALID_DEVICE_REQUEST;
        storeLe32(req.data + 28, caps);
        return STATUS_SUCCESS;
    }
    std::lock_guard l(mutex_);
    if (req.isGet()) {
        storeLe32(req.data + 28, mode_[stream]);
        return STATUS_SUCCESS;
    }
    if (!req.isSet())
        return STATUS_INVALID_DEVICE_REQUEST;
    uint32_t mode = loadLe32(req.data + 28);
    // Flags the stream does not support are refused. Streams other than 1 have no capabilities, so
    // they accept only mode 0.
    if (mode & ~caps)
        return STATUS_INVALID_PARAMETER;
    mode_[stream] = mode & ~KS_VideoControlFlag_Trigger; // a trigger is an event, not a state
    // The hook runs with the lock held, so it must not wait for a thread that needs this
    // provider's mode. Without a hook the trigger is accepted and nothing happens.
    if ((mode & KS_VideoControlFlag_Trigger) && ctx_.hooks.requestStill)
        ctx_.hooks.requestStill();
    return STATUS_SUCCESS;
}

NTSTATUS DroppedFramesProvider::Handle(PropertyRequest &req)
{
    if (req.property.id != KSPROPERTY_DROPPEDFRAMES_CURRENT)
        return STATUS_NOT_FOUND;
    if (!req.isGet())
        return STATUS_INVALID_DEVICE_REQUEST;
    if (NTSTATUS s = CheckBuffer(req, kDroppedFramesSize); s != STATUS_SUCCESS)
        return s;
    // With no hook installed the counts are reported as zeros, not as an error.
    DroppedFrameCounts c = ctx_.hooks.droppedFrames ? ctx_.hooks.droppedFrames() : DroppedFrameCounts{};
    storeLe64(req.data + 24, static_cast<uint64_t>(c.pictureNumber));
    storeLe64(req.data + 32, static_cast<uint64_t>(c.dropCount));
    storeLe32(req.data + 40, c.averageFrameSize);
    // Clears the last four bytes of the record so that no old buffer content is returned.
    storeLe32(req.data + 44, 0);
    req.returned = kDroppedFramesSize;
    return STATUS_SUCCESS;
}

// A hook can replace the real wait; otherwise the calling thread is blocked for the given time.
void PropertyContext::Sleep(uint32_t ms) const
{
    if (hooks.sleep)
        hooks.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace nivcam
