#pragma once
// `deviceCtrlValues`: the device's 32-bit control values by key, shared by
// the property providers, the auto-exposure step and the stream (which
// writes the white balance back at stop). Thread-safe.

#include "nivcam/config/sensor_config.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace nivcam {

enum DeviceCtrlKey : uint32_t {
    kCtrlExposureLevel = 0x400, // exposure * 100; never below 100 in manual mode
    kCtrlReadOnly800 = 0x800,
    kCtrlHalves = 0x1000,       // two 16-bit halves, read only
    kCtrlExposureMode = 0x2000,
    kCtrlMirror = 0x8000,
    kCtrlFlip = 0x10000,
    kCtrlAutoWhiteBalance = 0x10001,
    kCtrlRedGain = 0x10002,
    kCtrlBlueGain = 0x10003,
    kCtrlGreenGain = 0x10004,
    kCtrlScratch = 0x10007,     // set and read back only
};

class DeviceCtrlValues {
public:
    DeviceCtrlValues();

    // Unknown keys read 0.
    uint32_t Get(uint32_t key) const;
    // Unknown and read-only keys are ignored; false then.
    bool Set(uint32_t key, uint32_t value);
    // Driver-internal update of a read-only key.
    void SetInternal(uint32_t key, uint32_t value);

    // Start values of mirror, flip and white balance.
    void LoadFrom(const DeviceConfiguration &config);

private:
    mutable std::mutex mutex_;
    std::map<uint32_t, uint32_t> values_;
};

} // namespace nivcam
