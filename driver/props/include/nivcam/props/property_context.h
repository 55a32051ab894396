#pragma once
// What the property providers and the auto exposure are built from: the
// device's chip, driver key, sensor and control values, and the few device
// actions they trigger (set by the device at start).

#include "nivcam/common/chip_access.h"
#include "nivcam/config/registry_accessor.h"
#include "nivcam/config/sensor_config.h"
#include "nivcam/props/device_ctrl_values.h"
#include "nivcam/props/sensor_object.h"

#include <cstdint>
#include <functional>

namespace nivcam {

struct DroppedFrameCounts {
    int64_t pictureNumber = 0;
    int64_t dropCount = 0;
    uint32_t averageFrameSize = 0;
};

struct PropertyHooks {
    // Video control trigger on the still pin. Any thread.
    std::function<void()> requestStill;
    // Private sub-id 40: capture a still of this size to the still file.
    std::function<NTSTATUS(uint32_t width, uint32_t height)> captureToFile;
    // Private sub-id 18: the streaming alternate setting's bandwidth changed.
    std::function<void(uint32_t bandwidth)> bandwidthChanged;
    // Private sub-id 42.
    std::function<uint32_t()> deviceCounter;
    std::function<DroppedFrameCounts()> droppedFrames;
    // Waits of the white-balance sequence (tests replace it).
    std::function<void(uint32_t milliseconds)> sleep;
};

struct PropertyContext {
    ChipAccess &chip;
    RegistryAccessor &registry;
    DeviceCtrlValues &values;
    SensorObject &sensor;
    SensorConfig *sensorConfig = nullptr; // null without a sensor identity
    uint32_t workMode = 0;
    uint32_t chipId = 38;
    bool highSpeed = true;
    int pinCount = 1;
    PropertyHooks hooks;
    // Work modes 0 and 130 until "Settings\FirstTime" is 0: the ranges read
    // from the device are stored as registry records. Set while the
    // dispatcher is built.
    bool storeRanges = false;

    // "ChipConfig\Sensor\<name>\" or "" when no sensor was identified.
    std::string SensorPrefix() const
    {
        std::string key = sensorConfig ? sensorConfig->SensorKey() : std::string();
        return key.empty() ? key : key + "\\";
    }
    void Sleep(uint32_t ms) const;
};

} // namespace nivcam
