#pragma once
// The device settings read once at start, with their defaults.

#include "nivcam/config/registry_accessor.h"

#include <cstdint>
#include <string>

namespace nivcam {

// Registry names.
inline constexpr const char *kSettingWorkMode = "Settings\\WorkMode";
inline constexpr const char *kSettingDumpFrequency = "Settings\\DumpFrequency";
inline constexpr const char *kSettingSoftFrameRateControl = "Settings\\SoftFrameRateControl";
inline constexpr const char *kSettingPinNumber = "Settings\\PinNumber";
inline constexpr const char *kSettingSSEnable = "Settings\\SSEnable";
inline constexpr const char *kSettingSupportResolutionTo = "Settings\\SupportResolutionTo";
inline constexpr const char *kSettingAdjustDefaultFormat = "Settings\\AdjustDefaultFormat";
inline constexpr const char *kSettingServiceName = "Settings\\ServiceName";
inline constexpr const char *kSettingCorporationName = "Settings\\CorporationName";
inline constexpr const char *kDriverVersion = "DriverVersion";
inline constexpr const char *kSettingSTIDelay = "Settings\\STIDelay";
inline constexpr const char *kSettingEnableAE = "Settings\\EnableAE";
inline constexpr const char *kSettingBandwidth = "Settings\\Bandwidth";
inline constexpr const char *kSettingFirstTime = "Settings\\FirstTime";
inline constexpr const char *kSettingMirrorH = "Settings\\MirrorH";
inline constexpr const char *kSettingMirrorV = "Settings\\MirrorV";
inline constexpr const char *kSettingGpioSnapShot = "Settings\\GPIO_SnapShot";
inline constexpr const char *kSettingGpioFlip = "Settings\\GPIO_Flip";
inline constexpr const char *kSettingGpioPrivacy = "Settings\\GPIO_Privacy";
inline constexpr const char *kSettingFifo = "Settings\\FIFO";

// Work modes the driver knows; any other stored value counts as 0.
enum WorkMode : uint32_t {
    kWorkModeGeneric = 0,
    kWorkModeSensor = 1,
    kWorkModeRawCopy = 2,
    kWorkModeRawSensor = 3,
    kWorkModeVendor = 128,
    kWorkModeVendorRawCopy = 129,
    kWorkModeVendorGeneric = 130,
};
uint32_t NormalizeWorkMode(uint32_t stored);

struct DeviceSettings {
    uint32_t workMode = 0;
    uint32_t dumpFrequency = 0;
    uint32_t softFrameRateControl = 0;
    uint32_t pinNumber = 1;
    uint32_t ssEnable = 0;
    uint32_t supportResolutionTo = 0;
    uint32_t adjustDefaultFormat = 0;
    // Whether "Settings\WorkMode" could be read; without it the rest keep
    // their defaults.
    bool workModeRead = false;

    // 2 (capture and still) only for PinNumber 2.
    int pinCount() const { return pinNumber == 2 ? 2 : 1; }
    bool softFrameRate() const { return softFrameRateControl != 0; }
    bool selectiveSuspend() const { return ssEnable != 0; }
};

DeviceSettings ReadDeviceSettings(const RegistryAccessor &registry);

// "Settings\ServiceName", empty when missing. Names folders and the still
// file, so anything that could leave the folder ("/", "..") is refused.
std::string ReadServiceName(const RegistryAccessor &registry);

// Work-mode properties the rest of the driver branches on.
bool UsesVendorRequests(uint32_t workMode);     // register channel 1
bool LoadsFrameEntries(uint32_t workMode);
bool IdentifiesSensor(uint32_t workMode);
bool GenericFormats(uint32_t workMode);         // formats from the streaming descriptors

} // namespace nivcam
