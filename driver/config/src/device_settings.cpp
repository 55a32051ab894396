/*
 * Reads the device's settings from the registry and answers what a work mode implies.
 * ReadDeviceSettings passes the stored mode through NormalizeWorkMode, and the predicates at the
 * end take such a mode and compare it with the mode constants, without any state of their own.
 */
#include "nivcam/config/device_settings.h"

#include "nivcam/common/log.h"

namespace nivcam {

// Modes 0 to 3 and 128 to 130 pass unchanged; a stored 4 or 127, for example, becomes 0.
uint32_t NormalizeWorkMode(uint32_t stored)
{
    switch (stored) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 128:
    case 129:
    case 130: return stored;
    default: return 0;
    }
}

DeviceSettings ReadDeviceSettings(const RegistryAccessor &registry)
{
    DeviceSettings s;
    uint32_t mode = 0;
    // The work mode decides whether the rest is read: without it the defaults are returned as a
    // whole and workModeRead is not set.
    if (!NT_SUCCESS(registry.ReadDword(kSettingWorkMode, mode)))
        return s;
    s.workModeRead = true;
    s.workMode = NormalizeWorkMode(mode);
    // A value that cannot be read keeps its default.
    registry.ReadDword(kSettingDumpFrequency, s.dumpFrequency);
    registry.ReadDword(kSettingSoftFrameRateControl, s.softFrameRateControl);
    registry.ReadDword(kSettingPinNumber, s.pinNumber);
    registry.ReadDword(kSettingSSEnable, s.ssEnable);
    registry.ReadDword(kSettingSupportResolutionTo, s.supportResolutionTo);
    registry.ReadDword(kSettingAdjustDefaultFormat, s.adjustDefaultFormat);
    return s;
}

std::string ReadServiceName(const RegistryAccessor &registry)
{
    std::string name;
    if (!NT_SUCCESS(registry.ReadString(kSettingServiceName, name, 256)))
        return {};
    // These names would lead to another directory or a nested path instead of naming one entry.
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos) {
        logf("service name \"%s\" is not a plain name; ignored", name.c_str());
        return {};
    }
    return name;
}

bool UsesVendorRequests(uint32_t workMode) { return workMode == kWorkModeVendor; }

bool LoadsFrameEntries(uint32_t workMode)
{
    // kWorkModeVendorGeneric is not excluded, so that mode loads frame entries although
    // GenericFormats also holds for it.
    return workMode != kWorkModeGeneric && workMode != kWorkModeRawCopy && workMode != kWorkModeVendorRawCopy;
}

bool IdentifiesSensor(uint32_t workMode)
{
    // Work mode 128 streams from sensor frame entries, so it needs the
    // sensor's identity too; only the raw-copy modes go without.
    return workMode != kWorkModeRawCopy && workMode != kWorkModeVendorRawCopy;
}

bool GenericFormats(uint32_t workMode)
{
    return workMode == kWorkModeGeneric || workMode == kWorkModeVendorGeneric;
}

} // namespace nivcam
