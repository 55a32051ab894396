/*
 * Runs a very small SQL dialect against a workbook held in memory. open() loads an existing file
 * or starts blank, exec() tokenizes a statement, parses it and appends a sheet or a row to m_book,
 * and close() serialises m_book and writes it to the path given to open(). Row 0 of a sheet
 * doubles as its column list, which is how INSERT finds columns in tables that came from disk. A
 * call that fails returns false and leaves its reason in m_error.
 */
#include "imaging/export/xls_database.h"

#include "imaging/export/compound_file.h"

#include <QFile>
#include <QFileInfo>

namespace imaging::exporting {

namespace {

// The text is stored without its brackets or quotes, so only the kind tells the name [5] from the
// string '5' or the number 5.
struct Token {
    enum Kind { Word, Name, String, Number, Param, Punct, End } kind;
    QString text;
};

// Splits a statement into words, [names], 'strings', numbers, ? and punctuation.
std::optional<std::vector<Token>> tokenize(const QString& s, QString& error)
{
    std::vector<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '[') {
            const qsizetype end = s.indexOf(']', i + 1);
            if (end < 0) {
                error = QStringLiteral("unclosed [ in statement");
                return std::nullopt;
            }
            out.push_back({Token::Name, s.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == '\'') {
            QString v;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                // Two quotes in a row stand for one and do not end the string: 'it''s' yields
                // it's.
                if (s[i] == '\'') {
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        v += '\'';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                v += s[i++];
            }
            if (!closed) {
                error = QStringLiteral("unclosed quote in statement");
                return std::nullopt;
            }
            out.push_back({Token::String, v});
        } else if (c == '?') {
            out.push_back({Token::Param, QStringLiteral("?")});
            ++i;
        } else if (c == '(' || c == ')' || c == ',' || c == ';') {
            out.push_back({Token::Punct, QString(c)});
            ++i;
        } else if (c.isDigit() || ((c == '-' || c == '.') && i + 1 < s.size() && s[i + 1].isDigit())) {
            const qsizetype start = i++;
            while (i < s.size() && (s[i].isDigit() || s[i] == '.' || s[i] == 'e' || s[i] == 'E'))
                ++i;
            out.push_back({Token::Number, s.mid(start, i - start)});
        } else if (c.isLetter() || c == '_') {
            const qsizetype start = i++;
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == '_'))
                ++i;
            out.push_back({Token::Word, s.mid(start, i - start)});
        } else {
            error = QStringLiteral("unexpected character '%1' in statement").arg(c);
            return std::nullopt;
        }
    }
    // The closing End token lets the parser peek without a bounds check, provided nobody peeks
    // again after taking End.
    out.push_back({Token::End, {}});
    return out;
}

// Cursor over the tokens. word(), punct() and identifier() move on only when they match, so a
// caller can test one alternative after another without having to step back.
class Parser {
public:
    explicit Parser(std::vector<Token> t) : m_t(std::move(t)) {}
    const Token& peek() const { return m_t[m_i]; }
    bool word(const char* w)
    {
        if (peek().kind == Token::Word && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            ++m_i;
            return true;
        }
        return false;
    }
    bool punct(char p)
    {
        if (peek().kind == Token::Punct && peek().text == QChar(p)) {
            ++m_i;
            return true;
        }
        return false;
    }
    // Keywords are not reserved: a table or column may be called VALUES, with or without brackets.
    std::optional<QString> identifier()
    {
        if (peek().kind == Token::Word || peek().kind == Token::Name)
            return m_t[m_i++].text;
        return std::nullopt;
    }
    const Token& take() { return m_t[m_i++]; }
    // Swallows one optional semicolon before checking for the end, so a second statement after it
    // is refused.
    bool atEnd()
    {
        punct(';');
        return peek().kind == Token::End;
    }

private:
    std::vector<Token> m_t;
    size_t m_i = 0;
};

} // namespace

// Returning false lets callers write "return fail(...)". The message outlives later successful
// calls and is cleared only by open(), so it means something only right after a failure.
bool XlsDatabase::fail(const QString& why)
{
    m_error = why;
    return false;
}

bool XlsDatabase::open(const QString& path)
{
    m_path = path;
    // The old state is dropped first and m_open is set last, so after a failed open() both exec()
    // and close() refuse to work.
    m_open = false;
    m_book = {};
    m_error.clear();
    QFile f(path);
    // A missing or zero-byte file counts as a new workbook with no sheets. writeWorkbook needs at
    // least one, so closing without a successful CREATE TABLE fails.
    if (f.exists() && f.size() > 0) {
        if (!f.open(QIODevice::ReadOnly))
            return fail(f.errorString());
        // Checked before readAll(), which would otherwise pull a file of any size into memory.
        if (f.size() > 256 * 1024 * 1024)
            return fail(QStringLiteral("the file is too large to be a results workbook"));
        const XlsReadResult r = readWorkbook(f.readAll());
        if (!r.book)
            return fail(r.error);
        m_book = *r.book;
    }
    m_open = true;
    return true;
}

bool XlsDatabase::hasTable(const QString& name) const
{
    // Case is ignored here and in the INSERT lookup alike; if the two differed, CREATE could add a
    // table that INSERT cannot tell from another.
    for (const XlsSheet& s : m_book.sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool XlsDatabase::exec(const QString& statement, const QStringList& params)
{
    // Both statements change m_book only in their last step, after all parsing and checks, so a
    // failed exec() leaves the workbook unchanged.
    if (!m_open)
        return fail(QStringLiteral("the workbook is not open"));
    QString error;
    auto tokens = tokenize(statement, error);
    if (!tokens)
        return fail(error);
    Parser p(std::move(*tokens));

    if (p.word("CREATE")) {
        if (!p.word("TABLE"))
            return fail(QStringLiteral("expected TABLE after CREATE"));
        const auto name = p.identifier();
        if (!name)
            return fail(QStringLiteral("expected a table name"));
        if (const QString problem = sheetNameProblem(*name); !problem.isEmpty())
            return fail(problem);
        if (hasTable(*name))
            return fail(QStringLiteral("table \"%1\" already exists").arg(*name));
        if (!p.punct('('))
            return fail(QStringLiteral("expected ( after the table name"));
        std::vector<XlsCell> header;
        // At least one column is required, since the loop body runs before any comma is looked
        // for. A type with a length, such as VARCHAR(20), fails because only words are skipped
        // after the name.
        do {
            const auto col = p.identifier();
            if (!col)
                return fail(QStringLiteral("expected a column name"));
            // The column type is a word such as TEXT; every cell here is text or a number.
            while (p.peek().kind == Token::Word)
                p.take();
            header.push_back({*col, {}});
        } while (p.punct(','));
        if (!p.punct(')') || !p.atEnd())
            return fail(QStringLiteral("expected ) at the end of CREATE TABLE"));
        if (header.size() > XlsMaxColumns)
            return fail(QStringLiteral("more columns than a sheet holds"));
        // Sheets loaded from the file count too, so the limit is for the whole workbook.
        if (m_book.sheets.size() >= 1000)
            return fail(QStringLiteral("too many tables in one workbook"));
        XlsSheet sheet;
        sheet.name = *name;
        sheet.rows.push_back(std::move(header));
        m_book.sheets.push_back(std::move(sheet));
        return true;
    }

    if (p.word("INSERT")) {
        if (!p.word("INTO"))
            return fail(QStringLiteral("expected INTO after INSERT"));
        const auto name = p.identifier();
        if (!name)
            return fail(QStringLiteral("expected a table name"));
        // The pointer into m_book.sheets stays valid because INSERT adds no sheets.
        XlsSheet* sheet = nullptr;
        for (XlsSheet& s : m_book.sheets)
            if (s.name.compare(*name, Qt::CaseInsensitive) == 0)
                sheet = &s;
        if (!sheet)
            return fail(QStringLiteral("no table \"%1\"").arg(*name));
        // A sheet read from disk may have no rows. It then has no columns, and every INSERT into
        // it ends in an error.
        const std::vector<XlsCell> header = sheet->rows.empty() ? std::vector<XlsCell>{} : sheet->rows[0];
        std::vector<int> columns;
        if (p.punct('(')) {
            do {
                const auto col = p.identifier();
                if (!col)
                    return fail(QStringLiteral("expected a column name"));
                int index = -1;
                for (size_t i = 0; i < header.size(); ++i)
                    if (header[i].text.compare(*col, Qt::CaseInsensitive) == 0)
                        index = static_cast<int>(i);
                if (index < 0)
                    return fail(QStringLiteral("no column \"%1\" in \"%2\"").arg(*col, *name));
                columns.push_back(index);
            } while (p.punct(','));
            if (!p.punct(')'))
                return fail(QStringLiteral("expected ) after the column list"));
        } else {
            // Without a column list the values go to all header columns from left to right.
            for (size_t i = 0; i < header.size(); ++i)
                columns.push_back(static_cast<int>(i));
        }
        if (!p.word("VALUES") || !p.punct('('))
            return fail(QStringLiteral("expected VALUES ("));
        std::vector<XlsCell> values;
        qsizetype nextParam = 0;
        do {
            // Taking the End token is harmless: it lands in the default branch, which returns
            // before the parser is used again.
            const Token& t = p.take();
            switch (t.kind) {
            case Token::Param:
                if (nextParam >= params.size())
                    return fail(QStringLiteral("fewer values bound than ? in the statement"));
                // A bound value becomes a text cell even if it reads "12"; only a bare number in
                // the statement gives a numeric cell.
                values.push_back({params[nextParam++], {}});
                break;
            case Token::String: values.push_back({t.text, {}}); break;
            case Token::Number: {
                bool ok = false;
                const double v = t.text.toDouble(&ok);
                if (!ok)
                    return fail(QStringLiteral("bad number %1").arg(t.text));
                values.push_back({{}, v});
                break;
            }
            default: return fail(QStringLiteral("expected a value"));
            }
        } while (p.punct(','));
        if (!p.punct(')') || !p.atEnd())
            return fail(QStringLiteral("expected ) at the end of VALUES"));
        // Together with the check in the Param case, this makes the number of bound values match
        // the number of ? exactly.
        if (nextParam != params.size())
            return fail(QStringLiteral("more values bound than ? in the statement"));
        if (values.size() != columns.size())
            return fail(QStringLiteral("%1 columns but %2 values").arg(columns.size()).arg(values.size()));
        if (sheet->rows.size() >= XlsMaxRows)
            return fail(QStringLiteral("more rows than a sheet holds"));
        // Columns that are not listed stay empty. With header A, B, C, the statement (C, A) VALUES
        // (1, 2) gives columns {2, 0} and the row 2, empty, 1.
        std::vector<XlsCell> row(header.size());
        for (size_t i = 0; i < columns.size(); ++i)
            row[static_cast<size_t>(columns[i])] = values[i];
        sheet->rows.push_back(std::move(row));
        return true;
    }
    return fail(QStringLiteral("only CREATE TABLE and INSERT INTO are understood"));
}

bool XlsDatabase::close()
{
    if (!m_open)
        return fail(QStringLiteral("the workbook is not open"));
    // Cleared before writing, so a failed close() cannot simply be repeated: open() has to come
    // first, and it discards the tables held in memory.
    m_open = false;
    const XlsWriteResult w = writeWorkbook(m_book);
    if (!w.file)
        return fail(w.error);
    if (const QString why = writeFileAtomically(m_path, *w.file); !why.isEmpty())
        return fail(why);
    return true;
}

} // namespace imaging::exporting
