#pragma once
// Keeps controls anchored while their window is resized: each registered
// control remembers two anchor points (percentages of the client width and
// height) for its top-left and bottom-right corners and its offsets from
// them; after a resize both corners go to anchor x new size + offset. With
// one anchor the control moves without changing size. The window cannot be
// made smaller than it was when the layout started.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace stagepilot {

class ResizeLayout {
public:
    // Remembers the window's size as the smallest allowed.
    void begin(QWidget *window);
    // Anchors in percent (0..100).
    void add(QWidget *control, QPointF topLeftPercent, QPointF bottomRightPercent);
    void add(QWidget *control, QPointF percent) { add(control, percent, percent); }
    // Places every control for the window's current size.
    void apply();
    void end();
    // The square at the lower-right corner that acts as a sizing border.
    QRect gripArea() const;
    // The smallest allowed size.
    QSize minimumSize() const { return minimum_; }

private:
    struct Entry {
        QPointer<QWidget> control;
        QPointF tl, br;   // anchors, percent
        QPoint offTl, offBr; // offsets from the anchors at registration
    };
    QPointer<QWidget> window_;
    QSize minimum_;
    std::vector<Entry> entries_;
};

} // namespace stagepilot
