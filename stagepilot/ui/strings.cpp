/*
 * Looks up interface texts by number in a table parsed from resource files. The first access loads
 * English, which stays in memory as the fallback, while use() replaces only the current pack.
 * Texts already handed out are copies, so a later use() does not change them.
 */
#include "ui/strings.h"

#include <QFile>
#include <QLocale>

// The strings live in a static library, whose resources need an explicit
// start.
static void initResources() { Q_INIT_RESOURCE(stagepilot); }

namespace stagepilot {

namespace {

struct Table {
    QString pack = QStringLiteral("en_us");
    QHash<int, QString> english;
    QHash<int, QString> current;
};

// A file that does not open gives an empty table, and a bad line ends the parse but keeps the
// entries before it; text() then fills the gaps from English.
QHash<int, QString> load(const QString &pack)
{
    QHash<int, QString> out;
    QFile f(QStringLiteral(":/stagepilot/strings/%1.txt").arg(pack));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QString error;
    if (!Strings::parse(f.readAll(), out, error))
        qWarning("stagepilot: strings %s: %s", qPrintable(pack), qPrintable(error));
    return out;
}

Table &table()
{
    static Table t = [] {
        // Must run before the first load(), or the resource path would not be found.
        initResources();
        Table init;
        init.english = load(QStringLiteral("en_us"));
        init.current = init.english;
        return init;
    }();
    return t;
}

QString unescape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The character after a backslash is consumed with it, so a doubled backslash yields one;
        // a lone backslash at the end of the text is kept.
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

bool Strings::parse(const QByteArray &data, QHash<int, QString> &out, QString &error)
{
    const QStringList lines = QString::fromUtf8(data).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        // A missing tab (-1) or an empty number (0) leaves ok false, which ends in the error
        // below.
        const int id = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (!ok) {
            error = QStringLiteral("line %1: expected NUMBER<TAB>TEXT").arg(n + 1);
            return false;
        }
        // Only the first tab separates, so later ones stay in the text; a repeated number replaces
        // the earlier entry.
        out.insert(id, unescape(line.mid(tab + 1)));
    }
    return true;
}

void Strings::use(const QString &pack)
{
    Table &t = table();
    if (pack == QLatin1String("zh_cn")) {
        t.pack = pack;
        t.current = load(pack);
    } else {
        t.pack = QStringLiteral("en_us");
        t.current = t.english;
    }
}

QString Strings::systemPack()
{
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Chinese)
        return QStringLiteral("zh_cn");
    // A Chinese entry anywhere in the list is enough, whatever its position or region: "en-US,
    // zh-TW" also selects zh_cn.
    for (const QString &lang : locale.uiLanguages())
        if (lang.startsWith(QLatin1String("zh")))
            return QStringLiteral("zh_cn");
    return QStringLiteral("en_us");
}

QString Strings::pack() { return table().pack; }

QString Strings::text(int id)
{
    const Table &t = table();
    // An entry with empty text still counts as found and hides the English one.
    if (auto it = t.current.constFind(id); it != t.current.constEnd())
        return *it;
    return t.english.value(id);
}

} // namespace stagepilot
