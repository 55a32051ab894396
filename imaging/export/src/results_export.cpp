/*
 * Turns one table of results into CSV bytes or into a new table in an .xls workbook. The CSV path
 * builds the whole text in memory and hands it to writeFileAtomically in one call. The workbook
 * path opens an XlsDatabase on the target, picks a free table name, sends one CREATE TABLE and
 * then one INSERT per row, and closes. The target is written only during close(), so an error in
 * an earlier step leaves an existing workbook as it was.
 */
#include "imaging/export/results_export.h"

#include "imaging/export/compound_file.h"
#include "imaging/export/xls_database.h"


namespace imaging::exporting {

namespace {

QString quoted(QString cell)
{
    // Doubling keeps a quote inside its field: a"b comes out as "a""b". Commas and line breaks
    // need no escape once the cell is wrapped.
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

// Column names go between [ ] in the statements.
QString columnName(QString title)
{
    // The statement tokenizer ends a name at the first ] and knows no escape for it, so "Area
    // [mm]" has to become "Area mm".
    title.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return title.isEmpty() ? QStringLiteral("Column") : title;
}

} // namespace

QByteArray formatResultsCsv(const ResultsTable& table)
{
    QString text = QStringLiteral("Measurement result list (Unit: %1)\r\n").arg(table.unit);
    QStringList titles;
    for (const QString& t : table.titles)
        titles << quoted(t.left(260));
    text += titles.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const QStringList& row : table.rows) {
        QStringList cells;
        for (const QString& c : row)
            cells << quoted(c);
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // The mark lets spreadsheet programs see UTF-8 instead of guessing a code page.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

ExportOutcome exportResultsCsv(const QString& path, const ResultsTable& table)
{
    ExportOutcome r;
    r.error = writeFileAtomically(path, formatResultsCsv(table));
    if (!r.error.isEmpty())
        return r;
    r.ok = true;
    return r;
}

QString resultsTableName(const QDateTime& localTime)
{
    if (!localTime.isValid())
        return {};
    return localTime.toString(QStringLiteral("'Results_'yyyyMMdd'_'HHmmss"));
}

ExportOutcome exportResultsXls(const QString& path, const QString& tableName, const ResultsTable& table)
{
    ExportOutcome r;
    XlsDatabase db;
    if (!db.open(path)) {
        r.error = db.lastError();
        return r;
    }
    // The name goes into the statements without brackets, so it must be letters, digits and
    // underscores and not start with a digit. With "R" and "R_2" taken, the loop settles on "R_3",
    // which the caller gets back in r.tableName.
    QString name = tableName;
    for (int n = 2; db.hasTable(name); ++n)
        name = tableName + QStringLiteral("_%1").arg(n);

    QStringList items, names, marks;
    for (const QString& t : table.titles) {
        items << QStringLiteral(" [%1] TEXT").arg(columnName(t));
        names << QStringLiteral(" [%1] ").arg(columnName(t));
        marks << QStringLiteral(" ? ");
    }
    if (!db.exec(QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" ( ") + items.join(", ") +
                 QStringLiteral(" ) "))) {
        r.error = db.lastError();
        return r;
    }
    const QString insert = QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + names.join(", ") +
                           QStringLiteral(") VALUES(") + marks.join(", ") + QStringLiteral(")");
    for (const QStringList& row : table.rows) {
        // exec() rejects a value count that differs from the column count, so surplus cells are
        // cut and missing ones are bound as empty text.
        QStringList values = row.mid(0, table.titles.size());
        while (values.size() < table.titles.size())
            values << QString();
        // Cell text is bound, never spliced: an annotation may hold quotes.
        if (!db.exec(insert, values)) {
            r.error = db.lastError();
            return r;
        }
    }
    if (!db.close()) {
        r.error = db.lastError();
        return r;
    }
    r.ok = true;
    r.tableName = name;
    return r;
}

} // namespace imaging::exporting
