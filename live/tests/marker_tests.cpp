/*
 * Checks the marker geometry without drawing anything: markerShapes turns a marker type, a picture
 * size, a scale and the units into lists of lines and circles, and the tests count these and look
 * for particular ones. markerColourRef, which turns the colour setting into a colour value, is
 * tested on its own. Shapes may reach past the edge of the picture, and several tests expect just
 * that.
 */
#include "live/live_pipeline.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace live;

namespace {
// Compares all four coordinates exactly and in order, so a line given from its other end does not
// match.
bool hasLine(const MarkerShapes &s, MarkerLine l) {
    return std::any_of(s.lines.begin(), s.lines.end(), [&](const MarkerLine &m) {
        return m.x1 == l.x1 && m.y1 == l.y1 && m.x2 == l.x2 && m.y2 == l.y2;
    });
}
} // namespace

TEST(MarkerColour, SettingMapsToColourRef) {
    EXPECT_EQ(markerColourRef(0, 7), 0x000000u);
    EXPECT_EQ(markerColourRef(2, 7), 0x0000FFu); // red in 0x00BBGGRR
    EXPECT_EQ(markerColourRef(3, 7), 0x00FF00u);
    EXPECT_EQ(markerColourRef(4, 7), 0xFF0000u);
    EXPECT_EQ(markerColourRef(7, 7), 0x00FFFFu);
    // 8 and -1 have no fixed colour and give back the second argument. It is 7 here, unlike any of
    // the fixed colours checked above.
    EXPECT_EQ(markerColourRef(8, 7), 7u);
    EXPECT_EQ(markerColourRef(-1, 7), 7u);
}

TEST(Grid, AtHalfSizeLinesAreTwentyApartFromTheCorner) {
    // The spacing is 40 * 0.5 = 20. The first line lies one step in from the edge, and rounding
    // the count up puts the last horizontal one at 60, below the 50 high picture.
    const MarkerShapes s = markerShapes(MarkerGrid, 100, 50, 0.5f, {5, 40, 40});
    // ceil(100/20) = 5 vertical, ceil(50/20) = 3 horizontal
    ASSERT_EQ(s.lines.size(), 8u);
    EXPECT_TRUE(hasLine(s, {20, 0, 20, 50}));
    EXPECT_TRUE(hasLine(s, {100, 0, 100, 50}));
    EXPECT_TRUE(hasLine(s, {0, 60, 100, 60}));
    EXPECT_FALSE(hasLine(s, {0, 0, 0, 50}));
}

TEST(Grid, AtActualSizeUsesTheUnit) {
    const MarkerShapes s = markerShapes(MarkerGrid, 100, 50, 1.0f, {5, 40, 40});
    // Spacing 40: ceil(100/40) = 3 vertical lines and ceil(50/40) = 2 horizontal ones, the last
    // vertical one at 120.
    ASSERT_EQ(s.lines.size(), 5u); // 3 + 2
    EXPECT_TRUE(hasLine(s, {40, 0, 40, 50}));
    EXPECT_TRUE(hasLine(s, {120, 0, 120, 50}));
}

TEST(Crosshair, TicksAlongBothLines) {
    // 100 x 60 at scale 1, unit 10: cx 50, cy 30, minor half 12, major 21.
    const MarkerShapes s = markerShapes(MarkerCrosshair, 100, 60, 1.0f, {10, 40, 40});
    EXPECT_TRUE(hasLine(s, {50, 0, 50, 60}));
    EXPECT_TRUE(hasLine(s, {0, 30, 100, 30}));
    EXPECT_TRUE(hasLine(s, {50, 30 - 21, 50, 30 + 21}));  // tick 0, major
    EXPECT_TRUE(hasLine(s, {60, 30 - 12, 60, 30 + 12}));  // tick 1, minor
    EXPECT_TRUE(hasLine(s, {100, 30 - 21, 100, 30 + 21})); // tick 5, major
    EXPECT_TRUE(hasLine(s, {0, 30 - 21, 0, 30 + 21}));
    // Vertical line: i = 0 .. cy/s - 1 = 2
    EXPECT_TRUE(hasLine(s, {50 - 12, 50, 50 + 12, 50}));
    // Along the vertical line the ticks stop one step sooner: i = 2 is the last, at 30 + 20 = 50,
    // so there is none at 60.
    EXPECT_FALSE(hasLine(s, {50 - 12, 60, 50 + 12, 60}));
    // 2 centre lines + 2*(cx/s+1) + 2*(cy/s)
    EXPECT_EQ(s.lines.size(), 2u + 12u + 6u);
}

TEST(Crosshair, SmallScaleSpacingNeverZero) {
    // 5 * 0.01 is far below one pixel. The spacing is held at 1, as 0 would mean a division by
    // zero when the ticks are counted.
    const MarkerShapes s = markerShapes(MarkerCrosshair, 10, 4, 0.01f, {5, 40, 40});
    // s = 1: cx/s + 1 = 6 pairs, cy/s = 2 pairs
    EXPECT_EQ(s.lines.size(), 2u + 12u + 4u);
}

TEST(Circles, CountAndRadiiAndCentreLines) {
    const MarkerShapes s = markerShapes(MarkerCircles, 200, 100, 0.5f, {5, 40, 40});
    // s = 20, n = max(ceil(100/20), ceil(200/20)) = 10
    ASSERT_EQ(s.circles.size(), 10u);
    EXPECT_EQ(s.circles.front().r, 20);
    // The radii grow by 20 up to 10 * 20 = 200, so the outer circles reach beyond the 200 x 100
    // picture.
    EXPECT_EQ(s.circles.back().r, 200);
    EXPECT_EQ(s.circles.front().cx, 100);
    EXPECT_EQ(s.circles.front().cy, 50);
    EXPECT_EQ(s.lines.size(), 2u);
}

TEST(Marker, NoneAndEmptyDrawNothing) {
    EXPECT_TRUE(markerShapes(MarkerNone, 100, 100, 1.0f, {}).lines.empty());
    // A zero width yields no lines at all, although the height alone would allow horizontal ones.
    EXPECT_TRUE(markerShapes(MarkerGrid, 0, 100, 1.0f, {}).lines.empty());
}
