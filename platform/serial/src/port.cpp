/*
 * Drives a tty as a raw, non-blocking serial line that is claimed exclusively while open. open()
 * has to succeed before configure() and the transfer calls, which all work on fd_; waitForComm()
 * sleeps until the port or an event needs attention, and read() then fetches the bytes. Failed
 * calls leave a code in errno_ and a text in error_. hungUp_ is shared: read(), write() and
 * waitForComm() set it, and the next open() clears it.
 */
#include "platform/serial/port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace platform::serial {

namespace {

// Modem lines are polled this often while CTS is watched.
constexpr int kModemPollMs = 50;

// Only an exact match counts: 19200 gives B19200, while 12345 gives nullopt, which configure()
// turns into EINVAL.
std::optional<speed_t> speedFor(int baud)
{
    static constexpr std::pair<int, speed_t> kSpeeds[] = {
        {1200, B1200},   {2400, B2400},     {4800, B4800},     {9600, B9600},
        {19200, B19200}, {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400},
    };
    for (const auto &[b, s] : kSpeeds)
        if (b == baud)
            return s;
    return std::nullopt;
}

} // namespace

std::string describeOpenError(const std::string &device, int err)
{
    std::string text = device + ": " + std::strerror(err);
    switch (err) {
    case EACCES:
    case EPERM:
        text += ". Serial ports belong to the 'dialout' group: add your user to it "
                "(sudo usermod -aG dialout $USER), then log out and in again.";
        break;
    case EBUSY:
    case EWOULDBLOCK:
        text += ". Another program has the port open; close it first.";
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        text += ". Is the microscope's serial adapter plugged in?";
        break;
    default:
        break;
    }
    return text;
}

Port::~Port() { close(); }

// Returns false so that a caller can record the error and leave in one statement. err is passed by
// value, so later library calls that change errno do not affect it.
bool Port::fail(const char *what, int err)
{
    errno_ = err;
    error_ = std::string(what) + ": " + std::strerror(err);
    return false;
}

bool Port::open(const std::string &device)
{
    close();
    device_ = device;
    hungUp_ = false;
    // O_NONBLOCK keeps open() from waiting for a carrier signal and also governs the later reads
    // and writes. O_NOCTTY stops the device from becoming the controlling terminal of the process.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errno_ = errno;
        error_ = describeOpenError(device, errno_);
        return false;
    }
    // TIOCEXCL keeps other openers out but not root; the lock covers
    // every program that locks before use, whoever runs it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        // flock() reports a lock held elsewhere as EWOULDBLOCK; it is stored as EBUSY so that
        // callers see one code for a port in use. The code is saved before ::close(), which may
        // change errno.
        errno_ = errno == EWOULDBLOCK ? EBUSY : errno;
        error_ = describeOpenError(device, errno_);
        ::close(fd);
        return false;
    }
    if (!::isatty(fd)) {
        errno_ = ENOTTY;
        error_ = describeOpenError(device, ENOTTY);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // The baseline that waitForComm() compares CTS against. It is nullopt when the device has no
    // modem lines, and that turns CTS watching off.
    lastLines_ = modemLines();
    error_.clear();
    errno_ = 0;
    return true;
}

void Port::close()
{
    // Makes a repeated close harmless; open() and the destructor both call this without checking
    // first.
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool Port::configure(const LineSettings &s)
{
    // The current settings are the starting point, and nothing reaches the device until
    // tcsetattr(), so refused settings leave the line as it was.
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return fail("tcgetattr", errno);
    const auto speed = speedFor(s.baud);
    if (!speed || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2) ||
        (s.parity != 'N' && s.parity != 'E' && s.parity != 'O'))
        return fail("line settings", EINVAL);
    ::cfmakeraw(&tio);
    // The fields are cleared before new bits are ORed in. CSIZE spans several bits, so without
    // this a CS7 laid over an existing CS8 would still read as CS8.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // The range check above keeps the index within 0 to 3: 8 data bits pick kSizes[3], which is
    // CS8. CREAD enables the receiver, and CLOCAL makes the driver ignore the carrier line.
    tio.c_cflag |= kSizes[s.dataBits - 5] | CREAD | CLOCAL;
    // PARENB alone means even parity; PARODD on top of it makes it odd.
    if (s.parity != 'N')
        tio.c_cflag |= PARENB | (s.parity == 'O' ? PARODD : 0);
    if (s.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at zero a read returns at once, giving 0 when no byte waits. read() relies on this
    // to tell an idle line from an error.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, *speed);
    ::cfsetospeed(&tio, *speed);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
        return fail("tcsetattr", errno);
    return true;
}

bool Port::setRts(bool on)
{
    const int bit = TIOCM_RTS;
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return true;
    // Devices without modem lines, such as a pseudo-terminal, answer with these codes; the request
    // then counts as done.
    if (errno == ENOTTY || errno == EINVAL)
        return true;
    return fail("TIOCMBIS", errno);
}

std::optional<int> Port::modemLines() const
{
    int lines = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &lines) != 0)
        return std::nullopt;
    return lines;
}

bool Port::purge()
{
    if (::tcflush(fd_, TCIOFLUSH) != 0)
        return fail("tcflush", errno);
    return true;
}

size_t Port::bytesWaiting() const
{
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0 || n < 0)
        return 0;
    return static_cast<size_t>(n);
}

// Returns the number of bytes read, 0 when nothing waits, or -1 after recording an error.
ssize_t Port::read(uint8_t *data, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n > 0)
            return n;
        // Raw mode without VMIN reads 0 when nothing waits; a hangup shows
        // in poll() or as EIO.
        if (n == 0) {
            // Once the line has hung up, an empty read becomes EIO; otherwise a caller could take
            // a lost device for an idle one and go on waiting.
            if (!hungUp_)
                return 0;
            fail("read", EIO);
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        if (errno == EIO)
            hungUp_ = true;
        fail("read", errno);
        return -1;
    }
}

// Succeeds only when all bytes were accepted by the driver. timeoutMs limits the whole call, not
// each piece; on a timeout, part of the data may already have been sent.
bool Port::write(const uint8_t *data, size_t size, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            if (errno == EIO)
                hungUp_ = true;
            return fail("write", errno);
        }
        // Reached when the output buffer is full. The result of poll() is not needed, because the
        // next ::write() shows whether there is room, an error or still EAGAIN.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return fail("write", ETIMEDOUT);
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

// Returns the index of the first ready slot, or -1 on timeout or error. The port takes position
// portSlot among the events and pushes later ones back by one: with three events and portSlot 1,
// the slots are event 0, port, event 1, event 2, so the last event returns 3.
int Port::waitForComm(std::span<const Event *const> events, size_t portSlot, unsigned mask,
                      int timeoutMs, unsigned &comm)
{
    comm = 0;
    // A slot past the end puts the port last.
    portSlot = std::min(portSlot, events.size());
    std::vector<pollfd> fds;
    for (size_t i = 0; i <= events.size(); ++i) {
        // poll() skips a negative descriptor, so a port already known to be hung up does not wake
        // every later wait. With no events requested, poll() still reports hangup and errors.
        if (i == portSlot)
            fds.push_back({hungUp_ ? -1 : fd_, static_cast<short>((mask & kRxChar) ? POLLIN : 0), 0});
        if (i < events.size())
            fds.push_back({events[i]->fd(), POLLIN, 0});
    }
    // poll() has no event for a CTS change, so the lines are queried between short sleeps instead.
    const bool pollCts = (mask & kCtsChange) && lastLines_.has_value();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int wait = timeoutMs;
        if (timeoutMs >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start).count();
            // Clamped at zero because poll() takes a negative time as no limit.
            wait = static_cast<int>(std::max<int64_t>(0, timeoutMs - spent));
        }
        // Cuts the sleep into slices: a 5000 ms wait becomes polls of at most 50 ms, and an
        // endless one is sliced too.
        if (pollCts)
            wait = wait < 0 ? kModemPollMs : std::min(wait, kModemPollMs);
        const int n = ::poll(fds.data(), fds.size(), wait);
        if (n < 0 && errno != EINTR)
            return fail("poll", errno), -1;
        // Slots are checked in order, so a lower one wins when several are ready. After EINTR n is
        // negative and the loop is skipped.
        for (size_t i = 0; n > 0 && i < fds.size(); ++i) {
            const short r = fds[i].revents;
            if (!r)
                continue;
            if (i != portSlot)
                return static_cast<int>(i);
            // A hangup is reported whatever mask asks for.
            if (r & (POLLHUP | POLLERR | POLLNVAL)) {
                hungUp_ = true;
                comm |= kHangup;
            }
            if ((r & POLLIN) && (mask & kRxChar))
                comm |= kRxChar;
            if (comm)
                return static_cast<int>(i);
        }
        if (pollCts) {
            const auto lines = modemLines();
            // XOR leaves the bits that differ, and the mask keeps CTS alone; a change on another
            // line only refreshes the baseline below.
            if (lines && ((*lines ^ *lastLines_) & TIOCM_CTS)) {
                lastLines_ = lines;
                comm |= kCtsChange;
                return static_cast<int>(portSlot);
            }
            lastLines_ = lines ? lines : lastLines_;
        }
        // Checked after polling, so a timeout of 0 still looks at every slot once.
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() - start >=
                                  std::chrono::milliseconds(timeoutMs))
            return -1;
    }
}

} // namespace platform::serial
