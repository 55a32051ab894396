#pragma once
// The reader of the control interface's status interrupt endpoint. One
// transfer at a time; after each completion a one-second timer resubmits it.
// A snapshot-button release reported by the streaming interface latches a
// flag that the snapshot monitor consumes.

#include "nivcam/ks/timer.h"
#include "nivcam/usb/backend.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace nivcam {

class StatusReader {
public:
    // `present` tells whether the device is still there (not removed).
    StatusReader(usb::UsbBackend &backend, uint8_t endpoint, uint16_t maxPacketSize, uint8_t streamingInterface,
                 std::function<bool()> present);
    ~StatusReader(); // stops

    NTSTATUS Start();
    // Cancels the timer and the transfer and waits for its completion.
    void Stop();
    bool Running() const;

    // True once after a release was reported (test-and-clear).
    bool TakeSnapshotReleased() { return snapshotReleased_.exchange(false); }
    bool SnapshotReleasedLatched() const { return snapshotReleased_.load(); }
    uint64_t Completions() const { return completions_.load(); }

    static constexpr ks::Milliseconds kResubmitDelay{1000};

private:
    void onComplete(usb::UsbTransfer &t);    // backend's event thread
    void resubmit();                         // timer thread
    NTSTATUS submitLocked();

    usb::UsbBackend &backend_;
    uint8_t streamingInterface_;
    std::function<bool()> present_;
    std::vector<uint8_t> buffer_;
    usb::UsbTransfer transfer_;
    ks::Timer timer_;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool running_ = false;
    bool stopping_ = false;
    bool pending_ = false;       // transfer submitted and not completed
    bool lastCompleted_ = true;
    std::atomic<bool> snapshotReleased_{false};
    std::atomic<uint64_t> completions_{0};
};

// Whether a status packet is the streaming interface's snapshot release.
bool IsSnapshotRelease(const uint8_t *packet, size_t length, uint8_t streamingInterface);

} // namespace nivcam
