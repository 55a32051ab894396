#pragma once
// A serial port over termios, opened the way a device that must not be
// shared is opened: exclusive (TIOCEXCL and an flock() that other programs
// see too), non-blocking, raw, no flow control. Reads and writes never
// block; waitForComm() is the one place a monitor thread sleeps, on the port
// and on a set of events at once.

#include "platform/serial/event.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>

namespace platform::serial {

struct LineSettings {
    int baud = 19200;
    char parity = 'N'; // 'N', 'E' or 'O'
    int dataBits = 8;  // 5..8
    int stopBits = 1;  // 1 or 2
};

// Communication events a monitor can watch.
enum CommEvent : unsigned {
    kRxChar = 1u << 0,    // a byte arrived
    kCtsChange = 1u << 1, // the CTS line changed
    kHangup = 1u << 2,    // the device went away (unplugged, pty closed)
};

class Port {
public:
    Port() = default;
    ~Port();
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    // False with error() set: missing device, no permission (naming the
    // dialout group), or in use by another program.
    bool open(const std::string &device);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string &device() const { return device_; }

    // Raw mode with these line settings, receiver on, modem lines ignored,
    // no hardware or software flow control.
    bool configure(const LineSettings &settings);
    // RTS on; a driver without modem lines (a pseudo-terminal) counts as done.
    bool setRts(bool on);
    // TIOCM_* bits, or nullopt when the driver has no modem lines.
    std::optional<int> modemLines() const;
    // Drops what is queued in both directions.
    bool purge();
    size_t bytesWaiting() const;

    // Reads what is there without waiting: the count, 0 when nothing is
    // waiting, -1 on error or hangup (see hungUp()).
    ssize_t read(uint8_t *data, size_t size);
    // Writes all bytes, waiting for room up to timeoutMs in all.
    bool write(const uint8_t *data, size_t size, int timeoutMs);
    bool hungUp() const { return hungUp_; }

    // Sleeps until one of `events` is set or the port has a watched
    // communication event. The port counts as one more event at index
    // portSlot of the combined order (events before it win when several are
    // ready). Returns the combined index, or -1 on time-out; `comm` gets the
    // port's events when the port's index is returned. CTS changes are
    // found by polling the modem lines where the driver has them.
    int waitForComm(std::span<const Event *const> events, size_t portSlot, unsigned mask,
                    int timeoutMs, unsigned &comm);

    const std::string &error() const { return error_; }
    int errorCode() const { return errno_; }

private:
    bool fail(const char *what, int err);

    int fd_ = -1;
    std::string device_;
    std::string error_;
    int errno_ = 0;
    bool hungUp_ = false;
    std::optional<int> lastLines_;
};

// A message for a failed open of `device` with errno err, telling the
// user what to do (the dialout group for permissions, the other program
// for a busy port).
std::string describeOpenError(const std::string &device, int err);

} // namespace platform::serial
