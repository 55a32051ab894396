#include "platform/ui/strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <mutex>

namespace platform::ui {

namespace {

// Undoes \n \t \\ ; false on any other escape or a trailing backslash.
bool unescape(QStringView in, QString &out, QString &why)
{
    out.clear();
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        QChar c = in[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i == in.size()) {
            why = QStringLiteral("backslash at end of line");
            return false;
        }
        switch (in[i].unicode()) {
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case '\\': out += u'\\'; break;
        default:
            why = QStringLiteral("unknown escape \\%1").arg(in[i]);
            return false;
        }
    }
    return true;
}

} // namespace

int parseStringFile(const QByteArray &data, StringMap &out, QStringList *errors, const QString &source)
{
    int count = 0;
    auto fail = [&](int line, const QString &why) {
        if (errors)
            errors->append(QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(why));
    };
    QByteArrayView rest(data);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    int lineNo = 0;
    while (!rest.isEmpty()) {
        ++lineNo;
        qsizetype nl = rest.indexOf('\n');
        QByteArrayView line = nl < 0 ? rest : rest.first(nl);
        rest = nl < 0 ? QByteArrayView() : rest.sliced(nl + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.front() == '#')
            continue;
        qsizetype tab = line.indexOf('\t');
        if (tab < 0) {
            fail(lineNo, QStringLiteral("no tab between number and text"));
            continue;
        }
        QByteArrayView number = line.first(tab);
        bool ok = !number.isEmpty() && number.size() <= 10;
        quint64 id = 0;
        for (char c : number) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            id = id * 10 + quint64(c - '0');
        }
        if (!ok || id > 0xFFFFFFFFull) {
            fail(lineNo, QStringLiteral("\"%1\" is not a string number")
                             .arg(QString::fromUtf8(number.data(), number.size()).left(20)));
            continue;
        }
        QStringDecoder decode(QStringDecoder::Utf8);
        QByteArrayView raw = line.sliced(tab + 1);
        QString utf = decode(raw);
        if (decode.hasError()) {
            fail(lineNo, QStringLiteral("text is not valid UTF-8"));
            continue;
        }
        QString text, why;
        if (!unescape(utf, text, why)) {
            fail(lineNo, why);
            continue;
        }
        if (out.contains(quint32(id)))
            fail(lineNo, QStringLiteral("number %1 given twice; the later text is used").arg(id));
        out.insert(quint32(id), text);
        ++count;
    }
    return count;
}

bool loadStringFolder(const QString &folder, StringMap &out, QStringList *errors)
{
    QDir dir(folder);
    if (!dir.exists())
        return false;
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            if (errors)
                errors->append(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
            continue;
        }
        parseStringFile(f.readAll(), out, errors, f.fileName());
    }
    return true;
}

StringTable &StringTable::instance()
{
    static StringTable table;
    return table;
}

void StringTable::ensureBuiltIn() const
{
    {
        std::shared_lock lock(mutex_);
        if (builtInLoaded_)
            return;
    }
    std::unique_lock lock(mutex_);
    if (builtInLoaded_)
        return;
    builtInLoaded_ = true;
    StringMap built;
    loadStringFolder(QStringLiteral(":/language/en_us"), built, &errors_);
    // Strings added from folders before the resources were read stay.
    for (auto it = built.cbegin(); it != built.cend(); ++it)
        if (!english_.contains(it.key()))
            english_.insert(it.key(), it.value());
}

void StringTable::loadBuiltIn()
{
    ensureBuiltIn();
}

void StringTable::addEnglishFolder(const QString &folder)
{
    ensureBuiltIn();
    StringMap extra;
    QStringList errs;
    loadStringFolder(folder, extra, &errs);
    std::unique_lock lock(mutex_);
    errors_ += errs;
    english_.insert(extra);
}

QStringList StringTable::searchRoots() const
{
    std::shared_lock lock(mutex_);
    if (rootsSet_)
        return roots_;
    QStringList roots;
    if (QCoreApplication::instance())
        roots << QCoreApplication::applicationDirPath();
    roots << QDir::currentPath();
    return roots;
}

void StringTable::setSearchRoots(const QStringList &roots)
{
    std::unique_lock lock(mutex_);
    roots_ = roots;
    rootsSet_ = true;
}

bool StringTable::loadPack(const QString &pack)
{
    ensureBuiltIn();
    if (pack.isEmpty() || pack == QLatin1String("en_us")) {
        unloadPack();
        return true;
    }
    // A pack name is a folder name, never a path.
    if (pack.contains(u'/') || pack.contains(u'\\') || pack.startsWith(u'.'))
        return false;
    for (const QString &root : searchRoots()) {
        QString folder = QDir(root).filePath(QStringLiteral("language/") + pack);
        StringMap strings;
        QStringList errs;
        if (!loadStringFolder(folder, strings, &errs) || strings.isEmpty())
            continue;
        std::unique_lock lock(mutex_);
        pack_ = std::move(strings);
        packName_ = pack;
        packFolder_ = QDir(folder).absolutePath();
        errors_ += errs;
        return true;
    }
    return false;
}

void StringTable::unloadPack()
{
    std::unique_lock lock(mutex_);
    pack_.clear();
    packName_.clear();
    packFolder_.clear();
}

QString StringTable::pack() const
{
    std::shared_lock lock(mutex_);
    return packName_;
}

QString StringTable::packFolder() const
{
    std::shared_lock lock(mutex_);
    return packFolder_;
}

QStringList StringTable::loadErrors() const
{
    std::shared_lock lock(mutex_);
    return errors_;
}

QString StringTable::text(quint32 id) const
{
    ensureBuiltIn();
    std::shared_lock lock(mutex_);
    auto it = pack_.constFind(id);
    if (it != pack_.cend())
        return *it;
    return english_.value(id);
}

QString StringTable::english(quint32 id) const
{
    ensureBuiltIn();
    std::shared_lock lock(mutex_);
    return english_.value(id);
}

bool StringTable::contains(quint32 id) const
{
    ensureBuiltIn();
    std::shared_lock lock(mutex_);
    return pack_.contains(id) || english_.contains(id);
}

bool StringTable::packContains(quint32 id) const
{
    std::shared_lock lock(mutex_);
    return pack_.contains(id);
}

void StringTable::reset()
{
    std::unique_lock lock(mutex_);
    builtInLoaded_ = false;
    english_.clear();
    pack_.clear();
    packName_.clear();
    packFolder_.clear();
    errors_.clear();
    roots_.clear();
    rootsSet_ = false;
}

QString loadString(quint32 id)
{
    return StringTable::instance().text(id);
}

QString plainText(const QString &text)
{
    QString s = text.section(u'\t', 0, 0);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += s[i];
    }
    // "Open File..." reads better as a tooltip without the dots.
    while (out.endsWith(u'.'))
        out.chop(1);
    return out.trimmed();
}

} // namespace platform::ui
