#pragma once
// A table store over an .xls workbook that speaks the two statements the results
// export uses: each table is a sheet whose first row holds the column names.
//
//   CREATE TABLE name ( [col] TEXT, ... )
//   INSERT INTO name ( [col], ... ) VALUES ( ?, ... )
//
// Values are bound as parameters (or given as 'quoted' literals with '' for a quote,
// or numbers), never spliced into the statement text.

#include "imaging/export/xls_workbook.h"

#include <QString>
#include <QStringList>

namespace imaging::exporting {

class XlsDatabase {
public:
    // An existing workbook is read and its sheets are kept; a missing or empty file
    // starts a new workbook. Fails, touching nothing, when the file is not a workbook.
    bool open(const QString& path);
    bool exec(const QString& statement, const QStringList& params = {});
    // Writes the workbook through a temporary file renamed over the old one.
    bool close();
    bool hasTable(const QString& name) const;
    const QString& lastError() const { return m_error; }
    const XlsWorkbook& workbook() const { return m_book; }

private:
    bool fail(const QString& why);
    QString m_path;
    bool m_open = false;
    XlsWorkbook m_book;
    QString m_error;
};

} // namespace imaging::exporting
