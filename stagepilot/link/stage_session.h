#pragma once
// The controller window's logic without its widgets: opening the port and
// the handshake, reply dispatch, moves, objective, light, focus, jog ticks
// and the closing exchange. Everything but the handshake worker runs on the
// window thread.

#include "link/serial_link.h"
#include "link/session_view.h"
#include "platform/serial/event.h"
#include "protocol/stage_controller.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace stagepilot {

// Codes of the jog buttons.
enum class JogDirection : int {
    YTowardsZero = 0,
    YTowardsRange = 1,
    XTowardsZero = 2,
    XTowardsRange = 3,
    ZTowardsRange = 4,
    ZTowardsZero = 5,
};

class StageSession : public SerialLinkOwner {
public:
    explicit StageSession(SessionView &view);
    ~StageSession() override;

    SerialLink &link() { return link_; }
    StageController &controller() { return controller_; }

    // Opens COM(index + 1) and starts the handshake.
    void open(int index);
    int portNumber() const { return portNumber_; }
    // Non-null once the handshake has finished.
    StageController *connected() const { return connected_.load(); }
    bool handshakeRunning() const { return handshakeRunning_; }

    // Window thread: the reply with this tag has been parsed.
    void dispatchReply(const std::string &tag);
    void refreshDisplays();

    void changeObjective(int index);
    void stepLight(int delta);
    // Moves to the target when connected and the target differs; pauses
    // 92 ms after each command.
    void moveToTarget(Axis axis, int64_t target);
    void findFocus();
    void focusTracking();
    // One tick of a held jog button (tick counts from 0).
    void jogTick(JogDirection direction, int64_t tick);
    // The release exchange before the window closes, then everything stops.
    void close();

    // Sends the plan's commands, updating the position after each.
    void moveAxis(Axis axis, int64_t target, int pauseMs);

    // SerialLinkOwner (monitor thread).
    long serialNotify(unsigned message, const char *arg, int port, const WhileWaiting &meanwhile) override;
    void serialError(const std::string &text) override;
    // Window thread: what a notification does.
    long handleNotify(unsigned message, const std::string &arg);

    static constexpr int kMovePauseMs = 92;
    static constexpr int kReplyTimeoutMs = 3000;

private:
    void handshake();
    void stopHandshake();
    bool waitReply(int timeoutMs);
    bool replyIs(const char *tag) const;
    void workerMessage(Message message);
    void send(const Command &command);
    void refreshAxis(Axis axis);

    SessionView &view_;
    StageController controller_;
    SerialLink link_;
    int portNumber_ = 0;
    std::atomic<StageController *> connected_{nullptr};

    // Set on the window thread when a handshake reply was handled.
    platform::serial::Event reply_;
    mutable std::mutex tagMutex_;
    std::string replyTag_;

    std::thread handshake_;
    std::atomic<bool> handshakeStop_{false};
    std::atomic<bool> handshakeRunning_{false};
    platform::serial::Event handshakeStopEvent_;
};

} // namespace stagepilot
