/*
 * Tests the .xls export at three levels: whole exports read back through xlrd, workbooks written
 * and parsed in memory, and the SQL-like statements of XlsDatabase. The XlsExport fixture gives
 * each of its tests a fresh folder and turns a file into JSON through runPython(); the cases that
 * need xlrd skip themselves when it isn't installed. spreadsheetProgramWorkbook() builds a foreign
 * file record by record, both for the reader test and for the test that adds a sheet to such a
 * file.
 */
#include "imaging/export/results_export.h"
#include "imaging/export/xls_database.h"
#include "imaging/export/xls_workbook.h"
#include "imaging/export/compound_file.h"
#include "reader_tools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace imaging::exporting;
using namespace imaging::exporting::testing;

namespace {

// The checks address cells by position in this list, for example 1 for Center, 7 for Length and 9
// for Distance, so a new order means new indices below.
const QStringList Titles = {"Index", "Center", "Radius", "Width", "Height",
                            "Area",  "Perimeter", "Length", "Angle", "Distance"};

ResultsTable sampleTable()
{
    ResultsTable t;
    t.unit = "mm";
    t.titles = Titles;
    t.rows << QStringList{"1", "(120, 85)", "", "", "", "", "", "3.250 mm", "", ""};
    // Only the index is filled; the row must still count in the sheet.
    t.rows << QStringList{"2", "", "", "", "", "", "", "", "", ""};
    // A text annotation's row may carry anything the user typed.
    t.rows << QStringList{"3", "it's \"odd\", isn't it", "a,b", "µm ٣", "", "", "", "", "", "'); DROP"};
    return t;
}

// A file that can't be opened reads as empty, so compare the result only with text that isn't
// empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class XlsExport : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Uses EXPECT because ASSERT returns without a value and so compiles only in void functions.
    // After a failure the caller gets an object with no sheets.
    QJsonObject xlrd(const QString& path)
    {
        QString err;
        const auto doc = runPython(XlrdDump, path, &err);
        EXPECT_TRUE(doc.has_value()) << err.toStdString();
        return doc ? doc->object() : QJsonObject();
    }
    QTemporaryDir dir;
};

TEST_F(XlsExport, XlrdReadsTheTableWithQuotesAndCommas)
{
    if (!haveXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/packages/imaging.txt)";
    const QString path = dir.filePath("results.xls");
    const ExportOutcome r = exportResultsXls(path, "Results_20261231_101500", sampleTable());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QJsonArray sheets = xlrd(path)["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    EXPECT_EQ(sheet["name"].toString(), "Results_20261231_101500");
    const QJsonArray rows = sheet["rows"].toArray();
    ASSERT_EQ(rows.size(), 4) << "header row plus three";
    for (int c = 0; c < Titles.size(); ++c)
        EXPECT_EQ(rows[0].toArray()[c].toString(), Titles[c]);
    EXPECT_EQ(rows[1].toArray()[1].toString(), "(120, 85)");
    EXPECT_EQ(rows[1].toArray()[7].toString(), "3.250 mm");
    const QJsonArray odd = rows[3].toArray();
    EXPECT_EQ(odd[1].toString(), "it's \"odd\", isn't it");
    EXPECT_EQ(odd[2].toString(), "a,b");
    EXPECT_EQ(odd[3].toString(), QString::fromUtf8("µm ٣"));
    EXPECT_EQ(odd[9].toString(), "'); DROP");
}

TEST_F(XlsExport, SecondExportAddsASheetAndKeepsTheFirst)
{
    if (!haveXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/packages/imaging.txt)";
    const QString path = dir.filePath("results.xls");
    ASSERT_TRUE(exportResultsXls(path, "Results_20261231_101500", sampleTable()).ok);
    // One row fewer than the first sheet, so that the row counts below, 4 and 3 with the header,
    // tell the two sheets apart.
    ResultsTable second = sampleTable();
    second.rows.removeLast();
    ASSERT_TRUE(exportResultsXls(path, "Results_20261231_101501", second).ok);
    // Within the same second the name gets a suffix instead of failing.
    const ExportOutcome third = exportResultsXls(path, "Results_20261231_101501", second);
    ASSERT_TRUE(third.ok);
    EXPECT_EQ(third.tableName, "Results_20261231_101501_2");

    const QJsonArray sheets = xlrd(path)["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0].toObject()["name"].toString(), "Results_20261231_101500");
    EXPECT_EQ(sheets[0].toObject()["rows"].toArray().size(), 4);
    EXPECT_EQ(sheets[1].toObject()["name"].toString(), "Results_20261231_101501");
    EXPECT_EQ(sheets[1].toObject()["rows"].toArray().size(), 3);
    EXPECT_EQ(sheets[2].toObject()["name"].toString(), "Results_20261231_101501_2");
}

TEST_F(XlsExport, LargeTableSpansManySectors)
{
    if (!haveXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/packages/imaging.txt)";
    // The cell text alone comes to more than 77,000 characters. With 512-byte sectors one FAT
    // sector maps 128 of them, or 65,536 bytes, so a workbook this large needs more than one.
    ResultsTable t;
    t.unit = "um";
    t.titles = Titles;
    for (int i = 1; i <= 3000; ++i)
        t.rows << QStringList{QString::number(i), QString("(%1, %2)").arg(i).arg(i * 2), "", "", "",
                              "", "", QString("%1.000 um").arg(i), "", ""};
    const QString path = dir.filePath("big.xls");
    ASSERT_TRUE(exportResultsXls(path, "Results_20261231_000000", t).ok);
    const QJsonArray rows = xlrd(path)["sheets"].toArray()[0].toObject()["rows"].toArray();
    ASSERT_EQ(rows.size(), 3001);
    // Row 0 is the header, so row 3000 holds i = 3000. Checking the last row shows that the data
    // was followed to its end.
    EXPECT_EQ(rows[3000].toArray()[7].toString(), "3000.000 um");
}

TEST_F(XlsExport, AFileThatIsNoWorkbookIsLeftAlone)
{
    const QString path = dir.filePath("notes.xls");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("my notes, not a workbook");
    f.close();
    const ExportOutcome r = exportResultsXls(path, "Results_20261231_101500", sampleTable());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(readAll(path), "my notes, not a workbook");
}

TEST_F(XlsExport, UnwritableFolderIsReported)
{
    // An ordinary file stands where the folder should be, so nothing can be created below it,
    // whatever rights the test runs with.
    const QString blocker = dir.filePath("file");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const ExportOutcome r = exportResultsXls(blocker + "/results.xls", "Results_1", sampleTable());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(XlsWorkbook, OwnReaderRoundTripsTextAndNumbers)
{
    XlsWorkbook book;
    // Each cell gives its text and then its number, with the unused one left as {}. The empty text
    // cell must come back as a cell too, because the rows are compared as a whole.
    book.sheets.push_back({"First", {{{"a", {}}, {{}, 2.5}}, {{"", {}}, {"ü\"'", {}}}}});
    book.sheets.push_back({"Second", {}});
    const XlsWriteResult w = writeWorkbook(book);
    ASSERT_TRUE(w.file);
    // A compound file consists of whole sectors, 512 bytes each here.
    EXPECT_EQ(w.file->size() % 512, 0);
    const XlsReadResult r = readWorkbook(*w.file);
    ASSERT_TRUE(r.book) << r.error.toStdString();
    ASSERT_EQ(r.book->sheets.size(), 2u);
    EXPECT_EQ(r.book->sheets[0].name, "First");
    EXPECT_EQ(r.book->sheets[0].rows, book.sheets[0].rows);
    EXPECT_TRUE(r.book->sheets[1].rows.empty());
}

TEST(XlsWorkbook, RefusesBadSheetNames)
{
    // An empty name, two kinds of forbidden characters, and 32 characters, one more than the 31
    // that Excel allows.
    for (const char* name : {"", "a[b]", "x/y", "12345678901234567890123456789012"}) {
        XlsWorkbook book;
        book.sheets.push_back({name, {}});
        EXPECT_FALSE(writeWorkbook(book).file.has_value()) << name;
    }
}

TEST(XlsWorkbook, DamagedFilesAreRefused)
{
    XlsWorkbook book;
    book.sheets.push_back({"S", {{{"x", {}}}}});
    const QByteArray good = *writeWorkbook(book).file;
    // In turn: no bytes at all, enough bytes for a header but no signature, the header sector with
    // nothing behind it, and a file without its last sector.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray(600, '\0'),
        good.left(512),
        good.left(good.size() - 512), // FAT sector cut off
    };
    for (const QByteArray& bad : cases)
        EXPECT_FALSE(readWorkbook(bad).book.has_value()) << bad.size();
}

// A workbook as spreadsheet programs save it: shared strings split over a
// CONTINUE record, RK and MULRK numbers.
QByteArray spreadsheetProgramWorkbook()
{
    // A record is its type and its data length, both 16-bit little-endian, followed by the data.
    // The length leaves out these four header bytes.
    auto rec = [](quint16 type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToLittleEndian<quint16>(type, out.data());
        qToLittleEndian<quint16>(static_cast<quint16>(data.size()), out.data() + 2);
        return out + data;
    };
    auto u16 = [](quint16 v) { QByteArray b(2, '\0'); qToLittleEndian(v, b.data()); return b; };
    auto u32 = [](quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; };
    const QByteArray bofGlobals = u16(0x0600) + u16(0x0005) + u16(0) + u16(0) + u32(0) + u32(0);
    const QByteArray bofSheet = u16(0x0600) + u16(0x0010) + u16(0) + u16(0) + u32(0) + u32(0);
    // The shared string table starts with the number of references and the number of distinct
    // strings. Each string is then a 16-bit character count, a flag byte and the characters: flag
    // 0 stores one byte for each, flag 1 stores UTF-16.
    QByteArray sst = u32(3) + u32(3);
    sst += u16(5) + QByteArray(1, '\0') + "alpha";
    sst += u16(4) + QByteArray(1, '\1') + u16(0x03B2) + u16('e') + u16('t') + u16('a');
    // Announces ten characters but supplies four. The other six follow in the CONTINUE record,
    // which opens with a flag byte of its own that must not be read as text.
    sst += u16(10) + QByteArray(1, '\0') + "xxxx";
    const QByteArray cont = QByteArray(1, '\0') + "yyyyyy";
    auto globals = [&](quint32 offset) {
        return rec(0x0809, bofGlobals) + rec(0x0085, u32(offset) + u16(0) + QByteArray(1, 4) + QByteArray(1, 0) + "Data") +
               rec(0x00FC, sst) + rec(0x003C, cont) + rec(0x000A, {});
    };
    // The sheet's entry in the globals holds the stream offset at which the sheet begins, which is
    // the size of the globals themselves. That offset takes four bytes whatever its value, so a
    // first pass with 0 measures the size (20 + 16 + 38 + 11 + 4 = 89 bytes) and the second call
    // writes it.
    const qsizetype g = globals(0).size();
    QByteArray sheet = rec(0x0809, bofSheet);
    // Row, column, format index, then the string's position in the shared table.
    sheet += rec(0x00FD, u16(0) + u16(0) + u16(15) + u32(0));
    sheet += rec(0x00FD, u16(0) + u16(1) + u16(15) + u32(1));
    sheet += rec(0x00FD, u16(1) + u16(0) + u16(15) + u32(2));
    // In an RK number bit 1 marks an integer kept in the upper 30 bits, and bit 0 would mean
    // division by 100. Here 7 becomes 30, and 30 >> 2 gives 7 again.
    sheet += rec(0x027E, u16(1) + u16(1) + u16(15) + u32((7u << 2) | 2u));
    // MULRK: row 2, first column 0, a format and RK pair for each cell, and last column 1 at the
    // end. The second value has both low bits clear, so it is the upper half of a double:
    // 0x400C0000 followed by zeros is 3.5.
    sheet += rec(0x00BD, u16(2) + u16(0) + u16(15) + u32((1u << 2) | 2u) + u16(15) + u32(0x400C0000u) + u16(1));
    sheet += rec(0x000A, {});
    return *writeCompoundFile("Workbook", globals(static_cast<quint32>(g)) + sheet);
}

TEST(XlsWorkbook, ReadsSharedStringsAndCompactNumbers)
{
    const XlsReadResult r = readWorkbook(spreadsheetProgramWorkbook());
    ASSERT_TRUE(r.book) << r.error.toStdString();
    ASSERT_EQ(r.book->sheets.size(), 1u);
    const auto& rows = r.book->sheets[0].rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].text, "alpha");
    EXPECT_EQ(rows[0][1].text, QString::fromUtf8("βeta"));
    EXPECT_EQ(rows[1][0].text, "xxxxyyyyyy") << "a string continued in the next record";
    EXPECT_EQ(rows[1][1].number, 7.0);
    EXPECT_EQ(rows[2][0].number, 1.0);
    EXPECT_EQ(rows[2][1].number, 3.5);
}

TEST_F(XlsExport, ExportKeepsTheSheetsOfAnotherProgramsWorkbook)
{
    if (!haveXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/packages/imaging.txt)";
    const QString path = dir.filePath("theirs.xls");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(spreadsheetProgramWorkbook());
    }
    ASSERT_TRUE(exportResultsXls(path, "Results_20261231_120000", sampleTable()).ok);
    const QJsonArray sheets = xlrd(path)["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonArray data = sheets[0].toObject()["rows"].toArray();
    EXPECT_EQ(sheets[0].toObject()["name"].toString(), "Data");
    EXPECT_EQ(data[1].toArray()[0].toString(), "xxxxyyyyyy");
    EXPECT_EQ(data[2].toArray()[1].toDouble(), 3.5);
}

struct StatementCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    const char* sql;
    // Values for the ? marks, in order.
    QStringList params;
    bool ok;
};

class Statements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(Statements, AreCheckedBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    XlsDatabase db;
    ASSERT_TRUE(db.open(dir.filePath("t.xls")));
    ASSERT_TRUE(db.exec("CREATE TABLE T ( [A] TEXT, [B b] TEXT ) "));
    const StatementCase& c = GetParam();
    EXPECT_EQ(db.exec(c.sql, c.params), c.ok) << db.lastError().toStdString();
    if (!c.ok)
        EXPECT_FALSE(db.lastError().isEmpty());
}

// The accepted cases cover bound values, literals with a doubled quote or a number, and an INSERT
// without a column list, which fills both columns. The refused ones fail on the number of values,
// an unknown name, an open quote, text after the closing parenthesis or an unsupported statement.
// duplicateTable uses a small t against the existing T, so table names must clash regardless of
// case.
INSTANTIATE_TEST_SUITE_P(
    XlsDatabase, Statements,
    ::testing::Values(
        StatementCase{"bound", "INSERT INTO T ( [A] , [B b] ) VALUES( ? , ? )", {"x'y", "z"}, true},
        StatementCase{"literal", "INSERT INTO T ([A], [B b]) VALUES('it''s', 12.5)", {}, true},
        StatementCase{"allColumns", "INSERT INTO T VALUES(?, ?)", {"1", "2"}, true},
        StatementCase{"tooFewBound", "INSERT INTO T ([A], [B b]) VALUES(?, ?)", {"1"}, false},
        StatementCase{"tooManyBound", "INSERT INTO T ([A]) VALUES(?)", {"1", "2"}, false},
        StatementCase{"unknownColumn", "INSERT INTO T ([C]) VALUES(?)", {"1"}, false},
        StatementCase{"unknownTable", "INSERT INTO U ([A]) VALUES(?)", {"1"}, false},
        StatementCase{"countMismatch", "INSERT INTO T ([A], [B b]) VALUES(?)", {"1"}, false},
        StatementCase{"unclosedQuote", "INSERT INTO T ([A]) VALUES('x)", {}, false},
        StatementCase{"trailingJunk", "INSERT INTO T ([A]) VALUES(?) ; DROP", {"1"}, false},
        StatementCase{"duplicateTable", "CREATE TABLE t ( [A] TEXT )", {}, false},
        StatementCase{"otherStatement", "DELETE FROM T", {}, false}),
    [](const auto& info) { return info.param.name; });

TEST(XlsDatabase, BoundTextStaysOneCell)
{
    QTemporaryDir dir;
    XlsDatabase db;
    ASSERT_TRUE(db.open(dir.filePath("t.xls")));
    ASSERT_TRUE(db.exec("CREATE TABLE T ( [A] TEXT, [B] TEXT )"));
    // Pasted into the statement, the first value would close its literal and open another; the
    // second looks like a further mark to bind. Both must arrive as plain text.
    ASSERT_TRUE(db.exec("INSERT INTO T ([A], [B]) VALUES(?, ?)", {"' , 'x", "?"}));
    const auto& rows = db.workbook().sheets[0].rows;
    // CREATE TABLE accounts for row 0, the column titles, so the inserted row is row 1.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0].text, "' , 'x");
    EXPECT_EQ(rows[1][1].text, "?");
}

TEST(ResultsTableName, IsTheLocalTimeStamp)
{
    // Single digits are padded: 8:05:09 becomes 080509.
    EXPECT_EQ(resultsTableName(QDateTime(QDate(2026, 12, 31), QTime(8, 5, 9))), "Results_20261231_080509");
    // A default QDateTime is invalid and gives an empty name, not a stamp.
    EXPECT_EQ(resultsTableName(QDateTime()), "");
}

} // namespace
