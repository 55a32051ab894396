/*
 * Serves the driver's private property set: the request id selects a record, image, extension-unit
 * or string transfer, and records branch again on a sub-id. Sub-ids reach the control value table,
 * the sensor object, two standard property providers, chip registers, registry settings and hooks.
 * The mutex guards the provider's own fields, among them the sub-id that a record write leaves
 * behind for later record and string reads. Auto exposure is attached after construction, so it
 * may be absent when a request arrives.
 */
#include "nivcam/props/private_properties.h"

#include "nivcam/common/log.h"
#include "nivcam/config/device_settings.h"
#include "nivcam/props/auto_exposure.h"
#include "nivcam/props/video_properties.h"

#include <algorithm>

namespace nivcam {

PrivatePropertyProvider::PrivatePropertyProvider(PropertyContext &ctx, VideoProcAmpProvider *procAmp,
                                                 CameraControlProvider *cameraControl)
    : ctx_(ctx), procAmp_(procAmp), cameraControl_(cameraControl)
{
    // Four bytes, binary or DWORD alike.
    uint32_t bw = 0;
    ctx_.registry.ReadDword(kSettingBandwidth, bw);
    // Without high speed, 0 and anything above 6 become 6: a stored 9 gives 6, while a stored 3
    // stays 3. At high speed the stored number is kept as it is, 0 included.
    if (!ctx_.highSpeed && (bw == 0 || bw > 6))
        bw = 6;
    bandwidth_ = bw;
}

uint32_t PrivatePropertyProvider::Bandwidth() const
{
    std::lock_guard l(mutex_);
    return bandwidth_;
}

void PrivatePropertyProvider::SetStillStatus(uint32_t status)
{
    std::lock_guard l(mutex_);
    stillStatus_ = status;
}

NTSTATUS PrivatePropertyProvider::Handle(PropertyRequest &req)
{
    switch (req.property.id) {
    case 1: return HandleRecord(req);
    case 2: return HandleImage(req);
    case 3: return HandleExtensionUnit(req);
    case 6: return HandleString(req);
    default: return STATUS_NOT_FOUND;
    }
}

// The record carries the value at offset 24, the operation at 28 and the sub-id at 32. A write
// remembers its sub-id before anything else, so the choice holds even if the write itself then
// fails.
NTSTATUS PrivatePropertyProvider::HandleRecord(PropertyRequest &req)
{
    if (NTSTATUS s = CheckBuffer(req, kPrivateRecordSize); s != STATUS_SUCCESS)
        return s;
    req.returned = kPrivateRecordSize;
    uint32_t subId = loadLe32(req.data + 32);
    if (req.isSet()) {
        uint32_t operation = loadLe32(req.data + 28);
        {
            std::lock_guard l(mutex_);
            rememberedSubId_ = subId;
        }
        // Operation 2 only selects. For example, a write with operation 2 and sub-id 9 changes no
        // control, and a following read with sub-id 0 returns the value of sub-id 9.
        if (operation == 2)
            return STATUS_SUCCESS;
        return SetSubId(subId, loadLe32(req.data + 24));
    }
    if (!req.isGet())
        return STATUS_INVALID_DEVICE_REQUEST;
    if (subId == 0) {
        std::lock_guard l(mutex_);
        subId = rememberedSubId_;
    }
    uint32_t value = 0;
    NTSTATUS s = GetSubId(subId, value);
    if (NT_SUCCESS(s)) {
        storeLe32(req.data + 24, value);
        // The sub-id goes back too, so a caller that sent 0 learns which one was answered.
        storeLe32(req.data + 32, subId);
    }
    return s;
}

// Values come from whoever owns them: the shared table, this provider's fields, the sensor object
// or a standard provider. Sub-ids without a case succeed with 0, so success alone does not prove
// that a sub-id exists.
NTSTATUS PrivatePropertyProvider::GetSubId(uint32_t subId, uint32_t &value)
{
    DeviceCtrlValues &v = ctx_.values;
    switch (subId) {
    case 7: {
        int32_t current = 0;
        uint32_t flags = 0;
        // Power-line frequency is read from the standard provider, so both property sets report
        // the same setting.
        if (!procAmp_ || !NT_SUCCESS(procAmp_->GetValue(KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY, current, flags)))
            return STATUS_NOT_SUPPORTED;
        value = static_cast<uint32_t>(current);
        return STATUS_SUCCESS;
    }
    case 9: value = v.Get(kCtrlExposureLevel); return STATUS_SUCCESS;
    case 10: value = v.Get(kCtrlRedGain); return STATUS_SUCCESS;
    case 11: value = v.Get(kCtrlGreenGain); return STATUS_SUCCESS;
    case 12: value = v.Get(kCtrlBlueGain); return STATUS_SUCCESS;
    case 13: value = v.Get(kCtrlAutoWhiteBalance); return STATUS_SUCCESS;
    case 14: {
        int32_t current = 0;
        uint32_t flags = 0;
        if (!cameraControl_ || !NT_SUCCESS(cameraControl_->GetValue(KSPROPERTY_CAMERACONTROL_EXPOSURE, current, flags)))
            return STATUS_NOT_SUPPORTED;
        value = static_cast<uint32_t>(current);
        return STATUS_SUCCESS;
    }
    case 15: value = v.Get(kCtrlMirror); return STATUS_SUCCESS;
    case 16: value = v.Get(kCtrlFlip); return STATUS_SUCCESS;
    case 18: value = Bandwidth(); return STATUS_SUCCESS;
    case 19: {
        std::lock_guard l(mutex_);
        value = deviceWord_;
        return STATUS_SUCCESS;
    }
    case 31: value = v.Get(kCtrlHalves); return STATUS_SUCCESS;
    case 32: return ctx_.sensor.GetSelector(kSelectorTypeId, value);
    case 33: return ctx_.sensor.GetSelector(kSelectorExposure, value);
    case 34: return ctx_.sensor.GetSelector(kSelectorGainIndex, value);
    case 35: return ctx_.sensor.GetSelector(kSelectorPowerLine, value);
    case 36: return ctx_.sensor.GetSelector(kSelectorBandwidth, value);
    case 40: {
        // A read that differs from the previous read resets the status, so
        // each event is seen once.
        std::lock_guard l(mutex_);
        value = stillStatus_;
        // Example: with the previous read idle and a new status waiting, this read returns the new
        // status and resets it; the next read returns idle.
        if (value != lastStillRead_)
            stillStatus_ = kStillIdle;
        lastStillRead_ = value;
        return STATUS_SUCCESS;
    }
    case 41: value = 1; return STATUS_SUCCESS;
    case 42: value = ctx_.hooks.deviceCounter ? ctx_.hooks.deviceCounter() : 0; return STATUS_SUCCESS;
    default: value = 0; return STATUS_SUCCESS; // other sub-ids: nothing to report
    }
}

// Stores the full value, then writes its low byte to the gain register. The latch bit comes last,
// after the register holds the new gain, and is skipped if that write fails.
NTSTATUS PrivatePropertyProvider::SetGain(uint32_t key, uint16_t reg, uint32_t value)
{
    ctx_.values.Set(key, value);
    if (NTSTATUS s = ctx_.chip.WriteRegister(reg, static_cast<uint8_t>(value)); !NT_SUCCESS(s))
        return s;
    return ctx_.chip.SetRegisterBits(kRegGainLatch, 1 << 4);
}

// Both directions go through the same ISP control bit, gain registers and latch; they differ in
// the gains loaded and the mode written. Each step runs only if the one before it succeeded, so
// the first error is the one returned.
NTSTATUS PrivatePropertyProvider::SetAutoWhiteBalance(uint32_t on)
{
    ChipAccess &c = ctx_.chip;
    ctx_.values.Set(kCtrlAutoWhiteBalance, on);
    NTSTATUS s = c.SetRegisterBits(kRegIspControl, 1 << 5);
    if (on) {
        // 0x40 is 64, the same number the control table starts its gains with. The table itself is
        // left alone here, so the user's manual gains survive a spell of automatic mode.
        for (uint16_t reg : {kRegRedGain, kRegBlueGain, kRegGreenGain})
            if (NT_SUCCESS(s))
                s = c.WriteRegister(reg, 0x40);
        if (NT_SUCCESS(s))
            s = c.SetRegisterBits(kRegGainLatch, 1 << 4);
        if (!NT_SUCCESS(s))
            return s;
        ctx_.Sleep(100); // let the latched unity gains settle before auto takes over
        return c.WriteRegister(kRegAwbMode, 0x91);
    }
    // Automatic mode is switched off before the manual gains are written back from the table and
    // latched.
    if (NT_SUCCESS(s))
        s = c.WriteRegister(kRegAwbMode, 0x90);
    const std::pair<uint16_t, uint32_t> gains[] = {
        {kRegRedGain, kCtrlRedGain}, {kRegGreenGain, kCtrlGreenGain}, {kRegBlueGain, kCtrlBlueGain}};
    for (auto [reg, key] : gains)
        if (NT_SUCCESS(s))
            s = c.WriteRegister(reg, static_cast<uint8_t>(ctx_.values.Get(key)));
    if (NT_SUCCESS(s))
        s = c.SetRegisterBits(kRegGainLatch, 1 << 4);
    return s;
}

// Each case updates the stored value and passes the change to the sensor, the chip, the registry
// or a hook. Sub-ids 38 and 39 only write registry settings; nothing here applies them to the
// running device.
NTSTATUS PrivatePropertyProvider::SetSubId(uint32_t subId, uint32_t value)
{
    DeviceCtrlValues &v = ctx_.values;
    switch (subId) {
    case 7: {
        if (!procAmp_)
            return STATUS_NOT_SUPPORTED;
        // The standard provider goes first because it checks the range, writes the device and
        // keeps the value. If it refuses, neither auto exposure nor the sensor object hears of the
        // change.
        NTSTATUS s = procAmp_->SetValue(KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY, static_cast<int32_t>(value),
                                        KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL);
        if (!NT_SUCCESS(s))
            return s;
        if (AutoExposure *ae = ae_.load())
            ae->MarkReinit();
        return ctx_.sensor.SetPowerLineFrequency(value);
    }
    case 9:
        v.Set(kCtrlExposureLevel, value);
        // The level is kept in hundredths of the sensor's exposure unit. A level of 31300 sets
        // 313, and anything below 100, 0 included, sets 1 instead of 0.
        return ctx_.sensor.SetExposure(std::max<uint32_t>(value, 100) / 100);
    case 10: return SetGain(kCtrlRedGain, kRegRedGain, value);
    case 11: return SetGain(kCtrlGreenGain, kRegGreenGain, value);
    case 12: return SetGain(kCtrlBlueGain, kRegBlueGain, value);
    case 13: return SetAutoWhiteBalance(value ? 1 : 0);
    case 14:
        v.Set(kCtrlExposureMode, value);
        return ctx_.sensor.SetExposureMode(value);
    case 15:
        v.Set(kCtrlMirror, value ? 1 : 0);
        return ctx_.sensor.SetMirror(value != 0);
    case 16:
        v.Set(kCtrlFlip, value ? 1 : 0);
        return ctx_.sensor.SetFlip(value != 0);
    case 18: {
        // The sensor object is asked first, so a refusal leaves the field, the hook and the
        // registry untouched.
        if (NTSTATUS s = ctx_.sensor.SetBandwidth(value); !NT_SUCCESS(s))
            return s;
        {
            // The lock ends before the hook runs, so a hook that calls Bandwidth() can take it.
            std::lock_guard l(mutex_);
            bandwidth_ = value;
        }
        if (ctx_.hooks.bandwidthChanged)
            ctx_.hooks.bandwidthChanged(value);
        return ctx_.registry.WriteDword(kSettingBandwidth, value);
    }
    case 19: {
        std::lock_guard l(mutex_);
        deviceWord_ = value;
        return STATUS_SUCCESS;
    }
    case 38: return ctx_.registry.WriteDword(kSettingEnableAE, value);
    case 39: return ctx_.registry.WriteDword(kSettingWorkMode, value);
    case 40:
        // The value carries the still size as width << 16 | height; 0 asks
        // for the capture pin's own size.
        if (!ctx_.hooks.captureToFile)
            return STATUS_NOT_SUPPORTED;
        // A 1280 x 720 still arrives as 0x050002D0: the high half is 0x0500, the low half 0x02D0.
        return ctx_.hooks.captureToFile(value >> 16, value & 0xFFFF);
    case 41: return ctx_.sensor.SetSelector(value);
    case 48: return ctx_.chip.VendorRequest(0xB2, 0, 0);
    case 49: return ctx_.chip.VendorRequest(0xA8, 0, 0);
    default: return STATUS_SUCCESS; // other sub-ids: nothing to change
    }
}

// Keeps one block of caller data and hands it back. The buffer must reach the query size, and no
// more than kPrivateImageSize bytes are moved however long it is.
NTSTATUS PrivatePropertyProvider::HandleImage(PropertyRequest &req)
{
    if (NTSTATUS s = CheckBuffer(req, kPrivateImageQuerySize); s != STATUS_SUCCESS)
        return s;
    uint32_t n = std::min(req.length, kPrivateImageSize);
    std::lock_guard l(mutex_);
    if (req.isSet()) {
        // assign replaces the whole block, so a shorter write also drops the tail of an earlier,
        // longer one.
        image_.assign(req.data, req.data + n);
    } else if (req.isGet()) {
        // Zeroing first leaves no stale bytes when the stored image is shorter than the buffer;
        // with nothing stored the caller gets zeros.
        std::fill(req.data, req.data + n, 0);
        std::copy_n(image_.begin(), std::min<size_t>(n, image_.size()), req.data);
    } else {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    req.returned = n;
    return STATUS_SUCCESS;
}

// Passes a raw control through to the chip. The record has eight data bytes at offset 24, the
// selector at 32 and the data length at 36; only the selector's low byte is used.
NTSTATUS PrivatePropertyProvider::HandleExtensionUnit(PropertyRequest &req)
{
    if (NTSTATUS s = CheckBuffer(req, kPrivateRecordSize); s != STATUS_SUCCESS)
        return s;
    uint8_t selector = static_cast<uint8_t>(loadLe32(req.data + 32));
    uint32_t length = loadLe32(req.data + 36);
    req.returned = kPrivateRecordSize;
    if (req.isSet()) {
        // The length comes from the caller and bounds the copy below, so it must be 1 to 8 to stay
        // inside the data field.
        if (length == 0 || length > 8)
            return STATUS_INVALID_PARAMETER;
        return ctx_.chip.ExtensionUnitSet(selector, std::vector<uint8_t>(req.data + 24, req.data + 24 + length));
    }
    if (!req.isGet())
        return STATUS_INVALID_DEVICE_REQUEST;
    std::vector<uint8_t> buf;
    NTSTATUS s = ctx_.chip.ExtensionUnitGet(selector, buf);
    if (!NT_SUCCESS(s))
        return s;
    if (buf.size() > 8)
        return STATUS_BUFFER_OVERFLOW; // the control is wider than the record can carry
    // A control shorter than eight bytes leaves zeros behind it, and its true size goes to offset
    // 36.
    std::fill(req.data + 24, req.data + 32, 0);
    std::copy(buf.begin(), buf.end(), req.data + 24);
    storeLe32(req.data + 36, static_cast<uint32_t>(buf.size()));
    return STATUS_SUCCESS;
}

NTSTATUS PrivatePropertyProvider::HandleString(PropertyRequest &req)
{
    if (!req.isGet())
        return STATUS_INVALID_DEVICE_REQUEST;
    if (NTSTATUS s = CheckBuffer(req, kPrivateStringSize); s != STATUS_SUCCESS)
        return s;
    // The buffer serves as input and output, so the sub-id has to be read before the text
    // overwrites it.
    uint32_t subId = loadLe32(req.data);
    if (subId < 1 || subId > 3) {
        std::lock_guard l(mutex_);
        // The remembered sub-id may belong to a record, such as 9; it then matches no string and
        // the request ends as an invalid parameter.
        subId = rememberedSubId_;
    }
    std::string text;
    NTSTATUS s;
    switch (subId) {
    case 1: s = ctx_.registry.ReadString(kSettingServiceName, text, 260); break;
    case 2: s = ctx_.registry.ReadString(kSettingCorporationName, text, 260); break;
    case 3: s = ctx_.registry.ReadString(kDriverVersion, text, 260); break;
    default: return STATUS_INVALID_PARAMETER;
    }
    if (!NT_SUCCESS(s))
        return s;
    std::fill(req.data, req.data + kPrivateStringSize, 0);
    // Two bytes per character, with one character held back so that the zeroed end terminates the
    // text. Longer text is cut.
    size_t n = std::min<size_t>(text.size(), kPrivateStringSize / 2 - 1);
    for (size_t i = 0; i < n; ++i)
        storeLe16(req.data + 2 * i, static_cast<uint8_t>(text[i])); // 8-bit names widened
    req.returned = kPrivateStringSize;
    return STATUS_SUCCESS;
}

} // namespace nivcam
