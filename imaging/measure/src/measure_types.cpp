/*
 * Looks up unit names and colours by index, with an index outside either table falling back to
 * entry 0.
 */
#include "imaging/measure/measure_types.h"

namespace imaging::measure {

QString unitName(int32_t unit)
{
    if (unit < 0 || unit >= static_cast<int32_t>(UnitNames.size()))
        unit = 0;
    return QString::fromLatin1(UnitNames[static_cast<size_t>(unit)]);
}

QColor colorFromTable(uint32_t index)
{
    const uint32_t ref = ColorTable[index < ColorTable.size() ? index : 0];
    // Red sits in the low byte, so 0x0000FF is pure red.
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

} // namespace imaging::measure
