/*
 * Checks how resultCells turns one MeasureResult into a row of strings for the results table. The
 * tests start from a zeroed result and set just the values one kind of shape fills, so the blank
 * cells show that a zero value prints nothing. Cell 0 holds the row number, and measured values
 * are expected with three decimals and the unit, squared for areas.
 */
#include "imaging/measure/results_format.h"

#include <gtest/gtest.h>

using namespace imaging::measure;

namespace {

TEST(ResultCells, CircleRowShowsCentreRadiusAndAreaOnly)
{
    MeasureResult r{};
    r.centerX = 120;
    r.centerY = 85;
    r.radius = 5.0f;
    r.area = 78.53975f;
    const QStringList cells = resultCells(3, r, "mm");
    EXPECT_EQ(cells, (QStringList{"3", "(120, 85)", "5.000 mm", "", "", "78.540 mm^2", "", "", "", ""}));
}

TEST(ResultCells, LineRowInMillimetres)
{
    MeasureResult r{};
    r.centerX = 120;
    r.centerY = 85;
    r.length = 3.25f;
    EXPECT_EQ(resultCells(1, r, "mm"),
              (QStringList{"1", "(120, 85)", "", "", "", "", "", "3.250 mm", "", ""}));
}

// One zero coordinate is enough to blank the centre: (0, 40) and (40, 0) both leave cell 1 empty,
// although the other coordinate is set.
TEST(ResultCells, CentreWithAZeroCoordinateIsEmpty)
{
    MeasureResult r{};
    r.centerX = 0;
    r.centerY = 40;
    r.length = 1.0f;
    EXPECT_EQ(resultCells(1, r, "um").value(1), "");
    r.centerX = 40;
    r.centerY = 0;
    EXPECT_EQ(resultCells(1, r, "um").value(1), "");
}

TEST(ResultCells, AngleAndRectangleFormats)
{
    MeasureResult angle{};
    angle.angle = 270.0f;
    EXPECT_EQ(resultCells(2, angle, "um").value(8), "270.000 degree");
    MeasureResult rect{};
    rect.width = 2;
    rect.height = 3;
    rect.area = 6;
    rect.perimeter = 10;
    const QStringList cells = resultCells(4, rect, "inch");
    // mid(3, 4) takes cells 3 to 6, which are width, height, area and perimeter in that order.
    EXPECT_EQ(cells.mid(3, 4), (QStringList{"2.000 inch", "3.000 inch", "6.000 inch^2", "10.000 inch"}));
    EXPECT_EQ(cells.size(), ResultColumns);
}

TEST(ResultCells, TextAnnotationRowIsEmptyButNumbered)
{
    const QStringList cells = resultCells(5, MeasureResult{}, "um");
    EXPECT_EQ(cells.value(0), "5");
    for (int i = 1; i < ResultColumns; ++i)
        EXPECT_TRUE(cells.value(i).isEmpty()) << i;
}

} // namespace
