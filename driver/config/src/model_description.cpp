/*
 * Translates between a text description of a camera model and the registry values that configure
 * it. ParseModelDescription reads the text line by line into a ModelDescription, encoding typed
 * values such as gpio, range or frame with the block and frame-entry encoders, and InstallModel
 * writes the result to a hive. DescribeHive goes the other way and walks a hive's keys
 * recursively. The parsing helpers report errors by throwing Failure, which ParseModelDescription
 * catches and turns into a message with the line number. The keywords and limits of the two
 * directions must be changed together.
 */
#include "nivcam/config/model_description.h"

#include "nivcam/config/blocks.h"
#include "nivcam/config/frame_entry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace nivcam {
namespace reg = platform::registry;

namespace {
bool sameKeyName(const std::string &a, const std::string &b)
{
    // The casts to unsigned char are needed because std::tolower has undefined behaviour for
    // negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

namespace {

// Thrown by the parsing helpers, which do not know the line they work on; ParseModelDescription
// adds the line number.
struct Failure {
    std::string reason;
};

std::string trim(const std::string &s)
{
    // The same white space as the word split below, so a trimmed line is
    // never without words.
    static constexpr const char *kSpace = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(kSpace);
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(kSpace);
    return s.substr(b, e - b + 1);
}

// Drops a '#' comment that is not inside a string.
std::string stripComment(const std::string &s)
{
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // An escaped character inside a string is skipped, so an escaped quote does not end the
        // string and a later '#' in it is kept. In "a\"#b" # c only the part from the second '#'
        // is dropped.
        if (quoted && s[i] == '\\') {
            ++i;
            continue;
        }
        if (s[i] == '"')
            quoted = !quoted;
        else if (s[i] == '#' && !quoted)
            return s.substr(0, i);
    }
    return s;
}

std::vector<std::string> words(const std::string &s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Accepts decimal, or hex after 0x, and demands that the whole word is used up: "12ab" fails, and
// so does a lone "0x". A minus sign is refused too, because the target type is unsigned; fields
// handles signs itself. A value too big for 64 bits is reported as not a number.
uint64_t number(const std::string &w, uint64_t max, const char *what)
{
    uint64_t v = 0;
    int base = 10;
    std::string_view t = w;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
        base = 16;
    }
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (ec != std::errc() || p != t.data() + t.size() || t.empty())
        throw Failure{std::string(what) + " \"" + w + "\" is not a number"};
    if (v > max)
        throw Failure{std::string(what) + " " + w + " is larger than " + std::to_string(max)};
    return v;
}

// "key=value" words into a map; unknown keys are errors.
std::map<std::string, uint64_t> fields(const std::vector<std::string> &w, size_t from,
                                       const std::map<std::string, uint64_t> &limits, bool allowNegative = false)
{
    // A field given twice keeps its last value.
    std::map<std::string, uint64_t> out;
    for (size_t i = from; i < w.size(); ++i) {
        size_t eq = w[i].find('=');
        if (eq == std::string::npos)
            throw Failure{"expected name=value, got \"" + w[i] + "\""};
        std::string k = w[i].substr(0, eq);
        auto lim = limits.find(k);
        if (lim == limits.end())
            throw Failure{"unknown field \"" + k + "\""};
        std::string text = w[i].substr(eq + 1);
        // The sign is taken off and the negative number is stored in 64-bit two's complement,
        // which take narrows again: -5 becomes 0xFFFFFFFFFFFFFFFB and, as int32_t, -5. The
        // magnitude may reach 0x80000000, so the smallest int32_t can be written; the field's own
        // limit applies to unsigned text only.
        if (allowNegative && text.size() > 1 && text[0] == '-')
            out[k] = static_cast<uint64_t>(-static_cast<int64_t>(number(text.substr(1), 0x80000000u, k.c_str())));
        else
            out[k] = number(text, lim->second, k.c_str());
    }
    return out;
}

// A field that was not given leaves dst alone, so the defaults of the target struct hold. The cast
// does not check the range; the limits passed to fields must already fit T.
template <class T> void take(const std::map<std::string, uint64_t> &f, const char *k, T &dst)
{
    if (auto it = f.find(k); it != f.end())
        dst = static_cast<T>(it->second);
}

std::pair<uint32_t, uint32_t> size(const std::string &w)
{
    // The split is at the first 'x', so "640x480" gives 640 and 480; a width written with 0x would
    // be cut after its 0.
    size_t x = w.find('x');
    if (x == std::string::npos)
        throw Failure{"expected WIDTHxHEIGHT, got \"" + w + "\""};
    return {static_cast<uint32_t>(number(w.substr(0, x), 0xFFFF, "width")),
            static_cast<uint32_t>(number(w.substr(x + 1), 0xFFFF, "height"))};
}

uint32_t formatCode(const std::string &w)
{
    // These two names do not have four characters and must be handled before the length check.
    if (w == "any")
        return FOURCC_ANY;
    if (w == "RGB24")
        return FOURCC_RGB24;
    if (w.size() != 4)
        throw Failure{"format \"" + w + "\" is not a four-character code"};
    return fourcc(w);
}

std::string unquote(const std::string &s)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        throw Failure{"unterminated string"};
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == '\\' && i + 2 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i] == 't' ? '\t' : s[i];
        } else if (s[i] == '"') {
            throw Failure{"stray quote in string"};
        } else {
            out += s[i];
        }
    }
    return out;
}

// Turns one indented line into a record. The caller passes at least one word, since blank lines
// are skipped before. The delay and rate forms keep their number in the address field and leave
// value 0, the shape isHeader in the frame-entry code relies on to recognise a group.
RegisterRecord registerLine(const std::vector<std::string> &w)
{
    // The count includes the keyword, hence the n - 1 in the message: need(3) asks for two
    // numbers.
    auto need = [&](size_t n) {
        if (w.size() != n)
            throw Failure{"\"" + w[0] + "\" takes " + std::to_string(n - 1) + " numbers"};
    };
    if (w[0] == "sensor") {
        need(3);
        return {uint16_t(number(w[1], 0xFFFF, "address")), uint16_t(number(w[2], 0xFFFF, "value")), kRegisterSensor};
    }
    if (w[0] == "chip") {
        need(3);
        return {uint16_t(number(w[1], 0xFFFF, "address")), uint16_t(number(w[2], 0xFF, "value")), kRegisterChip};
    }
    if (w[0] == "delay") {
        need(2);
        return {uint16_t(number(w[1], 0xFFFF, "milliseconds")), 0, kRegisterDelay};
    }
    if (w[0] == "rate") {
        need(2);
        return {uint16_t(number(w[1], 8, "frame-rate index")), 0, kRegisterGroup};
    }
    if (w[0] == "record") {
        need(4);
        uint8_t kind = uint8_t(number(w[3], 0xFF, "kind"));
        // ParseRegisterTable stops at the end record, and everything after it would be lost.
        if (kind == 0)
            throw Failure{"kind 0 would end the table early"};
        return {uint16_t(number(w[1], 0xFFFF, "address")), uint16_t(number(w[2], 0xFFFF, "value")), kind};
    }
    throw Failure{"unknown register line \"" + w[0] + "\" (sensor, chip, delay, rate or record)"};
}

// A value whose data is complete on its own line; frames and tables get
// their records from the lines that follow.
reg::Value simpleValue(const std::string &text, const std::vector<std::string> &w)
{
    const std::string &kind = w[0];
    // The string is taken from the unsplit text because splitting into words would lose the exact
    // white space inside the quotes.
    if (text.front() == '"')
        return unquote(text);
    if (kind == "qword") {
        if (w.size() != 2)
            throw Failure{"qword takes one number"};
        // The 64-bit result selects the qword alternative of the value; the cast in the
        // plain-number case at the end of this function selects the 32-bit one.
        return number(w[1], UINT64_MAX, "qword");
    }
    if (kind == "hex" || kind == "bytes") {
        reg::Binary b;
        // Words after hex are hexadecimal without a prefix, and those after bytes are read as
        // ordinary numbers: "hex 10" stores 16, "bytes 10" stores 10. With no words at all the
        // value is empty binary data.
        for (size_t i = 1; i < w.size(); ++i)
            b.push_back(uint8_t(number(kind == "hex" ? "0x" + w[i] : w[i], 0xFF, "byte")));
        return b;
    }
    if (kind == "gpio") {
        // Each kind lists its field names with their largest values here; fields refuses any other
        // name.
        auto f = fields(w, 1, {{"pin", UINT32_MAX}, {"interval", UINT32_MAX}, {"enable", UINT32_MAX}, {"polarity", UINT32_MAX}});
        GpioBlock g;
        take(f, "pin", g.pin);
        take(f, "interval", g.pollInterval);
        take(f, "enable", g.enable);
        take(f, "polarity", g.polarity);
        return EncodeGpioBlock(g);
    }
    if (kind == "fifo") {
        auto f = fields(w, 1, {{"enable", UINT32_MAX}, {"interval", UINT32_MAX}, {"start", 0xFF}, {"failures", 0xFFFF},
                               {"raise", 0xFF}, {"lower", 0xFF}, {"drop", 0xFFFF}});
        FifoBlock b;
        take(f, "enable", b.enable);
        take(f, "interval", b.pollInterval);
        take(f, "start", b.startValue);
        take(f, "failures", b.failureLimit);
        take(f, "raise", b.raiseStep);
        take(f, "lower", b.lowerStep);
        take(f, "drop", b.dropStep);
        return EncodeFifoBlock(b);
    }
    if (kind == "range") {
        auto f = fields(w, 1, {{"step", INT32_MAX}, {"current", UINT32_MAX}, {"min", UINT32_MAX}, {"max", UINT32_MAX},
                               {"default", UINT32_MAX}, {"flags", UINT32_MAX}},
                   true);
        PropertyRecord r;
        take(f, "step", r.stepping);
        take(f, "min", r.minimum);
        take(f, "max", r.maximum);
        // The order of these steps sets up the fallbacks: default falls back to min, and current
        // to default. "range min=-10 max=10" therefore stores -10 for both. Reading current before
        // default was settled would break that.
        r.defaultValue = r.minimum;
        take(f, "default", r.defaultValue);
        r.current = r.defaultValue;
        take(f, "current", r.current);
        r.flags = 2; // manual, unless the model offers an automatic mode
        take(f, "flags", r.flags);
        if (r.minimum > r.maximum || r.defaultValue < r.minimum || r.defaultValue > r.maximum)
            throw Failure{"range needs min <= default <= max"};
        return EncodePropertyRecord(r);
    }
    if (kind == "ae") {
        auto f = fields(w, 1, {{"target", 255}, {"tolerance", 255}, {"mingain", 255}, {"maxgain", 255},
                               {"minexposure", 0xFFFF}, {"maxexposure", 0xFFFF}, {"hold", 255}, {"step", 255}});
        AeParameters p;
        take(f, "target", p.target);
        take(f, "tolerance", p.tolerance);
        take(f, "mingain", p.minGainIndex);
        take(f, "maxgain", p.maxGainIndex);
        take(f, "minexposure", p.minExposure);
        take(f, "maxexposure", p.maxExposure);
        take(f, "hold", p.holdFrames);
        take(f, "step", p.exposureStep);
        Bytes b = EncodeAeParameters(p);
        AeParameters check;
        // The encoded bytes go back through the parser, so the rules for a valid record stay in
        // one place and a description cannot store an ae record the parser refuses.
        if (!NT_SUCCESS(ParseAeParameters(b, check)))
            throw Failure{"ae needs mingain <= maxgain and 0 < minexposure <= maxexposure"};
        return b;
    }
    if (kind == "gains") {
        SensorGainTable t;
        for (size_t i = 1; i < w.size(); ++i)
            t.gains.push_back(uint16_t(number(w[i], 0xFFFF, "gain")));
        Bytes b = EncodeSensorGainTable(t);
        SensorGainTable check;
        if (!NT_SUCCESS(ParseSensorGainTable(b, check)))
            throw Failure{"gains: at most 18 non-zero values, ascending"};
        return b;
    }
    if (kind == "timing") {
        auto f = fields(w, 1, {{"period50", 0xFFFF}, {"period60", 0xFFFF}, {"settle", 0xFFFF}});
        TimedAeParameters t;
        take(f, "period50", t.lineTime50Hz);
        take(f, "period60", t.lineTime60Hz);
        take(f, "settle", t.settleFrames);
        if (t.lineTime50Hz == 0 || t.lineTime60Hz == 0)
            throw Failure{"timing periods must not be 0"};
        // Only the three leading fields are written, 6 bytes; ParseTimedAeParameters treats the
        // reserved words as optional, and describeBinary looks for just this size.
        Bytes b;
        appendLe16(b, t.lineTime50Hz);
        appendLe16(b, t.lineTime60Hz);
        appendLe16(b, t.settleFrames);
        return b;
    }
    if (kind == "format") {
        if (w.size() < 3)
            throw Failure{"format takes FOURCC WIDTHxHEIGHT and intervals"};
        uint32_t code = formatCode(w[1]);
        auto [width, height] = size(w[2]);
        auto f = fields(w, 3, {{"shortest", UINT64_MAX}, {"longest", UINT64_MAX}, {"default", UINT64_MAX}});
        uint64_t shortest = 333333, longest = 333333;
        take(f, "shortest", shortest);
        take(f, "longest", longest);
        // The default interval follows shortest, so shortest must be read first. Longest does not
        // follow it: with only shortest=400000 given, longest stays 333333 and the check below
        // fails, while only longest=666667 gives a default of 333333.
        uint64_t def = shortest;
        take(f, "default", def);
        if (!(shortest <= def && def <= longest))
            throw Failure{"format needs shortest <= default <= longest"};
        // The record is 36 bytes: code, width and height as 32-bit values, then three 64-bit
        // intervals, each written low half first. describeBinary reads the same offsets.
        Bytes b;
        appendLe32(b, code);
        appendLe32(b, width);
        appendLe32(b, height);
        for (uint64_t v : {shortest, longest, def}) {
            appendLe32(b, static_cast<uint32_t>(v));
            appendLe32(b, static_cast<uint32_t>(v >> 32));
        }
        return b;
    }
    // A number alone becomes a 32-bit value; 0x notation also starts with a digit and so gets here
    // too.
    if (w.size() == 1 && (std::isdigit(static_cast<unsigned char>(kind[0]))))
        return static_cast<uint32_t>(number(kind, UINT32_MAX, "value"));
    throw Failure{"unknown value \"" + kind + "\""};
}

// The frame or table whose indented record lines are still being read. The records gather in table
// for both kinds, and entry is used only when frame is true. The index refers to a placeholder in
// the values, which finish fills in; an index stays valid when the vector grows, where a pointer
// might not.
struct Pending {
    bool active = false;
    bool frame = false;
    FrameEntry entry;
    RegisterTable table;
    size_t index = 0; // into values
};

// Encodes the gathered records into the placeholder and clears the pending state, so that later
// indented lines are refused and a second call does nothing.
void finish(Pending &p, std::vector<ModelValue> &values)
{
    if (!p.active)
        return;
    if (p.frame) {
        p.entry.registers = p.table;
        values[p.index].value = EncodeFrameEntry(p.entry);
    } else {
        values[p.index].value = EncodeRegisterTable(p.table);
    }
    p = Pending{};
}

} // namespace

// Fills a local model and moves it to out only on success; on failure out is unchanged and error
// holds the reason.
bool ParseModelDescription(const std::string &text, ModelDescription &out, std::string &error)
{
    ModelDescription model;
    std::string section;
    bool inModel = false, sawModel = false;
    Pending pending;
    std::istringstream in(text);
    int lineNo = 0;
    try {
        for (std::string raw; std::getline(in, raw);) {
            ++lineNo;
            // The comment must go before the trim, so that white space in front of a '#' is
            // removed as well.
            std::string line = trim(stripComment(raw));
            // Blank and comment lines are skipped before the indentation is looked at, so they may
            // stand inside a frame or table without ending it.
            if (line.empty())
                continue;
            // Indentation is taken from the raw line because the trimmed one has lost it. The raw
            // line cannot be empty here, since something was left after trimming.
            bool indented = std::isspace(static_cast<unsigned char>(raw[0]));
            if (indented && pending.active) {
                pending.table.push_back(registerLine(words(line)));
                continue;
            }
            if (indented)
                throw Failure{"indented line outside a frame or table"};
            // An unindented line ends any open frame or table, whatever that line turns out to be.
            finish(pending, model.values);
            if (line.front() == '[') {
                if (line.back() != ']')
                    throw Failure{"section line must end with ]"};
                section = trim(line.substr(1, line.size() - 2));
                // The name is compared exactly and reserved for the identity fields; another
                // section name is used as the key of the values below it. sawModel stays set once
                // the section has been seen.
                inModel = section == "model";
                sawModel = sawModel || inModel;
                continue;
            }
            // Only the first '=' separates name and value, so "GPIO_1 = gpio pin=4" gives the name
            // GPIO_1 and leaves "pin=4" in the value.
            size_t eq = line.find('=');
            if (eq == std::string::npos)
                throw Failure{"expected NAME = VALUE"};
            std::string name = trim(line.substr(0, eq));
            std::string value = trim(line.substr(eq + 1));
            if (name.empty() || value.empty())
                throw Failure{"empty name or value"};
            if (inModel) {
                if (name == "name")
                    model.name = value.front() == '"' ? unquote(value) : value;
                else if (name == "vid")
                    model.vid = uint16_t(number(value, 0xFFFF, "vid"));
                else if (name == "pid")
                    model.pid = uint16_t(number(value, 0xFFFF, "pid"));
                else
                    throw Failure{"unknown model field \"" + name + "\" (name, vid, pid)"};
                continue;
            }
            if (!sawModel)
                throw Failure{"the [model] section comes first"};
            std::vector<std::string> w = words(value);
            // The 0 is a placeholder: simpleValue's result replaces it below, or finish does so
            // once the record lines of a frame or table are complete.
            ModelValue mv{section, name, uint32_t(0), lineNo};
            if (w[0] == "frame") {
                if (w.size() != 4 || (w[2] != "high" && w[2] != "full"))
                    throw Failure{"frame takes FORMAT high|full WIDTHxHEIGHT"};
                // The index is the position this value will get, so nothing may be added to the
                // values between here and the push_back at the end of the loop.
                pending = Pending{true, true, {}, {}, model.values.size()};
                pending.entry.fourcc = formatCode(w[1]);
                // formatCode takes any four characters, but a frame entry has room only for the
                // codes in the frame format table; without this test EncodeFrameEntry would write
                // the format as "any".
                if (FrameFormatCode(pending.entry.fourcc) < 0)
                    throw Failure{"frame format must be YUY2, MJPG, V000, V001 or any"};
                pending.entry.highSpeed = w[2] == "high";
                auto [width, height] = size(w[3]);
                // ParseFrameEntry applies the same limits, so a size it would refuse is reported
                // here with its line number.
                if (!(height < width && width <= kFrameEntryMaxWidth))
                    throw Failure{"frame size needs height < width <= 3000"};
                pending.entry.width = uint16_t(width);
                pending.entry.height = uint16_t(height);
            } else if (w[0] == "table") {
                if (w.size() != 1)
                    throw Failure{"table takes its records on the following indented lines"};
                pending = Pending{true, false, {}, {}, model.values.size()};
            } else {
                mv.value = simpleValue(value, w);
            }
            model.values.push_back(std::move(mv));
        }
        // A frame or table at the end of the text has no unindented line after it to complete it.
        finish(pending, model.values);
    } catch (const Failure &f) {
        error = "line " + std::to_string(lineNo) + ": " + f.reason;
        return false;
    }
    // A vid of 0 counts as not given.
    if (!sawModel || model.vid == 0) {
        error = "no [model] section with a vid and pid";
        return false;
    }
    out = std::move(model);
    return true;
}

void InstallModel(const ModelDescription &model, reg::Hive &hive, bool clean)
{
    // Cleaning empties the keys that the model gives values for and leaves other keys, subkeys
    // included, as they are. It has to come before the writes, or it would delete the new values.
    if (clean) {
        std::set<std::string> keys;
        for (const ModelValue &v : model.values)
            keys.insert(v.key);
        for (const std::string &k : keys)
            for (const std::string &name : hive.valueNames(k))
                hive.deleteValue(k, name);
    }
    for (const ModelValue &v : model.values)
        hive.setValue(v.key, v.name, v.value);
}

namespace {

// The digits are a minimum width, so hex(0x1F, 4) gives 0x001F and a larger value is written in
// full.
std::string hex(uint32_t v, int digits)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%0*X", digits, v);
    return b;
}

// The reverse of unquote. Newlines have to be escaped because the parser works line by line, and a
// raw one would cut the string in two.
std::string quote(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\t') {
            out += "\\t";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string formatName(uint32_t code)
{
    if (code == FOURCC_ANY)
        return "any";
    if (code == FOURCC_RGB24)
        return "RGB24";
    return fourccName(code);
}

// Writes the lines that registerLine reads. Each short form is used only for what that form can
// express; a break leaves the switch for the general record line, while continue moves on to the
// next record. A chip value of 0x1FF, for example, exceeds the one byte chip accepts and is
// written as a record.
std::string registerLines(const RegisterTable &t)
{
    std::string out;
    for (const RegisterRecord &r : t) {
        switch (r.kind) {
        case kRegisterChip:
            if (r.value <= 0xFF) {
                out += "    chip " + hex(r.address, 4) + " " + hex(r.value, 2) + "\n";
                continue;
            }
            break;
        case kRegisterSensor: out += "    sensor " + hex(r.address, 2) + " " + hex(r.value, 4) + "\n"; continue;
        case kRegisterDelay:
            if (r.value == 0) {
                out += "    delay " + std::to_string(r.address) + "\n";
                continue;
            }
            break;
        case kRegisterGroup:
            if (r.value == 0 && r.address <= 8) {
                out += "    rate " + std::to_string(r.address) + "\n";
                continue;
            }
            break;
        }
        out += "    record " + hex(r.address, 4) + " " + hex(r.value, 4) + " " + hex(r.kind, 2) + "\n";
    }
    return out;
}

bool endsWith(const std::string &s, const std::string &tail)
{
    // The size test comes first, since the subtraction would wrap around for a string shorter than
    // the tail.
    return s.size() >= tail.size() && sameKeyName(s.substr(s.size() - tail.size()), tail);
}

// The description of one binary value, or "" when it is only hex.
std::string describeBinary(const std::string &key, const std::string &name, const Bytes &data)
{
    // A readable form is used only when encoding the parsed struct gives back the same bytes. The
    // parsers ignore extra data: a 20-byte GPIO record parses from its first 16 bytes, encodes to
    // 16, and so stays hex instead of losing four bytes.
    auto same = [&](const Bytes &encoded) { return encoded == data; };
    if (sameKeyName(key, "Settings") && name.rfind("GPIO_", 0) == 0) {
        GpioBlock g;
        if (NT_SUCCESS(ParseGpioBlock(data, g)) && same(EncodeGpioBlock(g)))
            return "gpio pin=" + std::to_string(g.pin) + " interval=" + std::to_string(g.pollInterval) +
                   " enable=" + std::to_string(g.enable) + " polarity=" + std::to_string(g.polarity);
    }
    if (sameKeyName(key, "Settings") && sameKeyName(name, "FIFO")) {
        FifoBlock f;
        if (NT_SUCCESS(ParseFifoBlock(data, f)) && same(EncodeFifoBlock(f)))
            return "fifo enable=" + std::to_string(f.enable) + " interval=" + std::to_string(f.pollInterval) +
                   " start=" + std::to_string(f.startValue) + " failures=" + std::to_string(f.failureLimit) +
                   " raise=" + std::to_string(f.raiseStep) + " lower=" + std::to_string(f.lowerStep) +
                   " drop=" + std::to_string(f.dropStep);
    }
    if (key.find("PropertySettings") != std::string::npos) {
        // The default is checked as well because simpleValue refuses a range whose default lies
        // outside its limits.
        PropertyRecord r;
        if (NT_SUCCESS(ParsePropertyRecord(data, r)) && same(EncodePropertyRecord(r)) && r.defaultValue >= r.minimum &&
            r.defaultValue <= r.maximum)
            return "range step=" + std::to_string(r.stepping) + " min=" + std::to_string(r.minimum) +
                   " max=" + std::to_string(r.maximum) + " default=" + std::to_string(r.defaultValue) +
                   " current=" + std::to_string(r.current) + " flags=" + std::to_string(r.flags);
    }
    if (endsWith(key, "ISPSettings")) {
        if (sameKeyName(name, "AEParm")) {
            AeParameters p;
            if (NT_SUCCESS(ParseAeParameters(data, p)) && same(EncodeAeParameters(p)))
                return "ae target=" + std::to_string(p.target) + " tolerance=" + std::to_string(p.tolerance) +
                       " mingain=" + std::to_string(p.minGainIndex) + " maxgain=" + std::to_string(p.maxGainIndex) +
                       " minexposure=" + std::to_string(p.minExposure) +
                       " maxexposure=" + std::to_string(p.maxExposure) + " hold=" + std::to_string(p.holdFrames) +
                       " step=" + std::to_string(p.exposureStep);
        }
        if (sameKeyName(name, "SnrGain_Param")) {
            SensorGainTable t;
            if (NT_SUCCESS(ParseSensorGainTable(data, t)) && same(EncodeSensorGainTable(t))) {
                std::string out = "gains";
                for (uint16_t g : t.gains)
                    out += " " + std::to_string(g);
                return out;
            }
        }
        // A longer record may carry reserved words that the timing form has no field for, so only
        // the 6-byte form is translated.
        if (sameKeyName(name, "TAeParam") && data.size() == 6) {
            TimedAeParameters t;
            if (NT_SUCCESS(ParseTimedAeParameters(data, t)))
                return "timing period50=" + std::to_string(t.lineTime50Hz) +
                       " period60=" + std::to_string(t.lineTime60Hz) + " settle=" + std::to_string(t.settleFrames);
        }
    }
    if (endsWith(key, "DataFormat") && data.size() == 36) {
        uint32_t code = loadLe32(data.data());
        uint32_t w = loadLe32(data.data() + 4), h = loadLe32(data.data() + 8);
        uint64_t shortest = loadLe64(data.data() + 12), longest = loadLe64(data.data() + 20),
                 def = loadLe64(data.data() + 28);
        bool printable = code == FOURCC_RGB24 || fourccName(code).size() == 4;
        // These conditions mirror the parser, which limits width and height to 0xFFFF and wants
        // shortest <= default <= longest; data outside them is left as hex.
        if (printable && code != FOURCC_ANY && w <= 0xFFFF && h <= 0xFFFF && shortest <= def && def <= longest)
            return "format " + formatName(code) + " " + std::to_string(w) + "x" + std::to_string(h) +
                   " shortest=" + std::to_string(shortest) + " longest=" + std::to_string(longest) +
                   " default=" + std::to_string(def);
    }
    return {};
}

// Frames and tables span lines: the first line's value plus the records.
std::string describeMultiLine(const std::string &key, const Bytes &data)
{
    if (endsWith(key, "OutputTables")) {
        RegisterTable t = ParseRegisterTable(data);
        // Bytes after the end record, or a missing end record, make the comparison fail, and the
        // caller falls back to another form.
        if (EncodeRegisterTable(t) == data)
            return "table\n" + registerLines(t);
        return {};
    }
    // Exactly two backslashes means the key lies directly below ChipConfig\Sensor; deeper keys are
    // not taken for frame entries.
    if (key.rfind("ChipConfig\\Sensor\\", 0) == 0 && std::count(key.begin(), key.end(), '\\') == 2 &&
        data.size() >= kFrameEntryMinSize) {
        FrameEntry e;
        if (NT_SUCCESS(ParseFrameEntry(data, e)) && EncodeFrameEntry(e) == data)
            return "frame " + formatName(e.fourcc) + (e.highSpeed ? " high " : " full ") + std::to_string(e.width) +
                   "x" + std::to_string(e.height) + "\n" + registerLines(e.registers);
    }
    return {};
}

// Names the description format cannot carry.
bool describable(const std::string &name)
{
    // Each of these would be misread: '=' would split the name early, '#' would start a comment, a
    // line break would end the line, a leading blank would mark a record line, a leading '[' would
    // open a section, and a trailing space would be trimmed away.
    return !name.empty() && name.find_first_of("=#\n\r") == std::string::npos && name.front() != ' ' &&
           name.back() != ' ' && name.front() != '\t' && name.front() != '[';
}

void describeKey(const reg::Hive &hive, const std::string &key, std::string &out)
{
    std::vector<std::string> names = hive.valueNames(key);
    if (key.find_first_of("#\n\r") != std::string::npos) {
        out += "\n# a key whose name cannot be written here is left out\n";
        // Returning here leaves out the subkeys too, since their full names contain the same
        // characters.
        return;
    }
    // A key without values gets no section of its own, but its subkeys are still visited below.
    if (!names.empty()) {
        out += "\n[" + key + "]\n";
        for (const std::string &name : names) {
            auto v = hive.value(key, name);
            if (!v)
                continue;
            if (!describable(name)) {
                out += "# a value whose name cannot be written here is left out\n";
                continue;
            }
            out += name + " = ";
            if (auto *d = std::get_if<uint32_t>(&*v)) {
                out += std::to_string(*d) + "\n";
            } else if (auto *q = std::get_if<uint64_t>(&*v)) {
                // The qword keyword preserves the type; a number alone would be read back as a
                // 32-bit value.
                out += "qword " + std::to_string(*q) + "\n";
            } else if (auto *s = std::get_if<std::string>(&*v)) {
                out += quote(*s) + "\n";
            } else {
                const Bytes &b = std::get<reg::Binary>(*v);
                std::string multi = describeMultiLine(key, b);
                // The multi-line forms are tried first, and their text already ends in a newline;
                // the single-line forms get theirs added below.
                std::string single = multi.empty() ? describeBinary(key, name, b) : std::string();
                if (!multi.empty()) {
                    out += multi;
                } else if (!single.empty()) {
                    out += single + "\n";
                } else {
                    out += "hex";
                    // Room for a space, two digits and the terminating zero.
                    char h[4];
                    for (uint8_t x : b) {
                        std::snprintf(h, sizeof h, " %02x", x);
                        out += h;
                    }
                    out += "\n";
                }
            }
        }
    }
    for (const std::string &sub : hive.subkeys(key))
        describeKey(hive, key.empty() ? sub : key + "\\" + sub, out);
}

} // namespace

std::string DescribeHive(const reg::Hive &hive, const std::string &name, uint16_t vid, uint16_t pid)
{
    // The model section is written first because the parser refuses values that come before it.
    std::string out = "# " + hive.file().string() + "\n[model]\nname = " + quote(name) + "\nvid = " + hex(vid, 4) +
                      "\npid = " + hex(pid, 4) + "\n";
    describeKey(hive, "", out);
    return out;
}

} // namespace nivcam
