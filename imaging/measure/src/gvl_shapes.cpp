/*
 * Implements the shapes a user draws on the image and the physical values computed from them.
 * Line, rectangle and circle are made in one press, drag and release; broken line and polygon gain
 * a point on each release until a double click ends them; an angle ends at its third release; a
 * text is placed by one press and its wording is left to the host. Points are image pixels, and
 * UpdateResult turns them into values with the shared calibration. Except for text, a press goes
 * through NonDrawingButtonDown before any drawing.
 */
#include "imaging/measure/gvl_shapes.h"

#include "imaging/measure/gvl_elem_mgr.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace imaging::measure {

namespace {

// Each axis is scaled before the root is taken, since the two scales may differ. At 0.2 units per
// pixel, a step of 30 by 40 pixels becomes 6 by 8 units, a length of 10.
double segmentLength(const CalibrationRecord& cal, QPoint a, QPoint b)
{
    const double dx = cal.xScale * (b.x() - a.x());
    const double dy = cal.yScale * (b.y() - a.y());
    return std::sqrt(dx * dx + dy * dy);
}

// The format must take an int, a double and a string, in that order; asprintf expects the string
// as UTF-8.
QString fmt3(const char* format, int n, double value, const QString& unit)
{
    return QString::asprintf(format, n, value, unit.toUtf8().constData());
}

} // namespace

// ---------------------------------------------------------------- press-drag-release shapes

int CGVLPressShape::OnLButtonDown(int, int x, int y, int mode)
{
    bool handled = false;
    const int r = NonDrawingButtonDown(x, y, mode, handled);
    if (handled || mode != m_kind)
        return r;
    // Only the first corner, end or centre is set here. The remaining points appear in
    // FollowPointer on the first move, so a press without a move leaves a single point.
    AddPoint(x, y);
    m_dragging = m_selected = true;
    m_active = 0;
    Invalidate();
    return m_active;
}

int CGVLPressShape::OnMouseMove(int, int x, int y, int mode)
{
    // The manager offers moves to the whole list, so a shape that is not being drawn or moved has
    // to ignore them.
    if (!m_dragging)
        return PartNone;
    if (mode == ToolMode::Move)
        return MoveModeMouseMove(x, y);
    Invalidate();
    FollowPointer(x, y);
    Invalidate();
    return m_active;
}

int CGVLPressShape::OnLButtonUp(int, int, int, int mode)
{
    if (!m_dragging)
        return PartNone;
    Invalidate();
    m_dragging = false;
    m_active = PartNone;
    m_selected = false;
    // Checked only with the shape's own drawing tool, so a stray click leaves nothing behind,
    // while a shape made small with the Move tool is kept.
    if (mode == m_kind && TooSmall()) {
        Remove();
        return PartNone;
    }
    UpdateResult();
    return 0;
}

int CGVLPressShape::Drag(int x, int y) { return DragBody(x, y); }

// ---------------------------------------------------------------- line

double CGVLLine::GetLength() const
{
    if (PointCount() < 2)
        return 0.0;
    return segmentLength(Cal(), m_points[0], m_points[1]);
}

void CGVLLine::UpdateResult()
{
    m_result = {};
    if (PointCount() < 2)
        return;
    // The centre is in image pixels, rounded by integer division; only the length is in calibrated
    // units.
    m_result.centerX = (m_points[0].x() + m_points[1].x()) / 2;
    m_result.centerY = (m_points[0].y() + m_points[1].y()) / 2;
    m_result.length = static_cast<float>(GetLength());
}

// Keeps the label off the stroke. With y growing downward, a negative slope rises to the right and
// gets its label below the middle: (0, 100) to (100, 0) gives (60, 60). A falling line gets it
// above: (0, 0) to (100, 100) gives (60, 30). Needs two points.
QPoint CGVLLine::LabelAnchor() const
{
    const QPoint a = m_points[0], b = m_points[1];
    const int mx = (a.x() + b.x()) / 2, my = (a.y() + b.y()) / 2;
    if (a.x() == b.x())
        return {mx + 10, my - 20};
    if (a.y() == b.y())
        return {mx, my - 20};
    const double slope = double(a.y() - b.y()) / double(a.x() - b.x());
    if (slope < -0.08)
        return {mx + 10, my + 10};
    return {mx + 10, my - 20};
}

void CGVLLine::Draw(QPainter& dc, bool hidden, int number, int)
{
    if (PointCount() < 2) {
        if (PointCount() == 1)
            DrawHandle(dc, hidden, m_points[0].x(), m_points[0].y());
        return;
    }
    const QPoint a = m_points[0], b = m_points[1];
    DrawLine(dc, hidden, m_selected, a.x(), a.y(), b.x(), b.y());
    if (m_selected) {
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double len = std::sqrt(dx * dx + dy * dy);
        // Two ends on the same pixel have no direction, and dividing by the length would fail. For
        // a horizontal line the offset is (0, 50), so the bar runs from 50 above to 50 below.
        if (len > 0) {
            // Bars of 100 pixels across each end.
            const int px = static_cast<int>(-dy / len * 50), py = static_cast<int>(dx / len * 50);
            for (const QPoint& e : {a, b})
                DrawLine(dc, hidden, true, e.x() - px, e.y() - py, e.x() + px, e.y() + py);
        }
    }
    DrawHandle(dc, hidden, a.x(), a.y());
    DrawHandle(dc, hidden, b.x(), b.y());
    UpdateResult();
    const QPoint anchor = LabelAnchor();
    // value(0) gives an empty string when there are no labels, and DrawLabel skips that.
    DrawLabel(dc, hidden, Labels(number).value(0), anchor.x(), anchor.y());
}

QStringList CGVLLine::Labels(int number)
{
    if (PointCount() < 2)
        return {};
    UpdateResult();
    return {fmt3("L%d=%.3f%s", number, m_result.length, Unit())};
}

// The margin of 50 covers the bars drawn across the ends of a selected line. The result is
// refreshed here too, so it follows each drag step.
void CGVLLine::Invalidate()
{
    if (PointCount() == 1)
        InvalidateImageRect(QRect(m_points[0] - QPoint(20, 20), m_points[0] + QPoint(20, 20)));
    else if (PointCount() >= 2)
        InvalidateImageRect(PointsBox().adjusted(-50, -50, 50, 50));
    UpdateResult();
}

// Both distances must be under 5 pixels, so a long horizontal or vertical line is kept.
bool CGVLLine::TooSmall() const
{
    return PointCount() < 2 || (std::abs(m_points[0].x() - m_points[1].x()) < 5 &&
                                std::abs(m_points[0].y() - m_points[1].y()) < 5);
}

void CGVLLine::FollowPointer(int x, int y)
{
    // The first move fixes the far end where the press was; point 0 follows the pointer.
    if (PointCount() == 1)
        AddPoint(x, y);
    SetPoint(m_active, x, y);
}

bool CGVLLine::PtInBody(int x, int y) const
{
    if (PointCount() < 2)
        return false;
    // Tests the bounding box, not the stroke. The margin makes the box of a horizontal line nine
    // pixels high, so it can still be grabbed.
    const QRect box = PointsBox().adjusted(-4, -4, 4, 4);
    return box.contains(x, y);
}

// ---------------------------------------------------------------- click-built shapes

int CGVLClickShape::OnLButtonDown(int, int x, int y, int mode)
{
    bool handled = false;
    const int r = NonDrawingButtonDown(x, y, mode, handled);
    if (handled || mode != m_kind || m_finished)
        return r;
    // A press only opens the shape; its points are added on release. Later presses find m_dragging
    // already set and leave the preview alone.
    if (!m_dragging) {
        m_dragging = true;
        m_preview = QPoint(x, y);
    }
    m_selected = true;
    Invalidate();
    return 0;
}

int CGVLClickShape::OnLButtonUp(int, int x, int y, int mode)
{
    if (!m_dragging)
        return PartNone;
    if (mode == ToolMode::Move)
        return EndMoveDrag();
    if (mode != m_kind || m_finished)
        return PartNone;
    // m_dragging stays true after the point is added. That is how the manager recognises the
    // unfinished shape and sends it the next click.
    AddPoint(x, y);
    ++m_clicks;
    m_selected = false;
    m_preview = QPoint(x, y);
    Invalidate();
    return PointCount() - 1;
}

int CGVLClickShape::OnMouseMove(int, int x, int y, int mode)
{
    if (!m_dragging)
        return PartNone;
    if (mode == ToolMode::Move)
        return MoveModeMouseMove(x, y);
    if (mode != m_kind || m_finished)
        return PartNone;
    Invalidate();
    // The preview is the loose end of the segment being drawn; it is not a point and does not
    // count in the result.
    m_preview = QPoint(x, y);
    m_selected = true;
    Invalidate();
    return 0;
}

// Adds no point of its own: the last one came from an earlier release. Clearing m_dragging makes a
// following release do nothing and lets the manager start a new shape on the next click.
int CGVLClickShape::OnLButtonDblClk(int, int, int, int mode)
{
    if (!m_dragging || m_finished || mode != m_kind)
        return PartNone;
    // Set before the check, so that a shape with too few points is also closed to further clicks
    // when it is removed.
    m_finished = true;
    if (PointCount() < MinimumPoints()) {
        Remove();
        return PartNone;
    }
    m_dragging = false;
    m_active = PartNone;
    m_selected = false;
    Invalidate();
    return 0;
}

void CGVLClickShape::Invalidate()
{
    // While the shape is being built, the preview can lie outside the points, so it is added to
    // the box. Before the first release there are no points and the preview alone forms the box.
    QRect box = PointsBox();
    if (!m_finished && m_dragging)
        box = box.isNull() ? QRect(m_preview, m_preview) : box.united(QRect(m_preview, m_preview));
    InvalidateImageRect(box);
    UpdateResult();
}

// Takes x and y separately, so the result need not be one of the points: (30, 80) and (60, 20)
// give (30, 20). Without points it stays at (10000, 10000), so callers use it only once there are
// some.
QPoint CGVLClickShape::SmallestCorner() const
{
    int x = 10000, y = 10000;
    for (const QPoint& p : m_points) {
        x = std::min(x, p.x());
        y = std::min(y, p.y());
    }
    return {x, y};
}

void CGVLClickShape::DrawBuilding(QPainter& dc, bool hidden, bool closed)
{
    for (int i = 1; i < PointCount(); ++i)
        DrawLine(dc, hidden, false, m_points[i - 1].x(), m_points[i - 1].y(), m_points[i].x(),
                 m_points[i].y());
    // The segment to the pointer exists only between clicks and disappears when the shape is
    // finished.
    if (!m_finished && m_dragging && PointCount() > 0)
        DrawLine(dc, hidden, false, m_points.back().x(), m_points.back().y(), m_preview.x(),
                 m_preview.y());
    if (closed && PointCount() > 2)
        DrawLine(dc, hidden, false, m_points.back().x(), m_points.back().y(), m_points[0].x(),
                 m_points[0].y());
    for (const QPoint& p : m_points)
        DrawHandle(dc, hidden, p.x(), p.y());
}

// One point gives 0, so the label already reads 0.000 after the first click and grows with each
// one.
double CGVLBrokenline::GetLength() const
{
    double sum = 0;
    for (int i = 1; i < PointCount(); ++i)
        sum += segmentLength(Cal(), m_points[i - 1], m_points[i]);
    return sum;
}

void CGVLBrokenline::UpdateResult()
{
    m_result = {};
    m_result.length = static_cast<float>(GetLength());
}

void CGVLBrokenline::Draw(QPainter& dc, bool hidden, int number, int)
{
    DrawBuilding(dc, hidden, false);
    if (PointCount() == 0)
        return;
    const QPoint anchor = SmallestCorner();
    DrawLabel(dc, hidden, Labels(number).value(0), anchor.x(), anchor.y());
}

QStringList CGVLBrokenline::Labels(int number)
{
    if (PointCount() == 0)
        return {};
    UpdateResult();
    return {fmt3("L%d=%.3f%s", number, m_result.length, Unit())};
}

// Adds the signed strip under each edge, with the last point joined to the first. For the square
// (0, 0), (10, 0), (10, 10), (0, 10) only the third edge counts: 10 * 20 / 2 = 100 pixels, or 4
// square units at 0.2 per pixel. The absolute value makes the drawing direction irrelevant. Where
// the outline crosses itself, parts running in opposite directions cancel out.
double CGVLPolygon::GetArea() const
{
    const int n = PointCount();
    if (n < 3)
        return 0.0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint a = m_points[static_cast<size_t>(i)];
        const QPoint b = m_points[static_cast<size_t>((i + 1) % n)];
        sum += double(a.x() - b.x()) * double(a.y() + b.y()) / 2.0;
    }
    return std::fabs(sum) * Cal().xScale * Cal().yScale;
}

void CGVLPolygon::UpdateResult()
{
    m_result = {};
    m_result.area = static_cast<float>(GetArea());
}

void CGVLPolygon::Invalidate() { CGVLClickShape::Invalidate(); }

void CGVLPolygon::Draw(QPainter& dc, bool hidden, int number, int)
{
    DrawBuilding(dc, hidden, m_finished);
    // The closing edge and the area label wait for the double click, as the area of an open
    // outline would mislead.
    if (!m_finished)
        return;
    const QPoint c = SmallestCorner();
    DrawLabel(dc, hidden, Labels(number).value(0), c.x(), c.y() - 25);
}

QStringList CGVLPolygon::Labels(int number)
{
    if (!m_finished)
        return {};
    UpdateResult();
    return {fmt3("S%d=%.3f%s^2", number, m_result.area, Unit())};
}

// ---------------------------------------------------------------- angle

double CGVLAngle::Bearing(QPoint p, QPoint v)
{
    // Bearings run counter-clockwise on the screen from straight down: below is 0, right 90, above
    // 180, left 270. Equal x is handled apart because the slope would divide by zero; a point that
    // coincides with the vertex gives 180.
    if (p.x() == v.x())
        return p.y() - v.y() < 1 ? 180.0 : 0.0;
    // A point 10 right and 10 below the vertex has h = 45 and gives 90 - 45 = 45; one 10 right and
    // 10 above has h = -45 and gives 135.
    const double h = std::atan(double(p.y() - v.y()) / double(p.x() - v.x())) / MeasurePi * 180.0;
    return p.x() - v.x() < 1 ? 270.0 - h : 90.0 - h;
}

// Measures counter-clockwise from the third point to the first, so the order of clicks matters.
// First point to the right (90) and third above (180) give -90, which becomes 270; the other way
// round gives 90. Pixels are used directly, without the calibration.
double CGVLAngle::ComputeAngle() const
{
    if (PointCount() < 3)
        return 0.0;
    double a = Bearing(m_points[0], m_points[1]) - Bearing(m_points[2], m_points[1]);
    if (a < 0)
        a += 360.0;
    return a;
}

void CGVLAngle::UpdateResult()
{
    // With fewer than three points the stored angle is left alone, so the label shown from the
    // second point on starts at 0.
    if (PointCount() >= 3)
        m_result.angle = static_cast<float>(ComputeAngle());
}

void CGVLAngle::Draw(QPainter& dc, bool hidden, int number, int)
{
    const int n = PointCount();
    if (n == 0)
        return;
    if (n == 1) {
        DrawLine(dc, hidden, false, m_points[0].x(), m_points[0].y(), m_preview.x(), m_preview.y());
    } else if (n == 2) {
        DrawLine(dc, hidden, false, m_points[0].x(), m_points[0].y(), m_points[1].x(), m_points[1].y());
        DrawLine(dc, hidden, false, m_points[1].x(), m_points[1].y(), m_preview.x(), m_preview.y());
    } else {
        const QPoint a = m_points[0], v = m_points[1], b = m_points[2];
        DrawLine(dc, hidden, m_selected, a.x(), a.y(), v.x(), v.y());
        DrawLine(dc, hidden, m_selected, v.x(), v.y(), b.x(), b.y());
        // Gives the point 40 pixels from the vertex toward p, where the arc meets that side, or
        // nothing when p lies on the vertex and has no direction.
        auto along = [&](QPoint p) -> std::optional<QPoint> {
            const double dx = p.x() - v.x(), dy = p.y() - v.y();
            const double len = std::sqrt(dx * dx + dy * dy);
            if (len <= 0)
                return std::nullopt;
            return v + QPoint(static_cast<int>(dx / len * 40), static_cast<int>(dy / len * 40));
        };
        // The arc starts on the third point's side and ends on the first's, counter-clockwise like
        // ComputeAngle, so it spans the angle shown in the label.
        const auto start = along(b), end = along(a);
        if (start && end)
            DrawArc(dc, hidden, m_selected, QRect(v.x() - 40, v.y() - 40, 80, 80), *start, *end);
    }
    for (const QPoint& p : m_points)
        DrawHandle(dc, hidden, p.x(), p.y());
    if (n >= 2)
        DrawLabel(dc, hidden, Labels(number).value(0), m_points[1].x() + 50, m_points[1].y() - 20);
}

QStringList CGVLAngle::Labels(int number)
{
    if (PointCount() < 2)
        return {};
    UpdateResult();
    return {QString::asprintf("A%d=%.3fdeg.", number, double(m_result.angle))};
}

int CGVLAngle::OnLButtonDown(int, int x, int y, int mode)
{
    bool handled = false;
    const int r = NonDrawingButtonDown(x, y, mode, handled);
    // Three points mark an angle as complete; m_finished is not consulted here.
    if (handled || mode != ToolMode::Angle || PointCount() >= 3)
        return r;
    if (!m_dragging) {
        m_dragging = true;
        m_preview = QPoint(x, y);
    }
    Invalidate();
    return 0;
}

int CGVLAngle::OnLButtonUp(int, int x, int y, int mode)
{
    if (!m_dragging)
        return PartNone;
    if (mode == ToolMode::Move)
        return EndMoveDrag();
    if (mode != ToolMode::Angle || PointCount() >= 3)
        return PartNone;
    AddPoint(x, y);
    ++m_clicks;
    m_preview = QPoint(x, y);
    // The third release ends the angle without a double click. With m_dragging cleared, the next
    // click in this mode starts a new one.
    if (PointCount() == 3) {
        m_dragging = false;
        m_active = PartNone;
    }
    Invalidate();
    return PointCount() - 1;
}

int CGVLAngle::OnMouseMove(int, int x, int y, int mode)
{
    if (!m_dragging)
        return PartNone;
    if (mode == ToolMode::Move)
        return MoveModeMouseMove(x, y);
    if (mode != ToolMode::Angle || PointCount() >= 3)
        return PartNone;
    Invalidate();
    m_preview = QPoint(x, y);
    Invalidate();
    return 0;
}

void CGVLAngle::Invalidate()
{
    QRect box = PointsBox();
    if (PointCount() < 3 && m_dragging)
        box = box.isNull() ? QRect(m_preview, m_preview) : box.united(QRect(m_preview, m_preview));
    // The margin of 50 takes in the arc, which reaches 40 pixels from the vertex even when the
    // sides are shorter.
    if (!box.isNull())
        InvalidateImageRect(box.adjusted(-50, -50, 50, 50));
    UpdateResult();
}

bool CGVLAngle::PtInBody(int x, int y) const
{
    // The three corners belong to the triangle, so they are excluded here to let HitTest report
    // them as handles.
    if (PointCount() < 3 || HitHandle(x, y) != PartNone)
        return false;
    const QPolygon triangle({m_points[0], m_points[1], m_points[2]});
    return triangle.containsPoint(QPoint(x, y), Qt::WindingFill);
}

int CGVLAngle::Drag(int x, int y) { return DragBody(x, y); }

// ---------------------------------------------------------------- rectangle

void CGVLRect::GetSize(double& width, double& height) const
{
    width = height = 0;
    if (PointCount() < 4)
        return;
    // Corners 0 and 3 are opposite, and dragging may swap their order, hence the absolute values.
    // With (10, 10) and (60, 30) at 0.2 per pixel the size is 10 by 4, the area 40 and the
    // perimeter 28.
    width = std::abs(m_points[3].x() - m_points[0].x()) * Cal().xScale;
    height = std::abs(m_points[3].y() - m_points[0].y()) * Cal().yScale;
}

double CGVLRect::GetArea() const
{
    double w, h;
    GetSize(w, h);
    return w * h;
}

double CGVLRect::GetPerimeter() const
{
    double w, h;
    GetSize(w, h);
    return 2 * (w + h);
}

void CGVLRect::UpdateResult()
{
    m_result = {};
    double w, h;
    GetSize(w, h);
    m_result.width = static_cast<float>(w);
    m_result.height = static_cast<float>(h);
    m_result.area = static_cast<float>(w * h);
    m_result.perimeter = static_cast<float>(2 * (w + h));
}

void CGVLRect::Draw(QPainter& dc, bool hidden, int number, int)
{
    if (PointCount() < 4) {
        for (const QPoint& p : m_points)
            DrawHandle(dc, hidden, p.x(), p.y());
        return;
    }
    const QPoint* c = m_points.data();
    // Corners are stored row by row: 0 and 1 share a y, 2 and 3 share the other. The outline
    // therefore joins 0-1, 1-3, 0-2 and 2-3, not neighbours by index.
    DrawLine(dc, hidden, m_selected, c[0].x(), c[0].y(), c[1].x(), c[1].y());
    DrawLine(dc, hidden, m_selected, c[1].x(), c[1].y(), c[3].x(), c[3].y());
    DrawLine(dc, hidden, m_selected, c[0].x(), c[0].y(), c[2].x(), c[2].y());
    DrawLine(dc, hidden, m_selected, c[2].x(), c[2].y(), c[3].x(), c[3].y());
    DrawLabel(dc, hidden, Labels(number).value(0), c[0].x(), c[0].y());
    for (int i = 0; i < 4; ++i)
        DrawHandle(dc, hidden, c[i].x(), c[i].y());
}

QStringList CGVLRect::Labels(int number)
{
    if (PointCount() < 4)
        return {};
    UpdateResult();
    return {fmt3("S%d=%.3f%s^2", number, m_result.area, Unit())};
}

void CGVLRect::MoveHandle(int index, int x, int y)
{
    if (SetPoint(index, x, y) < 0 || PointCount() < 4)
        return;
    QPoint* c = m_points.data();
    // Keep the rectangle upright: the two neighbours of the moved corner follow.
    switch (index) {
    // Corner 1 shares its y with corner 0 and corner 2 its x. Moving corner 0 to (5, 8) sets y of
    // corner 1 to 8 and x of corner 2 to 5, while the opposite corner 3 stays put.
    case 0: c[1].setY(y); c[2].setX(x); break;
    case 1: c[0].setY(y); c[3].setX(x); break;
    case 2: c[0].setX(x); c[3].setY(y); break;
    case 3: c[1].setX(x); c[2].setY(y); break;
    default: break;
    }
}

void CGVLRect::FollowPointer(int x, int y)
{
    // The first move adds the three missing corners in the order the other methods rely on. From
    // then on the pointer drags corner 3, opposite the press.
    if (PointCount() == 1) {
        const QPoint c0 = m_points[0];
        AddPoint(x, c0.y());
        AddPoint(c0.x(), y);
        AddPoint(x, y);
        m_active = 3;
    }
    MoveHandle(m_active, x, y);
}

bool CGVLRect::TooSmall() const
{
    // Both sides must be under 10 pixels for the rectangle to be dropped, so a strip of 200 by 3
    // is kept.
    return PointCount() < 4 || (std::abs(m_points[0].x() - m_points[3].x()) < 10 &&
                                std::abs(m_points[0].y() - m_points[3].y()) < 10);
}

void CGVLRect::Invalidate()
{
    if (PointCount() == 0)
        return;
    const QPoint c0 = m_points[0], c3 = m_points[PointCount() >= 4 ? 3 : 0];
    // The label starts at corner 0, so more room is left above and to the right than on the other
    // sides.
    InvalidateImageRect(QRect(QPoint(c0.x() - 20, c0.y() - 100), QPoint(c3.x() + 200, c3.y() + 20)));
    UpdateResult();
}

bool CGVLRect::PtInBody(int x, int y) const
{
    if (PointCount() < 4 || HitHandle(x, y) != PartNone)
        return false;
    // Corner 3 may lie left of or above corner 0, and an unnormalized box would then contain
    // nothing.
    return QRect(m_points[0], m_points[3]).normalized().contains(x, y);
}

// ---------------------------------------------------------------- circle

int CGVLCircle::PixelRadius() const
{
    if (PointCount() < 2)
        return 0;
    const double dx = m_points[1].x() - m_points[0].x(), dy = m_points[1].y() - m_points[0].y();
    // Cuts the radius to whole pixels: a rim point 10 right and 10 down gives 14, not 14.14.
    // Drawing, hit test and results all start from this value, so the numbers match the circle on
    // screen.
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// Uses the x scale alone, while the area uses both scales. With 50 pixels and 0.2 on both axes the
// radius is 10 and the area about 314.16.
double CGVLCircle::GetRadius() const { return PixelRadius() * Cal().xScale; }

double CGVLCircle::GetArea() const
{
    const double r = PixelRadius();
    return r * r * MeasurePi * Cal().xScale * Cal().yScale;
}

double CGVLCircle::GetPerimeter() const { return PixelRadius() * MeasureTwoPi * Cal().xScale; }

void CGVLCircle::UpdateResult()
{
    m_result = {};
    if (PointCount() < 2)
        return;
    m_result.centerX = m_points[0].x();
    m_result.centerY = m_points[0].y();
    m_result.radius = static_cast<float>(GetRadius());
    m_result.area = static_cast<float>(GetArea());
}

void CGVLCircle::Draw(QPainter& dc, bool hidden, int number, int)
{
    if (PointCount() == 0)
        return;
    const QPoint c = m_points[0];
    if (PointCount() >= 2) {
        const int r = PixelRadius();
        DrawEllipse(dc, hidden, m_selected, QRect(QPoint(c.x() - r, c.y() - r), QPoint(c.x() + r, c.y() + r)));
    }
    for (const QPoint& p : m_points)
        DrawHandle(dc, hidden, p.x(), p.y());
    if (PointCount() < 2)
        return;
    const QStringList labels = Labels(number);
    // The radius is written at the centre and the area 30 pixels above it, so the two labels do
    // not overlap.
    DrawLabel(dc, hidden, labels.value(0), c.x(), c.y());
    DrawLabel(dc, hidden, labels.value(1), c.x(), c.y() - 30);
}

QStringList CGVLCircle::Labels(int number)
{
    if (PointCount() < 2)
        return {};
    UpdateResult();
    return {fmt3("R%d=%.3f%s", number, m_result.radius, Unit()),
            fmt3("S%d=%.3f%s^2", number, m_result.area, Unit())};
}

void CGVLCircle::MoveHandle(int index, int x, int y)
{
    // Dragging the centre carries the rim point along, so the radius is kept; dragging the rim
    // point changes the radius only.
    if (index == 0 && PointCount() >= 1) {
        MoveAll(x - m_points[0].x(), y - m_points[0].y());
        return;
    }
    SetPoint(index, x, y);
}

void CGVLCircle::FollowPointer(int x, int y)
{
    if (PointCount() == 1) {
        AddPoint(x, y);
        // The press left the centre active. Without the switch to the rim point, the drag would
        // shift the circle instead of sizing it.
        m_active = 1;
    }
    MoveHandle(m_active, x, y);
}

bool CGVLCircle::TooSmall() const { return PointCount() < 2 || PixelRadius() < 6; }

void CGVLCircle::Invalidate()
{
    if (PointCount() == 0)
        return;
    const QPoint c = m_points[0];
    const int r = PixelRadius();
    InvalidateImageRect(QRect(QPoint(c.x() - r - 30, c.y() - r - 100), QPoint(c.x() + r + 30, c.y() + r + 30)));
    UpdateResult();
}

bool CGVLCircle::PtInBody(int x, int y) const
{
    // Both the centre and the rim point are handles, and a press on them must reach MoveHandle,
    // not move the body.
    if (PointCount() < 2 || HitHandle(x, y) != PartNone)
        return false;
    const int r = PixelRadius();
    const QPoint c = m_points[0];
    return QRegion(c.x() - r, c.y() - r, 2 * r, 2 * r, QRegion::Ellipse).contains(QPoint(x, y));
}

// ---------------------------------------------------------------- text

void CGVLText::SetText(const QString& text)
{
    Invalidate();
    m_text = text.left(MaxChars);
    Invalidate();
}

void CGVLText::Draw(QPainter& dc, bool hidden, int, int)
{
    if (PointCount() == 0 || m_text.isEmpty())
        return;
    DrawLabel(dc, hidden, m_text, m_points[0].x(), m_points[0].y());
}

QStringList CGVLText::Labels(int)
{
    if (PointCount() == 0 || m_text.isEmpty())
        return {};
    return {m_text};
}

int CGVLText::OnLButtonDown(int, int x, int y, int mode)
{
    // An annotation cannot be dragged; it only answers Delete One and its own tool.
    if (mode == ToolMode::DeleteOne) {
        if (m_selected || HitTest(x, y) != PartNone)
            Remove();
        return PartNone;
    }
    // ToolMode::Text is 9 but Kind::Text is 12, so the mode is tested by name and not against the
    // kind as in the other shapes. A text that already has its point ignores further presses.
    if (mode != ToolMode::Text || PointCount() > 0)
        return PartNone;
    // The point has to exist before the host is called: SetText marks nothing for repaint without
    // it.
    AddPoint(x, y);
    if (MeasureHost* host = m_mgr->Host())
        host->EditText(*this);
    return 0;
}

// A text answers neither moves nor releases, so nothing drags it once it is placed.
int CGVLText::OnLButtonUp(int, int, int, int) { return PartNone; }
int CGVLText::OnMouseMove(int, int, int, int) { return PartNone; }

void CGVLText::Invalidate()
{
    if (PointCount() == 0)
        return;
    // The widest glyph times the number of characters is a generous width for the repaint, while
    // PtInBody uses the average width to stay closer to the visible text.
    const QFontMetrics fm(LabelFont());
    const QPoint a = m_points[0];
    InvalidateImageRect(QRect(QPoint(a.x() - 10, a.y() - 10),
                              QPoint(a.x() + int(m_text.size()) * fm.maxWidth(), a.y() + fm.height())),
                        true);
}

bool CGVLText::PtInBody(int x, int y) const
{
    if (PointCount() == 0 || m_text.isEmpty())
        return false;
    const QFontMetrics fm(LabelFont());
    const QPoint a = m_points[0];
    return QRect(a.x(), a.y(), int(m_text.size()) * fm.averageCharWidth(), fm.height()).contains(x, y);
}

// Unlike the base version, this leaves the element in the manager's list without a point, so the
// positions and label numbers of later elements do not shift. The other methods here check for
// zero points because of this state.
void CGVLText::Remove()
{
    Invalidate();
    m_points.clear();
}

} // namespace imaging::measure
