/*
 * Runs short Python scripts as child processes, so that tests can compare an export with what an
 * independent reader sees in it. The dump scripts print JSON, which runPython() parses for the
 * caller, and haveXlrd() lets a test skip itself beforehand.
 */
#pragma once
// Reading exports back with real readers: python3's csv module and xlrd.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <optional>

namespace imaging::exporting::testing {

// Debian's interpreter first: python3-xlrd installs into it, whatever else is on PATH.
inline QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStringLiteral("python3");
}

// Gives nullopt when Python can't start, runs past 60 seconds or exits with an error; err then
// receives its stderr and so must not be null. Output that isn't JSON gives a null document
// instead.
inline std::optional<QJsonDocument> runPython(const QString& script, const QString& path, QString* err)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *err = QString::fromUtf8(p.readAllStandardError());
        return std::nullopt;
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

inline bool haveXlrd()
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// {"sheets": [{"name": ..., "rows": [[cell, ...], ...]}]}
inline const char* XlrdDump = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
out = []
for sh in book.sheets():
    out.append({"name": sh.name, "rows": [[c.value for c in sh.row(r)] for r in range(sh.nrows)]})
print(json.dumps({"sheets": out}))
)";

// utf-8-sig drops the byte order mark, which would otherwise stick to the first cell.
inline const char* CsvDump = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps({"rows": list(csv.reader(f))}))
)";

} // namespace imaging::exporting::testing
