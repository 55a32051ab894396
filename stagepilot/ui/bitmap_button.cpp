/*
 * Paints a button from the bitmap pair of its control id, then lays a pale veil for the disabled
 * state, the text and a focus frame over it, in that order.
 */
#include "ui/bitmap_button.h"

#include "ui/bitmaps.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace stagepilot {

BitmapButton::BitmapButton(int controlId, const QString &text, bool showText, QWidget *parent)
    : QAbstractButton(parent), id_(controlId), showText_(showText)
{
    setText(text);
    setAccessibleName(QString(text).remove(u'&'));
    setFocusPolicy(Qt::TabFocus);
}

void BitmapButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const BitmapPair pair = bitmapsOf(id_);
    // A checked button keeps the pressed look after the mouse is released.
    const bool down = isDown() || isChecked();
    const QPixmap pm = buttonBitmap(down ? pair.pressed : pair.released, size(), devicePixelRatioF());
    if (!pm.isNull())
        p.drawPixmap(0, 0, pm);
    if (!isEnabled()) {
        p.fillRect(rect(), QColor(255, 255, 255, 110));
    }
    if (showText_) {
        QString label = text();
        label.remove(u'&');
        p.setPen(isEnabled() ? Qt::white : QColor(230, 230, 230));
        QRect r = rect();
        if (down)
            r.translate(1, 1);
        p.drawText(r, Qt::AlignCenter, label);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DotLine));
        // A one pixel outline reaches one pixel past the rectangle's width, so -3 leaves the same
        // two pixel margin as on the left.
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

} // namespace stagepilot
