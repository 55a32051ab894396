#pragma once
// Excel 97-2003 workbooks (BIFF8 in a compound file), written by hand because no
// maintained Debian library writes this format. Cells are text or numbers;
// formatting of workbooks read back is not kept.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace imaging::exporting {

struct XlsCell {
    QString text;
    std::optional<double> number; // set for a numeric cell
    bool operator==(const XlsCell&) const = default;
};

struct XlsSheet {
    QString name;
    std::vector<std::vector<XlsCell>> rows;
};

struct XlsWorkbook {
    std::vector<XlsSheet> sheets;
};

inline constexpr int XlsMaxRows = 65536;
inline constexpr int XlsMaxColumns = 256;
// Longer cell texts are cut: a cell must fit one record.
inline constexpr int XlsMaxCellChars = 4000;
inline constexpr int XlsMaxSheetName = 31;

// Empty when the name can be a sheet name, else why not.
QString sheetNameProblem(const QString& name);

struct XlsWriteResult {
    std::optional<QByteArray> file;
    QString error;
};
XlsWriteResult writeWorkbook(const XlsWorkbook& book);

struct XlsReadResult {
    std::optional<XlsWorkbook> book;
    QString error;
};
XlsReadResult readWorkbook(const QByteArray& file);

} // namespace imaging::exporting
