#include "protocol/reply_parser.h"

#include <algorithm>

namespace stagepilot {

namespace {

struct TagInfo {
    ReplyTag tag;
    std::string_view text;
    // Values the state update reads; a frame with fewer is not trusted.
    size_t minValues;
};

// In the order tags are tried when one frame could be read two ways.
constexpr TagInfo kTags[] = {
    {ReplyTag::RQST, "RQST", 0}, {ReplyTag::RETN, "RETN", 0},
    {ReplyTag::RANG, "RANG", 5}, {ReplyTag::STAT, "STAT", 5},
    {ReplyTag::SPED, "SPED", 5}, {ReplyTag::INIT, "INIT", 4},
    {ReplyTag::AFXX, "AFXX", 5}, {ReplyTag::ZDEP, "ZDEP", 5},
    {ReplyTag::XYV, "XYV:", 2},  {ReplyTag::XVa, "XVa:", 1},
    {ReplyTag::YVa, "YVa:", 1},  {ReplyTag::ZVa, "ZVa:", 1},
    {ReplyTag::ZAF, "ZAF:", 1},  {ReplyTag::LUM, "LUM:", 1},
    {ReplyTag::Obj, "Obj:", 1},  {ReplyTag::ROF, "ROF:", 1},
};

constexpr std::string_view kEnd = "END";
constexpr size_t kTagSize = 4;
constexpr size_t kTrailer = 4; // "END!"

int32_t readBigEndian(const char *p)
{
    const auto b = [p](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(p[i])); };
    return static_cast<int32_t>(b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3));
}

} // namespace

std::string_view tagText(ReplyTag tag)
{
    for (const auto &info : kTags)
        if (info.tag == tag)
            return info.text;
    return {};
}

std::string encodeReply(ReplyTag tag, const std::vector<int32_t> &values)
{
    std::string out(tagText(tag));
    for (int32_t v : values) {
        const auto u = static_cast<uint32_t>(v);
        out.push_back(static_cast<char>(u >> 24));
        out.push_back(static_cast<char>(u >> 16));
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u));
    }
    out += "END!";
    return out;
}

size_t ReplyParser::feed(const uint8_t *data, size_t size, std::vector<ReplyFrame> &out)
{
    size_t count = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        // A '!' ends a frame only after "END"; elsewhere it is a value byte.
        if (c == '!' && buffer_.size() >= kEnd.size() &&
            std::string_view(buffer_).substr(buffer_.size() - kEnd.size()) == kEnd) {
            ReplyFrame frame;
            if (completeFrame(frame)) {
                out.push_back(std::move(frame));
                ++count;
            }
            buffer_.clear();
            continue;
        }
        buffer_.push_back(c);
        if (buffer_.size() > kBufferLimit) {
            // No terminator for far longer than any frame: keep only the
            // newest bytes, which may still hold the start of a frame.
            const size_t drop = buffer_.size() - kMaxFrame;
            buffer_.erase(0, drop);
            stats_.discardedBytes += drop;
            ++stats_.overflows;
        }
    }
    return count;
}

// buffer_ holds everything before the final '!', ending in "END". The frame
// is read from its end: for n values the tag sits 4 * n + 4 bytes before
// "END". The reading with the fewest values that gives a known tag with
// enough values wins; bytes before the tag are noise.
bool ReplyParser::completeFrame(ReplyFrame &frame)
{
    const size_t body = buffer_.size() - kEnd.size(); // tag + values
    const size_t maxValues = std::min(body, kMaxFrame - kTagSize - kTrailer) / 4;
    for (size_t n = 0; n <= maxValues; ++n) {
        if (kTagSize + 4 * n > body)
            break;
        const size_t start = body - 4 * n - kTagSize;
        const std::string_view tag = std::string_view(buffer_).substr(start, kTagSize);
        for (const auto &info : kTags) {
            if (info.text != tag || n < info.minValues)
                continue;
            frame.tag = info.tag;
            frame.values.clear();
            for (size_t k = 0; k < n; ++k)
                frame.values.push_back(readBigEndian(buffer_.data() + start + kTagSize + 4 * k));
            frame.bytes = buffer_.substr(start, body - start);
            stats_.discardedBytes += start;
            ++stats_.frames;
            return true;
        }
    }
    ++stats_.badFrames;
    stats_.discardedBytes += buffer_.size() + 1;
    return false;
}

} // namespace stagepilot
