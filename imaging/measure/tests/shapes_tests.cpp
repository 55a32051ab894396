/*
 * Checks the measuring shapes: their values in calibrated units, their labels, and how mouse
 * gestures create, move and delete them. Table tests set the manager's calibration first and
 * mostly add points straight to a shape, while gesture tests send press, move and release through
 * the fixture. The fixture's manager already holds the ruler at index 0, so a count of 1 means
 * that no shape was kept and the first drawn shape sits at index 1. Tests that set no calibration
 * rely on the starting scale of 0.2 um per pixel in both directions.
 */
#include "measure_fixture.h"

#include <QString>

#include <cmath>

using namespace imaging::measure;
using imaging::measure::testing::MeasureFixture;

namespace {

// Unit index and length per pixel for each axis. The tables show the units as 0 um, 1 mm, 2 cm, 3
// dm and 4 inch.
struct Scales {
    int unit;
    double x, y;
};
// A scale of 1 makes the expected values equal to pixel counts, though labels still say um, the
// name of unit 0.
constexpr Scales Pixels{0, 1.0, 1.0};

struct LineCase {
    const char* name;
    QPoint a, b;
    Scales cal;
    double length;
    const char* label;
};

class LineTable : public MeasureFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTable, LengthAndLabel)
{
    const LineCase& c = GetParam();
    // The braces fill unit, x scale, y scale and the two ruler lengths. The scales alone decide
    // the expected length here; the 10.0 values just complete the structure.
    mgr.Calibration() = {c.cal.unit, c.cal.x, c.cal.y, 10.0, 10.0};
    auto* line = dynamic_cast<CGVLLine*>(mgr.Create(CreateCode::Line));
    line->AddPoint(c.a.x(), c.a.y());
    line->AddPoint(c.b.x(), c.b.y());
    EXPECT_NEAR(line->GetLength(), c.length, 1e-9);
    EXPECT_EQ(line->Labels(1).value(0), QString::fromLatin1(c.label));
    line->UpdateResult();
    // The centre is a whole pixel found by integer division, which cuts towards zero: ends at 0
    // and -3 give -1.
    EXPECT_EQ(line->Result().centerX, (c.a.x() + c.b.x()) / 2);
    EXPECT_FLOAT_EQ(line->Result().length, float(c.length));
}

// Each axis is scaled before the root is taken. For nonSquarePixels, 30 * 0.2 = 6 and 40 * 0.4 =
// 16, so the length is sqrt(36 + 256) = 17.088; scaling the pixel length of 50 by a single factor
// would not give that.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LineTable,
    ::testing::Values(
        LineCase{"pixels345", {0, 0}, {30, 40}, Pixels, 50.0, "L1=50.000um"},
        LineCase{"nonSquarePixels", {0, 0}, {30, 40}, {0, 0.2, 0.4}, std::sqrt(292.0), "L1=17.088um"},
        LineCase{"mm", {0, 0}, {10, 0}, {1, 0.2, 0.2}, 2.0, "L1=2.000mm"},
        LineCase{"cm", {5, 5}, {5, 15}, {2, 0.5, 0.25}, 2.5, "L1=2.500cm"},
        LineCase{"dm", {10, 10}, {0, 0}, {3, 0.1, 0.1}, std::sqrt(2.0), "L1=1.414dm"},
        LineCase{"inch", {0, 0}, {-3, -4}, {4, 2.0, 2.0}, 10.0, "L1=10.000inch"},
        LineCase{"zeroLength", {7, 7}, {7, 7}, {0, 0.2, 0.2}, 0.0, "L1=0.000um"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MeasureFixture, LineGestureKeepsOnlyLinesOfFivePixels)
{
    // The limit applies to each axis and not to the length: this line is about 5.7 pixels long and
    // still vanishes, while the next one is kept with 5 pixels in x and 0 in y.
    drag(ToolMode::Line, {100, 100}, {104, 104});
    EXPECT_EQ(mgr.Count(), 1) << "ends 4 pixels apart in both directions vanish";
    drag(ToolMode::Line, {100, 100}, {105, 100});
    ASSERT_EQ(mgr.Count(), 2);
    auto* line = last<CGVLLine>();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->IsDragging());
    EXPECT_NEAR(line->GetLength(), 5 * 0.2, 1e-9);
}

TEST_F(MeasureFixture, LineLabelAnchorFollowsSlope)
{
    // In the notes below, mx and my are the middle of the line in whole pixels. For the last case
    // that is (50, -2), since 101 / 2 and -5 / 2 are cut towards zero, and the anchor becomes (50
    // + 10, -2 - 20) = (60, -22). Its slope of about -0.05 is treated like a rising one and not
    // like slope -1.
    struct Case { QPoint a, b, anchor; };
    const Case cases[] = {
        {{10, 10}, {10, 50}, {20, 10}},   // vertical: (mx+10, my-20)
        {{10, 10}, {50, 10}, {30, -10}},  // horizontal: (mx, my-20)
        {{0, 100}, {100, 0}, {60, 60}},   // slope -1: (mx+10, my+10)
        {{0, 0}, {100, 100}, {60, 30}},   // slope +1: (mx+10, my-20)
        {{0, 0}, {101, -5}, {60, -22}},   // slope just above -0.08
    };
    for (const Case& c : cases) {
        CGVLLine line(&mgr);
        line.AddPoint(c.a.x(), c.a.y());
        line.AddPoint(c.b.x(), c.b.y());
        EXPECT_EQ(line.LabelAnchor(), c.anchor) << c.a.x() << "," << c.a.y();
    }
}

TEST_F(MeasureFixture, BrokenLineSumsSegmentsAndNeedsTwoPoints)
{
    clicks(ToolMode::Brokenline, {{10, 10}});
    EXPECT_EQ(mgr.Count(), 1) << "a broken line of one click vanishes";

    // Set after the first gesture and before the second, so the lengths below use 0.5 mm per
    // pixel: segments of 50 and 60 pixels make 110 * 0.5 = 55.
    mgr.Calibration() = {1, 0.5, 0.5, 10, 10};
    clicks(ToolMode::Brokenline, {{0, 0}, {30, 40}, {30, 100}});
    auto* b = last<CGVLBrokenline>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsFinished());
    EXPECT_EQ(b->PointCount(), 3) << "the button-up after the double-click adds nothing";
    EXPECT_NEAR(b->GetLength(), (50 + 60) * 0.5, 1e-9);
    EXPECT_EQ(b->Labels(1).value(0), "L1=55.000mm");
}

// A closed outline given by its corners alone; the last corner joins the first without being
// repeated.
struct PolygonCase {
    const char* name;
    std::vector<QPoint> pts;
    Scales cal;
    double area;
};

class PolygonTable : public MeasureFixture, public ::testing::WithParamInterface<PolygonCase> {};

TEST_P(PolygonTable, Area)
{
    const PolygonCase& c = GetParam();
    mgr.Calibration() = {c.cal.unit, c.cal.x, c.cal.y, 10, 10};
    // Built on its own and never added to the manager, which it needs for the calibration; a
    // polygon's area can be read without finishing the shape.
    CGVLPolygon poly(&mgr);
    for (QPoint p : c.pts)
        poly.AddPoint(p.x(), p.y());
    EXPECT_NEAR(poly.GetArea(), c.area, 1e-9);
}

// The pixel area is multiplied by both scales: the triangle covers 40 * 30 / 2 = 600 pixels, times
// 0.5 * 0.25 gives 75. Both orders of the square give +100, so the direction of drawing does not
// show in the sign.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PolygonTable,
    ::testing::Values(
        PolygonCase{"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, Pixels, 100.0},
        PolygonCase{"squareClockwiseOrNot", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, Pixels, 100.0},
        PolygonCase{"triangleMm", {{0, 0}, {40, 0}, {0, 30}}, {1, 0.5, 0.25}, 600 * 0.125},
        // The lobes of a bow tie carry opposite signs and cancel.
        PolygonCase{"selfCrossing", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, Pixels, 0.0},
        PolygonCase{"collinear", {{0, 0}, {5, 5}, {10, 10}}, Pixels, 0.0},
        PolygonCase{"twoPoints", {{0, 0}, {10, 10}}, Pixels, 0.0}),
    [](const auto& info) { return info.param.name; });

TEST_F(MeasureFixture, PolygonFinishedAfterTwoClicksVanishes)
{
    // The double-click finishes the shape with two corners, too few to enclose an area, so just
    // the ruler remains.
    clicks(ToolMode::Polygon, {{10, 10}, {50, 10}});
    EXPECT_EQ(mgr.Count(), 1);
    clicks(ToolMode::Polygon, {{0, 0}, {100, 0}, {100, 50}});
    auto* p = last<CGVLPolygon>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PointCount(), 3);
    EXPECT_EQ(p->Labels(1).value(0), "S1=100.000um^2"); // 2500 px at 0.2 x 0.2
}

TEST_F(MeasureFixture, PolygonShowsNoLabelWhileBuilding)
{
    // Passing false leaves out the closing double-click, so the polygon is still waiting for more
    // corners.
    clicks(ToolMode::Polygon, {{0, 0}, {100, 0}, {100, 50}}, false);
    auto* p = last<CGVLPolygon>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsDragging());
    EXPECT_TRUE(p->Labels(1).isEmpty());
}

// Points in click order: end of the first arm, vertex, end of the second arm.
struct AngleCase {
    const char* name;
    QPoint a, v, b;
    double angle;
};

class AngleTable : public MeasureFixture, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AngleTable, ClickedAngle)
{
    const AngleCase& c = GetParam();
    // The third click completes the angle by itself; unlike the polygon it needs no double-click.
    for (QPoint p : {c.a, c.v, c.b}) {
        press(ToolMode::Angle, p);
        move(ToolMode::Angle, p);
        release(ToolMode::Angle, p);
    }
    auto* angle = last<CGVLAngle>();
    ASSERT_NE(angle, nullptr);
    ASSERT_EQ(angle->PointCount(), 3);
    EXPECT_FALSE(angle->IsDragging());
    EXPECT_NEAR(angle->ComputeAngle(), c.angle, 1e-3);
    EXPECT_EQ(angle->Labels(1).value(0), QString::asprintf("A1=%.3fdeg.", c.angle));
}

// The angle runs clockwise on the screen from the first arm to the second, with y pointing down.
// In rightAngle the first arm points right and the second up, so the way round through down and
// left is 270 degrees; swapping the clicks gives the other 90. Results are therefore not folded to
// 180 or less.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AngleTable,
    ::testing::Values(AngleCase{"rightAngle", {200, 100}, {100, 100}, {100, 0}, 270.0},
                      AngleCase{"reverseOrder", {100, 0}, {100, 100}, {200, 100}, 90.0},
                      AngleCase{"collinearStraight", {0, 0}, {100, 0}, {200, 0}, 180.0},
                      AngleCase{"collinearSameSide", {200, 0}, {100, 0}, {300, 0}, 0.0},
                      AngleCase{"upperRight", {200, 100}, {100, 100}, {200, 0}, 315.0},
                      // An arm end on the vertex reads as bearing 180.
                      AngleCase{"armOnVertex", {100, 100}, {100, 100}, {200, 100}, 90.0}),
    [](const auto& info) { return info.param.name; });

TEST_F(MeasureFixture, RectangleValuesAndMinimumSize)
{
    drag(ToolMode::Rect, {10, 10}, {19, 19});
    EXPECT_EQ(mgr.Count(), 1) << "less than 10 pixels both ways vanishes";
    mgr.Calibration() = {2, 0.5, 0.25, 10, 10};
    drag(ToolMode::Rect, {10, 10}, {50, 90});
    auto* r = last<CGVLRect>();
    ASSERT_NE(r, nullptr);
    double w, h;
    // 40 pixels * 0.5 and 80 pixels * 0.25 both come to 20, so the unequal pixel sides make a
    // square in real units: area 400, perimeter 80.
    r->GetSize(w, h);
    EXPECT_DOUBLE_EQ(w, 20.0);
    EXPECT_DOUBLE_EQ(h, 20.0);
    EXPECT_DOUBLE_EQ(r->GetArea(), 400.0);
    EXPECT_DOUBLE_EQ(r->GetPerimeter(), 80.0);
    EXPECT_EQ(r->Labels(1).value(0), "S1=400.000cm^2");
    r->UpdateResult();
    // resultCells leaves the centre cell blank for a zero centre, so rectangles show none in the
    // table.
    EXPECT_EQ(r->Result().centerX, 0) << "a rectangle fills no centre";
    EXPECT_FLOAT_EQ(r->Result().perimeter, 80.0f);
}

TEST_F(MeasureFixture, MovingCornerOneKeepsRectangleUpright)
{
    drag(ToolMode::Rect, {10, 10}, {110, 60});
    auto* r = last<CGVLRect>();
    ASSERT_NE(r, nullptr);
    // Corners are numbered row by row and not around the outline: 0 top left, 1 top right, 2
    // bottom left, 3 bottom right. Corner 2 lies opposite corner 1 and stays put when 1 is
    // dragged.
    ASSERT_EQ(*r->GetPoint(1), QPoint(110, 10));
    press(ToolMode::Move, {110, 10});
    move(ToolMode::Move, {150, 0});
    release(ToolMode::Move, {150, 0});
    EXPECT_EQ(*r->GetPoint(1), QPoint(150, 0));
    EXPECT_EQ(*r->GetPoint(0), QPoint(10, 0)) << "corner 0 follows in y";
    EXPECT_EQ(*r->GetPoint(3), QPoint(150, 60)) << "corner 3 follows in x";
    EXPECT_EQ(*r->GetPoint(2), QPoint(10, 60));
}

// The rim point is an offset from the centre, which the test puts at (100, 100).
struct CircleCase {
    const char* name;
    QPoint rim;
    Scales cal;
    int pixelRadius;
    const char* radiusLabel;
    const char* areaLabel;
};

class CircleTable : public MeasureFixture, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(CircleTable, RadiusAreaAndLabels)
{
    const CircleCase& c = GetParam();
    mgr.Calibration() = {c.cal.unit, c.cal.x, c.cal.y, 10, 10};
    CGVLCircle circle(&mgr);
    circle.AddPoint(100, 100);
    circle.AddPoint(100 + c.rim.x(), 100 + c.rim.y());
    EXPECT_EQ(circle.PixelRadius(), c.pixelRadius);
    const QStringList labels = circle.Labels(1);
    EXPECT_EQ(labels.value(0), c.radiusLabel);
    EXPECT_EQ(labels.value(1), c.areaLabel);
    // Perimeter and radius use the x scale alone. The constant 6.28318 matters, because this
    // comparison allows just a few rounding steps and a more exact pi would fail it.
    EXPECT_DOUBLE_EQ(circle.GetPerimeter(), c.pixelRadius * 6.28318 * c.cal.x);
}

// The area takes both scales while the radius takes x: in nonSquare, 10 pixels give a radius of 10
// * 0.1 = 1 although the rim point lies straight below the centre, and an area of 100 * 3.14159 *
// 0.1 * 0.2 = 6.283.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CircleTable,
    ::testing::Values(CircleCase{"mm", {10, 0}, {1, 0.5, 0.5}, 10, "R1=5.000mm", "S1=78.540mm^2"},
                      CircleCase{"pixels", {3, 4}, Pixels, 5, "R1=5.000um", "S1=78.540um^2"},
                      // The radius is cut to whole pixels: 9.899 counts as 9.
                      CircleCase{"truncated", {7, 7}, Pixels, 9, "R1=9.000um", "S1=254.469um^2"},
                      CircleCase{"nonSquare", {0, 10}, {4, 0.1, 0.2}, 10, "R1=1.000inch",
                                 "S1=6.283inch^2"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MeasureFixture, CircleBelowSixPixelsVanishes)
{
    drag(ToolMode::Circle, {100, 100}, {105, 100});
    EXPECT_EQ(mgr.Count(), 1);
    drag(ToolMode::Circle, {100, 100}, {106, 100});
    ASSERT_EQ(mgr.Count(), 2);
    auto* c = last<CGVLCircle>();
    c->UpdateResult();
    EXPECT_EQ(c->Result().centerX, 100);
    EXPECT_FLOAT_EQ(c->Result().radius, float(6 * 0.2));
}

TEST_F(MeasureFixture, TextAnnotationKeepsItsPlaceWhenRemoved)
{
    drag(ToolMode::Line, {0, 200}, {100, 200});
    press(ToolMode::Text, {50, 50});
    release(ToolMode::Text, {50, 50});
    // One click opens the editor once. The host holds a plain pointer to the shape, which stays in
    // the manager's list.
    ASSERT_EQ(host.editors.size(), 1u);
    host.editors[0]->SetText(QString(300, QChar('x')));
    EXPECT_EQ(host.editors[0]->Text().size(), CGVLText::MaxChars);
    drag(ToolMode::Line, {0, 300}, {100, 300});
    ASSERT_EQ(mgr.Count(), 4);

    press(ToolMode::DeleteOne, {52, 55});
    release(ToolMode::DeleteOne, {52, 55});
    ASSERT_EQ(mgr.Count(), 4) << "the annotation stays in the list, empty";
    EXPECT_EQ(dynamic_cast<CGVLText*>(mgr.At(2))->PointCount(), 0);
    // Labels take the number passed in. The line is still found at index 3 because the emptied
    // annotation keeps its slot, so the numbers of later shapes do not shift.
    EXPECT_EQ(dynamic_cast<CGVLLine*>(mgr.At(3))->Labels(3).value(0), "L3=20.000um");
}

TEST_F(MeasureFixture, DeleteOneRemovesEveryShapeUnderThePointer)
{
    drag(ToolMode::Line, {0, 100}, {200, 100});
    drag(ToolMode::Line, {100, 0}, {100, 200});
    drag(ToolMode::Line, {300, 300}, {400, 300});
    ASSERT_EQ(mgr.Count(), 4);
    press(ToolMode::DeleteOne, {100, 100});
    release(ToolMode::DeleteOne, {100, 100});
    ASSERT_EQ(mgr.Count(), 2);
    // The surviving line has moved up from index 3 to 1. After this left-to-right drag its point 0
    // is the end where the button was released, hence 400 and not 300.
    EXPECT_EQ(*mgr.At(1)->GetPoint(0), QPoint(400, 300));
}

TEST_F(MeasureFixture, MoveGrabsOnlyTheLaterShape)
{
    drag(ToolMode::Line, {0, 100}, {200, 100});
    drag(ToolMode::Line, {100, 0}, {100, 200});
    // Body of both lines, handle of neither.
    press(ToolMode::Move, {101, 103});
    move(ToolMode::Move, {111, 103});
    release(ToolMode::Move, {111, 103});
    auto* first = dynamic_cast<CGVLLine*>(mgr.At(1));
    auto* second = dynamic_cast<CGVLLine*>(mgr.At(2));
    // The sum of both ends is 200 whichever end is point 0; a shift by the 10 pixels of the drag
    // would make it 220.
    EXPECT_EQ(first->GetPoint(0)->x() + first->GetPoint(1)->x(), 200) << "first did not move";
    EXPECT_EQ(second->GetPoint(0)->x(), 110);
    EXPECT_EQ(second->GetPoint(1)->x(), 110);
}

TEST_F(MeasureFixture, MovingAHandleReshapesTheCircle)
{
    drag(ToolMode::Circle, {100, 100}, {120, 100});
    auto* c = last<CGVLCircle>();
    // The rim handle resizes; the centre handle carries the rim along.
    press(ToolMode::Move, {120, 100});
    move(ToolMode::Move, {130, 100});
    release(ToolMode::Move, {130, 100});
    EXPECT_EQ(c->PixelRadius(), 30);
    press(ToolMode::Move, {100, 100});
    move(ToolMode::Move, {90, 90});
    release(ToolMode::Move, {90, 90});
    // Moving the centre by (-10, -10) takes the rim from (130, 100) to (120, 90), so the radius of
    // 30 is kept.
    EXPECT_EQ(*c->GetPoint(0), QPoint(90, 90));
    EXPECT_EQ(*c->GetPoint(1), QPoint(120, 90));
}

} // namespace
