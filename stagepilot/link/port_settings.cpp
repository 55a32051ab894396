/*
 * Finds the device for a COM number and stores the user's choice. device() asks its sources afresh
 * on each call and returns the first answer. Overrides live in memory while store() writes the
 * hive file alone, so a stored device stays hidden as long as an override or a filled environment
 * variable exists for that port.
 */
#include "link/port_settings.h"

#include "platform/registry/hive.h"
#include "platform/serial/port_names.h"

#include <cstdlib>

namespace stagepilot {

namespace {
std::string valueName(int port) { return "COM" + std::to_string(port); }
} // namespace

PortSettings::PortSettings(std::filesystem::path hiveFile, std::filesystem::path devRoot)
    : hiveFile_(std::move(hiveFile)), devRoot_(std::move(devRoot))
{
}

std::filesystem::path PortSettings::defaultHiveFile()
{
    return platform::registry::configDir("stagepilot") / "settings.reg";
}

void PortSettings::setOverride(int port, const std::string &device) { overrides_[port] = device; }

bool PortSettings::parseOverride(const std::string &text)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq + 1 >= text.size())
        return false;
    std::string name = text.substr(0, eq);
    // COM3=/dev/ttyS0 and 3=/dev/ttyS0 both leave "3" here and set port 3; mixed case such as Com3
    // keeps its four characters and is refused below.
    if (name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("com", 0) == 0))
        name = name.substr(3);
    if (name.size() != 1 || name[0] < '1' || name[0] > '4')
        return false;
    setOverride(name[0] - '0', text.substr(eq + 1));
    return true;
}

std::string PortSettings::device(int port) const
{
    if (port < 1 || port > 4)
        return {};
    // An override ends the search even when it holds an empty string; an empty environment
    // variable or stored value does not.
    if (auto it = overrides_.find(port); it != overrides_.end())
        return it->second;
    if (const char *env = std::getenv(("STAGEPILOT_" + valueName(port)).c_str()); env && *env)
        return env;
    // Read each time: the user may have edited the file since the start.
    platform::registry::Hive hive(hiveFile_);
    hive.load();
    const std::string stored = hive.string(kPortsKey, valueName(port), "");
    if (!stored.empty())
        return stored;
    const auto devices = platform::serial::defaultDevices(devRoot_);
    // With two devices found, port 2 is devices[1] and port 3 gets an empty string.
    if (static_cast<size_t>(port) <= devices.size())
        return devices[static_cast<size_t>(port) - 1];
    return {};
}

bool PortSettings::store(int port, const std::string &device, std::string &error) const
{
    platform::registry::Hive hive(hiveFile_);
    hive.load();
    hive.setValue(kPortsKey, valueName(port), device);
    if (!hive.save()) {
        error = hive.errorString();
        return false;
    }
    return true;
}

} // namespace stagepilot
