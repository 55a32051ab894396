#pragma once
// Stagepilot's own string table: English and Simplified Chinese, both built
// into the program; the system's interface language picks one.

#include <QHash>
#include <QString>

namespace stagepilot {

class Strings {
public:
    // "en_us" or "zh_cn"; anything else falls back to English.
    static void use(const QString &pack);
    // The pack matching the system's interface language.
    static QString systemPack();
    static QString pack();
    // Text of a number; English when the pack lacks it; "" when neither has it.
    static QString text(int id);

    // Parses NUMBER<TAB>TEXT lines; errors name the line. For tests.
    static bool parse(const QByteArray &data, QHash<int, QString> &out, QString &error);
};

inline QString str(int id) { return Strings::text(id); }

} // namespace stagepilot
