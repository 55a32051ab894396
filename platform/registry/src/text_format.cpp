// The hive's text form, close to a .reg export:
//
//   [Vireon\Vireon 9.0\General]
//   "Language"=dword:00000409
//   "Frames"=qword:00000000000003e8
//   "Folder"="/home/ann/Pictures"
//   "Layout"=hex:01,0a,ff
//
// Value names and strings are quoted with C-like escapes; key names are
// percent-escaped for the characters that would break a section line.
#include "platform/registry/key.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace platform::registry {
namespace {

const char kHex[] = "0123456789abcdef";

// Control characters have to be escaped because parseTree() reads line by line, and a raw newline
// would cut the value in two. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
std::string quote(const std::string &s)
{
    std::string out = "\"";
    // With a signed char, bytes from 0x80 up would pass the c < 0x20 test and index kHex with a
    // negative number.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                // Exactly two digits are written, so a following character is never taken as part
                // of the escape: byte 1 and then "a" becomes \x01a and reads back as the same two
                // bytes.
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// The percent sign is escaped too, or a literal one would be read back as the start of an escape:
// 100% becomes 100%25.
std::string escapeKeyName(const std::string &s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f || c == '%' || c == '[' || c == ']' || c == '\\') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reverses escapeKeyName() for a single name, not a whole path. When it returns false, out may
// hold the part decoded so far.
bool unescapeKeyName(const std::string &s, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be present: in "a%5" the sign is at 1 and 1 + 2 equals the size, so the
        // name is refused.
        if (i + 2 >= s.size())
            return false;
        const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Reads a quoted string starting at s[pos] == '"'; pos ends after the closing quote.
bool readQuoted(const std::string &s, size_t &pos, std::string &out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            // Leaves pos just past the quote so that the caller can check what follows:
            // parseTree() wants '=' there, readValue() the end of the text.
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= s.size())
            return false;
        switch (s[pos]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            if (pos + 2 >= s.size())
                return false;
            const int hi = hexDigit(s[pos + 1]), lo = hexDigit(s[pos + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

// from_chars() stops at the first character that is not a hex digit, so only the end check refuses
// 12g4. The length limit counts leading zeros too: nine digits are too many for a dword even if
// the number would fit.
template <typename T>
bool readHexNumber(const std::string &s, size_t maxDigits, T &out)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc() && end == s.data() + s.size();
}

// Takes everything after the '=' and picks the type by its prefix. out is assigned only on
// success.
bool readValue(const std::string &s, Value &out)
{
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::string str;
        if (!readQuoted(s, pos, str) || pos != s.size())
            return false;
        out = std::move(str);
        return true;
    }
    if (s.rfind("dword:", 0) == 0) {
        uint32_t v = 0;
        if (!readHexNumber(s.substr(6), 8, v))
            return false;
        // The type of v selects the alternative in Value, so a dword and a qword holding the same
        // number stay different values.
        out = v;
        return true;
    }
    if (s.rfind("qword:", 0) == 0) {
        uint64_t v = 0;
        if (!readHexNumber(s.substr(6), 16, v))
            return false;
        out = v;
        return true;
    }
    if (s.rfind("hex:", 0) == 0) {
        Binary bytes;
        const std::string list = s.substr(4);
        // Each round takes two digits and, unless the list ends there, one comma that must have
        // something after it. For 01,0a the index goes 0, 2, 3, 5. An empty list skips the loop
        // and gives an empty Binary.
        for (size_t i = 0; i < list.size();) {
            if (i + 2 > list.size())
                return false;
            const int hi = hexDigit(list[i]), lo = hexDigit(list[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
            i += 2;
            if (i < list.size()) {
                if (list[i] != ',' || i + 1 == list.size())
                    return false;
                ++i;
            }
        }
        out = std::move(bytes);
        return true;
    }
    return false;
}

// Writes a key before its children, depth first. path is already escaped, so only the child's own
// name is escaped on the way down.
void writeKey(std::ostringstream &out, const Key &key, const std::string &path)
{
    // The root has an empty path and gives [], which parseTree() reads as the root again. A key
    // without values still gets its line, or it would be lost on reading.
    out << '[' << path << "]\n";
    for (const auto &[name, value] : key.values) {
        out << quote(name) << '=';
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                // The longest text is a qword: 6 characters of prefix, 16 digits and the
                // terminator make 23.
                char buf[24];
                if constexpr (std::is_same_v<T, uint32_t>) {
                    std::snprintf(buf, sizeof buf, "dword:%08x", v);
                    out << buf;
                } else if constexpr (std::is_same_v<T, uint64_t>) {
                    std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(v));
                    out << buf;
                } else if constexpr (std::is_same_v<T, std::string>) {
                    out << quote(v);
                } else {
                    out << "hex:";
                    for (size_t i = 0; i < v.size(); ++i)
                        out << (i ? "," : "") << kHex[v[i] >> 4] << kHex[v[i] & 15];
                }
            },
            value);
        out << '\n';
    }
    out << '\n';
    // Top-level names get no leading backslash, since parseTree() would see an empty key name
    // before it and refuse the line.
    for (const auto &child : key.children)
        writeKey(out, *child, path.empty() ? escapeKeyName(child->name)
                                           : path + '\\' + escapeKeyName(child->name));
}

} // namespace

std::string formatTree(const Key &root)
{
    std::ostringstream out;
    out << "; settings hive: edit with care, one [key] section per key\n\n";
    writeKey(out, root, "");
    return out.str();
}

// Adds to whatever root already holds. On failure the keys and values from earlier lines stay in
// root, so a caller that wants all or nothing must parse into a fresh Key. error is written only
// on failure.
bool parseTree(const std::string &text, Key &root, std::string &error)
{
    Key *current = nullptr;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted as well, so the number in an error matches what a text
    // editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto fail = [&](const char *reason) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        };
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail("key line does not end with ']'");
            // Section paths are absolute, so each one starts again from the root.
            current = &root;
            const std::string path = line.substr(1, line.size() - 2);
            if (path.empty())
                continue;
            size_t start = 0;
            while (true) {
                const size_t end = path.find('\\', start);
                std::string name;
                // Splitting happens before unescaping, which lets a name contain a backslash
                // written as %5c. For the last part end is npos, and substr() cuts the oversized
                // length to what is left.
                if (!unescapeKeyName(path.substr(start, end - start), name) || name.empty())
                    return fail("bad key name");
                // A section that appears twice continues the same key, and a repeated value name
                // replaces the earlier value through set().
                current = &current->childOrCreate(name);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            continue;
        }
        if (!current)
            return fail("value before the first [key] line");
        size_t pos = 0;
        std::string name;
        if (!readQuoted(line, pos, name))
            return fail("value name is not a quoted string");
        if (pos >= line.size() || line[pos] != '=')
            return fail("'=' expected after the value name");
        Value value;
        if (!readValue(line.substr(pos + 1), value))
            return fail("value is not dword:, qword:, hex: or a quoted string");
        current->set(name, std::move(value));
    }
    return true;
}

} // namespace platform::registry
