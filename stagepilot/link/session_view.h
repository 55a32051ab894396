#pragma once
// What the controller logic needs from its window: messages, displays, and
// a way to run code on the window's thread. ControllerDialog is the real
// one; tests have their own with a thread of its own as the window thread.

#include "link/window_call.h"
#include "platform/serial/event.h"
#include "protocol/stage_controller.h"

#include <functional>
#include <string>

namespace stagepilot {

// Message texts by string number.
enum class Message : int {
    AlreadyRunning = 102,  // "Already has one instance."
    CantOpenPort = 103,    // "Can't Open Com Port!"
    ComInitFailed = 104,   // "Com Init failed!"
    CantGetDevice = 105,   // "Can't Get Device. Please check the device is opend!"
    Ready = 106,           // "Microscope Communication Ready!"
    NotOpened = 107,       // "Microscope control not opened!"
    ClosingConfirm = 108,  // "Communiction closed, confirm to cancel!"
    PortLost = 110,        // the device went away
    NoReply = 111,         // the microscope stopped answering
};

enum class Display { X, Y, Z, Objective, Light };

class SessionView {
public:
    virtual ~SessionView() = default;
    // Window thread. Shows the message (detail appended on its own line when
    // given) and returns once the user has seen it.
    virtual void showMessage(Message message, const std::string &detail = {}) = 0;
    // Any thread, never waits: the "Application Error" box of a port call.
    virtual void showPortError(const std::string &text) = 0;
    // Window thread.
    virtual void setDisplay(Display display, const std::string &text) = 0;
    // From another thread: runs fn on the window thread and waits for it,
    // or returns -1 without running it once cancelled() is true. The caller
    // goes on with `meanwhile` while it waits.
    virtual long callOnWindowThread(const std::function<long()> &fn,
                                    const std::function<bool()> &cancelled,
                                    const WhileWaiting &meanwhile) = 0;
    // Window thread: waits for the event while the window keeps handling
    // what reaches it (the replies that set the event among them).
    virtual bool waitHandlingEvents(const platform::serial::Event &event, int timeoutMs) = 0;
    // Window thread: a pause after a command during which replies are still
    // handled (user input is not), so the link never stalls behind it.
    virtual void pause(int ms) = 0;
    // Window thread: the window does nothing for ms; replies wait.
    virtual void block(int ms) = 0;
};

} // namespace stagepilot
