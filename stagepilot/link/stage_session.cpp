/*
 * Runs a microscope session on top of the link: it opens the port, asks for the start-up data,
 * turns user actions into commands and shows the replies. A worker thread does the handshake and
 * at its end sets connected_, which refreshDisplays() and most user actions require. Replies enter
 * on the link's monitor thread through serialNotify(), are handled on the window thread by
 * dispatchReply(), and wake waiters through reply_. The worker is stopped before the link, because
 * it sends through it.
 */
#include "link/stage_session.h"

#include "protocol/movement.h"

#include <cstdio>

namespace stagepilot {

using platform::serial::Event;

namespace {

// Tags that wake a waiter on reply_: RQST ends the contact phase and RETN is what close() waits
// for. STAT wakes one too, but dispatchReply() redraws first.
constexpr const char *kHandshakeTags[] = {"RQST", "RETN", "RANG", "SPED", "INIT"};
constexpr const char *kRefreshTags[] = {"XYV:", "XVa:", "YVa:", "ZVa:", "LUM:", "Obj:", "ROF:"};

struct JogAxis {
    Axis axis;
    bool towardsRange;
};

JogAxis jogAxis(JogDirection d)
{
    switch (d) {
    case JogDirection::YTowardsZero: return {Axis::Y, false};
    case JogDirection::YTowardsRange: return {Axis::Y, true};
    case JogDirection::XTowardsZero: return {Axis::X, false};
    case JogDirection::XTowardsRange: return {Axis::X, true};
    case JogDirection::ZTowardsRange: return {Axis::Z, true};
    case JogDirection::ZTowardsZero: return {Axis::Z, false};
    }
    return {Axis::X, false};
}

} // namespace

StageSession::StageSession(SessionView &view) : view_(view)
{
    link_.setController(&controller_);
}

StageSession::~StageSession()
{
    stopHandshake();
    link_.stop();
}

void StageSession::open(int index)
{
    stopHandshake();
    // Cleared only after the worker has ended, as a worker in its last step could set it again.
    connected_ = nullptr;
    const int port = index + 1;
    if (link_.open(this, port, 19200, 'N', 8, 1, kRxChar | kCtsChange, 512, 4)) {
        portNumber_ = port;
        if (!link_.startMonitoring())
            view_.showMessage(Message::ComInitFailed);
    } else {
        portNumber_ = 0;
        view_.showMessage(Message::CantOpenPort, link_.openError());
    }
    // An answer left over from an earlier session must not pass as the reply to the first query.
    reply_.reset();
    if (!reply_.valid()) {
        view_.showMessage(Message::ComInitFailed);
        return;
    }
    handshakeStop_ = false;
    handshakeStopEvent_.reset();
    handshakeRunning_ = true;
    try {
        handshake_ = std::thread([this] { handshake(); });
    } catch (const std::system_error &) {
        handshakeRunning_ = false;
        view_.showMessage(Message::ComInitFailed);
    }
}

void StageSession::stopHandshake()
{
    // Set before the event, so a worker woken by the event sees the flag. It also cancels a call
    // the worker has waiting on the window thread; without that, join() on the window thread could
    // block both.
    handshakeStop_ = true;
    handshakeStopEvent_.set();
    if (handshake_.joinable())
        handshake_.join();
    handshakeRunning_ = false;
}

void StageSession::send(const Command &command) { link_.writeCommand(command); }

bool StageSession::waitReply(int timeoutMs)
{
    const Event *events[] = {&reply_, &handshakeStopEvent_};
    // Index 0 is reply_. The stop event and a time-out both give false, so callers look at
    // handshakeStop_ before they report a missing device.
    return platform::serial::waitAny(events, timeoutMs) == 0;
}

bool StageSession::replyIs(const char *tag) const
{
    std::lock_guard lock(tagMutex_);
    return replyTag_ == tag;
}

void StageSession::workerMessage(Message message)
{
    view_.callOnWindowThread([&] { view_.showMessage(message); return 0L; },
                             [this] { return handshakeStop_.load(); }, {});
}

// Handshake worker thread.
void StageSession::handshake()
{
    // Contact: ask, and ask again every two waits until "RQST" comes.
    while (!handshakeStop_) {
        // One query covers two waits, so an answer that misses the first can still be taken in the
        // second. A reply with another tag does not count as contact.
        send(queryCommand(Query::Contact));
        if (waitReply(kReplyTimeoutMs)) {
            reply_.reset();
            if (replyIs("RQST"))
                break;
        }
        if (handshakeStop_)
            break;
        if (!waitReply(kReplyTimeoutMs)) {
            if (!handshakeStop_)
                workerMessage(Message::CantGetDevice);
        } else {
            reply_.reset();
            if (replyIs("RQST"))
                break;
        }
    }
    for (Query q : {Query::Ranges, Query::Speeds, Query::State, Query::Initial}) {
        const std::string want(expectedReply(q));
        while (!handshakeStop_) {
            // A reply with another tag repeats the same query without a message; a time-out shows
            // one first, and the worker asks again after the user has seen it.
            send(queryCommand(q));
            if (!waitReply(kReplyTimeoutMs)) {
                if (!handshakeStop_)
                    workerMessage(Message::CantGetDevice);
                continue;
            }
            reply_.reset();
            if (replyIs(want.c_str()))
                break;
        }
    }
    if (!handshakeStop_) {
        // Done asking: a silence from now on is the link's to report, even
        // while the user still reads the ready message.
        handshakeRunning_ = false;
        connected_ = &controller_;
        view_.callOnWindowThread([this] { refreshDisplays(); return 0L; },
                                 [this] { return handshakeStop_.load(); }, {});
        workerMessage(Message::Ready);
    }
    handshakeStop_ = true;
    handshakeRunning_ = false;
}

void StageSession::dispatchReply(const std::string &tag)
{
    {
        std::lock_guard lock(tagMutex_);
        // Stored before reply_ is set, because the woken thread reads it at once through
        // replyIs().
        replyTag_ = tag;
    }
    for (const char *t : kHandshakeTags) {
        if (tag == t) {
            reply_.set();
            return;
        }
    }
    if (tag == "STAT") {
        refreshDisplays();
        reply_.set();
        return;
    }
    for (const char *t : kRefreshTags) {
        if (tag == t) {
            refreshDisplays();
            return;
        }
    }
    if (tag == "ZAF:") {
        refreshDisplays();
        refreshAxis(Axis::Z);
    }
}

void StageSession::refreshDisplays()
{
    if (!connected_)
        return;
    const StageState s = controller_.snapshot();
    view_.setDisplay(Display::X, formatXY(s.x));
    view_.setDisplay(Display::Y, formatXY(s.y));
    view_.setDisplay(Display::Z, formatZ(s.z));
    view_.setDisplay(Display::Objective, formatMagnification(s.objective));
    view_.setDisplay(Display::Light, formatLight(s.light));
}

void StageSession::refreshAxis(Axis axis)
{
    const int32_t p = controller_.position(axis);
    switch (axis) {
    case Axis::X: view_.setDisplay(Display::X, formatXY(p)); break;
    case Axis::Y: view_.setDisplay(Display::Y, formatXY(p)); break;
    case Axis::Z: view_.setDisplay(Display::Z, formatZ(p)); break;
    }
}

void StageSession::moveAxis(Axis axis, int64_t target, int pauseMs)
{
    // The plan is made once, from the state at the start; replies handled during the pauses do not
    // change it.
    const MovePlan plan = planMove(axis, target, controller_.snapshot());
    if (plan.empty())
        return;
    const auto one = [&](uint16_t counts) {
        // Count first, then send: the microscope's answer can come back
        // before this thread runs on, and its position must win over ours.
        controller_.addToPosition(axis, plan.sign * counts);
        if (auto cmd = actionCommand(plan.operation, counts))
            send(*cmd);
        if (pauseMs > 0)
            view_.pause(pauseMs);
    };
    // A plan with remainder 500, chunk 1000 and 2 repeats goes out as 500, 1000, 1000. Each part
    // is counted as it is sent, so parts skipped after a lost port do not change the position.
    if (plan.remainder)
        one(plan.remainder);
    for (int64_t i = 0; i < plan.repeats; ++i) {
        // A pulled cable ends a long move instead of queuing into nothing.
        if (link_.portLost())
            return;
        one(plan.chunk);
    }
}

void StageSession::changeObjective(int index)
{
    if (!connected_)
        return;
    const int32_t current = controller_.snapshot().objective;
    if (auto cmd = objectiveCommand(index, current)) {
        send(*cmd);
        // The window handles no replies during this time, but the monitor thread writes a reply
        // into the controller before it notifies, so the snapshot below can already hold the new
        // objective.
        view_.block(objectiveWaitMs(index, current));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", magnification(controller_.snapshot().objective));
    view_.setDisplay(Display::Objective, text);
}

void StageSession::stepLight(int delta)
{
    if (!connected_)
        return;
    // Below 0 the 16-bit value would wrap to full brightness: not sent.
    if (auto cmd = lightCommand(int64_t{controller_.snapshot().light} + delta)) {
        send(*cmd);
        view_.pause(10);
    }
}

void StageSession::moveToTarget(Axis axis, int64_t target)
{
    if (!connected_ || target == controller_.position(axis))
        return;
    moveAxis(axis, target, kMovePauseMs);
}

void StageSession::findFocus()
{
    if (!connected_)
        return;
    send(*actionCommand(Operation::FindFocus, 0));
    view_.pause(1000);
}

void StageSession::focusTracking()
{
    if (!connected_)
        return;
    send(*actionCommand(Operation::FocusTracking, 0));
    view_.pause(10);
}

void StageSession::jogTick(JogDirection direction, int64_t tick)
{
    const JogAxis j = jogAxis(direction);
    const StageState s = controller_.snapshot();
    const int32_t step = jogStep(tick, s.objective, s.speed(j.axis));
    // There is no pause between the parts, and the axis is then redrawn from the counted position
    // without waiting for a reply.
    moveAxis(j.axis, jogTarget(j.axis, j.towardsRange, step, s), 0);
    refreshAxis(j.axis);
}

void StageSession::close()
{
    for (int attempt = 1; portNumber_ != 0 && attempt <= 3; ++attempt) {
        reply_.reset();
        send(queryCommand(Query::Release));
        // The third request is not waited for. It is already queued, and link_.stop() below lets
        // the monitor thread send what is queued before it ends.
        if (attempt == 3)
            break;
        view_.showMessage(Message::ClosingConfirm);
        // The reply is dispatched on this same thread, so a plain wait would hold back the very
        // answer it waits for.
        if (view_.waitHandlingEvents(reply_, kReplyTimeoutMs) && replyIs("RETN"))
            break;
    }
    stopHandshake();
    link_.stop();
}

long StageSession::serialNotify(unsigned message, const char *arg, int port, const WhileWaiting &meanwhile)
{
    (void)port;
    const std::string text = arg ? arg : "";
    // The lambda may refer to locals because the call waits for it. When the link is stopping the
    // wait ends with -1, so the window thread can join the monitor thread.
    return view_.callOnWindowThread([&] { return handleNotify(message, text); },
                                    [this] { return link_.stopping(); }, meanwhile);
}

void StageSession::serialError(const std::string &text) { view_.showPortError(text); }

long StageSession::handleNotify(unsigned message, const std::string &arg)
{
    switch (message) {
    case kNotifyReply:
        dispatchReply(arg);
        return 10;
    case kNotifyPing:
        return 1;
    case kNotifyPortLost:
        // Actions that check connected_ do nothing from here on, until a new open() has completed
        // its handshake.
        connected_ = nullptr;
        view_.showMessage(Message::PortLost, link_.device());
        return 0;
    case kNotifyNoReply:
        // The handshake says so itself, with its own message.
        if (handshakeRunning_)
            return 0;
        // connected_ stays as it is, so the session goes on when replies return.
        view_.showMessage(Message::NoReply, link_.device());
        return 0;
    default:
        return 0;
    }
}

} // namespace stagepilot
