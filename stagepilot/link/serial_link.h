#pragma once
// The serial link to the microscope: one port, one monitor thread that does
// all port input and output, and the reply parser. Replies are written into
// the StageController, then handed to the owner synchronously from the
// monitor thread, so the owner's reaction sees the updated state.

#include "link/window_call.h"
#include "platform/serial/event.h"
#include "platform/serial/port.h"
#include "protocol/commands.h"
#include "protocol/reply_parser.h"
#include "protocol/stage_controller.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace stagepilot {

// Notifications to the owner; the numbers are the window messages the
// controller window has always used.
enum : unsigned {
    kNotifyBreak = 0x401,     // WM_USER + 1
    kNotifyCts = 0x402,       // WM_USER + 2: CTS changed
    kNotifyLineError = 0x404, // WM_USER + 4
    kNotifyRing = 0x405,      // WM_USER + 5
    kNotifyReply = 0x407,     // WM_USER + 7: a reply frame, arg = its tag text
    kNotifyEventChar = 0x408, // WM_USER + 8
    kNotifyPortLost = 0x409,  // the device went away (cable pulled): reopen it
    kNotifyNoReply = 0x40A,   // commands went out and nothing came back in time
    kNotifyPing = 0x464,      // WM_USER + 100: answered 1
};

// Communication events the link watches.
using platform::serial::kCtsChange;
using platform::serial::kRxChar;

class SerialLinkOwner {
public:
    virtual ~SerialLinkOwner() = default;
    // Monitor thread. Returns once the owner has handled it. arg is the
    // tag text (a C string) for kNotifyReply, else null. While the owner
    // waits for its window it keeps `meanwhile` going: the commands handed
    // to the link in that time go out then, not after the window is free.
    virtual long serialNotify(unsigned message, const char *arg, int port,
                              const WhileWaiting &meanwhile) = 0;
    // A port call failed; text is the whole warning. Any thread; must not wait
    // for the owner's thread.
    virtual void serialError(const std::string &text) = 0;
};

// "WARNING:  %s Failed with the following error: \n%s\nPort: %d\n"
std::string portErrorText(const std::string &call, const std::string &systemText, int port);

class SerialLink {
public:
    SerialLink();
    ~SerialLink();
    SerialLink(const SerialLink &) = delete;
    SerialLink &operator=(const SerialLink &) = delete;

    // Where replies are written; set before open().
    void setController(StageController *controller) { controller_ = controller; }
    // COMn -> device path; the default asks the system's serial ports.
    void setDeviceResolver(std::function<std::string(int)> resolver) { resolver_ = std::move(resolver); }
    // How long written commands may go unanswered before kNotifyNoReply.
    void setReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }

    bool open(SerialLinkOwner *owner, int portNumber, int baud = 19200, char parity = 'N',
              int dataBits = 8, int stopBits = 1, unsigned eventMask = kRxChar | kCtsChange,
              size_t textBufferSize = 512, size_t commandBufferSize = 4);
    // Why the last open() failed, for the user (names the device).
    std::string openError() const;
    bool startMonitoring();
    // Hands a command to the monitor thread; commands go out in the order
    // given. False when no port is open or the device has gone.
    bool writeCommand(const Command &command);
    bool writeText(const std::string &text);
    // Ends the monitor thread; the port stays open until open() or the end.
    void stop();

    int portNumber() const { return portNumber_; }
    std::string device() const;
    bool threadAlive() const { return alive_; }
    bool stopping() const { return stopping_; }
    bool portLost() const { return lost_; }
    std::string lastTag() const;
    ParserStats parserStats() const;
    uint64_t droppedCommands() const { return dropped_; }

private:
    void monitor();
    void receive();
    void writePending();
    void writeTextBuffer();
    bool serveWrites();
    void notify(unsigned message, const char *arg);
    void reportError(const std::string &call, const std::string &systemText);
    void portGone();

    SerialLinkOwner *owner_ = nullptr;
    StageController *controller_ = nullptr;
    std::function<std::string(int)> resolver_;
    std::chrono::milliseconds replyTimeout_{3000};

    // Around every use of the port.
    mutable std::mutex lock_;
    platform::serial::Port port_;
    int portNumber_ = 0;
    unsigned eventMask_ = 0;
    std::string openError_;

    // Waited on in this order, with the port's communication event second.
    platform::serial::Event shutdown_, textWrite_, commandWrite_;

    mutable std::mutex queueMutex_;
    std::deque<Command> commands_;
    std::string text_;
    size_t textCapacity_ = 512;

    // Monitor thread only, apart from the copies read under stateMutex_.
    ReplyParser parser_;
    mutable std::mutex stateMutex_;
    std::string tag_;
    ParserStats stats_;
    char tagText_[5] = {};
    bool awaiting_ = false;
    bool silenceReported_ = false;
    std::chrono::steady_clock::time_point awaitingSince_;
    bool writing_ = false;

    std::thread thread_;
    std::atomic<bool> alive_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    std::atomic<uint64_t> dropped_{0};
};

} // namespace stagepilot
