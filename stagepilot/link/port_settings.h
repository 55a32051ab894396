#pragma once
// Which device each of "COM1".."COM4" opens. In order: a command-line
// override, the STAGEPILOT_COMn environment variable, the value "COMn" under
// "Stagepilot\Ports" in Stagepilot's settings hive, and else the system's
// serial ports in their default order (so one USB adapter is COM1).

#include <filesystem>
#include <map>
#include <string>

namespace stagepilot {

inline constexpr const char *kPortsKey = "Stagepilot\\Ports";

class PortSettings {
public:
    explicit PortSettings(std::filesystem::path hiveFile = defaultHiveFile(),
                          std::filesystem::path devRoot = "/dev");
    // configDir("stagepilot") / "settings.reg"
    static std::filesystem::path defaultHiveFile();

    void setOverride(int port, const std::string &device);
    // "COM1=/dev/ttyUSB0" or "1=/dev/ttyUSB0"; false for anything else.
    bool parseOverride(const std::string &text);
    // The device for COMn (1..4); "" when there is none.
    std::string device(int port) const;
    // Stores the device for COMn in the hive; false with error when it could not.
    bool store(int port, const std::string &device, std::string &error) const;

private:
    std::filesystem::path hiveFile_;
    std::filesystem::path devRoot_;
    std::map<int, std::string> overrides_;
};

} // namespace stagepilot
