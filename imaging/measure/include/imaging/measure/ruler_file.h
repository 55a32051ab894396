#pragma once
// Calibration files (".rlr"): eleven text lines, each ending in CR CR LF.

#include "imaging/measure/measure_types.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace imaging::measure {

struct RulerFile {
    QString xScale;  // as shown in "X-Ruler", "%.8f"
    QString yScale;
    QString xLength; // physical lengths as typed
    QString yLength;
    int xStart = 100;
    int xEnd = 100;
    int xPixels = 0;
    int yStart = 100;
    int yEnd = 100;
    int yPixels = 0;
    int unit = 0;
    bool operator==(const RulerFile&) const = default;
};

enum class RulerFileError {
    None,
    TooLarge,     // far beyond what a ruler file holds
    MissingLines, // fewer than eleven lines
    LineTooLong,  // a line beyond 59 characters
    BadNumber,    // a line that does not start with a number
    BadScale,     // a scale or physical length that is zero, negative or not finite
    BadRuler,     // pixel lengths zero or negative, or ends that disagree with them
    BadUnit,      // unit index outside 0..4
    OpenFailed,
    WriteFailed,
};

struct RulerFileResult {
    std::optional<RulerFile> file;
    RulerFileError error = RulerFileError::None;
    int line = 0; // 1-based line of the fault, 0 when not about a line
    QString detail; // system error text for open or write failures
};

inline constexpr int RulerFileLineMax = 59;
inline constexpr int RulerFileLines = 11;

// The file for a ruler of the given pixel arms and the dialog's texts. Texts too long
// for a line are written as the number they start with.
RulerFile makeRulerFile(const QString& xScale, const QString& yScale, const QString& xLength,
                        const QString& yLength, int xPixels, int yPixels, int unit);
QByteArray formatRulerFile(const RulerFile& file);
RulerFileResult parseRulerFile(const QByteArray& bytes);

// Written through a temporary file and renamed, so a failed save leaves the old file.
RulerFileResult saveRulerFile(const QString& path, const RulerFile& file);
RulerFileResult loadRulerFile(const QString& path);

// "rulerdata" beside the program when that folder is writable, else in the per-user data folder.
QString rulerDataDir();
// Makes sure the path ends in exactly one ".rlr".
QString withRulerExtension(const QString& path);

// The number a text starts with (leading blanks skipped), as the dialog parses it.
std::optional<double> leadingNumber(const QString& text);
std::optional<int> leadingInt(const QString& text);

} // namespace imaging::measure
