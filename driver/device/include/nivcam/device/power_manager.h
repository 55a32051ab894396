#pragma once
// USB selective suspend and the device power states. An idle timer (6 s,
// then every 6 s) queues a work item that sends the bus's idle request when
// no filter is open and no stream runs; the bus answers with the idle
// callback, which takes the device to D2. Opening a filter or starting a
// stream wakes it to D0 first.

#include "nivcam/ks/timer.h"
#include "nivcam/usb/backend.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace nivcam {

enum DevicePowerState : int { PowerDeviceUnspecified = 0, PowerDeviceD0 = 1, PowerDeviceD1, PowerDeviceD2, PowerDeviceD3 };

class PowerManager {
public:
    // `setPower(new, old)` is the device's SetPower handling (the power IRP).
    PowerManager(usb::UsbBackend &backend, std::function<NTSTATUS(DevicePowerState, DevicePowerState)> setPower);
    ~PowerManager();

    // Whether the link can be suspended at all (the backend supports it).
    bool Init(bool selectiveSuspendEnabled);
    bool SelectiveSuspendPossible() const { return possible_; }

    void StartIdling();
    // Cancels the timer, waits for the work item (11 s) and the idle request.
    void StopIdling();
    bool IdlingActive() const { return idling_.load(); }
    // Unless already in D0 or the system is powering down: to D0.
    NTSTATUS WakeToD0();

    void FilterOpened();
    void FilterClosed();
    int OpenFilters() const { return openFilters_.load(); }
    void SetBusy(bool busy) { busy_ = busy; }

    DevicePowerState State() const { return state_.load(); }
    void RecordState(DevicePowerState s) { state_ = s; }
    void SetSystemPoweringDown(bool v) { systemPowerDown_ = v; }
    bool SystemPoweringDown() const { return systemPowerDown_.load(); }
    // The idle request is pending (the device may be suspended).
    bool IdleRequestPending() const;

    static constexpr ks::Milliseconds kIdlePeriod{6000};

private:
    void onIdleTimer();  // timer thread
    void sendIdleRequest(); // work item
    void completeIdleRequest(NTSTATUS status);

    usb::UsbBackend &backend_;
    std::function<NTSTATUS(DevicePowerState, DevicePowerState)> setPower_;
    ks::Timer idleTimer_;
    ks::WorkItem workItem_;
    mutable std::mutex mutex_;
    bool possible_ = false;
    bool idleRequestPending_ = false;
    std::atomic<bool> idling_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> systemPowerDown_{false};
    std::atomic<int> openFilters_{0};
    std::atomic<DevicePowerState> state_{PowerDeviceD0};
};

} // namespace nivcam
