/*
 * Supplies what the measurement shapes share: points in image pixels, hit tests, selecting, moving
 * and deleting, and drawing helpers that map to the screen through the manager. A shape's press
 * handler calls NonDrawingButtonDown first, which starts a Move drag or deletes; MoveModeMouseMove
 * and EndMoveDrag then carry that drag on. Derived shapes change the behaviour through methods
 * such as PtInBody, MoveHandle and Drag. Calibration and colours are held as pointers obtained
 * from the manager, so its elements share one set.
 */
#include "imaging/measure/gvl_shape.h"

#include "imaging/measure/gvl_elem_mgr.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace imaging::measure {

CGVLShape::CGVLShape(CGVLElemMgr* mgr, int kind)
    : m_mgr(mgr), m_id(mgr->NextId()), m_calibration(&mgr->Calibration()),
      m_colors(&mgr->Colors()), m_kind(kind)
{
}

CGVLShape::~CGVLShape() = default;

// Writes through the shared pointer, so the other elements of the manager see the new record too;
// no stored result is recomputed here.
void CGVLShape::SetCalibration(const CalibrationRecord& record) { *m_calibration = record; }

void CGVLShape::SetColors(const MeasureColors& colors) { *m_colors = colors; }

void CGVLShape::Draw(QPainter&, bool, int, int) {}

QStringList CGVLShape::Labels(int) { return {}; }

// An element of a placeholder kind ignores the mouse: these defaults let each event pass to the
// others.
int CGVLShape::OnLButtonDown(int, int, int, int) { return PartNone; }
int CGVLShape::OnLButtonUp(int, int, int, int) { return PartNone; }
int CGVLShape::OnMouseMove(int, int, int, int) { return PartNone; }
int CGVLShape::OnLButtonDblClk(int, int, int, int) { return PartNone; }

void CGVLShape::Invalidate() { InvalidateImageRect(PointsBox()); }

// The body is asked first, so a shape whose body covers its handles has to leave them out in
// PtInBody, or its handles could not be grabbed. Rectangle, circle and angle do this.
int CGVLShape::HitTest(int x, int y) const
{
    if (PtInBody(x, y))
        return PartBody;
    return HitHandle(x, y);
}

// Returns the new number of points, not the index of the added one.
int CGVLShape::AddPoint(int x, int y)
{
    m_points.emplace_back(x, y);
    return PointCount();
}

std::optional<QPoint> CGVLShape::GetPoint(int index) const
{
    if (index < 0 || index >= PointCount())
        return std::nullopt;
    return m_points[static_cast<size_t>(index)];
}

int CGVLShape::SetPoint(int index, int x, int y)
{
    if (index < 0 || index >= PointCount())
        return -1;
    m_points[static_cast<size_t>(index)] = QPoint(x, y);
    return index;
}

int CGVLShape::Drag(int x, int y)
{
    m_last = QPoint(x, y);
    return m_active;
}

// Each handle answers within a square of 17 image pixels: a point at x 100 takes 92 to 108. Where
// squares overlap, the lower index wins.
int CGVLShape::HitHandle(int x, int y) const
{
    for (int i = 0; i < PointCount(); ++i) {
        const QPoint p = m_points[static_cast<size_t>(i)];
        if (x >= p.x() - 8 && x < p.x() + 9 && y >= p.y() - 8 && y < p.y() + 9)
            return i;
    }
    return PartNone;
}

bool CGVLShape::PtInBody(int, int) const { return false; }

QPoint CGVLShape::ToScreen(int x, int y) const { return m_mgr->ToScreen(x, y); }

static QPen shapePen(uint32_t colorIndex, bool dotted)
{
    QPen pen(colorFromTable(colorIndex), 2, dotted ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void CGVLShape::DrawHandle(QPainter& dc, bool hidden, int x, int y)
{
    if (hidden)
        return;
    // The marker is sized after the mapping, so it keeps the same size on screen at every zoom.
    const QPoint s = ToScreen(x, y);
    dc.setPen(shapePen(m_colors->adjuster, false));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(QPoint(s.x() - 3, s.y() - 3), QPoint(s.x() + 3, s.y() + 3)));
    dc.setPen(shapePen(m_colors->coordinate, false));
    dc.drawLine(s.x() - 5, s.y(), s.x() + 5, s.y());
    dc.drawLine(s.x(), s.y() - 5, s.x(), s.y() + 5);
}

void CGVLShape::DrawLine(QPainter& dc, bool hidden, bool dotted, int x1, int y1, int x2, int y2)
{
    if (hidden)
        return;
    dc.setPen(shapePen(m_colors->line, dotted));
    dc.drawLine(ToScreen(x1, y1), ToScreen(x2, y2));
}

// Degrees from the centre to p, between -180 and 180. A point straight above the centre, which has
// the smaller y, gives 90.
static double screenAngle(QPointF centre, QPointF p)
{
    // Qt angles run counter-clockwise with y pointing up.
    return std::atan2(-(p.y() - centre.y()), p.x() - centre.x()) * 180.0 / M_PI;
}

// Runs counter-clockwise from start to end. A start at 90 and an end at 0 give a span of -90,
// which becomes 270, so the arc takes the long way round. Qt counts these angles in sixteenths of
// a degree, hence the factor 16.
void CGVLShape::DrawArc(QPainter& dc, bool hidden, bool dotted, const QRect& box, QPoint start,
                        QPoint end)
{
    if (hidden)
        return;
    const QRect sbox(ToScreen(box.left(), box.top()), ToScreen(box.right() + 1, box.bottom() + 1));
    const QPointF c = QRectF(sbox).center();
    const double a0 = screenAngle(c, ToScreen(start.x(), start.y()));
    double span = screenAngle(c, ToScreen(end.x(), end.y())) - a0;
    while (span < 0)
        span += 360.0;
    dc.setPen(shapePen(m_colors->line, dotted));
    dc.setBrush(Qt::NoBrush);
    dc.drawArc(sbox, static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

void CGVLShape::DrawEllipse(QPainter& dc, bool hidden, bool dotted, const QRect& box)
{
    if (hidden)
        return;
    dc.setPen(shapePen(m_colors->line, dotted));
    dc.setBrush(Qt::NoBrush);
    dc.drawEllipse(QRect(ToScreen(box.left(), box.top()), ToScreen(box.right() + 1, box.bottom() + 1)));
}

// CGVLText measures its text with this same font, so a change here also alters its clickable and
// repainted areas.
QFont CGVLShape::LabelFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(20);
    font.setWeight(QFont::Medium);
    return font;
}

void CGVLShape::DrawLabel(QPainter& dc, bool hidden, const QString& text, int x, int y)
{
    if (hidden || text.isEmpty())
        return;
    const QPoint s = ToScreen(x, y);
    QFont font = LabelFont();
    // Smoothed glyph edges would blend with the layer's background and be merged into the image as
    // stray shades.
    if (m_mgr->Rendering())
        font.setStyleStrategy(QFont::NoAntialias);
    dc.setFont(font);
    dc.setPen(colorFromTable(m_colors->text));
    dc.setBackgroundMode(Qt::TransparentMode);
    // Labels are formulas: left to right also under a right-to-left interface.
    dc.setLayoutDirection(Qt::LeftToRight);
    // The anchor is the top-left corner of the text; an annotation may hold several lines.
    dc.drawText(QRect(s, QSize(100000, 100000)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void CGVLShape::Remove()
{
    // Has to come before the points are cleared, because the area to repaint is computed from
    // them. DeleteById only parks the element, so this object is still valid when the call
    // returns.
    Invalidate();
    m_points.clear();
    if (m_kind != Kind::Ruler && m_kind != Kind::ScaleBar)
        m_mgr->DeleteById(m_id);
}

void CGVLShape::InvalidateImageRect(const QRect& imageBox, bool erase) const
{
    MeasureHost* host = m_mgr->Host();
    if (!host || imageBox.isNull())
        return;
    // The box may come in with its corners swapped. Going one past right and bottom takes in the
    // last image pixel at full zoomed size, and the margins make room for handles and labels: at
    // scale 3 they are 360 and 240 pixels.
    const QRect box = imageBox.normalized();
    QRect screen(ToScreen(box.left(), box.top()), ToScreen(box.right() + 1, box.bottom() + 1));
    const float scale = m_mgr->Scale();
    if (scale > 1.0f) {
        const int mx = static_cast<int>(scale * 120), my = static_cast<int>(scale * 80);
        screen.adjust(-mx, -my, mx, my);
    } else {
        screen.adjust(-100, -50, 100, 50);
    }
    host->InvalidateView(screen, erase);
}

// A single point gives a box of one pixel, which is not null; no points give a null box, which
// InvalidateImageRect ignores.
QRect CGVLShape::PointsBox() const
{
    if (m_points.empty())
        return {};
    int x0 = m_points[0].x(), x1 = x0, y0 = m_points[0].y(), y1 = y0;
    for (const QPoint& p : m_points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Sets handled for the Delete One and Move tools even when the shape was missed, so the caller
// must return at once. It is false for other modes, and the caller may then draw.
int CGVLShape::NonDrawingButtonDown(int x, int y, int mode, bool& handled)
{
    handled = true;
    if (mode == ToolMode::DeleteOne) {
        if (m_selected || HitTest(x, y) != PartNone)
            Remove();
        return PartNone;
    }
    if (mode == ToolMode::Move) {
        const int hit = HitTest(x, y);
        if (hit != PartNone) {
            m_selected = true;
            m_dragging = true;
            m_active = hit;
            m_last = QPoint(x, y);
            Invalidate();
            return hit;
        }
        m_selected = false;
        return PartNone;
    }
    handled = false;
    return PartNone;
}

int CGVLShape::MoveModeMouseMove(int x, int y)
{
    if (!m_dragging)
        return PartNone;
    // Marked before and after the change, so that both the old and the new place are repainted.
    Invalidate();
    // A handle index goes to MoveHandle; a grabbed body is shifted by Drag in the shapes that use
    // DragBody.
    if (m_active >= 0 && m_active < PointCount())
        MoveHandle(m_active, x, y);
    Drag(x, y);
    Invalidate();
    return m_active;
}

int CGVLShape::EndMoveDrag()
{
    // The selection stays, so the shape keeps its highlight until the next press clears it.
    m_dragging = false;
    m_active = PartNone;
    Invalidate();
    return 0;
}

void CGVLShape::MoveAll(int dx, int dy)
{
    for (QPoint& p : m_points)
        p += QPoint(dx, dy);
}

int CGVLShape::DragBody(int x, int y)
{
    // Shifts by the distance since the last event, so m_last has to be updated after each one.
    if (m_active == PartBody)
        MoveAll(x - m_last.x(), y - m_last.y());
    m_last = QPoint(x, y);
    return m_active;
}

QString CGVLShape::Unit() const { return unitName(m_calibration->unit); }

} // namespace imaging::measure
