#pragma once
// One camera: created by Add, brought up once by Start (configuration, USB,
// chip identification, sensor, properties, status reader, filter factory),
// then Stop, Remove or SurpriseRemoval, and power changes in between.
//
// Threads: Start/Stop/Remove/SurpriseRemoval/SetPower come from the caller's
// (PnP) thread; the status reader completes on the backend's event thread;
// idle timer and work item run on their own threads.

#include "nivcam/config/device_settings.h"
#include "nivcam/config/registry_accessor.h"
#include "nivcam/config/sensor_config.h"
#include "nivcam/device/power_manager.h"
#include "nivcam/device/status_reader.h"
#include "nivcam/device/usb_link.h"
#include "nivcam/ks/filter.h"
#include "nivcam/props/auto_exposure.h"
#include "nivcam/props/device_ctrl_values.h"
#include "nivcam/props/property_context.h"
#include "nivcam/props/property_dispatcher.h"
#include "nivcam/props/sensor_object.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace nivcam {

struct CameraDeviceOptions {
    std::shared_ptr<platform::registry::Hive> hive; // the device's driver key
    std::filesystem::path configDir;                // replacement descriptors, dump folder
};

struct DeviceCapabilities {
    bool surpriseRemovalOK = false;
};

inline constexpr uint8_t kDefaultChipId = 38;

class CameraDevice {
public:
    // STATUS_INSUFFICIENT_RESOURCES when a part cannot be made.
    static NTSTATUS Add(std::unique_ptr<usb::UsbBackend> backend, CameraDeviceOptions options,
                        std::unique_ptr<CameraDevice> &device);
    ~CameraDevice(); // writes the mirror settings back, stops everything

    NTSTATUS Start();
    void Stop();
    void Remove();
    void SurpriseRemoval();
    NTSTATUS SetPower(DevicePowerState newState, DevicePowerState oldState);
    void QueryCapabilities(DeviceCapabilities &caps) const { caps.surpriseRemovalOK = true; }

    // A filter instance (the power manager wakes the device first).
    NTSTATUS OpenFilter(std::unique_ptr<ks::Filter> &filter);

    bool Started() const { return started_; }
    bool Removed() const { return removed_; }
    bool SurpriseRemoved() const { return surpriseRemoved_; }
    uint8_t ChipId() const { return chipId_; }
    uint16_t ChipVersion() const { return chipVersion_; }
    bool StatusPipeSnapshotAllowed() const { return statusPipeSnapshot_; }
    bool StillSwitchNeedsNoFormatChange() const { return stillNoFormatChange_; }
    bool ReturnedFromD3() const { return returnedFromD3_; }
    bool Powered() const { return powered_; }
    const DeviceSettings &Settings() const { return settings_; }
    const DeviceConfiguration &Configuration() const { return configuration_; }
    const std::string &ServiceName() const { return serviceName_; }

    UsbLink &Link() { return *link_; }
    usb::UsbBackend &Backend() { return *backend_; }
    RegistryAccessor *Registry() { return registry_.get(); }
    SensorConfig *Sensors() { return sensorConfig_.get(); }
    PowerManager &Power() { return *power_; }
    StatusReader *Status() { return statusReader_.get(); }
    ks::FilterFactory *Factory() { return factory_.get(); }
    ks::Event &PowerUpEvent() { return powerUp_; }
    SensorObject *Sensor() { return sensor_.get(); }
    PropertyDispatcher *Properties() { return dispatcher_.get(); }
    AutoExposure *Exposure() { return autoExposure_.get(); }
    DeviceCtrlValues &CtrlValues() { return ctrlValues_; }
    // Hooks of the property sets into the stream and still code; set before Start.
    PropertyHooks &Hooks() { return hooks_; }

private:
    CameraDevice(std::unique_ptr<usb::UsbBackend> backend, CameraDeviceOptions options);
    NTSTATUS startSteps();
    NTSTATUS identifyChip();
    void startStatusReader();
    bool statusReaderApplies() const;
    void stopStatusReader();
    void abandonStart();
    void releaseParts();

    std::unique_ptr<usb::UsbBackend> backend_;
    CameraDeviceOptions options_;
    std::unique_ptr<UsbLink> link_;
    std::unique_ptr<PowerManager> power_;
    std::unique_ptr<RegistryAccessor> registry_;
    std::unique_ptr<SensorConfig> sensorConfig_;
    std::unique_ptr<StatusReader> statusReader_;
    std::unique_ptr<ks::FilterFactory> factory_;
    DeviceCtrlValues ctrlValues_;
    PropertyHooks hooks_;
    std::unique_ptr<SensorObject> sensor_;
    std::unique_ptr<PropertyContext> propertyContext_;
    std::unique_ptr<PropertyDispatcher> dispatcher_;
    std::unique_ptr<AutoExposure> autoExposure_;

    DeviceSettings settings_;
    DeviceConfiguration configuration_;
    std::string serviceName_;
    uint8_t chipId_ = kDefaultChipId;
    uint16_t chipVersion_ = 0;

    // The device lock: start, stop and removal never overlap.
    std::recursive_mutex deviceMutex_;
    std::atomic<bool> started_{false};
    std::atomic<bool> removed_{false};
    std::atomic<bool> surpriseRemoved_{false};
    bool statusPipeSnapshot_ = true;
    bool stillNoFormatChange_ = false;
    std::atomic<bool> returnedFromD3_{false};
    std::atomic<bool> powered_{true};
    bool idlingMustRestart_ = false;
    ks::Event powerUp_{ks::Event::Reset::Manual, true};
};

} // namespace nivcam
