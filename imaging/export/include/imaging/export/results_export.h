#pragma once
// Export of the measurement results list to CSV and to an .xls workbook.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace imaging::exporting {

struct ResultsTable {
    QString unit;               // unit name of the calibration in force
    QStringList titles;         // column titles as the list shows them
    QList<QStringList> rows;    // cell texts as the list shows them
};

struct ExportOutcome {
    bool ok = false;
    QString error;     // why it failed (system or format text)
    QString tableName; // the sheet written (.xls)
};

// UTF-8 with a byte-order mark, CR LF line ends, every cell quoted with inner quotes doubled.
QByteArray formatResultsCsv(const ResultsTable& table);
ExportOutcome exportResultsCsv(const QString& path, const ResultsTable& table);

// "Results_%Y%m%d_%H%M%S" of the local time.
QString resultsTableName(const QDateTime& localTime);
// Adds the table as a new sheet; sheets already in the file are kept. When a sheet of
// that name exists (two exports within one second) "_2", "_3", ... is appended.
ExportOutcome exportResultsXls(const QString& path, const QString& tableName, const ResultsTable& table);

} // namespace imaging::exporting
