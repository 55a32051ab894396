/*
 * Drives the measurement manager with simulated presses, moves and releases, then checks the
 * shapes, results, overlay pixels and calibration that follow. The ruler occupies index 0 of the
 * manager, so drawn shapes start at index 1. Expected lengths rest on the fixture's starting
 * calibration, in which 50 ruler pixels stand for a length of 10, or 0.2 per pixel.
 */
#include "measure_fixture.h"

#include <QImage>

#include <set>

using namespace imaging::measure;
using imaging::measure::testing::MeasureFixture;

namespace {

TEST_F(MeasureFixture, ViewPointsBecomeImagePointsThroughZoomAndOffset)
{
    mgr.SetScale(2.0f);
    mgr.SetOffset(100, 40);
    // The offset is added before dividing by the zoom: (300 + 100) / 2 = 200 and (200 + 40) / 2 =
    // 120. ToScreen reverses this: 200 * 2 - 100 = 300.
    EXPECT_EQ(mgr.ToImage(300, 200), QPoint(200, 120));
    EXPECT_EQ(mgr.ToScreen(200, 120), QPoint(300, 200));
    mgr.SetScale(0.25f);
    mgr.SetOffset(0, 0);
    EXPECT_EQ(mgr.ToImage(3, 7), QPoint(12, 28));
    EXPECT_EQ(mgr.ToScreen(13, 29), QPoint(3, 7)) << "truncated, not rounded";
}

TEST_F(MeasureFixture, ClickAtZoomLandsOnTheImagePixel)
{
    mgr.SetScale(2.0f);
    mgr.SetOffset(100, 40);
    press(ToolMode::Circle, {300, 200});
    // The press alone already creates the circle and its first point; the manager then stays busy
    // until the release.
    auto* c = last<CGVLCircle>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(*c->GetPoint(0), QPoint(200, 120));
    EXPECT_TRUE(mgr.Busy());
    release(ToolMode::Circle, {300, 200});
    EXPECT_FALSE(mgr.Busy());
}

TEST_F(MeasureFixture, DeleteAllLeavesExactlyTheRuler)
{
    mgr.DeleteAll();
    ASSERT_EQ(mgr.Count(), 1);
    drag(ToolMode::Line, {0, 0}, {50, 50});
    drag(ToolMode::Rect, {0, 0}, {50, 50});
    mgr.DeleteAll();
    ASSERT_EQ(mgr.Count(), 1);
    EXPECT_EQ(mgr.At(0)->GetKind(), Kind::Ruler);
    // DeleteById is tried as well, since the ruler must survive both ways of deleting.
    mgr.DeleteById(mgr.At(0)->GetId());
    EXPECT_EQ(mgr.Count(), 1) << "the ruler is never deleted";
}

TEST_F(MeasureFixture, LaterShapesAreRenumberedAfterADeletion)
{
    drag(ToolMode::Line, {0, 10}, {100, 10});
    drag(ToolMode::Line, {0, 110}, {100, 110});
    drag(ToolMode::Line, {0, 210}, {50, 210});
    // Index 2 is the second line, because the ruler holds index 0. The third line moves into its
    // place and becomes L2; its 50 pixels at 0.2 each give 10.000um.
    mgr.DeleteById(mgr.At(2)->GetId());
    ASSERT_EQ(mgr.Count(), 3);
    EXPECT_EQ(mgr.At(2)->Labels(2).value(0), "L2=10.000um");
    const auto results = mgr.GetResults();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FLOAT_EQ(results[2].length, 10.0f);
}

TEST_F(MeasureFixture, IdsStayUniqueWithinOneMillisecond)
{
    std::set<quint32> ids;
    // A tight loop creates many shapes within the same millisecond, so ids taken from the clock
    // alone would collide.
    for (int i = 0; i < 50; ++i)
        ids.insert(mgr.Create(CreateCode::Line)->GetId());
    EXPECT_EQ(ids.size(), 50u);
}

TEST_F(MeasureFixture, HandleBoxIsSeventeenPixelsAroundThePoint)
{
    CGVLShape shape(&mgr, Kind::Point);
    shape.AddPoint(100, 100);
    // The box spans x = 92 to 108 inclusive, which is 17 pixels: 8 on each side plus the point
    // itself.
    EXPECT_EQ(shape.HitHandle(92, 100), 0) << "8 left";
    EXPECT_EQ(shape.HitHandle(108, 108), 0);
    EXPECT_EQ(shape.HitHandle(109, 100), -1) << "right edge exclusive";
    EXPECT_EQ(shape.HitHandle(110, 100), -1) << "10 right";
    EXPECT_EQ(shape.HitHandle(100, 91), -1);
}

TEST_F(MeasureFixture, PointAccessChecksItsIndex)
{
    CGVLShape shape(&mgr, Kind::Point);
    // AddPoint returns 1 although the point sits at index 0, so its result must not be used as an
    // index. SetPoint does return the index, or -1 when it is out of range.
    EXPECT_EQ(shape.AddPoint(1, 2), 1);
    EXPECT_FALSE(shape.GetPoint(1).has_value());
    EXPECT_FALSE(shape.GetPoint(-1).has_value());
    EXPECT_EQ(shape.SetPoint(5, 0, 0), -1);
    EXPECT_EQ(shape.SetPoint(-1, 0, 0), -1);
    EXPECT_EQ(shape.SetPoint(0, 7, 8), 0);
    EXPECT_EQ(*shape.GetPoint(0), QPoint(7, 8));
}

TEST_F(MeasureFixture, LayerWithoutMeasurementsIsAllKey)
{
    mgr.SetScale(2.0f);
    const QImage layer = mgr.RenderLayer(33, 17, true);
    ASSERT_EQ(layer.size(), QSize(33, 17));
    // Three bytes per pixel make 99 per row, and QImage aligns rows to 4 bytes, so the loop stops
    // short of the padding byte.
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width() * 3; ++x)
            ASSERT_EQ(layer.constScanLine(y)[x], OverlayKey) << x << "," << y;
    EXPECT_FLOAT_EQ(mgr.Scale(), 2.0f) << "zoom restored after rendering";
}

TEST_F(MeasureFixture, RedLineMergedIntoWhiteImageTurnsItsPixelsRed)
{
    mgr.SetColors({2, 2, 2, 2}); // everything red
    drag(ToolMode::Line, {10, 50}, {190, 50});
    mgr.SetScale(4.0f); // rendering ignores the view's zoom
    mgr.SetOffset(30, 30);
    QImage image(200, 100, QImage::Format_RGB888);
    image.fill(Qt::white);
    const QImage layer = mgr.RenderLayer(200, 100, false);
    ASSERT_TRUE(CGVLElemMgr::MergeLayer(image, layer));
    int red = 0, other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == qRgb(255, 0, 0))
                ++red;
            else if (c != qRgb(255, 255, 255))
                ++other;
        }
    EXPECT_EQ(image.pixel(100, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(100, 90), qRgb(255, 255, 255));
    // The line runs 180 pixels in x, so a bound of 350 requires a stroke about two pixels thick,
    // with ten pixels of slack.
    EXPECT_GT(red, 180 * 2 - 10);
    EXPECT_EQ(other, 0) << "the grey key never reaches the image";
}

TEST_F(MeasureFixture, MergeRefusesMismatchedLayer)
{
    QImage image(10, 10, QImage::Format_RGB888);
    QImage layer(11, 10, QImage::Format_RGB888);
    // One extra column is enough for a refusal.
    EXPECT_FALSE(CGVLElemMgr::MergeLayer(image, layer));
}

TEST_F(MeasureFixture, RulerHorizontalEndStopsOnePixelRightOfTheCorner)
{
    mgr.SetRulerShown(true);
    auto* ruler = dynamic_cast<CGVLRuler*>(mgr.At(0));
    press(ToolMode::Move, {100, 50});
    EXPECT_EQ(ruler->Grabbed(), CGVLRuler::HorizontalEnd);
    // The target lies left of the corner at x = 50, so the end stops at 51. One pixel then carries
    // the unchanged length of 10, giving a scale of 10 / 1 = 10.
    move(ToolMode::Move, {10, 50});
    release(ToolMode::Move, {10, 50});
    EXPECT_EQ(*ruler->GetPoint(0), QPoint(51, 50));
    EXPECT_DOUBLE_EQ(mgr.Calibration().xScale, 10.0);
    EXPECT_DOUBLE_EQ(mgr.Calibration().xLength, 10.0) << "the physical length stays";
    // The whole press, move and release reaches the host as a single ruler move.
    EXPECT_EQ(host.rulerMoves, 1);
}

TEST_F(MeasureFixture, RulerDragOfTheVerticalEndRecalibrates)
{
    mgr.SetRulerShown(true);
    press(ToolMode::Move, {50, 100});
    // The vertical arm grows from 50 to 100 pixels, so its scale halves to 10 / 100 = 0.1, while
    // the horizontal scale keeps its 0.2.
    move(ToolMode::Move, {50, 150});
    release(ToolMode::Move, {50, 150});
    EXPECT_DOUBLE_EQ(mgr.Calibration().yScale, 0.1);
    EXPECT_DOUBLE_EQ(mgr.Calibration().xScale, 0.2);
}

TEST_F(MeasureFixture, HiddenRulerCannotBeGrabbed)
{
    // The same press grabs the horizontal end when the ruler is shown; here SetRulerShown is not
    // called, so nothing may move.
    press(ToolMode::Move, {100, 50});
    move(ToolMode::Move, {200, 50});
    EXPECT_EQ(*mgr.At(0)->GetPoint(0), QPoint(100, 50));
    EXPECT_EQ(host.rulerMoves, 0);
}

TEST_F(MeasureFixture, ResultsFollowTheCalibration)
{
    drag(ToolMode::Line, {0, 0}, {100, 0});
    // The line is drawn before the calibration changes, so its result has to be computed from the
    // current scale: 100 * 0.5 = 50.
    mgr.SetCalibration({1, 0.5, 0.5, 25, 25});
    const auto results = mgr.GetResults();
    EXPECT_FLOAT_EQ(results[1].length, 50.0f);
}

} // namespace
