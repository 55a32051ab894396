/*
 * Carries commands and text from the callers to the serial port, and reply bytes from the port to
 * the owner, through one monitor thread. Writers leave their data under queueMutex_ and set an
 * event; monitor() wakes on it, takes the data and writes it with lock_ held. While a notification
 * waits for the owner, serveWrites() keeps that output going. Writes are accepted once open() and
 * then startMonitoring() have succeeded. No mutex is held while the owner is called, so it may
 * call back into the link.
 */
#include "link/serial_link.h"

#include "platform/serial/port_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace stagepilot {

using platform::serial::Event;
using platform::serial::kHangup;
using platform::serial::LineSettings;
using Clock = std::chrono::steady_clock;

namespace {

std::string defaultDevice(int portNumber)
{
    // Ports count from 1 and the list from 0: COM2 is devices[1], and with a single device present
    // it yields an empty string.
    const auto devices = platform::serial::defaultDevices();
    if (portNumber >= 1 && static_cast<size_t>(portNumber) <= devices.size())
        return devices[static_cast<size_t>(portNumber) - 1];
    return {};
}

} // namespace

std::string portErrorText(const std::string &call, const std::string &systemText, int port)
{
    char buf[1024];
    std::snprintf(buf, sizeof buf, "WARNING:  %s Failed with the following error: \n%s\nPort: %d\n",
                  call.c_str(), systemText.c_str(), port);
    return buf;
}

SerialLink::SerialLink() : resolver_(defaultDevice) {}

SerialLink::~SerialLink()
{
    stop();
    std::lock_guard lock(lock_);
    port_.close();
}

bool SerialLink::open(SerialLinkOwner *owner, int portNumber, int baud, char parity, int dataBits,
                      int stopBits, unsigned eventMask, size_t textBufferSize, size_t commandBufferSize)
{
    (void)commandBufferSize; // every command is four bytes; they queue, none is lost
    // The monitor thread must be gone before anything below changes, since it uses owner_,
    // eventMask_ and parser_ without a lock.
    stop();
    shutdown_.reset();
    textWrite_.reset();
    commandWrite_.reset();
    {
        std::lock_guard q(queueMutex_);
        commands_.clear();
        text_.clear();
        textCapacity_ = textBufferSize;
    }
    owner_ = owner;
    eventMask_ = eventMask;
    lost_ = false;
    parser_.reset();
    {
        std::lock_guard s(stateMutex_);
        awaiting_ = silenceReported_ = false;
    }

    std::unique_lock lock(lock_);
    port_.close();
    portNumber_ = 0;
    const std::string device = resolver_ ? resolver_(portNumber) : defaultDevice(portNumber);
    if (device.empty()) {
        openError_ = "COM" + std::to_string(portNumber) +
                     ": no serial port is set for it, and this system has none to offer";
        return false;
    }
    if (!port_.open(device)) {
        openError_ = port_.error();
        return false;
    }
    openError_.clear();
    portNumber_ = portNumber;
    // Read and write time-outs are poll() limits in the monitor thread.
    const LineSettings settings{baud, parity, dataBits, stopBits};
    if (!port_.configure(settings)) {
        // lock_ is not recursive, so it is released for the owner's callback, which may ask for
        // device() or openError(). A refused setting is only reported: open() still returns true
        // and keeps the port open.
        lock.unlock();
        reportError(port_.errorCode() == EINVAL ? "BuildCommDCB()" : "SetCommState()", port_.error());
        lock.lock();
    } else if (!port_.setRts(true)) {
        lock.unlock();
        reportError("SetCommState()", port_.error());
        lock.lock();
    }
    port_.purge();
    return true;
}

std::string SerialLink::openError() const
{
    std::lock_guard lock(lock_);
    return openError_;
}

std::string SerialLink::device() const
{
    std::lock_guard lock(lock_);
    return port_.device();
}

bool SerialLink::startMonitoring()
{
    if (alive_)
        return true;
    stopping_ = false;
    // Set before the thread exists, because writeCommand() and writeText() refuse work while
    // alive_ is false; a failed start takes it back.
    alive_ = true;
    try {
        thread_ = std::thread([this] { monitor(); });
    } catch (const std::system_error &) {
        alive_ = false;
        return false;
    }
    return true;
}

void SerialLink::stop()
{
    if (!thread_.joinable())
        return;
    // The monitor thread may be inside a notification that waits for the caller's own thread.
    // stopping_ lets the owner give up that wait; without it join() could block for good. The
    // monitor thread itself must not call this, as it cannot join itself.
    stopping_ = true;
    shutdown_.set();
    thread_.join();
    // Left set, the event would end the next monitor thread at its first wait.
    shutdown_.reset();
    stopping_ = false;
}

bool SerialLink::writeCommand(const Command &command)
{
    if (portNumber_ == 0 || lost_ || !alive_) {
        ++dropped_;
        return false;
    }
    {
        std::lock_guard q(queueMutex_);
        commands_.push_back(command);
    }
    commandWrite_.set();
    return true;
}

bool SerialLink::writeText(const std::string &text)
{
    if (portNumber_ == 0 || lost_ || !alive_)
        return false;
    {
        std::lock_guard q(queueMutex_);
        // There is one text slot, not a queue: a text not yet taken is replaced. With a capacity
        // of 512 at most 511 bytes are kept, and a capacity of 0 keeps none.
        text_ = text.substr(0, textCapacity_ ? textCapacity_ - 1 : 0);
    }
    textWrite_.set();
    return true;
}

std::string SerialLink::lastTag() const
{
    std::lock_guard s(stateMutex_);
    return tag_;
}

ParserStats SerialLink::parserStats() const
{
    std::lock_guard s(stateMutex_);
    return stats_;
}

void SerialLink::notify(unsigned message, const char *arg)
{
    if (!owner_)
        return;
    // The window may be busy for seconds (an objective turn blocks it) with
    // this notification still waiting; what it sent before blocking must
    // reach the microscope now, not once the window is free again.
    const Event *wake[] = {&textWrite_, &commandWrite_};
    owner_->serialNotify(message, arg, portNumber_, WhileWaiting{wake, [this] { return serveWrites(); }});
}

// Monitor thread, inside a notification.
bool SerialLink::serveWrites()
{
    // A write that reports a lost port is itself waiting here; its batch
    // must finish first to keep the order.
    if (writing_)
        return false;
    if (textWrite_.isSet())
        writeTextBuffer();
    if (commandWrite_.isSet())
        writePending();
    return true;
}

void SerialLink::reportError(const std::string &call, const std::string &systemText)
{
    if (owner_)
        owner_->serialError(portErrorText(call, systemText, portNumber_));
}

void SerialLink::portGone()
{
    // A read, a write and the hang-up event can each notice the same loss; the exchange lets the
    // first one through, and open() arms it again.
    if (lost_.exchange(true))
        return;
    {
        // Nothing can answer now; the loss is the one thing to report.
        std::lock_guard s(stateMutex_);
        awaiting_ = false;
    }
    {
        std::lock_guard q(queueMutex_);
        dropped_ += commands_.size();
        commands_.clear();
    }
    notify(kNotifyPortLost, nullptr);
}

// Monitor thread.
void SerialLink::monitor()
{
    {
        std::lock_guard lock(lock_);
        port_.purge();
    }
    const Event *events[] = {&shutdown_, &textWrite_, &commandWrite_};
    constexpr int kShutdown = 0, kComm = 1, kText = 2, kCommand = 3;
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard s(stateMutex_);
            if (awaiting_ && !silenceReported_) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    awaitingSince_ + replyTimeout_ - Clock::now());
                // With a time-out of 3000 ms and a command sent 1200 ms ago, the wait is 1800 ms.
                // An overdue reply gives 0, because a negative value could be taken for the
                // unlimited wait of -1.
                timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
            }
        }
        unsigned comm = 0;
        // Only this thread touches the descriptor while it runs; open() and
        // the destructor stop the thread before they change the port.
        const int which = port_.waitForComm(events, 1, eventMask_, timeout, comm);
        switch (which) {
        case kShutdown:
            // What was handed over before the stop still goes out.
            writePending();
            alive_ = false;
            return;
        case kComm:
            if (comm & kCtsChange)
                notify(kNotifyCts, nullptr);
            // Read before the hang-up is handled, so bytes that came just before the cable was
            // pulled can still reach the owner.
            if (comm & kRxChar)
                receive();
            if (comm & kHangup)
                portGone();
            break;
        case kText:
            writeTextBuffer();
            break;
        case kCommand:
            writePending();
            break;
        default: {
            bool report = false;
            {
                // Tested again because the wait can end slightly early: the remaining time was cut
                // to whole milliseconds. silenceReported_ keeps it to one report until bytes
                // arrive or the port is opened anew.
                std::lock_guard s(stateMutex_);
                if (awaiting_ && !silenceReported_ && Clock::now() >= awaitingSince_ + replyTimeout_)
                    report = silenceReported_ = true;
            }
            if (report)
                notify(kNotifyNoReply, nullptr);
            break;
        }
        }
    }
}

// Monitor thread: everything waiting, through the parser, into the state.
void SerialLink::receive()
{
    std::vector<ReplyFrame> frames;
    for (;;) {
        uint8_t buf[256];
        ssize_t n;
        {
            std::lock_guard lock(lock_);
            n = port_.read(buf, sizeof buf);
        }
        if (n < 0) {
            if (port_.hungUp())
                portGone();
            else
                reportError("ReadFile()", std::strerror(port_.errorCode()));
            break;
        }
        if (n == 0)
            break;
        {
            // Received bytes end the silence even when they do not complete a frame.
            std::lock_guard s(stateMutex_);
            awaiting_ = false;
            silenceReported_ = false;
        }
        parser_.feed(buf, static_cast<size_t>(n), frames);
    }
    {
        std::lock_guard s(stateMutex_);
        stats_ = parser_.stats();
    }
    for (const ReplyFrame &frame : frames) {
        if (controller_)
            controller_->apply(frame);
        const std::string_view text = tagText(frame.tag);
        {
            std::lock_guard s(stateMutex_);
            tag_ = std::string(text);
        }
        // tagText() must supply at least four characters here. The owner is done with tagText_
        // when notify() returns, so the next frame does not overwrite a text in use.
        std::memcpy(tagText_, text.data(), 4);
        tagText_[4] = '\0';
        notify(kNotifyReply, tagText_);
    }
}

// Monitor thread: the queued commands, in order.
void SerialLink::writePending()
{
    writing_ = true;
    // Reset before the queue is taken: a command added after the swap sets the event again and
    // causes another round. In the other order that wake-up could be erased, and the command would
    // lie there until the next one.
    commandWrite_.reset();
    std::deque<Command> batch;
    {
        std::lock_guard q(queueMutex_);
        batch.swap(commands_);
    }
    for (const Command &cmd : batch) {
        if (lost_) {
            ++dropped_;
            continue;
        }
        bool ok;
        {
            // lock_ is held for the whole write, up to 1000 + 4 * 1000 = 5000 ms for a four-byte
            // command, and a call such as device() waits that long too.
            std::lock_guard lock(lock_);
            // One second per byte and one more, as the line was always given.
            ok = port_.write(cmd.data(), cmd.size(), 1000 + 1000 * static_cast<int>(cmd.size()));
        }
        if (!ok) {
            if (port_.hungUp()) {
                portGone();
                continue;
            }
            reportError("WriteFile()", std::strerror(port_.errorCode()));
            continue;
        }
        std::lock_guard s(stateMutex_);
        // The clock runs from the oldest unanswered command. With commands at 0 and 2000 ms and a
        // time-out of 3000 ms, silence is due at 3000 ms, not at 5000.
        if (!awaiting_) {
            awaiting_ = true;
            awaitingSince_ = Clock::now();
        }
    }
    writing_ = false;
}

void SerialLink::writeTextBuffer()
{
    textWrite_.reset();
    std::string text;
    {
        std::lock_guard q(queueMutex_);
        text.swap(text_);
    }
    if (text.empty() || lost_)
        return;
    // Unlike a command, a text does not start the reply clock.
    bool ok;
    {
        std::lock_guard lock(lock_);
        ok = port_.write(reinterpret_cast<const uint8_t *>(text.data()), text.size(),
                         1000 + 1000 * static_cast<int>(text.size()));
    }
    if (!ok && !port_.hungUp())
        reportError("WriteFile()", std::strerror(port_.errorCode()));
}

} // namespace stagepilot
