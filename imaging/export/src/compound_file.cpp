/*
 * Packs one byte stream into a compound file, finds a named stream in such a file, and saves bytes
 * to disk through QSaveFile. The writer uses a fixed layout of header, stream sectors, one
 * directory sector and the sector table (FAT), so positions follow from the stream's length. The
 * reader assumes no such order: it gathers the FAT first, then walks the directory chain and the
 * chain of the matching stream, checking sector numbers against the file as it goes.
 */
#include "imaging/export/compound_file.h"

#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <vector>

namespace imaging::exporting {

namespace {

// Markers that stand in a sector table where a sector number would. NoStream has the value of
// FreeSect but belongs to directory entries, where it means no linked entry.
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr int SectorSize = 512;
constexpr int MiniStreamCutoff = 4096;
constexpr unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The format is little-endian whatever the host. These helpers check no bounds, so the caller must
// know that the bytes at that offset exist.
void put16(QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }
quint16 get16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 get32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// Builds one 128-byte entry. The name is cut to 31 UTF-16 units to leave room for a closing zero,
// and the stored length counts bytes including that zero: 8 characters give 18.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    const int chars = std::min<int>(static_cast<int>(name.size()), 31);
    for (int i = 0; i < chars; ++i)
        put16(e, i * 2, name.at(i).unicode());
    put16(e, 64, name.isEmpty() ? 0 : static_cast<quint16>((chars + 1) * 2));
    e[66] = static_cast<char>(type);
    e[67] = 1; // black
    put32(e, 68, NoStream);
    put32(e, 72, NoStream);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

} // namespace

QString saveFailureText(QSaveFile& file, int savedErrno)
{
    // Taken before cancelWriting, which sets an error text of its own.
    QString why = file.errorString();
    // A full disk shows up at commit, where Qt keeps no text of its own.
    if (why.isEmpty() || why == QLatin1String("Unknown error"))
        why = savedErrno != 0 ? QString::fromLocal8Bit(std::strerror(savedErrno))
                              : QStringLiteral("the file could not be written completely");
    file.cancelWriting();
    return why;
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    // Cleared so that a value left by some earlier call is not reported as the cause.
    errno = 0;
    // commit runs only after a complete write, and only commit replaces the file at path.
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return {};
    return saveFailureText(out, errno);
}

std::optional<QByteArray> writeCompoundFile(const QString& streamName, const QByteArray& data)
{
    QByteArray stream = data;
    // Streams below the cutoff would belong in the mini stream; padding keeps them in regular sectors.
    if (stream.size() < MiniStreamCutoff)
        stream.append(QByteArray(MiniStreamCutoff - stream.size(), '\0'));
    const quint32 streamSectors = static_cast<quint32>((stream.size() + SectorSize - 1) / SectorSize);
    const quint32 dirSectors = 1;
    quint32 fatSectors = 1;
    // The FAT also has to cover the directory and itself, so adding a sector can raise the need
    // again. 126 stream sectors need 128 entries and one FAT sector; 127 need 129 and so two.
    while ((streamSectors + dirSectors + fatSectors + 127) / 128 > fatSectors)
        ++fatSectors;
    if (fatSectors > 109) // beyond the header's FAT list; far more than any results table
        return std::nullopt;

    QByteArray out(SectorSize, '\0');
    std::memcpy(out.data(), Signature, 8);
    put16(out, 24, 0x003E);
    put16(out, 26, 0x0003);
    put16(out, 28, 0xFFFE);
    // Sector sizes are stored as powers of two: 9 for 512 bytes, 6 for 64-byte mini sectors.
    put16(out, 30, 9);
    put16(out, 32, 6);
    put32(out, 44, fatSectors);
    put32(out, 48, streamSectors); // directory follows the stream
    put32(out, 56, MiniStreamCutoff);
    put32(out, 60, EndOfChain);
    put32(out, 68, EndOfChain);
    // FAT sectors follow the directory: with 8 stream sectors, the directory is sector 8 and the
    // first FAT sector is 9.
    for (int i = 0; i < 109; ++i)
        put32(out, 76 + i * 4, i < static_cast<int>(fatSectors) ? streamSectors + dirSectors + i : FreeSect);

    // Fills the last sector only; the directory keeps the length before this step. 5000 bytes take
    // 10 sectors, 120 bytes of them zeros.
    stream.append(QByteArray(static_cast<qsizetype>(streamSectors) * SectorSize - stream.size(), '\0'));
    out += stream;

    QByteArray dir = directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // A padded stream is recorded as 4096 bytes, so reading it back returns the trailing zeros
    // too. A smaller size would send readers to the mini stream, which is not written here.
    dir += directoryEntry(streamName, 2, NoStream, 0, static_cast<quint32>(data.size() < MiniStreamCutoff
                                                                              ? MiniStreamCutoff
                                                                              : data.size()));
    // Two unused entries bring the directory to 4 * 128 = 512 bytes, one whole sector.
    for (int i = 0; i < 2; ++i) {
        QByteArray empty = directoryEntry(QString(), 0, NoStream, 0, 0);
        empty[67] = 0;
        dir += empty;
    }
    out += dir;

    // Filling with 0xFF makes every entry FreeSect until it is set below.
    QByteArray fat(static_cast<qsizetype>(fatSectors) * SectorSize, '\xFF');
    for (quint32 i = 0; i < streamSectors; ++i)
        put32(fat, static_cast<int>(i * 4), i + 1 < streamSectors ? i + 1 : EndOfChain);
    put32(fat, static_cast<int>(streamSectors * 4), EndOfChain);
    for (quint32 i = 0; i < fatSectors; ++i)
        put32(fat, static_cast<int>((streamSectors + dirSectors + i) * 4), FatSect);
    out += fat;
    return out;
}

CompoundRead readCompoundStream(const QByteArray& file, const QString& streamName)
{
    CompoundRead r;
    auto fail = [&r](const char* why) {
        r.error = QString::fromLatin1(why);
        r.stream.reset();
        return r;
    };
    if (file.size() < SectorSize || std::memcmp(file.constData(), Signature, 8) != 0)
        return fail("not a compound file");
    const int shift = get16(file, 30);
    if (shift != 9 && shift != 12)
        return fail("unsupported sector size");
    const qsizetype sectorSize = qsizetype(1) << shift;
    const qsizetype sectorCount = (file.size() - sectorSize) / sectorSize + 1;
    // Gives a sector's file offset, or -1 when it does not lie wholly inside the file. The header
    // takes the first sector-sized block, so with 512-byte sectors, sector 8 starts at 4608.
    auto sectorOffset = [&](quint32 s) -> qsizetype {
        if (s >= static_cast<quint32>(sectorCount))
            return -1;
        const qsizetype off = (static_cast<qsizetype>(s) + 1) * sectorSize;
        return off + sectorSize <= file.size() ? off : -1;
    };

    // FAT sector list: 109 in the header, the rest in the DIFAT chain.
    std::vector<quint32> fatList;
    const quint32 fatCount = get32(file, 44);
    if (fatCount > static_cast<quint32>(sectorCount))
        return fail("damaged sector table");
    for (int i = 0; i < 109 && fatList.size() < fatCount; ++i)
        fatList.push_back(get32(file, 76 + i * 4));
    quint32 difat = get32(file, 68);
    for (qsizetype guard = 0; fatList.size() < fatCount && difat != EndOfChain; ++guard) {
        const qsizetype off = sectorOffset(difat);
        if (off < 0 || guard > sectorCount)
            return fail("damaged sector table");
        // The last slot links to the next DIFAT sector, which leaves 127 of the 128 slots in a
        // 512-byte sector.
        const int perSector = static_cast<int>(sectorSize / 4) - 1;
        for (int i = 0; i < perSector && fatList.size() < fatCount; ++i)
            fatList.push_back(get32(file, off + i * 4));
        difat = get32(file, off + perSector * 4);
    }
    std::vector<quint32> fat;
    for (quint32 s : fatList) {
        const qsizetype off = sectorOffset(s);
        if (off < 0)
            return fail("damaged sector table");
        for (qsizetype i = 0; i < sectorSize; i += 4)
            fat.push_back(get32(file, off + i));
    }

    // Joins the pieces of a chain until limit bytes are there, then cuts the excess. The table and
    // sectorAt arguments let it serve regular and mini sectors alike. Taking more steps than the
    // table has entries means the chain loops; that, or a chain that ends too early, gives
    // nullopt.
    auto readChain = [&](quint32 start, const std::vector<quint32>& table, auto sectorAt, qsizetype unit,
                         qsizetype limit) -> std::optional<QByteArray> {
        QByteArray out;
        quint32 s = start;
        for (qsizetype guard = 0; s != EndOfChain; ++guard) {
            if (s >= table.size() || guard > static_cast<qsizetype>(table.size()))
                return std::nullopt;
            const std::optional<QByteArray> piece = sectorAt(s);
            if (!piece)
                return std::nullopt;
            out += *piece;
            if (out.size() >= limit)
                break;
            s = table[s];
        }
        (void)unit;
        if (out.size() < limit)
            return std::nullopt;
        out.truncate(limit);
        return out;
    };
    auto regularSector = [&](quint32 s) -> std::optional<QByteArray> {
        const qsizetype off = sectorOffset(s);
        if (off < 0)
            return std::nullopt;
        return file.mid(off, sectorSize);
    };

    // Directory: read until the chain ends.
    QByteArray dir;
    {
        quint32 s = get32(file, 48);
        for (qsizetype guard = 0; s != EndOfChain; ++guard) {
            const qsizetype off = sectorOffset(s);
            if (off < 0 || s >= fat.size() || guard > sectorCount)
                return fail("damaged directory");
            dir += file.mid(off, sectorSize);
            s = fat[s];
        }
    }
    const qsizetype entries = dir.size() / 128;
    if (entries == 0)
        return fail("damaged directory");
    // Entries are scanned in order without following the tree links, so the first stream with a
    // matching name decides the result. A name length above 64 would run past the name field, so
    // such entries are skipped.
    for (qsizetype i = 0; i < entries; ++i) {
        const qsizetype e = i * 128;
        const quint8 type = static_cast<quint8>(dir[e + 66]);
        const int nameBytes = get16(dir, e + 64);
        if (type != 2 || nameBytes < 2 || nameBytes > 64)
            continue;
        QString name;
        for (int c = 0; c + 2 < nameBytes; c += 2)
            name += QChar(get16(dir, e + c));
        if (name.compare(streamName, Qt::CaseInsensitive) != 0)
            continue;
        const quint32 start = get32(dir, e + 116);
        const quint32 size = get32(dir, e + 120);
        if (size > static_cast<quint32>(file.size()))
            return fail("damaged stream size");
        // The cutoff comes from the file's own header, not from the constant used for writing.
        if (size >= get32(file, 56)) {
            r.stream = readChain(start, fat, regularSector, sectorSize, size);
        } else {
            // Small streams live in the mini stream, itself a regular chain from the root entry.
            const quint32 rootStart = get32(dir, 116);
            const quint32 rootSize = get32(dir, 120);
            if (rootSize > static_cast<quint32>(file.size()))
                return fail("damaged mini stream");
            const auto mini = readChain(rootStart, fat, regularSector, sectorSize, rootSize);
            // The mini FAT is stored in regular sectors, so its own chain is followed through the
            // FAT.
            std::vector<quint32> miniFat;
            quint32 s = get32(file, 60);
            for (qsizetype guard = 0; s != EndOfChain; ++guard) {
                const qsizetype off = sectorOffset(s);
                if (off < 0 || s >= fat.size() || guard > sectorCount)
                    return fail("damaged mini sector table");
                for (qsizetype k = 0; k < sectorSize; k += 4)
                    miniFat.push_back(get32(file, off + k));
                s = fat[s];
            }
            if (!mini)
                return fail("damaged mini stream");
            // Mini sector numbers count 64-byte slices of the mini stream, not file positions. A
            // 100-byte stream takes two slices, 128 bytes, which readChain cuts to 100.
            auto miniSector = [&](quint32 m) -> std::optional<QByteArray> {
                const qsizetype off = static_cast<qsizetype>(m) * 64;
                if (off + 64 > mini->size())
                    return std::nullopt;
                return mini->mid(off, 64);
            };
            r.stream = readChain(start, miniFat, miniSector, 64, size);
        }
        if (!r.stream)
            return fail("damaged stream");
        return r;
    }
    return fail("no workbook stream");
}

} // namespace imaging::exporting
