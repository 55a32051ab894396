#pragma once
// Base class of every measurement element. Points are kept in image pixels; the
// drawing primitives take image coordinates and transform them with the manager's
// zoom and scroll offset.

#include "imaging/measure/measure_types.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;

namespace imaging::measure {

class CGVLElemMgr;

class CGVLShape {
public:
    static constexpr int PartNone = -1;
    static constexpr int PartBody = 10000;

    CGVLShape(CGVLElemMgr* mgr, int kind);
    virtual ~CGVLShape();
    CGVLShape(const CGVLShape&) = delete;
    CGVLShape& operator=(const CGVLShape&) = delete;

    virtual int GetKind() const { return m_kind; }
    virtual quint32 GetId() const { return m_id; }
    virtual void SetCalibration(const CalibrationRecord& record);
    virtual void SetColors(const MeasureColors& colors);
    virtual double GetPerimeter() const { return 0.0; }
    virtual double GetArea() const { return 0.0; }
    virtual double GetLength() const { return 0.0; }
    // number: the element's position, printed in its labels.
    virtual void Draw(QPainter& dc, bool hidden, int number, int reserved = 0);
    // Mouse operations take image pixels and return the active part or -1.
    virtual int OnLButtonDown(int flags, int x, int y, int mode);
    virtual int OnLButtonUp(int flags, int x, int y, int mode);
    virtual int OnMouseMove(int flags, int x, int y, int mode);
    virtual int OnLButtonDblClk(int flags, int x, int y, int mode);
    virtual void Invalidate();
    virtual int HitTest(int x, int y) const;
    virtual void Select(bool flag) { m_selected = flag; }
    virtual int AddPoint(int x, int y);
    virtual std::optional<QPoint> GetPoint(int index) const;
    virtual int SetPoint(int index, int x, int y);
    virtual int Drag(int x, int y);
    virtual int HitHandle(int x, int y) const;
    virtual bool PtInBody(int x, int y) const;
    virtual void DrawHandle(QPainter& dc, bool hidden, int x, int y);
    virtual void DrawLine(QPainter& dc, bool hidden, bool dotted, int x1, int y1, int x2, int y2);
    // Counter-clockwise from start to end on the ellipse of box (all image pixels).
    virtual void DrawArc(QPainter& dc, bool hidden, bool dotted, const QRect& box, QPoint start,
                         QPoint end);
    virtual void DrawEllipse(QPainter& dc, bool hidden, bool dotted, const QRect& box);
    virtual void DrawLabel(QPainter& dc, bool hidden, const QString& text, int x, int y);
    // Erase, drop the points and leave the manager (the object is freed after the current event).
    virtual void Remove();

    // The label texts the shape draws at its position number (empty while it shows none).
    virtual QStringList Labels(int number);
    // Brings the MeasureResult up to date with the points and the calibration.
    virtual void UpdateResult() {}
    const MeasureResult& Result() const { return m_result; }
    int PointCount() const { return static_cast<int>(m_points.size()); }
    bool IsDragging() const { return m_dragging; }
    bool IsSelected() const { return m_selected; }
    int ActivePart() const { return m_active; }
    CGVLElemMgr* Manager() const { return m_mgr; }

    // The label font: fixed pixel size, it does not follow the zoom.
    static QFont LabelFont();

protected:
    QPoint ToScreen(int x, int y) const;
    // Invalidates an image-pixel box on screen, widened by the zoom-dependent margin.
    void InvalidateImageRect(const QRect& imageBox, bool erase = true) const;
    // Bounding box of the points (image pixels); empty when there are none.
    QRect PointsBox() const;
    // The common Move (11) and Delete One (200) reactions; handled is set when the mode was one of them.
    int NonDrawingButtonDown(int x, int y, int mode, bool& handled);
    int MoveModeMouseMove(int x, int y);
    // Button-up in Move mode: the shape lets go.
    int EndMoveDrag();
    // Places a handle point during Move; shapes with linked points override.
    virtual void MoveHandle(int index, int x, int y) { SetPoint(index, x, y); }
    void MoveAll(int dx, int dy);
    // Moves every point by the pointer's travel when the body is grabbed.
    int DragBody(int x, int y);
    QString Unit() const;
    const CalibrationRecord& Cal() const { return *m_calibration; }

    CGVLElemMgr* m_mgr;
    quint32 m_id;
    CalibrationRecord* m_calibration;
    MeasureColors* m_colors;
    int m_kind;
    std::vector<QPoint> m_points;
    bool m_dragging = false;
    bool m_selected = false;
    QPoint m_last;
    int m_active = PartNone;
    MeasureResult m_result{};
};

} // namespace imaging::measure
