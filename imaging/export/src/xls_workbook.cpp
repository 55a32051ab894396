/*
 * Converts between an XlsWorkbook and the BIFF8 "Workbook" stream inside a compound file. The
 * stream is a run of records, each with a type, a length and data: first a globals part naming
 * each sheet and its offset, then one part per sheet. writeWorkbook checks the limits, builds the
 * sheets, computes their offsets and joins everything. readWorkbook goes the other way and accepts
 * more cell records than the writer produces, such as shared strings and packed numbers. Only
 * sheet names, text and numbers survive a round trip; formats are lost and formulas become their
 * numeric results.
 */
#include "imaging/export/xls_workbook.h"

#include "imaging/export/compound_file.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace imaging::exporting {

namespace {

// Record types in the order of no particular layout; the writer emits only some of them. EOF_
// carries an underscore because EOF is a macro of the C library.
enum Record : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    CODEPAGE = 0x0042,
    WINDOW1 = 0x003D,
    FONT = 0x0031,
    XF = 0x00E0,
    STYLE = 0x0293,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    FILEPASS = 0x002F,
    DIMENSIONS = 0x0200,
    WINDOW2 = 0x023E,
    LABEL = 0x0204,
    LABELSST = 0x00FD,
    NUMBER = 0x0203,
    RK = 0x027E,
    MULRK = 0x00BD,
    FORMULA = 0x0006,
};

constexpr int MaxRecordData = 8224;
// Zero-based index into the XF records: globals() writes fifteen style formats, 0 to 14, so the
// cell format after them is 15. Adding or removing a style format shifts it.
constexpr quint16 CellXf = 15;

// Collects the data of one record in little-endian order. take() hands the bytes over and empties
// the buffer, so one Writer can serve many records in turn.
class Writer {
public:
    void u8(quint8 v) { m_data.append(static_cast<char>(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m_data.append(b, 8);
    }
    void utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
    }
    void raw(const QByteArray& b) { m_data += b; }
    QByteArray take()
    {
        QByteArray d = m_data;
        m_data.clear();
        return d;
    }

private:
    QByteArray m_data;
};

// The length field has 16 bits and nothing here splits long data into CONTINUE records, so the
// caller must pass data that fits in one record.
void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    char h[4];
    qToLittleEndian(type, h);
    qToLittleEndian(static_cast<quint16>(data.size()), h + 2);
    out.append(h, 4);
    out += data;
}

// The first field is the BIFF8 version, the same 0x0600 that readWorkbook demands. The kind is
// 0x0005 for the globals and 0x0010 for a worksheet.
QByteArray bof(quint16 kind)
{
    Writer w;
    w.u16(0x0600);
    w.u16(kind);
    w.u16(0x0DBB);
    w.u16(0x07CC);
    w.u32(0);
    w.u32(6);
    return w.take();
}

QByteArray fromHex(const char* hex) { return QByteArray::fromHex(hex); }

// Runs twice per write: once with no offsets to learn the size, then with the real ones. What it
// emits must not vary in length with the offsets, or the sheets would not start where BOUNDSHEET
// says.
QByteArray globals(const std::vector<quint32>& sheetOffsets, const XlsWorkbook& book)
{
    QByteArray out;
    record(out, BOF, bof(0x0005));
    Writer w;
    w.u16(1200); // UTF-16
    record(out, CODEPAGE, w.take());
    for (quint16 v : {0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258})
        w.u16(v);
    record(out, WINDOW1, w.take());
    // Font 4 does not exist in this format: five records give fonts 0, 1, 2, 3 and 5.
    for (int i = 0; i < 5; ++i) {
        w.u16(200);
        w.u16(0);
        w.u16(0x7FFF);
        w.u16(400);
        w.u16(0);
        w.u8(0);
        w.u8(0);
        w.u8(0);
        w.u8(0);
        // Length of the font name below, followed by a zero for one byte per character. Another
        // name needs its own length here.
        w.u8(5);
        w.u8(0);
        w.raw("Arial");
        record(out, FONT, w.take());
    }
    // Fifteen style formats and the one cell format all cells use.
    for (int i = 0; i < 15; ++i)
        record(out, XF, fromHex("00000000F5FF200000F40000000000000000C020"));
    record(out, XF, fromHex("000000000100200000000000000000000000C020"));
    record(out, STYLE, fromHex("008000FF"));
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        // The offset is always four bytes wide, so the zero of the measuring pass takes the same
        // room as a real value.
        w.u32(sheetOffsets.empty() ? 0 : sheetOffsets[i]);
        w.u8(0);
        w.u8(0);
        const QString& name = book.sheets[i].name;
        // One byte is enough because writeWorkbook has already put the name through
        // sheetNameProblem. The 1 after it announces UTF-16 characters.
        w.u8(static_cast<quint8>(name.size()));
        w.u8(1);
        w.utf16(name);
        record(out, BOUNDSHEET, w.take());
    }
    record(out, EOF_, {});
    return out;
}

QByteArray sheetStream(const XlsSheet& sheet, bool first)
{
    QByteArray out;
    record(out, BOF, bof(0x0010));
    // Rows may differ in length, so the widest one sets the column bound: rows of 3 and 5 cells
    // give 5. DIMENSIONS holds the first index and one past the last, for rows and then for
    // columns.
    int cols = 0;
    for (const auto& row : sheet.rows)
        cols = std::max(cols, static_cast<int>(row.size()));
    Writer w;
    w.u32(0);
    w.u32(static_cast<quint32>(sheet.rows.size()));
    w.u16(0);
    w.u16(static_cast<quint16>(cols));
    w.u16(0);
    record(out, DIMENSIONS, w.take());
    w.u16(first ? 0x06B6 : 0x00B6);
    for (quint16 v : {0, 0, 64, 0, 0, 0})
        w.u16(v);
    w.u32(0);
    record(out, WINDOW2, w.take());
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
            // Empty cells are written as well, as LABEL records of length zero, so a row keeps its
            // width when read back.
            const XlsCell& cell = sheet.rows[r][c];
            w.u16(static_cast<quint16>(r));
            w.u16(static_cast<quint16>(c));
            w.u16(CellXf);
            if (cell.number) {
                w.f64(*cell.number);
                record(out, NUMBER, w.take());
                continue;
            }
            // Longer text loses its tail without an error. The count written next is that of the
            // shortened text, in UTF-16 units.
            const QString text = cell.text.left(XlsMaxCellChars);
            w.u16(static_cast<quint16>(text.size()));
            w.u8(1);
            w.utf16(text);
            record(out, LABEL, w.take());
        }
    }
    record(out, EOF_, {});
    return out;
}

// --- reading

class Reader {
public:
    // Keeps a reference to the array, which must outlive the reader.
    explicit Reader(const QByteArray& d, qsizetype pos = 0) : m_d(d), m_pos(pos) {}
    // The read methods do not check bounds themselves, so callers ask here first with the number
    // of bytes they are about to read.
    bool has(qsizetype n) const { return n >= 0 && m_pos + n <= m_d.size(); }
    quint8 u8() { return static_cast<quint8>(m_d[m_pos++]); }
    quint16 u16()
    {
        const auto v = qFromLittleEndian<quint16>(m_d.constData() + m_pos);
        m_pos += 2;
        return v;
    }
    quint32 u32()
    {
        const auto v = qFromLittleEndian<quint32>(m_d.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    double f64()
    {
        const auto bits = qFromLittleEndian<quint64>(m_d.constData() + m_pos);
        m_pos += 8;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    void skip(qsizetype n) { m_pos += n; }
    qsizetype pos() const { return m_pos; }

private:
    const QByteArray& m_d;
    qsizetype m_pos;
};

struct Rec {
    quint16 type;
    QByteArray data;
};

// Records of one substream from offset up to and including its EOF.
std::optional<std::vector<Rec>> substream(const QByteArray& s, qsizetype offset)
{
    // Gives nothing at all if a record runs past the end of the stream or EOF never comes; records
    // gathered so far are dropped.
    std::vector<Rec> recs;
    qsizetype pos = offset;
    while (true) {
        // The offset comes from the file and may point anywhere. Each pass moves at least the four
        // header bytes, so records without data cannot stall the loop.
        if (pos < 0 || pos + 4 > s.size())
            return std::nullopt;
        const quint16 type = qFromLittleEndian<quint16>(s.constData() + pos);
        const quint16 len = qFromLittleEndian<quint16>(s.constData() + pos + 2);
        if (pos + 4 + len > s.size())
            return std::nullopt;
        recs.push_back({type, s.mid(pos + 4, len)});
        pos += 4 + len;
        if (type == EOF_)
            return recs;
    }
}

// Unpacks a number squeezed into 32 bits. Bit 1 says the upper 30 bits are an integer, bit 0 says
// to divide by 100: 0x17 is 5 with both bits set, so 0.05.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        // The cast to a signed type comes before the shift to keep the sign: 0xFFFFFFFE gives -1.
        v = static_cast<double>(static_cast<qint32>(rk) >> 2);
    } else {
        // Otherwise the 30 bits are the top of a double whose remaining bits are zero: 0x3FF00000
        // gives 1.0.
        const quint64 bits = static_cast<quint64>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100.0 : v;
}

// Shared strings, whose characters may run on into CONTINUE records.
class SstReader {
public:
    // Needs at least one part, since the first is accessed without a check. The parts are the SST
    // data after its counts, then each CONTINUE record in file order.
    explicit SstReader(std::vector<QByteArray> parts) : m_parts(std::move(parts)) {}
    bool ok() const { return m_ok; }

    std::optional<QString> next()
    {
        // A string is laid out as count, flags, optional run count, optional extra size,
        // characters, then the runs and the extra data. Both sizes are settled before the
        // characters because flags may be overwritten on the way.
        const quint16 cch = u16();
        quint8 flags = u8();
        quint16 runs = 0;
        quint32 ext = 0;
        if (flags & 0x08)
            runs = u16();
        if (flags & 0x04)
            ext = u32();
        QString s;
        for (int i = 0; i < cch && m_ok; ++i) {
            // The boundary has to be noticed here: byte() would cross it silently and the new
            // flags byte would be taken for a character. With 6 of 10 characters in one part, the
            // next part starts with flags and may switch between one and two bytes per character.
            if (m_pos >= m_parts[m_part].size()) {
                // A string continued in the next record restates its width there.
                if (!advance())
                    break;
                flags = u8();
            }
            s += (flags & 1) ? QChar(u16()) : QChar(u8());
        }
        // Four bytes per formatting run plus the extra data. They are not used, but must be passed
        // over so that the next string starts in the right place.
        skip(static_cast<qsizetype>(runs) * 4 + ext);
        if (!m_ok)
            return std::nullopt;
        return s;
    }

    quint32 u32Header() { return u32(); }

private:
    bool advance()
    {
        if (m_part + 1 >= m_parts.size()) {
            // Once cleared, m_ok stays false, and every later read gives 0 without moving. Values
            // count only if ok() still holds afterwards.
            m_ok = false;
            return false;
        }
        ++m_part;
        m_pos = 0;
        return true;
    }
    quint8 byte()
    {
        // A loop rather than a single test, because a CONTINUE record may be empty.
        while (m_ok && m_pos >= m_parts[m_part].size())
            advance();
        if (!m_ok)
            return 0;
        return static_cast<quint8>(m_parts[m_part][m_pos++]);
    }
    quint8 u8() { return byte(); }
    quint16 u16()
    {
        // The low byte is read in its own statement because C++ does not fix the order of two
        // calls within one expression.
        const quint16 lo = byte();
        return static_cast<quint16>(lo | (byte() << 8));
    }
    quint32 u32()
    {
        const quint32 lo = u16();
        return lo | (static_cast<quint32>(u16()) << 16);
    }
    void skip(qsizetype n)
    {
        for (qsizetype i = 0; i < n && m_ok; ++i)
            byte();
    }

    std::vector<QByteArray> m_parts;
    size_t m_part = 0;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Rows kept across all sheets of one read: a hostile file cannot make us hold more.
constexpr size_t MaxRowsRead = 4'000'000;

// Returns false only when the row budget is used up. A cell beyond the sheet limits is dropped and
// still counts as success, and a second record for the same cell replaces the first.
bool putCell(XlsSheet& sheet, quint32 row, quint32 col, size_t& rowsRead, XlsCell cell)
{
    if (row >= XlsMaxRows || col >= XlsMaxColumns)
        return true;
    if (sheet.rows.size() <= row) {
        // Gaps cost as much as filled rows: a first cell in row 999 charges 1000, a next one in
        // row 1200 another 201. Charging before the resize refuses a far-off row before memory is
        // spent on it.
        rowsRead += row + 1 - sheet.rows.size();
        if (rowsRead > MaxRowsRead)
            return false;
        sheet.rows.resize(row + 1);
    }
    auto& r = sheet.rows[row];
    if (r.size() <= col)
        r.resize(col + 1);
    r[col] = std::move(cell);
    return true;
}

QString readLabelString(Reader& rd, const QByteArray& data)
{
    if (!rd.has(3))
        return {};
    const quint16 cch = rd.u16();
    const quint8 flags = rd.u8();
    QString s;
    const bool wide = flags & 1;
    // Stops at the end of the record even if the count promises more, so a cut-off label yields
    // the characters that are there.
    for (int i = 0; i < cch && rd.has(wide ? 2 : 1); ++i)
        s += wide ? QChar(rd.u16()) : QChar(rd.u8());
    (void)data;
    return s;
}

} // namespace

// An empty result means the name can be used. CREATE TABLE and writeWorkbook both ask here, so
// sheets loaded from a file are checked again before they are written.
QString sheetNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("empty table name");
    if (name.size() > XlsMaxSheetName)
        return QStringLiteral("table name longer than 31 characters");
    for (QChar c : name)
        if (QStringLiteral(":\\/?*[]").contains(c) || c.unicode() < 32)
            return QStringLiteral("table name holds a character a sheet name cannot hold");
    return {};
}

XlsWriteResult writeWorkbook(const XlsWorkbook& book)
{
    XlsWriteResult r;
    if (book.sheets.empty()) {
        r.error = QStringLiteral("a workbook needs at least one sheet");
        return r;
    }
    // All limits are checked before anything is built, because the functions that write the
    // records narrow sizes and indexes without checking them.
    for (const XlsSheet& s : book.sheets) {
        if (const QString p = sheetNameProblem(s.name); !p.isEmpty()) {
            r.error = p;
            return r;
        }
        if (s.rows.size() > XlsMaxRows) {
            r.error = QStringLiteral("more rows than a sheet holds");
            return r;
        }
        for (const auto& row : s.rows)
            if (row.size() > XlsMaxColumns) {
                r.error = QStringLiteral("more columns than a sheet holds");
                return r;
            }
    }
    std::vector<QByteArray> sheets;
    for (size_t i = 0; i < book.sheets.size(); ++i)
        sheets.push_back(sheetStream(book.sheets[i], i == 0));
    // The globals' size does not depend on the offsets it records, so measure it first.
    const qsizetype globalsSize = globals({}, book).size();
    // Sheets follow the globals directly: with 1000 bytes of globals and sheets of 300 and 500
    // bytes, the offsets are 1000 and 1300. The joining loop below must keep the same order.
    std::vector<quint32> offsets;
    qsizetype at = globalsSize;
    for (const QByteArray& s : sheets) {
        offsets.push_back(static_cast<quint32>(at));
        at += s.size();
    }
    QByteArray stream = globals(offsets, book);
    for (const QByteArray& s : sheets)
        stream += s;
    auto file = writeCompoundFile(QStringLiteral("Workbook"), stream);
    if (!file) {
        r.error = QStringLiteral("workbook too large");
        return r;
    }
    r.file = std::move(*file);
    return r;
}

// The book is set only at the very end, so a result without one carries an error and never a
// half-read workbook.
XlsReadResult readWorkbook(const QByteArray& file)
{
    XlsReadResult r;
    const CompoundRead cf = readCompoundStream(file, QStringLiteral("Workbook"));
    if (!cf.stream) {
        r.error = cf.error;
        return r;
    }
    const QByteArray& s = *cf.stream;
    const auto globalRecs = substream(s, 0);
    // The version sits at the start of the BOF data; streams of another BIFF version are refused
    // because their records are laid out differently.
    if (!globalRecs || globalRecs->empty() || globalRecs->front().type != BOF ||
        globalRecs->front().data.size() < 4 ||
        qFromLittleEndian<quint16>(globalRecs->front().data.constData()) != 0x0600) {
        r.error = QStringLiteral("not an Excel 97-2003 workbook");
        return r;
    }
    struct SheetRef {
        quint32 offset;
        QString name;
    };
    std::vector<SheetRef> refs;
    std::vector<QString> sst;
    for (size_t i = 0; i < globalRecs->size(); ++i) {
        const Rec& rec = (*globalRecs)[i];
        if (rec.type == FILEPASS) {
            r.error = QStringLiteral("the workbook is password protected");
            return r;
        }
        // The fixed fields read below take exactly these 8 bytes: offset 4, then one each for
        // visibility, kind, name length and flags. A shorter record is passed over.
        if (rec.type == BOUNDSHEET && rec.data.size() >= 8) {
            Reader rd(rec.data);
            const quint32 offset = rd.u32();
            rd.skip(1);
            const quint8 kind = rd.u8();
            const quint8 cch = rd.u8();
            const quint8 flags = rd.u8();
            QString name;
            for (int c = 0; c < cch && rd.has((flags & 1) ? 2 : 1); ++c)
                name += (flags & 1) ? QChar(rd.u16()) : QChar(rd.u8());
            // The whole file is refused instead of leaving the sheet out, since writing the
            // workbook back would then lose it.
            if (kind != 0) {
                r.error = QStringLiteral("the workbook holds sheets other than worksheets");
                return r;
            }
            refs.push_back({offset, name});
        }
        if (rec.type == SST && rec.data.size() >= 8) {
            // The first 8 bytes are two counts, of which only the second, the number of distinct
            // strings, is used.
            std::vector<QByteArray> parts{rec.data.mid(8)};
            for (size_t j = i + 1; j < globalRecs->size() && (*globalRecs)[j].type == CONTINUE; ++j)
                parts.push_back((*globalRecs)[j].data);
            const quint32 unique = qFromLittleEndian<quint32>(rec.data.constData() + 4);
            SstReader sr(std::move(parts));
            // The count comes from the file, so running out of data also ends the loop. Strings
            // read up to then are kept, and their positions are what LABELSST cells refer to.
            for (quint32 k = 0; k < unique && sr.ok(); ++k) {
                auto str = sr.next();
                if (!str)
                    break;
                sst.push_back(*str);
            }
        }
    }
    if (refs.size() > 4096) {
        r.error = QStringLiteral("the workbook holds too many sheets");
        return r;
    }
    XlsWorkbook book;
    // Shared by all sheets, so many medium-sized sheets meet the same limit as one huge sheet.
    size_t rowsRead = 0;
    bool fits = true;
    for (const SheetRef& ref : refs) {
        const auto recs = substream(s, ref.offset);
        if (!recs || recs->empty() || recs->front().type != BOF) {
            r.error = QStringLiteral("damaged sheet \"%1\"").arg(ref.name);
            return r;
        }
        XlsSheet sheet;
        sheet.name = ref.name;
        for (const Rec& rec : *recs) {
            Reader rd(rec.data);
            // Cell records begin with row, column and format, 2 bytes each. They are read before
            // the type is looked at; other records fall through to the default branch, where the
            // values are ignored.
            if (!rd.has(6))
                continue;
            const quint16 row = rd.u16(), col = rd.u16();
            rd.skip(2);
            switch (rec.type) {
            // Once fits is false, the && keeps putCell from running again, and the error is
            // returned after the records of this sheet.
            case LABEL: fits = fits && putCell(sheet, row, col, rowsRead, {readLabelString(rd, rec.data), {}}); break;
            case LABELSST:
                // An index past the string table gives an empty cell, so a damaged table does not
                // stop the read.
                if (rd.has(4)) {
                    const quint32 idx = rd.u32();
                    fits = fits && putCell(sheet, row, col, rowsRead, {idx < sst.size() ? sst[idx] : QString(), {}});
                }
                break;
            case NUMBER:
                if (rd.has(8))
                    fits = fits && putCell(sheet, row, col, rowsRead, {{}, rd.f64()});
                break;
            case RK:
                if (rd.has(4))
                    fits = fits && putCell(sheet, row, col, rowsRead, {{}, rkValue(rd.u32())});
                break;
            case MULRK: {
                // A second reader starts over because the format skipped above already belongs to
                // the first cell. After row and first column come 6 bytes per cell, then 2 for the
                // last column. Asking for 8 keeps those 2 from passing as a cell: 24 bytes hold
                // exactly 3 cells.
                Reader m(rec.data);
                m.skip(4);
                quint16 c = col;
                while (m.has(6 + 2)) {
                    m.skip(2);
                    fits = fits && putCell(sheet, row, c++, rowsRead, {{}, rkValue(m.u32())});
                }
                break;
            }
            // The result fills bytes 6 to 13. With 0xFF in both of the last two it is not a number
            // but a marker for text, a logical value or an error, and no cell is stored.
            case FORMULA:
                // Only a cached numeric result is kept.
                if (rd.has(8) && !(rec.data.size() >= 14 && static_cast<quint8>(rec.data[12]) == 0xFF &&
                                   static_cast<quint8>(rec.data[13]) == 0xFF))
                    fits = fits && putCell(sheet, row, col, rowsRead, {{}, rd.f64()});
                break;
            default: break;
            }
        }
        if (!fits) {
            r.error = QStringLiteral("the workbook is too large");
            return r;
        }
        book.sheets.push_back(std::move(sheet));
    }
    r.book = std::move(book);
    return r;
}

} // namespace imaging::exporting
