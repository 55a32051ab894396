/*
 * Converts ruler calibration data to and from an eleven-line text format, and saves and loads it
 * on disk. Saving sends the formatted bytes through a QSaveFile, so an existing file is replaced
 * only when the commit succeeds. Loading reads a bounded number of bytes and hands them to the
 * parser, which stops at the first failed check and reports its line. Both directions rely on one
 * line order: four decimal texts, then seven integers.
 */
#include "imaging/measure/ruler_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace imaging::measure {

namespace {

// Length of the numeric prefix of s starting at i (sign, digits, point, exponent).
qsizetype numberPrefix(const QByteArray& s, qsizetype i, bool allowFraction, bool& digits)
{
    // The returned length can be nonzero without a number: "-" gives 1 with digits false, so
    // callers must test digits.
    const qsizetype start = i;
    digits = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        ++i;
        digits = true;
    }
    if (allowFraction) {
        if (i < s.size() && s[i] == '.') {
            ++i;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                ++i;
                digits = true;
            }
        }
        if (digits && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            // The exponent is scanned with j and taken only if a digit follows: "2e-3mm" yields
            // "2e-3", while "5em" stops at "5".
            qsizetype j = i + 1;
            if (j < s.size() && (s[j] == '+' || s[j] == '-'))
                ++j;
            if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                    ++j;
                i = j;
            }
        }
    }
    return i - start;
}

// Skips leading spaces and tabs, so " 12.5um" gives "12.5" with fractions allowed and "12"
// without. An empty result means no digit was found.
QByteArray leadingPrefix(const QString& text, bool allowFraction)
{
    const QByteArray s = text.toLatin1();
    qsizetype i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool digits = false;
    const qsizetype n = numberPrefix(s, i, allowFraction, digits);
    if (!digits)
        return {};
    return s.mid(i, n);
}

// Text within the limit is kept verbatim. Longer text is replaced by its leading number at ten
// significant digits, or by "0" when none can be read.
QString fitLine(const QString& text)
{
    if (text.size() <= RulerFileLineMax)
        return text;
    const auto v = leadingNumber(text);
    return QString::asprintf("%.10g", v ? *v : 0.0);
}

} // namespace

// Text after the number is ignored. A value too large for a double, such as 1e999, gives nullopt
// rather than infinity.
std::optional<double> leadingNumber(const QString& text)
{
    const QByteArray p = leadingPrefix(text, true);
    if (p.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = p.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Scanning stops at a decimal point, so "12.7" gives 12. A number outside the range of int gives
// nullopt.
std::optional<int> leadingInt(const QString& text)
{
    const QByteArray p = leadingPrefix(text, false);
    if (p.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int v = p.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

RulerFile makeRulerFile(const QString& xScale, const QString& yScale, const QString& xLength,
                        const QString& yLength, int xPixels, int yPixels, int unit)
{
    RulerFile f;
    f.xScale = fitLine(xScale);
    f.yScale = fitLine(yScale);
    f.xLength = fitLine(xLength);
    f.yLength = fitLine(yLength);
    // Both axes start at 100 and the end is derived, so 250 pixels end at 350. This keeps end
    // minus start equal to the pixel count, which parseRulerFile demands.
    f.xStart = 100;
    f.xPixels = xPixels;
    f.xEnd = xPixels + 100;
    f.yStart = 100;
    f.yPixels = yPixels;
    f.yEnd = yPixels + 100;
    f.unit = unit;
    return f;
}

QByteArray formatRulerFile(const RulerFile& f)
{
    QByteArray out;
    // Each line ends the way a text-mode stream writes "\r\n": CR CR LF.
    auto line = [&out](const QString& v) { out += v.left(RulerFileLineMax).toLatin1() + "\r\r\n"; };
    line(f.xScale);
    line(f.yScale);
    line(f.xLength);
    line(f.yLength);
    for (int v : {f.xStart, f.xEnd, f.xPixels, f.yStart, f.yEnd, f.yPixels, f.unit})
        line(QString::number(v));
    return out;
}

RulerFileResult parseRulerFile(const QByteArray& bytes)
{
    // Reported lines count from 1, with 0 for input that is too large as a whole. The file member
    // is filled only after the last check has passed.
    RulerFileResult r;
    auto fail = [&r](RulerFileError e, int line) {
        r.error = e;
        r.line = line;
        r.file.reset();
        return r;
    };
    if (bytes.size() > 4096)
        return fail(RulerFileError::TooLarge, 0);
    QList<QByteArray> lines = bytes.split('\n');
    // A final line break leaves one empty piece behind.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    QStringList text;
    // Lines past RulerFileLines are ignored, even overlong ones.
    for (int i = 0; i < lines.size() && i < RulerFileLines; ++i) {
        QByteArray l = lines[i];
        // Stripping every trailing CR makes CR CR LF, CR LF and plain LF read alike.
        while (l.endsWith('\r'))
            l.chop(1);
        if (l.size() > RulerFileLineMax)
            return fail(RulerFileError::LineTooLong, i + 1);
        text << QString::fromLatin1(l);
    }
    if (text.size() < RulerFileLines)
        return fail(RulerFileError::MissingLines, text.size() + 1);

    RulerFile f;
    f.xScale = text[0];
    f.yScale = text[1];
    f.xLength = text[2];
    f.yLength = text[3];
    // These four stay as text in the result. They are parsed only to check that each begins with a
    // number above zero.
    for (int i = 0; i < 4; ++i) {
        const auto v = leadingNumber(text[i]);
        if (!v)
            return fail(RulerFileError::BadNumber, i + 1);
        if (!(*v > 0))
            return fail(RulerFileError::BadScale, i + 1);
    }
    int* ints[] = {&f.xStart, &f.xEnd, &f.xPixels, &f.yStart, &f.yEnd, &f.yPixels, &f.unit};
    for (int i = 0; i < 7; ++i) {
        const auto v = leadingInt(text[4 + i]);
        if (!v)
            return fail(RulerFileError::BadNumber, 5 + i);
        *ints[i] = *v;
    }
    // Coordinates far outside any image would overflow the ruler arithmetic.
    constexpr int limit = 1 << 20;
    // Covers the six pixel values; the unit at index 6 has its own range check below.
    for (int i = 0; i < 6; ++i)
        if (std::abs(*ints[i]) > limit)
            return fail(RulerFileError::BadRuler, 5 + i);
    // 100 to 350 passes only with 250 pixels. A mismatch is reported on the line of the pixel
    // count.
    if (f.xPixels <= 0 || f.xEnd - f.xStart != f.xPixels)
        return fail(RulerFileError::BadRuler, 7);
    if (f.yPixels <= 0 || f.yEnd - f.yStart != f.yPixels)
        return fail(RulerFileError::BadRuler, 10);
    if (f.unit < 0 || f.unit >= static_cast<int>(UnitNames.size()))
        return fail(RulerFileError::BadUnit, 11);
    r.file = f;
    return r;
}

RulerFileResult saveRulerFile(const QString& path, const RulerFile& file)
{
    RulerFileResult r;
    QSaveFile out(path);
    // Cleared so that a stale code from an earlier call is not taken for the cause of a failure
    // here.
    errno = 0;
    if (!out.open(QIODevice::WriteOnly)) {
        r.error = RulerFileError::OpenFailed;
        r.detail = out.errorString();
        return r;
    }
    const QByteArray bytes = formatRulerFile(file);
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        // Copied first, because later calls may overwrite errno before strerror needs it.
        const int err = errno;
        r.error = RulerFileError::WriteFailed;
        r.detail = out.errorString();
        // A full disk shows up at commit, where Qt keeps no text of its own.
        if (r.detail.isEmpty() || r.detail == QLatin1String("Unknown error"))
            r.detail = QString::fromLocal8Bit(std::strerror(err != 0 ? err : EIO));
        // Discards the temporary data, leaving any earlier file at this path as it was.
        out.cancelWriting();
        return r;
    }
    r.file = file;
    return r;
}

RulerFileResult loadRulerFile(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        RulerFileResult r;
        r.error = RulerFileError::OpenFailed;
        r.detail = in.errorString();
        return r;
    }
    // One byte past the 4096 limit is enough for parseRulerFile to detect an oversized file
    // without reading all of it.
    return parseRulerFile(in.read(4097));
}

QString rulerDataDir()
{
    // The folder beside the executable is preferred. The per-user one is used when that folder
    // cannot be created or written, as in a read-only installation.
    const QString own = QCoreApplication::applicationDirPath() + QStringLiteral("/rulerdata");
    if (QDir().mkpath(own) && QFileInfo(own).isWritable())
        return own;
    const QString user =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/rulerdata");
    QDir().mkpath(user);
    return user;
}

QString withRulerExtension(const QString& path)
{
    QString p = path;
    // Removing the ending first avoids doubling it and normalises its case: "a.RLR" and "a" both
    // become "a.rlr".
    if (p.endsWith(QStringLiteral(".rlr"), Qt::CaseInsensitive))
        p.chop(4);
    return p + QStringLiteral(".rlr");
}

} // namespace imaging::measure
