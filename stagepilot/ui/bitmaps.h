#pragma once
// The program's pictures, drawn by the program itself and kept by their
// resource numbers: button bitmap pairs (released, pressed), the dialog
// background (137) and the program icon (128).

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace stagepilot {

enum : int { kIconProgram = 128, kBitmapBackground = 137 };

// A button bitmap of the given size; an empty pixmap for an unknown number.
QPixmap buttonBitmap(int id, QSize size, qreal dpr = 1.0);
QPixmap backgroundBitmap(QSize size);
QIcon programIcon();

struct BitmapPair {
    int released;
    int pressed;
};
// The pair of a control, {0, 0} for a control without bitmaps.
BitmapPair bitmapsOf(int controlId);

} // namespace stagepilot
