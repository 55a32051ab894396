#pragma once
// The measurement shapes drawn by the image view's tools.

#include "imaging/measure/gvl_shape.h"

namespace imaging::measure {

// pi as the measurements have always used it, so stored results compare equal.
inline constexpr double MeasurePi = 3.14159;
inline constexpr double MeasureTwoPi = 6.28318;

// Shared by the line, rectangle and circle: pressed, dragged out, released.
class CGVLPressShape : public CGVLShape {
public:
    using CGVLShape::CGVLShape;
    int OnLButtonDown(int flags, int x, int y, int mode) override;
    int OnLButtonUp(int flags, int x, int y, int mode) override;
    int OnMouseMove(int flags, int x, int y, int mode) override;
    // The body moves all points.
    int Drag(int x, int y) override;

protected:
    // A shape released this small removes itself.
    virtual bool TooSmall() const = 0;
    // One pointer move while the tool draws the shape.
    virtual void FollowPointer(int x, int y) = 0;
};

class CGVLLine : public CGVLPressShape {
public:
    explicit CGVLLine(CGVLElemMgr* mgr) : CGVLPressShape(mgr, Kind::Line) {}
    double GetLength() const override;
    void Draw(QPainter& dc, bool hidden, int number, int reserved = 0) override;
    QStringList Labels(int number) override;
    void Invalidate() override;
    bool PtInBody(int x, int y) const override;
    void UpdateResult() override;
    // Anchor of the label, from the midpoint and the slope.
    QPoint LabelAnchor() const;

protected:
    bool TooSmall() const override;
    void FollowPointer(int x, int y) override;
};

// Shared by the broken line and the polygon: built click by click, finished by a double-click.
class CGVLClickShape : public CGVLShape {
public:
    using CGVLShape::CGVLShape;
    int OnLButtonDown(int flags, int x, int y, int mode) override;
    int OnLButtonUp(int flags, int x, int y, int mode) override;
    int OnMouseMove(int flags, int x, int y, int mode) override;
    int OnLButtonDblClk(int flags, int x, int y, int mode) override;
    void Invalidate() override;
    bool IsFinished() const { return m_finished; }
    int Clicks() const { return m_clicks; }

protected:
    virtual int MinimumPoints() const = 0;
    // Smallest x and smallest y of the vertices, each starting from 10000.
    QPoint SmallestCorner() const;
    void DrawBuilding(QPainter& dc, bool hidden, bool closed);
    int m_clicks = 0;
    QPoint m_preview;
    bool m_finished = false;
};

class CGVLBrokenline : public CGVLClickShape {
public:
    explicit CGVLBrokenline(CGVLElemMgr* mgr) : CGVLClickShape(mgr, Kind::Brokenline) {}
    double GetLength() const override;
    void Draw(QPainter& dc, bool hidden, int number, int reserved = 0) override;
    QStringList Labels(int number) override;
    void UpdateResult() override;

protected:
    int MinimumPoints() const override { return 2; }
};

class CGVLPolygon : public CGVLClickShape {
public:
    explicit CGVLPolygon(CGVLElemMgr* mgr) : CGVLClickShape(mgr, Kind::Polygon) {}
    double GetArea() const override;
    void Draw(QPainter& dc, bool hidden, int number, int reserved = 0) override;
    QStringList Labels(int number) override;
    void Invalidate() override;
    void UpdateResult() override;

protected:
    int MinimumPoints() const override { return 3; }
};

class CGVLAngle : public CGVLShape {
public:
    explicit CGVLAngle(CGVLElemMgr* mgr) : CGVLShape(mgr, Kind::Angle) {}
    void Draw(QPainter& dc, bool hidden, int number, int reserved = 0) override;
    QStringList Labels(int number) override;
    int OnLButtonDown(int flags, int x, int y, int mode) override;
    int OnLButtonUp(int flags, int x, int y, int mode) override;
    int OnMouseMove(int flags, int x, int y, int mode) override;
    void Invalidate() override;
    bool PtInBody(int x, int y) const override;
    int Drag(int x, int y) override;
    void UpdateResult() override;
    // Degrees from the first arm to the second, 0 <= angle < 360; 0 below three points.
    double ComputeAngle() const;
    static double Bearing(QPoint p, QPoint vertex);

private:
    int m_clicks = 0;
    QPoint m_preview;
};

class CGVLRect : public CGVLPressShape {
public:
    explicit CGVLRect(CGVLElemMgr* mgr) : CGVLPressShape(mgr, Kind::Rect) {}
    double GetPerimeter() const override;
    double GetArea() const override;
    virtual void GetSize(double& width, double& height) const;
    void Draw(QPainter& dc, bool hidden, int number, int reserved = 0) override;
    QStringList Labels(int number) override;
    void Invalidate() override;
    bool PtInBody(int x, int y) const override;
    void UpdateResult() override;

protected:
    bool TooSmall() const override;
    void FollowPointer(int x, int y) override;
    void MoveHandle(int index, int x, int y) override;
};

class CGVLCircle : public CGVLPressShape {
public:
    explicit CGVLCircle(CGVLElemMgr* mgr) : CGVLPressShape(mgr, Kind::Circle) {}
    double GetPerimeter() const override;
    double GetArea() const override;
    virtual double GetRadius() const;
    // Integer radius in image pixels.
    int PixelRadius() const;
    void Draw(QPainter& dc, bool hidden, int number, int reserved = 0) override;
    QStringList Labels(int number) override;
    void Invalidate() override;
    bool PtInBody(int x, int y) const override;
    void UpdateResult() override;

protected:
    bool TooSmall() const override;
    void FollowPointer(int x, int y) override;
    void MoveHandle(int index, int x, int y) override;
};

class CGVLText : public CGVLShape {
public:
    static constexpr int MaxChars = 255;
    explicit CGVLText(CGVLElemMgr* mgr) : CGVLShape(mgr, Kind::Text) {}
    void Draw(QPainter& dc, bool hidden, int number, int reserved = 0) override;
    QStringList Labels(int number) override;
    int OnLButtonDown(int flags, int x, int y, int mode) override;
    int OnLButtonUp(int flags, int x, int y, int mode) override;
    int OnMouseMove(int flags, int x, int y, int mode) override;
    void Invalidate() override;
    bool PtInBody(int x, int y) const override;
    // Keeps its place in the list: only the anchor goes.
    void Remove() override;
    // Text beyond MaxChars characters is cut off.
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};

} // namespace imaging::measure
