/*
 * Draws the button faces, the dialog background and the program icon with QPainter, so no image
 * files are loaded. A button face takes two lookups: bitmapsOf turns a control id into a released
 * and a pressed bitmap number, and buttonBitmap turns one of these into a colour, a glyph and a
 * state to draw. A number missing from the tables ends in an empty pixmap. Nothing is cached here,
 * so each call paints anew.
 */
#include "ui/bitmaps.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace stagepilot {

namespace {

enum class Glyph { None, Up, Down, Left, Right };

struct BitmapInfo {
    int id;
    Glyph glyph;
    QRgb base; // main colour of the face
    bool pressed;
};

// Arrows are blue, light buttons amber, objectives green, axis moves teal,
// focus violet, exit red, open slate.
constexpr QRgb kArrow = 0x3b6fb6, kLight = 0xd99a1e, kObjective = 0x3f9a5a, kMove = 0x2f8f94,
               kFocus = 0x7357b0, kExit = 0xb9453f, kOpen = 0x56657a;

// Released and pressed numbers follow no fixed step: 139 pairs with 140, but 142 with 141 and 149
// with 159. Each number stands here once and carries its own pressed flag, which must agree with
// its place in the pairs of kControls.
constexpr BitmapInfo kBitmaps[] = {
    {139, Glyph::Up, kArrow, false},     {140, Glyph::Up, kArrow, true},
    {142, Glyph::Down, kArrow, false},   {141, Glyph::Down, kArrow, true},
    {144, Glyph::Left, kArrow, false},   {143, Glyph::Left, kArrow, true},
    {146, Glyph::Right, kArrow, false},  {145, Glyph::Right, kArrow, true},
    {149, Glyph::Up, kLight, false},     {159, Glyph::Up, kLight, true},
    {148, Glyph::Down, kLight, false},   {160, Glyph::Down, kLight, true},
    {165, Glyph::None, kMove, false},    {164, Glyph::None, kMove, true},
    {161, Glyph::None, kMove, false},    {166, Glyph::None, kMove, true},
    {163, Glyph::None, kMove, false},    {162, Glyph::None, kMove, true},
    {171, Glyph::None, kFocus, false},   {170, Glyph::None, kFocus, true},
    {169, Glyph::None, kExit, false},    {168, Glyph::None, kExit, true},
    {167, Glyph::None, kOpen, false},    {172, Glyph::None, kOpen, true},
    {147, Glyph::None, kObjective, false}, {158, Glyph::None, kObjective, true},
    {153, Glyph::None, kObjective, false}, {157, Glyph::None, kObjective, true},
    {152, Glyph::None, kObjective, false}, {156, Glyph::None, kObjective, true},
    {151, Glyph::None, kObjective, false}, {155, Glyph::None, kObjective, true},
    {150, Glyph::None, kObjective, false}, {154, Glyph::None, kObjective, true},
};

struct ControlBitmaps {
    int control;
    BitmapPair pair;
};

// Several controls may share a pair, as 1002 and 1007 do.
constexpr ControlBitmaps kControls[] = {
    {1002, {139, 140}}, {1007, {139, 140}}, {1004, {142, 141}}, {1009, {142, 141}},
    {1003, {144, 143}}, {1005, {146, 145}}, {1015, {149, 159}}, {1021, {148, 160}},
    {1038, {165, 164}}, {1039, {161, 166}}, {1040, {163, 162}}, {1014, {171, 170}},
    {2, {169, 168}},    {1042, {167, 172}}, {1013, {147, 158}}, {1012, {153, 157}},
    {1011, {152, 156}}, {1010, {151, 155}}, {1008, {150, 154}},
};

// Builds a triangle around the centre of r, sized by the shorter side. For a 39 by 23 face s is
// 6.44, so an Up arrow has its tip 6.44 above the centre and its base 3.86 below. Glyph::None
// gives an empty path.
QPainterPath arrow(Glyph g, const QRectF &r)
{
    const QPointF c = r.center();
    const qreal s = std::min(r.width(), r.height()) * 0.28;
    QPolygonF p;
    switch (g) {
    case Glyph::Up: p << QPointF(c.x(), c.y() - s) << QPointF(c.x() + s, c.y() + s * 0.6) << QPointF(c.x() - s, c.y() + s * 0.6); break;
    case Glyph::Down: p << QPointF(c.x(), c.y() + s) << QPointF(c.x() + s, c.y() - s * 0.6) << QPointF(c.x() - s, c.y() - s * 0.6); break;
    case Glyph::Left: p << QPointF(c.x() - s, c.y()) << QPointF(c.x() + s * 0.6, c.y() - s) << QPointF(c.x() + s * 0.6, c.y() + s); break;
    case Glyph::Right: p << QPointF(c.x() + s, c.y()) << QPointF(c.x() - s * 0.6, c.y() - s) << QPointF(c.x() - s * 0.6, c.y() + s); break;
    case Glyph::None: break;
    }
    QPainterPath path;
    path.addPolygon(p);
    path.closeSubpath();
    return path;
}

} // namespace

BitmapPair bitmapsOf(int controlId)
{
    for (const auto &c : kControls)
        if (c.control == controlId)
            return c.pair;
    // No bitmap has the number 0, so buttonBitmap answers it with an empty pixmap.
    return {0, 0};
}

QPixmap buttonBitmap(int id, QSize size, qreal dpr)
{
    const BitmapInfo *info = nullptr;
    for (const auto &b : kBitmaps)
        if (b.id == id)
            info = &b;
    if (!info || size.isEmpty())
        return {};
    // The pixmap holds device pixels while the painting below uses logical ones: 40 by 24 at a
    // ratio of 2 gives 80 by 48 pixels. The ratio has to be set before the painter is opened.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside the
    // pixmap.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    // The table colours have no alpha part; fromRgb ignores alpha and makes them opaque.
    const QColor base = QColor::fromRgb(info->base);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // A pressed face is darker than its base colour throughout, darkest at the top, as if in
    // shadow; a raised one runs from light to dark.
    if (info->pressed) {
        g.setColorAt(0, base.darker(150));
        g.setColorAt(1, base.darker(110));
    } else {
        g.setColorAt(0, base.lighter(150));
        g.setColorAt(0.5, base);
        g.setColorAt(1, base.darker(125));
    }
    const qreal radius = std::min(r.width(), r.height()) * 0.22;
    p.setPen(QPen(base.darker(180), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    // A soft highlight along the top edge of a raised face.
    if (!info->pressed) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius * 0.8, radius * 0.8);
    }
    if (info->glyph != Glyph::None) {
        // The pressed arrow moves slightly down and right with the face.
        const QPainterPath a = arrow(info->glyph, info->pressed ? r.translated(0.7, 0.7) : r);
        p.setPen(QPen(QColor(20, 30, 50, 160), 1));
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawPath(a);
    }
    return pm;
}

QPixmap backgroundBitmap(QSize size)
{
    // A painter cannot work on a null pixmap, so an empty size becomes one pixel.
    QPixmap pm(size.isEmpty() ? QSize(1, 1) : size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0xe9, 0xef, 0xf6));
    g.setColorAt(1, QColor(0xc3, 0xd0, 0xe0));
    p.fillRect(pm.rect(), g);
    // A faint reticle, as seen through the eyepiece.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 110, 28), 1));
    // Lines start at 0 and repeat every 12 pixels, so a height of 100 gets nine, the last at 96.
    for (int y = 0; y < pm.height(); y += 12)
        p.drawLine(0, y, pm.width(), y);
    for (int x = 0; x < pm.width(); x += 12)
        p.drawLine(x, 0, x, pm.height());
    return pm;
}

QIcon programIcon()
{
    QIcon icon;
    for (int s : {16, 32, 48, 64}) {
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes are given on a grid of 16 units. At size 48 a unit is 3 pixels, and the lens
        // body becomes 18 by 21 pixels at 15, 3.
        const qreal u = s / 16.0;
        // Objective lens over a stage.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3b, 0x6f, 0xb6));
        p.drawRoundedRect(QRectF(5 * u, 1 * u, 6 * u, 7 * u), u, u);
        p.setBrush(QColor(0x2a, 0x3a, 0x52));
        p.drawRect(QRectF(6.5 * u, 8 * u, 3 * u, 2.5 * u));
        // The colour fades to full transparency at a radius of 3 units, but the ellipse is half as
        // high as it is wide, which makes a flat glow.
        QRadialGradient light(QPointF(8 * u, 11.5 * u), 3 * u);
        light.setColorAt(0, QColor(255, 230, 120));
        light.setColorAt(1, QColor(255, 230, 120, 0));
        p.setBrush(light);
        p.drawEllipse(QPointF(8 * u, 11.5 * u), 3 * u, 1.5 * u);
        p.setBrush(QColor(0x56, 0x65, 0x7a));
        p.drawRoundedRect(QRectF(1.5 * u, 12.5 * u, 13 * u, 2 * u), 0.5 * u, 0.5 * u);
        // Painting has to end before the pixmap is handed on, as a pixmap should not be copied
        // while a painter is active on it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace stagepilot
