#pragma once
// Records shared by the measurement element manager and every element.

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

namespace imaging::measure {

// Units per image pixel; the unit is a name only, changing it converts nothing.
struct CalibrationRecord {
    int32_t unit = 0;      // index into UnitNames
    double xScale = 0.2;   // units per image pixel along x
    double yScale = 0.2;
    double xLength = 10.0; // physical length of the ruler's horizontal arm, in units
    double yLength = 10.0;
    bool operator==(const CalibrationRecord&) const = default;
};

inline constexpr std::array<const char*, 5> UnitNames = {"um", "mm", "cm", "dm", "inch"};
inline constexpr std::array<const char*, 5> UnitScaleLabels = {"um/pixel", "mm/pixel", "cm/pixel",
                                                               "dm/pixel", "inch/pixel"};
// The unit name of a record; an index out of range reads as the first unit.
QString unitName(int32_t unit);

// COLORREF values (0x00BBGGRR) in combo-box order.
inline constexpr std::array<uint32_t, 8> ColorTable = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                                       0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
// String numbers naming the eight colours, same order.
inline constexpr int ColorNameStringBase = 234;
QColor colorFromTable(uint32_t index);

struct MeasureColors {
    uint32_t coordinate = 2; // red
    uint32_t line = 3;       // green
    uint32_t adjuster = 4;   // blue
    uint32_t text = 1;       // white
    bool operator==(const MeasureColors&) const = default;
};

// 0 in a field means "not applicable"; the results list shows it as an empty cell.
struct MeasureResult {
    int32_t centerX = 0;
    int32_t centerY = 0;
    float radius = 0;
    float width = 0;
    float height = 0;
    float area = 0;
    float perimeter = 0;
    float length = 0;
    float angle = 0;
    float distance = 0;
};

// Background value of a rendered measurement layer: bytes that differ belong to the drawing.
inline constexpr uint8_t OverlayKey = 128;

// Tool modes of an image view; each drawing mode equals the kind of the shape it creates.
namespace ToolMode {
inline constexpr int None = 0;
inline constexpr int Line = 2;
inline constexpr int Brokenline = 3;
inline constexpr int Angle = 4;
inline constexpr int Rect = 5;
inline constexpr int Polygon = 6;
inline constexpr int Circle = 7;
inline constexpr int Text = 9;
inline constexpr int Move = 11;
inline constexpr int DeleteOne = 200;
inline constexpr int DeleteAll = 201;
} // namespace ToolMode

// Element kinds.
namespace Kind {
inline constexpr int Base = 0;
inline constexpr int Point = 1;
inline constexpr int Line = 2;
inline constexpr int Brokenline = 3;
inline constexpr int Angle = 4;
inline constexpr int Rect = 5;
inline constexpr int Polygon = 6;
inline constexpr int Circle = 7;
inline constexpr int Circle3 = 8;
inline constexpr int Ruler = 10;
inline constexpr int ScaleBar = 11;
inline constexpr int Text = 12;
} // namespace Kind

// Creation codes of CGVLElemMgr::Create.
namespace CreateCode {
inline constexpr int Point = 0;
inline constexpr int Line = 1;
inline constexpr int Brokenline = 2;
inline constexpr int Angle = 3;
inline constexpr int Rect = 4;
inline constexpr int Polygon = 5;
inline constexpr int Circle = 6;
inline constexpr int Circle3 = 7;
inline constexpr int Nothing = 8;
inline constexpr int Ruler = 9;
inline constexpr int ScaleBar = 10;
inline constexpr int Text = 11;
} // namespace CreateCode

} // namespace imaging::measure
