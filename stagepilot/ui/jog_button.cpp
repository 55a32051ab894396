/*
 * A left press zeroes the tick count and, if connected, starts a repeating timer; each timeout
 * emits jogTick until the release or a lost link stops it. A release that finds no connection
 * emits notConnected instead, even if ticks went out earlier in the same hold.
 */
#include "ui/jog_button.h"

#include <QMouseEvent>
#include <QTimerEvent>

namespace stagepilot {

JogButton::JogButton(int controlId, const QString &text, QWidget *parent)
    : BitmapButton(controlId, text, false, parent)
{
}

void JogButton::mousePressEvent(QMouseEvent *event)
{
    BitmapButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    ticks_ = 0;
    if (connected_ && connected_())
        timer_.start(kTickMs, this);
}

void JogButton::mouseReleaseEvent(QMouseEvent *event)
{
    BitmapButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (connected_ && connected_()) {
        ticks_ = 0;
        timer_.stop();
    } else {
        timer_.stop();
        emit notConnected();
    }
}

void JogButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer_.timerId()) {
        BitmapButton::timerEvent(event);
        return;
    }
    // The link went away while the button was held: stop moving.
    if (!connected_ || !connected_()) {
        timer_.stop();
        return;
    }
    // The first timeout comes one interval after the press and sends 0; a 300 ms hold sends 0, 1
    // and 2.
    const qint64 h = ticks_++;
    emit jogTick(direction_, h);
}

} // namespace stagepilot
