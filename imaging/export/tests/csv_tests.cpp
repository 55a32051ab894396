/*
 * Checks the CSV export from two sides: the formatter's bytes against a literal, and a file on
 * disk as Python's csv module parses it. A last case makes an export fail and looks at the error
 * report and at a file beside the target. The cases share lineTable(), one row of ten columns, and
 * the two that touch the disk each use their own temporary folder.
 */
#include "imaging/export/results_export.h"
#include "reader_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace imaging::exporting;
using namespace imaging::exporting::testing;

namespace {

ResultsTable lineTable()
{
    ResultsTable t;
    t.unit = "mm";
    t.titles = {"Index", "Center", "Radius", "Width", "Height", "Area", "Perimeter", "Length", "Angle",
                "Distance"};
    t.rows << QStringList{"1", "(120, 85)", "", "", "", "", "", "3.250 mm", "", ""};
    return t;
}

TEST(CsvExport, LayoutOfTheFile)
{
    const QByteArray bytes = formatResultsCsv(lineTable());
    EXPECT_EQ(bytes,
              "\xEF\xBB\xBF"
              "Measurement result list (Unit: mm)\r\n"
              "\"Index\",\"Center\",\"Radius\",\"Width\",\"Height\",\"Area\",\"Perimeter\",\"Length\","
              "\"Angle\",\"Distance\"\r\n"
              "\"1\",\"(120, 85)\",\"\",\"\",\"\",\"\",\"\",\"3.250 mm\",\"\",\"\"\r\n");
}

TEST(CsvExport, PythonCsvReadsQuotesCommasAndUnicode)
{
    QTemporaryDir dir;
    ResultsTable t = lineTable();
    t.rows << QStringList{"2", "say \"hi\", then \"\"", "a,b,c", QString::fromUtf8("µm 测量 ٣"), "", "", "",
                          "", "", "line\nbreak"};
    const QString path = dir.filePath("results.csv");
    ASSERT_TRUE(exportResultsCsv(path, t).ok);
    QString err;
    const auto doc = runPython(CsvDump, path, &err);
    ASSERT_TRUE(doc) << err.toStdString();
    const QJsonArray rows = doc->object()["rows"].toArray();
    // Only the title line goes unquoted. Empty cells still get their quotes, and the last row ends
    // in CRLF like the others.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toArray()[0].toString(), "Measurement result list (Unit: mm)");
    EXPECT_EQ(rows[1].toArray().size(), 10);
    const QJsonArray odd = rows[3].toArray();
    ASSERT_EQ(odd.size(), 10);
    EXPECT_EQ(odd[1].toString(), "say \"hi\", then \"\"");
    EXPECT_EQ(odd[2].toString(), "a,b,c");
    EXPECT_EQ(odd[3].toString(), QString::fromUtf8("µm 测量 ٣"));
    EXPECT_EQ(odd[9].toString(), "line\nbreak");
}

TEST(CsvExport, FailureLeavesTheExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("results.csv");
    {
        // The block's end closes the file, which puts the buffered text on disk before the export
        // runs.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // A folder in the way of the temporary file's rename cannot be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.csv"));
    const ExportOutcome r = exportResultsCsv(dir.filePath("taken.csv"), lineTable());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

} // namespace
