/*
 * Checks the text format of ruler calibration files: writing, reading back, refusing bad input and
 * the number parsing underneath. A file has eleven lines: two scales, two lengths, then start, end
 * and pixel count for x and for y, and last the unit. The accepted cases go through makeRulerFile,
 * formatRulerFile and parseRulerFile or their disk versions; the refused ones run from one table
 * that pairs damaged bytes with the expected error and line.
 */
#include "imaging/measure/ruler_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace imaging::measure;

namespace {

// Joins values into file bytes, ending each with eol, the last one included. The default is the
// ending formatRulerFile writes, a doubled carriage return before the line feed.
QByteArray lines(std::initializer_list<const char*> values, const char* eol = "\r\r\n")
{
    QByteArray out;
    for (const char* v : values)
        out += QByteArray(v) + eol;
    return out;
}

TEST(RulerFile, SavedRulerOf120By80Pixels)
{
    const RulerFile f = makeRulerFile("0.08333333", "0.12500000", "10.00000", "10.00000", 120, 80, 1);
    // Both axes start at 100, so 120 and 80 pixels end at 220 and 180. The scales are length over
    // pixels: 10 / 120 = 0.08333333 and 10 / 80 = 0.125.
    const QByteArray bytes = formatRulerFile(f);
    EXPECT_EQ(bytes, lines({"0.08333333", "0.12500000", "10.00000", "10.00000", "100", "220", "120",
                            "100", "180", "80", "1"}));
}

TEST(RulerFile, RoundTripThroughDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cal.rlr");
    const RulerFile f = makeRulerFile("0.50000000", "0.20000000", "25", "10.00000", 50, 50, 4);
    ASSERT_EQ(saveRulerFile(path, f).error, RulerFileError::None);
    const RulerFileResult back = loadRulerFile(path);
    ASSERT_EQ(back.error, RulerFileError::None);
    ASSERT_TRUE(back.file);
    EXPECT_EQ(*back.file, f);
}

TEST(RulerFile, ReadsPlainLineEndsToo)
{
    const auto r = parseRulerFile(
        lines({"0.2", "0.2", "10", "10", "100", "150", "50", "100", "150", "50", "0"}, "\n"));
    ASSERT_EQ(r.error, RulerFileError::None);
    EXPECT_EQ(r.file->xPixels, 50);
}

TEST(RulerFile, OverlongLengthTextIsWrittenAsItsNumber)
{
    // 84 characters that still mean 12.5. The parser refuses overlong lines, so the text has to be
    // shortened before saving or the file could not be loaded again.
    const QString typed = "12.5" + QString(80, QChar('0'));
    const RulerFile f = makeRulerFile("0.25000000", "0.2", typed, "10", 50, 50, 0);
    EXPECT_EQ(f.xLength, "12.5");
    EXPECT_EQ(parseRulerFile(formatRulerFile(f)).error, RulerFileError::None);
}

// One damaged file. The line counts from 1; 0 goes with an error about the whole file, such as its
// size.
struct BadFile {
    const char* name;
    QByteArray bytes;
    RulerFileError error;
    int line;
};

class BadRulerFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadRulerFiles, AreRefusedWithTheFaultyLine)
{
    const BadFile& c = GetParam();
    const RulerFileResult r = parseRulerFile(c.bytes);
    EXPECT_FALSE(r.file.has_value());
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.line, c.line);
}

const char* L[] = {"0.2", "0.2", "10", "10", "100", "150", "50", "100", "150", "50", "0"};
QByteArray good(int replace = -1, const char* value = "")
{
    QByteArray out;
    for (int i = 0; i < 11; ++i)
        out += QByteArray(i == replace ? value : L[i]) + "\r\r\n";
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    RulerFile, BadRulerFiles,
    ::testing::Values(
        BadFile{"empty", "", RulerFileError::MissingLines, 1},
        BadFile{"tenLines", lines({"0.2", "0.2", "10", "10", "100", "150", "50", "100", "150", "50"}),
                RulerFileError::MissingLines, 11},
        BadFile{"overlongLine", good(2, "1000000000000000000000000000000000000000000000000000000000000"),
                RulerFileError::LineTooLong, 3},
        BadFile{"zeroScale", good(0, "0.00000000"), RulerFileError::BadScale, 1},
        BadFile{"negativeScale", good(1, "-0.2"), RulerFileError::BadScale, 2},
        BadFile{"zeroLength", good(3, "0"), RulerFileError::BadScale, 4},
        BadFile{"notANumber", good(2, "ten"), RulerFileError::BadNumber, 3},
        BadFile{"emptyPixelLine", good(6, ""), RulerFileError::BadNumber, 7},
        BadFile{"zeroPixels", good(6, "0"), RulerFileError::BadRuler, 7},
        BadFile{"endsDisagree", good(8, "170"), RulerFileError::BadRuler, 10},
        BadFile{"hugeCoordinate", good(4, "2000000000"), RulerFileError::BadRuler, 5},
        BadFile{"unitOutOfRange", good(10, "5"), RulerFileError::BadUnit, 11},
        BadFile{"negativeUnit", good(10, "-1"), RulerFileError::BadUnit, 11},
        BadFile{"binary", QByteArray(64, '\0'), RulerFileError::LineTooLong, 1},
        BadFile{"tooLarge", QByteArray(5000, '1'), RulerFileError::TooLarge, 0}),
    [](const auto& info) { return info.param.name; });

TEST(RulerFile, UnwritablePathFailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath("file");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    // The path uses an ordinary file as a directory, so opening fails whatever rights the test
    // runs with.
    const RulerFileResult r = saveRulerFile(blocker + "/cal.rlr", makeRulerFile("1", "1", "1", "1", 1, 1, 0));
    EXPECT_EQ(r.error, RulerFileError::OpenFailed);
    EXPECT_FALSE(r.detail.isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep");
}

TEST(RulerFile, MissingFileIsAnOpenError)
{
    EXPECT_EQ(loadRulerFile("/nonexistent/dir/x.rlr").error, RulerFileError::OpenFailed);
}

TEST(RulerFile, ExtensionIsNeverDoubled)
{
    EXPECT_EQ(withRulerExtension("/a/b.rlr"), "/a/b.rlr");
    EXPECT_EQ(withRulerExtension("/a/b"), "/a/b.rlr");
    EXPECT_EQ(withRulerExtension("/a/b.RLR"), "/a/b.rlr");
}

TEST(RulerFile, LeadingNumbersParseLikeTheDialog)
{
    EXPECT_EQ(leadingNumber("10.00000"), 10.0);
    EXPECT_EQ(leadingNumber("  2.5mm"), 2.5);
    EXPECT_EQ(leadingNumber("1e-3"), 0.001);
    EXPECT_EQ(leadingNumber("-.5"), -0.5);
    EXPECT_FALSE(leadingNumber("abc").has_value());
    EXPECT_FALSE(leadingNumber("").has_value());
    EXPECT_FALSE(leadingNumber(".").has_value());
    // A carriage return left over from the doubled line ending must not spoil the number.
    EXPECT_EQ(leadingInt("220\r"), 220);
    EXPECT_EQ(leadingInt("12.9"), 12);
    EXPECT_FALSE(leadingInt("99999999999").has_value());
}

} // namespace
