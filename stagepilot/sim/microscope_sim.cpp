/*
 * Plays a motorised stage at the far end of a pseudo-terminal: a worker thread reads bytes from
 * the master side, cuts them into 4-byte commands, answers them and moves the axes as time passes.
 * Each pass of run() reads, handles, advances the motion and then wakes the waiters, so waiting
 * callers see progress without polling. mutex_ guards the motion state and the records, and run()
 * lets go of it only around the poll, read or sleep. start() comes first, path() then names the
 * side to open, and stop() joins the thread before the pty is closed.
 */
#include "sim/microscope_sim.h"

#include "protocol/reply_parser.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace stagepilot::sim {

namespace {

// With a quiet line this is also roughly how long a due reply, a stop or an unplug can wait to be
// noticed.
constexpr int kPollMs = 5;

// Packs an axis number and its speed byte into one reply value: axis 1 at speed 10 gives
// 0x00010A00, which is 68096.
int32_t speedValue(uint8_t second, uint8_t speed)
{
    return static_cast<int32_t>(static_cast<uint32_t>(second) << 16 | static_cast<uint32_t>(speed) << 8);
}

} // namespace

// Targets start equal to the positions, so a fresh simulator counts as idle and the first
// advance() moves nothing.
MicroscopeSim::MicroscopeSim(SimConfig config) : config_(std::move(config))
{
    pos_[0] = target_[0] = config_.x;
    pos_[1] = target_[1] = config_.y;
    pos_[2] = target_[2] = config_.z;
    objective_ = config_.objective;
    light_ = config_.light;
}

MicroscopeSim::~MicroscopeSim() { stop(); }

// The steady clock never runs backwards, so advance() cannot get a negative time step when the
// system time is changed.
int64_t MicroscopeSim::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Caller holds mutex_ and has closed the previous master, because master_ is simply overwritten.
bool MicroscopeSim::openPty()
{
    // Non-blocking, so that a full line cannot hang send() while it holds mutex_.
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
        // The text is built before close(), which may change errno.
        error_ = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // Raw from the start: an echoing line discipline would send our own
    // replies back to us before the program has set the line up.
    const char *slaveName = ptsname(fd);
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios tio{};
        tcgetattr(slave, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, B19200);
        cfsetospeed(&tio, B19200);
        tcsetattr(slave, TCSANOW, &tio);
        ::close(slave);
    }
    master_ = fd;
    path_ = slaveName;
    // Half a command from an earlier pty must not be joined to the first bytes of this one.
    partial_.clear();
    if (!config_.linkPath.empty()) {
        std::error_code ec;
        const std::filesystem::path link = config_.linkPath;
        // The link is built under a second name and renamed over the old one, so a program opening
        // it finds the old or the new target, never a gap. A leftover temporary is removed first
        // because create_symlink fails on an existing name.
        const std::filesystem::path tmp = link.string() + ".new";
        std::filesystem::remove(tmp, ec);
        std::filesystem::create_symlink(path_, tmp, ec);
        if (!ec)
            std::filesystem::rename(tmp, link, ec);
        // A failed link only leaves a message: the pty works and path() still names it.
        if (ec)
            error_ = "cannot point " + link.string() + " at " + path_ + ": " + ec.message();
    }
    return true;
}

// Caller holds mutex_. Replies still waiting for a nosepiece turn are dropped, so they cannot turn
// up on the next pty.
void MicroscopeSim::closePty()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
    pending_.clear();
}

bool MicroscopeSim::start()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return true;
    if (!openPty())
        return false;
    running_ = true;
    // Set before the thread starts, otherwise the first step would be measured from time zero.
    lastAdvanceMs_ = nowMs();
    thread_ = std::thread([this] { run(); });
    return true;
}

void MicroscopeSim::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        running_ = false;
    }
    // Wakes an unplug() that is waiting for the thread, since the thread may leave without serving
    // it.
    changed_.notify_all();
    // Joined without the lock, because run() needs mutex_ once more to see that running_ is false.
    thread_.join();
    std::lock_guard lock(mutex_);
    closePty();
    if (!config_.linkPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(config_.linkPath, ec);
    }
}

std::string MicroscopeSim::path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

void MicroscopeSim::setSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
    // A turn that was under way when the silence began stays unanswered even after it ends.
    if (silent)
        pending_.clear();
}

void MicroscopeSim::unplug()
{
    std::unique_lock lock(mutex_);
    if (!running_) {
        closePty();
        return;
    }
    // The thread may be inside poll() on the descriptor: it closes it.
    unplugRequested_ = true;
    // Returns once run() has closed the descriptor, so the line is really gone for the caller.
    changed_.wait(lock, [&] { return !unplugRequested_ || !running_; });
}

bool MicroscopeSim::plug()
{
    std::lock_guard lock(mutex_);
    if (master_ >= 0)
        return true;
    return openPty();
}

// Goes through send(), so the bytes are lost while the simulator is silent or unplugged.
void MicroscopeSim::inject(const std::string &bytes)
{
    std::lock_guard lock(mutex_);
    send(bytes);
}

std::string MicroscopeSim::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<Command> MicroscopeSim::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

size_t MicroscopeSim::unknownCommands() const
{
    std::lock_guard lock(mutex_);
    return unknown_;
}

// Leaves the unknown count and any half-received command alone.
void MicroscopeSim::clearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    commands_.clear();
}

// n counts from the start or the last clearReceived(), and includes framed commands that could not
// be decoded.
bool MicroscopeSim::waitForCommands(size_t n, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return commands_.size() >= n; });
}

// Idle also means that no nosepiece reply is outstanding, which state().moving does not tell.
bool MicroscopeSim::waitUntilIdle(int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (int i = 0; i < 3; ++i)
            if (std::lround(pos_[i]) != target_[i])
                return false;
        return pending_.empty();
    });
}

SimState MicroscopeSim::state() const
{
    std::lock_guard lock(mutex_);
    SimState s;
    s.x = static_cast<int32_t>(std::lround(pos_[0]));
    s.y = static_cast<int32_t>(std::lround(pos_[1]));
    s.z = static_cast<int32_t>(std::lround(pos_[2]));
    s.targetX = target_[0];
    s.targetY = target_[1];
    s.targetZ = target_[2];
    s.objective = objective_;
    s.light = light_;
    s.focusTracking = tracking_;
    s.moving = s.x != s.targetX || s.y != s.targetY || s.z != s.targetZ;
    return s;
}

// Caller holds mutex_.
void MicroscopeSim::send(const std::string &bytes)
{
    if (master_ < 0 || silent_)
        return;
    size_t done = 0;
    // A full line is retried after 1 ms, for at most 200 writes in all; what is left then is
    // dropped, so an unread pty cannot hold mutex_ forever.
    for (int tries = 0; done < bytes.size() && tries < 200; ++tries) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        else
            ::usleep(1000);
    }
}

// Caller holds mutex_.
void MicroscopeSim::handle(const Command &cmd, int64_t now)
{
    const auto decoded = decodeCommand(cmd);
    if (!decoded) {
        ++unknown_;
        return;
    }
    if (decoded->isQuery) {
        switch (decoded->query) {
        case Query::Contact:
            send(encodeReply(ReplyTag::RQST, {}));
            break;
        case Query::Release:
            send(encodeReply(ReplyTag::RETN, {}));
            break;
        case Query::Ranges:
            send(encodeReply(ReplyTag::RANG, {config_.ranges.begin(), config_.ranges.end()}));
            break;
        case Query::Speeds:
            send(encodeReply(ReplyTag::SPED, {speedValue(1, config_.xSpeed), speedValue(2, config_.ySpeed),
                                              speedValue(3, config_.zSpeed), speedValue(4, 5),
                                              config_.focusOffset}));
            break;
        case Query::State:
            send(encodeReply(ReplyTag::STAT, {static_cast<int32_t>(std::lround(pos_[0])),
                                              static_cast<int32_t>(std::lround(pos_[1])),
                                              static_cast<int32_t>(std::lround(pos_[2])), objective_,
                                              light_}));
            break;
        // Answers with the configured start values, while State above reports where the axes are
        // now.
        case Query::Initial:
            send(encodeReply(ReplyTag::INIT, {config_.x, config_.y, config_.z, config_.objective}));
            break;
        }
        return;
    }
    const int32_t v = decoded->value;
    const auto move = [&](int axis, int sign, ReplyTag tag) {
        const int32_t range = config_.ranges[static_cast<size_t>(axis)];
        // Steps add to the target, not to the position, so quick commands are not lost: from 1000,
        // steps of 1, 36 and 70 give 1107 even if the motor has not moved yet. Beyond an end the
        // target stops at 0 or the range.
        target_[axis] = std::clamp<int32_t>(target_[axis] + sign * v, 0, range);
        // A manual focus move cancels a running search, which then sends no result.
        if (axis == 2)
            focusing_ = false;
        // The reply names where the axis is going, so that the program's
        // own count and the microscope's agree after every command.
        send(encodeReply(tag, {target_[axis]}));
    };
    switch (decoded->operation) {
    case Operation::XTowardsZero: move(0, -1, ReplyTag::XVa); break;
    case Operation::XTowardsRange: move(0, 1, ReplyTag::XVa); break;
    case Operation::YTowardsZero: move(1, -1, ReplyTag::YVa); break;
    case Operation::YTowardsRange: move(1, 1, ReplyTag::YVa); break;
    case Operation::ZTowardsZero: move(2, -1, ReplyTag::ZVa); break;
    case Operation::ZTowardsRange: move(2, 1, ReplyTag::ZVa); break;
    case Operation::ObjectiveLower:
    case Operation::ObjectiveHigher: {
        if (v < 1 || v > 5)
            break;
        const int steps = std::abs(v - objective_);
        // The nosepiece is a ring of five: from 1 to 5 is four steps one way but one the other, so
        // the reply is due after one turn time. From 1 to 3 takes two.
        const int shortWay = std::min(steps, 5 - steps);
        pending_.push_back({now + int64_t{shortWay} * config_.turnMsPerPosition,
                            encodeReply(ReplyTag::Obj, {v})});
        // Changed at once, so a State query during the turn already names the new objective; only
        // the Obj reply is late.
        objective_ = v;
        break;
    }
    case Operation::SetLight:
        light_ = v;
        send(encodeReply(ReplyTag::LUM, {light_}));
        break;
    case Operation::FindFocus:
        target_[2] = std::clamp<int32_t>(config_.focusZ, 0, config_.ranges[2]);
        // The answer comes from advance() once Z arrives, so nothing is sent here.
        focusing_ = true;
        break;
    case Operation::FocusTracking:
        tracking_ = !tracking_;
        send(encodeReply(ReplyTag::ROF, {config_.focusOffset}));
        break;
    }
}

// Caller holds mutex_.
void MicroscopeSim::advance(int64_t now)
{
    // At 50000 counts a second a 5 ms pass moves an axis by up to 250 counts.
    const double step = config_.countsPerSecond * static_cast<double>(now - lastAdvanceMs_) / 1000.0;
    lastAdvanceMs_ = now;
    for (int i = 0; i < 3; ++i) {
        const double d = target_[i] - pos_[i];
        // Within one step the axis lands exactly on its target, so it cannot overshoot and swing
        // around it.
        pos_[i] = std::abs(d) <= step ? target_[i] : pos_[i] + (d > 0 ? step : -step);
    }
    if (focusing_ && std::lround(pos_[2]) == target_[2]) {
        focusing_ = false;
        send(encodeReply(ReplyTag::ZAF, {target_[2]}));
        send(encodeReply(ReplyTag::AFXX, {target_[2], 1, 0, 0, 0}));
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->dueMs <= now) {
            send(it->bytes);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

void MicroscopeSim::run()
{
    std::unique_lock lock(mutex_);
    while (running_) {
        // Copied under the lock; unplug() leaves closing to this thread, so the number stays valid
        // through poll and read.
        const int fd = master_;
        lock.unlock();
        char buf[256];
        ssize_t n = -1;
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            // With nobody on the other side the master reports a hangup at
            // once; sleep instead of spinning.
            if (::poll(&p, 1, kPollMs) > 0 && (p.revents & POLLIN))
                n = ::read(fd, buf, sizeof buf);
            else if (p.revents & POLLHUP)
                ::usleep(kPollMs * 1000);
        } else {
            ::usleep(kPollMs * 1000);
        }
        lock.lock();
        if (unplugRequested_) {
            closePty();
            unplugRequested_ = false;
            // Bytes read just before the plug was pulled are thrown away.
            n = -1;
        }
        if (n > 0) {
            received_.append(buf, static_cast<size_t>(n));
            partial_.append(buf, static_cast<size_t>(n));
            // Commands start with 0xC8; anything else before one is noise.
            while (partial_.size() >= 4) {
                if (static_cast<uint8_t>(partial_[0]) != kCommandLead) {
                    // Dropping one byte at a time finds the next lead byte. Up to three bytes stay
                    // for the next read: "hello" loses "h" and "e" and keeps "llo".
                    partial_.erase(0, 1);
                    ++unknown_;
                    continue;
                }
                Command cmd;
                for (size_t i = 0; i < 4; ++i)
                    cmd[i] = static_cast<uint8_t>(partial_[i]);
                partial_.erase(0, 4);
                commands_.push_back(cmd);
                handle(cmd, nowMs());
            }
        }
        advance(nowMs());
        changed_.notify_all();
    }
}

} // namespace stagepilot::sim
