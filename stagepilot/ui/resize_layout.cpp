/*
 * Records where controls sit relative to percentage points of a window and puts them back there
 * after a resize. begin() has to come first, because add() and apply() do nothing without a
 * window; add() measures against the window's size at that moment, so controls need their final
 * geometry by then.
 */
#include "ui/resize_layout.h"

#include <QApplication>
#include <QStyle>

namespace stagepilot {

namespace {
QPoint anchorPoint(QPointF percent, QSize client)
{
    return {qRound(percent.x() * client.width() / 100.0), qRound(percent.y() * client.height() / 100.0)};
}
} // namespace

void ResizeLayout::begin(QWidget *window)
{
    window_ = window;
    minimum_ = window->size();
    window->setMinimumSize(minimum_);
    entries_.clear();
}

void ResizeLayout::add(QWidget *control, QPointF tl, QPointF br)
{
    if (!window_ || !control)
        return;
    const QSize client = window_->size();
    const QRect g = control->geometry();
    // QRect::bottomRight() lies one pixel inside the edge, so the added point stores the outer
    // corner and apply() takes it off again. With a 100% anchor, a right edge at 190 in a 200-wide
    // window gives offset -10, and 290 at width 300.
    entries_.push_back({control, tl, br, g.topLeft() - anchorPoint(tl, client),
                        g.bottomRight() + QPoint(1, 1) - anchorPoint(br, client)});
}

void ResizeLayout::apply()
{
    if (!window_)
        return;
    const QSize client = window_->size();
    // Widgets move without flicker when updates are held for all of them.
    window_->setUpdatesEnabled(false);
    for (const Entry &e : entries_) {
        // The QPointer turns null when a control is destroyed, so its entry is skipped.
        if (!e.control)
            continue;
        const QPoint tl = anchorPoint(e.tl, client) + e.offTl;
        const QPoint br = anchorPoint(e.br, client) + e.offBr;
        e.control->setGeometry(QRect(tl, br - QPoint(1, 1)));
    }
    window_->setUpdatesEnabled(true);
    window_->update(gripArea());
}

void ResizeLayout::end()
{
    entries_.clear();
    window_ = nullptr;
}

QRect ResizeLayout::gripArea() const
{
    if (!window_)
        return {};
    const int w = qApp->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QRect(window_->width() - w, window_->height() - w, w, w);
}

} // namespace stagepilot
