/*
 * Turns one measurement into the ten text cells of a table row, leaving cells blank where the
 * value is zero.
 */
#include "imaging/measure/results_format.h"

namespace imaging::measure {

QStringList resultCells(int position, const MeasureResult& r, const QString& unit)
{
    // asprintf reads %s as UTF-8, and the lambda passes a pointer into u, so u must outlive its
    // calls.
    const QByteArray u = unit.toUtf8();
    // A value of exactly 0 means "not this shape's" and stays empty.
    auto value = [&u](float v, const char* format) {
        return v == 0.0f ? QString() : QString::asprintf(format, double(v), u.constData());
    };
    QStringList cells;
    cells << QString::number(position);
    // One zero coordinate is enough to blank the cell, so a centre at (0, 50) is not shown.
    cells << ((r.centerX == 0 || r.centerY == 0) ? QString()
                                                 : QString::asprintf("(%d, %d)", r.centerX, r.centerY));
    cells << value(r.radius, "%.03f %s");
    cells << value(r.width, "%.03f %s");
    cells << value(r.height, "%.03f %s");
    cells << value(r.area, "%.03f %s^2");
    cells << value(r.perimeter, "%.03f %s");
    cells << value(r.length, "%.03f %s");
    cells << (r.angle == 0.0f ? QString() : QString::asprintf("%.03f degree", double(r.angle)));
    cells << value(r.distance, "%.03f %s");
    return cells;
}

} // namespace imaging::measure
