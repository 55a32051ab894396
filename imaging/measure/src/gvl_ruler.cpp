/*
 * Draws an L-shaped ruler and lets the Move tool shift it or stretch its arms, which recalibrates
 * the image. Point 0 is the end of the horizontal arm and point 1 the end of the vertical one; the
 * corner is not stored but read as x of point 1 and y of point 0. A press records what was
 * grabbed, moves act on it, and the release lets go.
 */
#include "imaging/measure/gvl_ruler.h"

#include "imaging/measure/gvl_elem_mgr.h"

#include <QPainter>

#include <cstdlib>

namespace imaging::measure {

CGVLRuler::CGVLRuler(CGVLElemMgr* mgr) : CGVLShape(mgr, Kind::Ruler)
{
    AddPoint(100, 50);
    AddPoint(50, 100);
}

// Leaves the calibration as it is, unlike dragging an end.
void CGVLRuler::SetArms(QPoint horizontalEnd, QPoint verticalEnd)
{
    Invalidate();
    m_points[0] = horizontalEnd;
    m_points[1] = verticalEnd;
    Invalidate();
}

void CGVLRuler::Draw(QPainter& dc, bool hidden, int, int)
{
    const QPoint p0 = m_points[0], p1 = m_points[1];
    DrawLine(dc, hidden, false, p1.x() - 5, p0.y(), p0.x(), p0.y());
    DrawLine(dc, hidden, false, p0.x(), p0.y() - 5, p0.x(), p0.y() + 5);
    DrawLine(dc, hidden, false, p1.x(), p0.y() - 5, p1.x(), p1.y());
    DrawLine(dc, hidden, false, p1.x() - 5, p1.y(), p1.x() + 5, p1.y());
    const QStringList labels = Labels(0);
    DrawLabel(dc, hidden, labels[0], p0.x() + 10, p0.y() - 5);
    DrawLabel(dc, hidden, labels[1], p1.x(), p1.y() + 5);
}

QStringList CGVLRuler::Labels(int)
{
    const QByteArray unit = Unit().toUtf8();
    return {QString::asprintf("%.5f%s", Cal().xLength, unit.constData()),
            QString::asprintf("%.5f%s", Cal().yLength, unit.constData())};
}

// The body covers the whole rectangle between the arms and is tested before the ends. With the
// starting points, (95, 50) is still the body, while (96, 50) is the horizontal end.
int CGVLRuler::HitTest(int x, int y) const
{
    const QPoint p0 = m_points[0], p1 = m_points[1];
    const QRect body = QRect(QPoint(p1.x() - 5, p0.y() - 5), QPoint(p0.x() - 4, p1.y() - 4)).normalized();
    if (x >= body.left() && x < body.right() && y >= body.top() && y < body.bottom())
        return Whole;
    if (std::abs(x - p0.x()) <= 5 && std::abs(y - p0.y()) <= 5)
        return HorizontalEnd;
    if (std::abs(x - p1.x()) <= 5 && std::abs(y - p1.y()) <= 5)
        return VerticalEnd;
    return None;
}

int CGVLRuler::OnLButtonDown(int, int x, int y, int mode)
{
    // Only a visible ruler can be grabbed, and only with the Move tool.
    if (mode != ToolMode::Move || !m_mgr->RulerShown())
        return PartNone;
    m_grabbed = HitTest(x, y);
    m_last = QPoint(x, y);
    // Keeps each arm at least one pixel long, so the division in OnMouseMove cannot be by zero.
    if (m_grabbed == HorizontalEnd)
        m_limit = m_points[1].x() + 1;
    else if (m_grabbed == VerticalEnd)
        m_limit = m_points[0].y() + 1;
    // Never takes the click alone: the measurements under it are offered it too.
    return PartNone;
}

int CGVLRuler::OnMouseMove(int, int x, int y, int)
{
    if (m_grabbed == None)
        return PartNone;
    Invalidate();
    switch (m_grabbed) {
    case Whole:
        MoveAll(x - m_last.x(), y - m_last.y());
        m_last = QPoint(x, y);
        break;
    case HorizontalEnd: m_points[0].setX(std::max(x, m_limit)); break;
    case VerticalEnd: m_points[1].setY(std::max(y, m_limit)); break;
    default: break;
    }
    // The physical lengths stay fixed while the pixels change: 10 units over 50 pixels give 0.2
    // per pixel, and stretching the arm to 100 pixels gives 0.1. Moving the whole ruler changes no
    // length, so it is left out.
    if (m_grabbed != Whole) {
        CalibrationRecord& cal = m_mgr->Calibration();
        cal.xScale = cal.xLength / std::abs(m_points[0].x() - m_points[1].x());
        cal.yScale = cal.yLength / std::abs(m_points[0].y() - m_points[1].y());
    }
    Invalidate();
    if (MeasureHost* host = m_mgr->Host())
        host->RulerMoved();
    return 0;
}

int CGVLRuler::OnLButtonUp(int, int, int, int)
{
    if (m_grabbed == None)
        return PartNone;
    Invalidate();
    m_grabbed = None;
    return PartNone;
}

void CGVLRuler::Invalidate()
{
    // The extra room to the right and below is for the labels at the arm ends.
    const QPoint p0 = m_points[0], p1 = m_points[1];
    InvalidateImageRect(QRect(QPoint(p1.x() - 5, p0.y() - 5), QPoint(p0.x() + 100, p1.y() + 50)));
}

} // namespace imaging::measure
