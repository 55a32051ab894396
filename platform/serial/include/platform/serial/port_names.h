#pragma once
// Where "COM1".."COM4" point when the user has not said: the serial devices
// of this machine in a fixed order, so that a single USB serial adapter
// becomes COM1 without any configuration.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::serial {

// Up to `count` devices under devRoot: serial/by-id/* (by name), then
// ttyUSB*, ttyACM*, ttyS* (by number). A device reached by several names
// is listed once, under its first name.
std::vector<std::string> defaultDevices(const std::filesystem::path &devRoot = "/dev",
                                        size_t count = 4);

} // namespace platform::serial
