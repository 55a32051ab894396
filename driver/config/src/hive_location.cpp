/*
 * Works out which hive file holds a device's configuration and loads it. Environment variables
 * take precedence over the standard locations, and one that is set but empty counts as unset.
 */
#include "nivcam/config/hive_location.h"

#include "nivcam/common/log.h"

#include <cstdio>
#include <cstdlib>

namespace nivcam {
namespace fs = std::filesystem;

fs::path DriverConfigDir()
{
    if (const char *dir = std::getenv(kConfigDirEnv); dir && *dir)
        return dir;
    return platform::registry::configDir("nivcam");
}

fs::path ModelHiveName(uint16_t vid, uint16_t pid)
{
    char name[32];
    // The file name is upper-case hex padded to four digits, so 0x12 and 0xABC give
    // "0012_0ABC.hive".
    std::snprintf(name, sizeof name, "%04X_%04X.hive", vid, pid);
    return name;
}

fs::path DeviceHivePath(uint16_t vid, uint16_t pid)
{
    // This override names one file, which then serves whatever vid and pid are passed.
    if (const char *file = std::getenv(kHiveEnv); file && *file)
        return file;
    return DriverConfigDir() / "devices" / ModelHiveName(vid, pid);
}

std::shared_ptr<platform::registry::Hive> OpenDeviceHive(uint16_t vid, uint16_t pid)
{
    auto hive = std::make_shared<platform::registry::Hive>(DeviceHivePath(vid, pid));
    // No load status is passed on as an error: the caller gets a hive object in each case, and a
    // failure shows only in the log.
    switch (hive->load()) {
    case platform::registry::LoadStatus::Loaded: break;
    case platform::registry::LoadStatus::NoFile:
        logf("no configuration for %04x:%04x at %s; using defaults", vid, pid, hive->file().c_str());
        break;
    case platform::registry::LoadStatus::Damaged:
        logf("configuration %s was damaged and moved aside; using defaults", hive->file().c_str());
        break;
    case platform::registry::LoadStatus::Unreadable:
        logf("configuration %s cannot be read; using defaults", hive->file().c_str());
        break;
    }
    return hive;
}

} // namespace nivcam
