#pragma once
// Private messages between windows and threads, as posted Qt events whose
// type id is the message number. Every number below lies in Qt's user event
// range, so an event's type() is the message itself.

#include <QEvent>
#include <QVariant>

class QObject;

namespace platform::ui {

namespace msg {
constexpr int WM_USER = 0x0400;
constexpr int WM_APP = 0x8000;

constexpr int ResultsRefresh = 1285;           // wParam -1: all rows, else the row
constexpr int RulerMoved = 1124;               // calibration ruler moved
constexpr int StitchProgress = 1286;           // stitching worker progress
constexpr int ReloadImage = WM_APP + 2;        // reload an image document from its file
constexpr int SplashProgress = WM_USER + 2;    // wParam percent, payload text (QString)
constexpr int SplashAutoAdvance = WM_USER + 4; // wParam low word start, high word end; lParam steps
constexpr int SplashBarColor = WM_USER + 9;    // lParam 0x00BBGGRR
} // namespace msg

class MessageEvent : public QEvent {
public:
    MessageEvent(int message, qintptr wParam = 0, qintptr lParam = 0, QVariant payload = {});
    int message() const { return int(type()); }
    qintptr wParam() const { return wParam_; }
    qintptr lParam() const { return lParam_; }
    // Data that travels with the message (a text, an image...); owned by the event.
    const QVariant &payload() const { return payload_; }
    // A receiver of a sent message may leave a result here.
    void setResult(qintptr r) { result_ = r; }
    qintptr result() const { return result_; }

private:
    qintptr wParam_;
    qintptr lParam_;
    QVariant payload_;
    qintptr result_ = 0;
};

// Reserves the numbers above in Qt's event type registry (done by post/send).
void registerMessageTypes();

// Queues the message for the target's thread; safe from any thread.
void postMessage(QObject *target, int message, qintptr wParam = 0, qintptr lParam = 0, QVariant payload = {});
// Delivers it now on the calling thread (which must be the target's) and
// returns the receiver's result.
qintptr sendMessage(QObject *target, int message, qintptr wParam = 0, qintptr lParam = 0, QVariant payload = {});

// The event as that message, or null when it is another event.
const MessageEvent *asMessage(const QEvent *event, int message);

} // namespace platform::ui
