#pragma once
// Compound file container (the "structured storage" file that holds an .xls
// workbook stream). Only what a workbook needs: one stream written, any one
// stream read back.

#include <QByteArray>
#include <QString>

class QSaveFile;

#include <optional>

namespace imaging::exporting {

// A container holding one stream of that name; nullopt when the stream is too large.
std::optional<QByteArray> writeCompoundFile(const QString& streamName, const QByteArray& stream);

struct CompoundRead {
    std::optional<QByteArray> stream;
    QString error;
};
// Reads the named stream (case-insensitive), from regular or mini sectors.
CompoundRead readCompoundStream(const QByteArray& file, const QString& streamName);

// Writes through a temporary file renamed over path, so a failure leaves the old file.
// Empty on success, else why it failed.
QString writeFileAtomically(const QString& path, const QByteArray& bytes);
// The text for a failed QSaveFile (errno as it was right after the failure); cancels the file.
QString saveFailureText(QSaveFile& file, int savedErrno);

} // namespace imaging::exporting
