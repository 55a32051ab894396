/*
 * Turns a command number into a toolbar icon. commandIcon() looks the number up in a fixed table,
 * has drawGlyph() paint the entry at four sizes, and hands back the desktop theme's icon instead
 * when the entry names one the theme has. The drawn icon still goes along as the theme icon's
 * fallback. Shapes are laid out on a 16 by 16 grid and scaled to the pixmap, so one set of
 * coordinates serves all the sizes. A number without an entry gives a null icon.
 */
#include "command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The shapes drawGlyph() can paint. Several table entries may share one shape and differ in colour
// or label, so a change to a shape shows on all of them.
enum class Glyph {
    Text,       // the label, centred
    Play,
    Pause,
    Camera,
    Record,
    Stop,
    Folder,
    Page,
    Disk,
    Undo,
    Redo,
    Fullscreen,
    Fit,
    MirrorH,
    MirrorV,
    Rotate,
    Crosshair,
    Grid,
    Circles,
    Line,
    Rect,
    Round,
    Angle,
    Polygon,
    Cursor,
    Cross,
};

// One table row. The label must be a string, never null: drawGlyph() dereferences it for Cross and
// builds text from it for Text.
struct IconSpec {
    quint32 id;
    const char *theme; // freedesktop icon name, or null
    Glyph glyph;
    // UTF-8 text, read by three shapes only: Text prints it, Cross prints it small along the
    // bottom edge if it is not empty, and Polygon compares it with "open" to choose its form
    // without printing it.
    const char *label;
    QRgb colour;
};

// The colours have the form 0xAARRGGBB with an alpha of FF. drawGlyph() takes the alpha over as
// well, so a value without the leading FF would draw transparent.
constexpr QRgb kCamera = 0xFF2F6DB5, kImage = 0xFF2E8B57, kMeasure = 0xFFB5562F, kLogic = 0xFF7B4BB0,
               kRealtime = 0xFF1E8C9C, kRed = 0xFFCC2B2B;

// Commands missing here get no icon at all. The colour and label show only while the drawn icon is
// in use: 32867 and 32799 both name "zoom-original", so they look alike under a theme that has it,
// and differ in colour otherwise.
const IconSpec kIcons[] = {
    {57600, "camera-video", Glyph::Camera, "", kCamera},
    {32861, "media-playback-start", Glyph::Play, "", kCamera},
    {32950, "media-playback-pause", Glyph::Pause, "", kCamera},
    {32862, "camera-photo", Glyph::Camera, "", kRed},
    {32920, nullptr, Glyph::Camera, "", kImage},
    {33008, "folder-pictures", Glyph::Folder, "", kCamera},
    {32999, "media-record", Glyph::Record, "", kRed},
    {33000, nullptr, Glyph::Pause, "", kRed},
    {33001, "media-playback-stop", Glyph::Stop, "", kRed},
    {32867, "zoom-original", Glyph::Text, "1:1", kCamera},
    {32866, "zoom-fit-best", Glyph::Fit, "", kCamera},
    {32907, "view-fullscreen", Glyph::Fullscreen, "", kCamera},
    {32863, "object-flip-horizontal", Glyph::MirrorH, "", kCamera},
    {32864, "object-flip-vertical", Glyph::MirrorV, "", kCamera},
    {57601, "document-open", Glyph::Folder, "", kImage},
    {57603, "document-save", Glyph::Disk, "", kImage},
    {57643, "edit-undo", Glyph::Undo, "", kImage},
    {57644, "edit-redo", Glyph::Redo, "", kImage},
    {32799, "zoom-original", Glyph::Text, "1:1", kImage},
    {32783, "zoom-in", Glyph::Text, "+", kImage},
    {32784, "zoom-out", Glyph::Text, "\u2212", kImage},
    {32777, "object-flip-horizontal", Glyph::MirrorH, "", kImage},
    {32778, "object-flip-vertical", Glyph::MirrorV, "", kImage},
    {32779, "object-rotate-right", Glyph::Text, "90", kImage},
    {32781, nullptr, Glyph::Text, "270", kImage},
    {32780, nullptr, Glyph::Text, "180", kImage},
    {32782, nullptr, Glyph::Rotate, "", kImage},
    {32791, nullptr, Glyph::Cursor, "", kMeasure},
    {32785, nullptr, Glyph::Polygon, "open", kMeasure},
    {32786, nullptr, Glyph::Line, "", kMeasure},
    {32788, nullptr, Glyph::Angle, "", kMeasure},
    {32790, nullptr, Glyph::Round, "", kMeasure},
    {32789, nullptr, Glyph::Rect, "", kMeasure},
    {32928, nullptr, Glyph::Polygon, "", kMeasure},
    {32927, nullptr, Glyph::Text, "T", kMeasure},
    {32824, nullptr, Glyph::Cross, "", kMeasure},
    {32825, nullptr, Glyph::Cross, "all", kMeasure},
    {32918, nullptr, Glyph::Text, "\u2194", kMeasure},
    {32925, nullptr, Glyph::Text, "R", kMeasure},
    {32919, nullptr, Glyph::Text, "\u25D0", kMeasure},
    {32916, nullptr, Glyph::Disk, "", kMeasure},
    {33027, nullptr, Glyph::Text, "XLS", kMeasure},
    {33031, nullptr, Glyph::Text, "CSV", kMeasure},
    {32888, nullptr, Glyph::Page, "", kLogic},
    {32881, nullptr, Glyph::Text, "AND", kLogic},
    {32882, nullptr, Glyph::Text, "OR", kLogic},
    {32883, nullptr, Glyph::Text, "XOR", kLogic},
    {32884, nullptr, Glyph::Text, "ADD", kLogic},
    {32885, nullptr, Glyph::Text, "SUB", kLogic},
    {32886, nullptr, Glyph::Text, "MUL", kLogic},
    {32869, nullptr, Glyph::Crosshair, "", kRealtime},
    {32870, nullptr, Glyph::Grid, "", kRealtime},
    {32871, nullptr, Glyph::Circles, "", kRealtime},
    {32872, nullptr, Glyph::Text, "\u2699", kRealtime},
    {32873, nullptr, Glyph::Text, "G", kRealtime},
    {32874, nullptr, Glyph::Text, "B/W", kRealtime},
    {32875, nullptr, Glyph::Text, "NEG", kRealtime},
    {32876, nullptr, Glyph::Text, "S", kRealtime},
    {32877, nullptr, Glyph::Text, "EMB", kRealtime},
    {32878, nullptr, Glyph::Text, "DN", kRealtime},
    {32879, nullptr, Glyph::Text, "EQ", kRealtime},
    {32889, nullptr, Glyph::Text, "B/W", kRealtime},
};

// Paints one shape into an n by n pixmap. The pen and the empty brush set at the top are the
// starting state for each case; a case that wants a filled shape sets its own brush.
void drawGlyph(QPainter &p, const IconSpec &s, int n)
{
    const QColor c = QColor::fromRgba(s.colour);
    // Size of one grid unit in pixels: n = 24 gives 1.5, so the pen below is 2.1 pixels wide and
    // the grid point (4, 2.5) lands on pixel (6, 3.75).
    const double u = n / 16.0;
    QPen pen(c, 1.4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // R and P take grid units and return pixels. Radii and pen widths do not pass through them and
    // have to be multiplied by u by hand.
    auto R = [u](double x, double y, double w, double h) { return QRectF(x * u, y * u, w * u, h * u); };
    auto P = [u](double x, double y) { return QPointF(x * u, y * u); };
    switch (s.glyph) {
    case Glyph::Play: {
        p.setBrush(c);
        p.drawPolygon(QPolygonF{P(4, 2.5), P(13, 8), P(4, 13.5)});
        break;
    }
    case Glyph::Pause:
        p.setBrush(c);
        p.drawRect(R(4, 3, 3, 10));
        p.drawRect(R(9, 3, 3, 10));
        break;
    case Glyph::Stop:
        p.setBrush(c);
        p.drawRect(R(3.5, 3.5, 9, 9));
        break;
    case Glyph::Record:
        p.setBrush(c);
        p.drawEllipse(R(3, 3, 10, 10));
        break;
    case Glyph::Camera:
        p.drawRoundedRect(R(1.5, 4.5, 13, 9), 1.5 * u, 1.5 * u);
        p.drawRect(R(5, 2.5, 5, 2));
        p.drawEllipse(R(5, 6, 6, 6));
        break;
    case Glyph::Folder: {
        QPainterPath path;
        path.moveTo(P(1.5, 4));
        path.lineTo(P(6, 4));
        path.lineTo(P(7.5, 5.5));
        path.lineTo(P(14.5, 5.5));
        path.lineTo(P(14.5, 13));
        path.lineTo(P(1.5, 13));
        path.closeSubpath();
        p.setBrush(c.lighter(170));
        p.drawPath(path);
        break;
    }
    case Glyph::Page:
        p.setBrush(Qt::white);
        p.drawRect(R(3.5, 1.5, 9, 13));
        p.drawLine(P(5.5, 5), P(10.5, 5));
        p.drawLine(P(5.5, 8), P(10.5, 8));
        p.drawLine(P(5.5, 11), P(9, 11));
        break;
    case Glyph::Disk:
        p.setBrush(c.lighter(170));
        p.drawRect(R(2, 2, 12, 12));
        p.setBrush(Qt::white);
        p.drawRect(R(4.5, 2, 7, 4.5));
        p.drawRect(R(4, 9, 8, 5));
        break;
    case Glyph::Undo:
    case Glyph::Redo: {
        // Redo is Undo mirrored, so both share one drawing. The transform must not outlive this
        // case, hence the save and restore.
        p.save();
        if (s.glyph == Glyph::Redo) {
            // Together the two calls map x to n - x: at n = 16 the arrow tip at x = 2 moves to 14.
            // Without the shift the mirrored shape would fall left of the pixmap.
            p.translate(n, 0);
            p.scale(-1, 1);
        }
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // arc starts at the top and runs 200 degrees clockwise, ending a little past the bottom.
        p.drawArc(R(3, 4, 10, 9), 90 * 16, -200 * 16);
        p.setBrush(c);
        p.drawPolygon(QPolygonF{P(2, 4.5), P(7, 1.5), P(7, 7.5)});
        p.restore();
        break;
    }
    case Glyph::Fullscreen:
        // Each entry is a corner and the direction pointing inwards from it. For (14, 2, -1, 1)
        // the two strokes run from (14, 2) to (10, 2) and to (14, 6).
        for (auto [x, y, dx, dy] : {std::tuple{2, 2, 1, 1}, {14, 2, -1, 1}, {2, 14, 1, -1}, {14, 14, -1, -1}}) {
            p.drawLine(P(x, y), P(x + 4 * dx, y));
            p.drawLine(P(x, y), P(x, y + 4 * dy));
        }
        break;
    case Glyph::Fit:
        p.drawRect(R(2, 3, 12, 10));
        p.drawLine(P(5, 8), P(11, 8));
        p.drawLine(P(5, 8), P(7, 6));
        p.drawLine(P(5, 8), P(7, 10));
        p.drawLine(P(11, 8), P(9, 6));
        p.drawLine(P(11, 8), P(9, 10));
        break;
    case Glyph::MirrorH:
        p.setBrush(c);
        p.drawPolygon(QPolygonF{P(7, 3), P(7, 13), P(2, 13)});
        // The filled half stands for one side of the mirror line and the outline for its
        // reflection, so the brush has to be emptied in between.
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF{P(9, 3), P(9, 13), P(14, 13)});
        break;
    case Glyph::MirrorV:
        p.setBrush(c);
        p.drawPolygon(QPolygonF{P(3, 7), P(13, 7), P(13, 2)});
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF{P(3, 9), P(13, 9), P(13, 14)});
        break;
    case Glyph::Rotate:
        // Starts at 60 degrees and sweeps 280 anticlockwise, ending at 340. The open 80 degrees
        // are on the right, and the arrowhead sits at the starting end.
        p.drawArc(R(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setBrush(c);
        p.drawPolygon(QPolygonF{P(10, 1.5), P(13.5, 4.5), P(9, 5.5)});
        break;
    case Glyph::Crosshair:
        p.drawLine(P(8, 1.5), P(8, 14.5));
        p.drawLine(P(1.5, 8), P(14.5, 8));
        // Tick marks at 3, 5, 7, 9, 11 and 13 on both axes, each two units long and centred on its
        // line.
        for (int i = 3; i <= 13; i += 2) {
            p.drawLine(P(i, 7), P(i, 9));
            p.drawLine(P(7, i), P(9, i));
        }
        break;
    case Glyph::Grid:
        // Lines at 2, 6, 10 and 14 in both directions, which makes three by three cells. The same
        // counter serves as x and as y.
        for (double x = 2; x <= 14; x += 4) {
            p.drawLine(P(x, 2), P(x, 14));
            p.drawLine(P(2, x), P(14, x));
        }
        break;
    case Glyph::Circles:
        // Gives radii 2, 4.2 and 6.4. The limit of 6.5 leaves some slack for the rounding of the
        // repeated addition.
        for (double r = 2; r <= 6.5; r += 2.2)
            p.drawEllipse(P(8, 8), r * u, r * u);
        break;
    case Glyph::Line:
        p.drawLine(P(2.5, 13.5), P(13.5, 2.5));
        p.setBrush(c);
        p.drawRect(R(1.5, 12.5, 2, 2));
        p.drawRect(R(12.5, 1.5, 2, 2));
        break;
    case Glyph::Rect:
        p.drawRect(R(2.5, 4, 11, 8));
        break;
    case Glyph::Round:
        p.drawEllipse(R(2.5, 2.5, 11, 11));
        p.drawPoint(P(8, 8));
        break;
    case Glyph::Angle:
        p.drawLine(P(2.5, 13), P(14, 13));
        p.drawLine(P(2.5, 13), P(11, 3));
        // The box is centred on the corner of the angle at (2.5, 13) with radius 6. The slanted
        // leg rises 10 over 8.5, about 50 degrees, so the arc ends on it.
        p.drawArc(R(-3.5, 7, 12, 12), 0, 50 * 16);
        break;
    case Glyph::Polygon:
        if (std::string_view(s.label) == "open")
            p.drawPolyline(QPolygonF{P(2, 12), P(6, 4), P(10, 11), P(14, 3)});
        else
            p.drawPolygon(QPolygonF{P(8, 2), P(14, 7), P(11.5, 14), P(4.5, 14), P(2, 7)});
        break;
    case Glyph::Cursor:
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF{P(4, 2), P(4, 13), P(7, 10), P(9.5, 14.5), P(11, 13.5), P(8.5, 9.5), P(12, 9.5)});
        break;
    case Glyph::Cross:
        p.setPen(QPen(c, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(P(4, 4), P(12, 12));
        p.drawLine(P(12, 4), P(4, 12));
        if (*s.label) {
            p.setPen(c.darker());
            QFont f = p.font();
            // The size is truncated to whole pixels and must stay above zero. The smallest pixmap,
            // n = 16, gives 5.
            f.setPixelSize(int(5 * u));
            f.setBold(true);
            p.setFont(f);
            p.drawText(R(0, 11, 16, 5), Qt::AlignCenter, QString::fromUtf8(s.label));
        }
        break;
    case Glyph::Text: {
        const QString text = QString::fromUtf8(s.label);
        p.setBrush(c.lighter(185));
        p.setPen(QPen(c, 1 * u));
        p.drawRoundedRect(R(0.5, 0.5, 15, 15), 3 * u, 3 * u);
        QFont f = p.font();
        f.setBold(true);
        // One character gets 11 units, two get 8, more get 6, so that longer labels still fit the
        // box. At n = 24 "OR" comes out at 12 pixels and "XOR" at 9.
        f.setPixelSize(int((text.size() <= 1 ? 11 : text.size() == 2 ? 8 : 6) * u));
        p.setFont(f);
        p.setPen(c.darker(140));
        p.drawText(R(0, 0, 16, 16), Qt::AlignCenter, text);
        break;
    }
    }
}

} // namespace

QIcon commandIcon(quint32 id)
{
    for (const IconSpec &s : kIcons) {
        if (s.id != id)
            continue;
        QIcon drawn;
        // Each size is drawn afresh rather than scaled, which keeps the lines sharp. QIcon picks
        // the best match for the size asked for.
        for (int n : {16, 24, 32, 48}) {
            QPixmap pm(n, n);
            // A new pixmap has undefined content, so it is cleared before anything is painted on
            // it.
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            drawGlyph(p, s, n);
            // Painting has to be finished before the pixmap is handed to the icon.
            p.end();
            drawn.addPixmap(pm);
        }
        // The test with hasThemeIcon() also covers desktops without an icon theme, where the drawn
        // icon is returned alone.
        if (s.theme && QIcon::hasThemeIcon(QString::fromLatin1(s.theme)))
            return QIcon::fromTheme(QString::fromLatin1(s.theme), drawn);
        return drawn;
    }
    return {};
}
