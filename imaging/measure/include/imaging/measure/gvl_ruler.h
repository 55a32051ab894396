#pragma once
// The L-shaped calibration ruler, always element 0 of an element list.

#include "imaging/measure/gvl_shape.h"

namespace imaging::measure {

class CGVLRuler : public CGVLShape {
public:
    enum Part { None = 0, Whole = 1, HorizontalEnd = 2, VerticalEnd = 3 };

    explicit CGVLRuler(CGVLElemMgr* mgr);
    void Draw(QPainter& dc, bool hidden, int number, int reserved = 0) override;
    QStringList Labels(int number) override;
    int OnLButtonDown(int flags, int x, int y, int mode) override;
    int OnLButtonUp(int flags, int x, int y, int mode) override;
    int OnMouseMove(int flags, int x, int y, int mode) override;
    void Invalidate() override;
    int HitTest(int x, int y) const override;
    // The ruler never leaves the list.
    void Remove() override {}
    int Grabbed() const { return m_grabbed; }
    // Point 0 ends the horizontal arm, point 1 the vertical arm; the corner is (p1.x, p0.y).
    void SetArms(QPoint horizontalEnd, QPoint verticalEnd);

private:
    int m_grabbed = None;
    int m_limit = 0;
};

} // namespace imaging::measure
