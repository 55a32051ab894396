#pragma once
// Reply frames from the microscope: a 4-character tag, 32-bit signed
// big-endian values, then "END!". The parser takes the byte stream as it
// comes off the line (split anywhere, merged, with noise between frames) and
// hands out only frames that are whole and well-formed; anything else is
// dropped and counted, so a damaged reply never changes the stage state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stagepilot {

enum class ReplyTag {
    RQST, RETN, RANG, STAT, SPED, INIT, AFXX, ZDEP,
    XYV, XVa, YVa, ZVa, ZAF, LUM, Obj, ROF,
};

// The tag's four characters as they travel ("XYV:", "Obj:", ...).
std::string_view tagText(ReplyTag tag);

struct ReplyFrame {
    ReplyTag tag{};
    std::vector<int32_t> values;
    // The frame's bytes from the tag up to, not including, "END!".
    std::string bytes;
};

// The bytes of one frame, as the microscope sends it.
std::string encodeReply(ReplyTag tag, const std::vector<int32_t> &values);

struct ParserStats {
    uint64_t frames = 0;        // well-formed frames handed out
    uint64_t badFrames = 0;     // "END!" seen but no valid frame before it
    uint64_t discardedBytes = 0; // noise before a frame, or dropped for length
    uint64_t overflows = 0;     // times the buffer hit its bound
};

class ReplyParser {
public:
    // Longest frame accepted: tag, 16 values, "END!".
    static constexpr size_t kMaxFrame = 4 + 16 * 4 + 4;
    // Bytes kept while no terminator came; older bytes are dropped.
    static constexpr size_t kBufferLimit = 2 * kMaxFrame;

    // Feeds bytes; complete frames are appended to out. Returns how many.
    size_t feed(const uint8_t *data, size_t size, std::vector<ReplyFrame> &out);
    size_t feed(std::string_view bytes, std::vector<ReplyFrame> &out)
    {
        return feed(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), out);
    }
    // Bytes waiting for a terminator.
    size_t pending() const { return buffer_.size(); }
    const ParserStats &stats() const { return stats_; }
    void reset() { buffer_.clear(); }

private:
    bool completeFrame(ReplyFrame &frame);

    std::string buffer_;
    ParserStats stats_;
};

} // namespace stagepilot
