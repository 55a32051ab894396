#pragma once
// The ten cells of a measurement results row, as the results list shows them.

#include "imaging/measure/measure_types.h"

#include <QStringList>

#include <array>

namespace imaging::measure {

inline constexpr int ResultColumns = 10;
// String numbers of the column titles: Index, Center, Radius, Width, Height, Area,
// Perimeter, Length, Angle, Distance.
inline constexpr std::array<int, ResultColumns> ResultTitleStrings = {215, 216, 217, 212, 213,
                                                                      218, 214, 219, 220, 221};
inline constexpr std::array<int, ResultColumns> ResultColumnWidths = {50,  100, 100, 100, 100,
                                                                      150, 100, 100, 100, 100};

// position: the element's place in the list (1 for the first measurement).
QStringList resultCells(int position, const MeasureResult& result, const QString& unit);

} // namespace imaging::measure
