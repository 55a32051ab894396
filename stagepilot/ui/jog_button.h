#pragma once
// An arrow button that moves an axis for as long as it is held: a tick every
// 93 ms while the microscope is connected, with steps that grow with the
// holding time.

#include "ui/bitmap_button.h"

#include <QBasicTimer>
#include <functional>

namespace stagepilot {

class JogButton : public BitmapButton {
    Q_OBJECT
public:
    static constexpr int kTickMs = 93;

    JogButton(int controlId, const QString &text, QWidget *parent = nullptr);

    void setDirection(int code) { direction_ = code; }
    int direction() const { return direction_; }
    qint64 ticks() const { return ticks_; }
    // Whether the microscope answers jog moves now.
    void setConnectedCheck(std::function<bool()> connected) { connected_ = std::move(connected); }

signals:
    // One tick of the held button; tick counts from 0.
    void jogTick(int direction, qint64 tick);
    // Released while the microscope is not connected.
    void notConnected();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int direction_ = 0;
    qint64 ticks_ = 0;
    QBasicTimer timer_;
    std::function<bool()> connected_;
};

} // namespace stagepilot
