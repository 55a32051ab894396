/*
 * Draws the start-up picture with version and progress text over it and keeps a thin bar near the
 * bottom edge. Percentages, timed advances and the bar colour arrive as posted messages, which
 * event() turns into changes of the bar and the text. The bar is made by the first message that
 * needs it, and later ones reuse it.
 */
#include "splash_screen.h"

#include "platform/ui/messages.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

using namespace platform::ui;

namespace {
// Without its picture the splash still shows the version and the progress.
constexpr QSize kNoPictureSize(480, 300);
} // namespace

SplashScreen::SplashScreen(const QString &bitmapFile, const QString &version)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), version_(version)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt no longer clears the background, so paintEvent has to cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    picture_.load(bitmapFile);
    setFixedSize(picture_.isNull() ? kNoPictureSize : picture_.size());
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setCursor(Qt::BusyCursor);
}

void SplashScreen::showCentred()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    // The cursor may be on no screen, and there may be no screen at all; then the window is shown
    // without being moved.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
    show();
}

int SplashScreen::progress() const
{
    return bar_ ? bar_->value() : 0;
}

void SplashScreen::postProgress(QObject *splash, int percent, const QString &text)
{
    if (splash)
        postMessage(splash, msg::SplashProgress, percent, 0, text);
}

QProgressBar *SplashScreen::ensureBar()
{
    // Made on first use, so progress() reports 0 until a message has come.
    if (!bar_) {
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 100);
        bar_->setTextVisible(false);
        // 5 pixels high, 4 from the left, 8 from the right, 10 from the bottom.
        bar_->setGeometry(4, height() - 10 - 5, width() - 4 - 8, 5);
        bar_->show();
    }
    return bar_;
}

void SplashScreen::setBarColour(QColor c)
{
    QPalette p = ensureBar()->palette();
    p.setColor(QPalette::Highlight, c);
    bar_->setPalette(p);
    bar_->setStyleSheet(QStringLiteral("QProgressBar{border:0;background:#303030}"
                                       "QProgressBar::chunk{background:%1}")
                            .arg(c.name()));
}

bool SplashScreen::event(QEvent *e)
{
    if (auto *m = asMessage(e, msg::SplashProgress)) {
        ensureBar()->setValue(int(m->wParam()));
        const QString text = m->payload().toString();
        // A null text keeps the last one; an empty but non-null text clears it.
        if (!text.isNull() && text != text_) {
            text_ = text;
            update();
        }
        return true;
    }
    if (auto *m = asMessage(e, msg::SplashAutoAdvance)) {
        // Start is in the low 16 bits and end in the high 16: 40 | (60 << 16) runs from 40 to 60.
        const int start = int(m->wParam() & 0xFFFF);
        const int end = int((m->wParam() >> 16) & 0xFFFF);
        const int steps = int(m->lParam());
        ensureBar()->setValue(start);
        if (steps <= 0)
            return true;
        advancePos_ = start;
        // Kept as a fraction so that small steps add up: 40 to 60 in 2 steps adds 10 a second, 0
        // to 5 in 10 adds 0.5.
        advanceStep_ = double(end - start) / steps;
        advanceLeft_ = steps;
        if (!advance_) {
            advance_ = new QTimer(this);
            advance_->setInterval(1000);
            connect(advance_, &QTimer::timeout, this, [this] {
                advancePos_ += advanceStep_;
                bar_->setValue(int(advancePos_));
                if (--advanceLeft_ <= 0)
                    advance_->stop();
            });
        }
        // Also restarts a running timer, so a new advance replaces the old one.
        advance_->start();
        return true;
    }
    if (auto *m = asMessage(e, msg::SplashBarColor)) {
        // Red is in the lowest byte: 0x0000FF is pure red.
        const auto ref = quint32(m->lParam());
        setBarColour(QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)));
        return true;
    }
    return QWidget::event(e);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (picture_.isNull())
        p.fillRect(rect(), QColor(24, 34, 48));
    else
        p.drawPixmap(0, 0, picture_);
    p.setPen(QColor(200, 200, 200));
    const QRect r = rect();
    p.drawText(QRect(r.left(), r.top() + 125, r.width() - 70, r.height() - 125), Qt::AlignRight | Qt::AlignTop,
               version_);
    if (!text_.isEmpty())
        p.drawText(QRect(r.left() + 4, r.top(), r.width() - 12, r.height() - 15),
                   Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, text_);
}
