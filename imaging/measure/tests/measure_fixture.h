#pragma once
// A manager with its ruler, driven by view-pixel mouse events as a view would.

#include "imaging/measure/gvl_elem_mgr.h"
#include "imaging/measure/gvl_ruler.h"
#include "imaging/measure/gvl_shapes.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <vector>

namespace imaging::measure::testing {

struct RecordingHost : MeasureHost {
    int invalidations = 0;
    int redraws = 0;
    int rulerMoves = 0;
    std::vector<CGVLText*> editors;
    void InvalidateView(const QRect&, bool) override { ++invalidations; }
    void RedrawView() override { ++redraws; }
    void RulerMoved() override { ++rulerMoves; }
    void EditText(CGVLText& t) override { editors.push_back(&t); }
};

class MeasureFixture : public ::testing::Test {
protected:
    MeasureFixture() : mgr(&host) { mgr.Create(CreateCode::Ruler); }

    void press(int mode, QPoint p) { mgr.OnLButtonDown(0, mode, p.x(), p.y()); }
    int move(int mode, QPoint p) { return mgr.OnMouseMove(0, mode, p.x(), p.y()); }
    int release(int mode, QPoint p) { return mgr.OnLButtonUp(0, mode, p.x(), p.y()); }
    int dblclk(int mode, QPoint p) { return mgr.OnLButtonDblClk(0, mode, p.x(), p.y()); }

    // Press at a, drag to b, release: the gesture of the line, rectangle and circle tools.
    void drag(int mode, QPoint a, QPoint b)
    {
        press(mode, a);
        move(mode, a);
        move(mode, b);
        release(mode, b);
    }
    // Click every point, double-clicking the last: broken line and polygon.
    void clicks(int mode, const std::vector<QPoint>& pts, bool finish = true)
    {
        for (size_t i = 0; i < pts.size(); ++i) {
            press(mode, pts[i]);
            move(mode, pts[i]);
            release(mode, pts[i]);
        }
        if (finish && !pts.empty()) {
            dblclk(mode, pts.back());
            release(mode, pts.back());
        }
    }
    template <class T> T* last() { return dynamic_cast<T*>(mgr.At(mgr.Count() - 1)); }

    RecordingHost host;
    CGVLElemMgr mgr;
};

} // namespace imaging::measure::testing
