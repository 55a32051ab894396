#include "nivcam/device/status_reader.h"

#include "nivcam/usb/uvc.h"

namespace nivcam {

bool IsSnapshotRelease(const uint8_t *p, size_t n, uint8_t streamingInterface)
{
    // bStatusType, bOriginator, bEvent (0: button), bValue (0: released).
    return n >= 4 && p[0] == uvc::kStatusVideoStreaming && p[1] == streamingInterface && p[3] == 0;
}

StatusReader::StatusReader(usb::UsbBackend &backend, uint8_t endpoint, uint16_t maxPacketSize,
                           uint8_t streamingInterface, std::function<bool()> present)
    : backend_(backend), streamingInterface_(streamingInterface), present_(std::move(present)), buffer_(maxPacketSize ? maxPacketSize : 16)
{
    transfer_.type = usb::UsbTransfer::Type::Interrupt;
    transfer_.endpoint = endpoint;
    transfer_.buffer = buffer_.data();
    transfer_.length = buffer_.size();
    transfer_.onComplete = [this](usb::UsbTransfer &t) { onComplete(t); };
}

StatusReader::~StatusReader() { Stop(); }

bool StatusReader::Running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

NTSTATUS StatusReader::submitLocked()
{
    pending_ = true;
    lastCompleted_ = false;
    NTSTATUS s = backend_.Submit(transfer_);
    if (s != STATUS_PENDING) {
        pending_ = false;
        lastCompleted_ = true;
    }
    return s;
}

NTSTATUS StatusReader::Start()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return STATUS_SUCCESS;
    stopping_ = false;
    NTSTATUS s = submitLocked();
    if (s != STATUS_PENDING)
        return s;
    running_ = true;
    return STATUS_SUCCESS;
}

void StatusReader::onComplete(usb::UsbTransfer &t)
{
    if (NT_SUCCESS(t.status) && IsSnapshotRelease(t.buffer, t.actualLength, streamingInterface_))
        snapshotReleased_ = true;
    completions_.fetch_add(1);
    std::lock_guard lock(mutex_);
    pending_ = false;
    lastCompleted_ = true;
    if (!stopping_ && t.status != STATUS_DEVICE_NOT_CONNECTED)
        timer_.Set(kResubmitDelay, [this] { resubmit(); });
    idle_.notify_all();
}

void StatusReader::resubmit()
{
    std::lock_guard lock(mutex_);
    if (stopping_ || !running_ || !lastCompleted_ || (present_ && !present_()))
        return;
    submitLocked();
}

void StatusReader::Stop()
{
    timer_.CancelAndWait();
    std::unique_lock lock(mutex_);
    stopping_ = true;
    if (pending_) {
        lock.unlock();
        backend_.Cancel(transfer_);
        lock.lock();
        idle_.wait(lock, [&] { return !pending_; });
    }
    running_ = false;
    lock.unlock();
    // A completion that raced the cancel may have armed the timer again.
    timer_.CancelAndWait();
}

} // namespace nivcam
