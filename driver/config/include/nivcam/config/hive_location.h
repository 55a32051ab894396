#pragma once
// Where a camera's driver key lives: one hive file per camera model under
// the driver's config dir, named by USB vendor and product id.
//
//   $NIVCAM_HIVE                       the hive file itself (tests, one-offs)
//   $NIVCAM_CONFIG_DIR                 the driver's config dir, else
//   $XDG_CONFIG_HOME/nivcam            (~/.config/nivcam)
//   <config dir>/devices/VVVV_PPPP.hive  VID/PID in upper-case hex

#include "nivcam/config/registry_accessor.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace nivcam {

inline constexpr const char *kHiveEnv = "NIVCAM_HIVE";
inline constexpr const char *kConfigDirEnv = "NIVCAM_CONFIG_DIR";

std::filesystem::path DriverConfigDir();
std::filesystem::path ModelHiveName(uint16_t vid, uint16_t pid); // "1B3F_2002.hive"
std::filesystem::path DeviceHivePath(uint16_t vid, uint16_t pid);

// Loads the device's hive. A missing file gives an empty key (every
// setting at its default); a damaged one is moved aside by the store.
std::shared_ptr<platform::registry::Hive> OpenDeviceHive(uint16_t vid, uint16_t pid);

} // namespace nivcam
