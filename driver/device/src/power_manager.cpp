#include "nivcam/device/power_manager.h"

namespace nivcam {

PowerManager::PowerManager(usb::UsbBackend &backend,
                           std::function<NTSTATUS(DevicePowerState, DevicePowerState)> setPower)
    : backend_(backend), setPower_(std::move(setPower))
{
}

PowerManager::~PowerManager() { StopIdling(); }

bool PowerManager::Init(bool selectiveSuspendEnabled)
{
    // Resuming a link that is not suspended is harmless and tells whether the
    // backend can suspend at all.
    possible_ = selectiveSuspendEnabled && backend_.SetSuspended(false) != STATUS_NOT_SUPPORTED;
    return possible_;
}

void PowerManager::StartIdling()
{
    if (!possible_)
        return;
    idling_ = true;
    idleTimer_.Set(kIdlePeriod, kIdlePeriod, [this] { onIdleTimer(); });
}

void PowerManager::onIdleTimer()
{
    if (openFilters_.load() > 0 || !idling_.load() || busy_.load())
        return;
    if (workItem_.Queue([this] { sendIdleRequest(); }))
        idleTimer_.Cancel();
}

void PowerManager::sendIdleRequest()
{
    {
        std::lock_guard lock(mutex_);
        if (idleRequestPending_ || !idling_.load())
            return;
        idleRequestPending_ = true;
    }
    // The bus calls back at once: the device may sleep now.
    NTSTATUS s = STATUS_SUCCESS;
    if (state_.load() == PowerDeviceD0) {
        s = setPower_(PowerDeviceD2, PowerDeviceD0);
        if (NT_SUCCESS(s))
            state_ = PowerDeviceD2;
    }
    if (!NT_SUCCESS(s))
        completeIdleRequest(s);
}

void PowerManager::completeIdleRequest(NTSTATUS status)
{
    {
        std::lock_guard lock(mutex_);
        if (!idleRequestPending_)
            return;
        idleRequestPending_ = false;
    }
    if (!NT_SUCCESS(status) && status != STATUS_DEVICE_POWERED_OFF && status != STATUS_NOT_SUPPORTED &&
        status != STATUS_CANCELLED && status != STATUS_POWER_STATE_INVALID)
        WakeToD0();
    if (idling_.load())
        idleTimer_.Set(kIdlePeriod, kIdlePeriod, [this] { onIdleTimer(); });
}

bool PowerManager::IdleRequestPending() const
{
    std::lock_guard lock(mutex_);
    return idleRequestPending_;
}

void PowerManager::StopIdling()
{
    idling_ = false;
    idleTimer_.CancelAndWait();
    workItem_.Wait(ks::Milliseconds(11000));
    // Cancelling the idle request completes it; the device comes back to D0
    // through WakeToD0 by whoever needs it.
    completeIdleRequest(STATUS_CANCELLED);
}

NTSTATUS PowerManager::WakeToD0()
{
    const DevicePowerState old = state_.load();
    if (old == PowerDeviceD0 || systemPowerDown_.load())
        return STATUS_SUCCESS;
    NTSTATUS s = setPower_(PowerDeviceD0, old);
    if (NT_SUCCESS(s))
        state_ = PowerDeviceD0;
    return s;
}

void PowerManager::FilterOpened()
{
    ++openFilters_;
    if (idling_.load()) {
        StopIdling();
        WakeToD0();
        StartIdling();
    }
}

void PowerManager::FilterClosed() { --openFilters_; }

} // namespace nivcam
