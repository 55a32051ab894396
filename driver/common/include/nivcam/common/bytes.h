#pragma once
// Little-endian fields in outside data (registry blocks, USB payloads),
// read through a cursor that never goes past the end it was given.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace nivcam {

using Bytes = std::vector<uint8_t>;

inline uint16_t loadLe16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t loadLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t loadLe64(const uint8_t *p) { return loadLe32(p) | uint64_t(loadLe32(p + 4)) << 32; }
inline void storeLe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void storeLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void storeLe64(uint8_t *p, uint64_t v)
{
    storeLe32(p, static_cast<uint32_t>(v));
    storeLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

inline void appendLe16(Bytes &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void appendLe32(Bytes &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A bounded cursor: each read says whether the bytes were there; a failed
// read leaves the cursor where it was and sets failed().
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t offset() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ == data_.size(); }

    bool u8(uint8_t &v) { return take(1, [&](const uint8_t *p) { v = p[0]; }); }
    bool u16(uint16_t &v) { return take(2, [&](const uint8_t *p) { v = loadLe16(p); }); }
    bool u32(uint32_t &v) { return take(4, [&](const uint8_t *p) { v = loadLe32(p); }); }
    bool u64(uint64_t &v) { return take(8, [&](const uint8_t *p) { v = loadLe64(p); }); }
    bool skip(size_t n) { return take(n, [](const uint8_t *) {}); }
    bool bytes(size_t n, std::span<const uint8_t> &out)
    {
        return take(n, [&](const uint8_t *p) { out = std::span<const uint8_t>(p, n); });
    }

private:
    template <class F> bool take(size_t n, F f)
    {
        if (n > remaining()) {
            failed_ = true;
            return false;
        }
        f(data_.data() + pos_);
        pos_ += n;
        return true;
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Four characters as a little-endian 32-bit code: fourcc("YUY2").
constexpr uint32_t fourcc(std::string_view s)
{
    return s.size() != 4 ? 0
                         : uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 |
                               uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24;
}
// "YUY2"; codes with unprintable bytes come out as 0x%08X.
std::string fourccName(uint32_t code);

// FOURCCs the driver's formats use.
inline constexpr uint32_t FOURCC_YUY2 = fourcc("YUY2");
inline constexpr uint32_t FOURCC_MJPG = fourcc("MJPG");
inline constexpr uint32_t FOURCC_I420 = fourcc("I420");
inline constexpr uint32_t FOURCC_V000 = fourcc("V000");
inline constexpr uint32_t FOURCC_V001 = fourcc("V001");
inline constexpr uint32_t FOURCC_V002 = fourcc("V002");
inline constexpr uint32_t FOURCC_V003 = fourcc("V003");
inline constexpr uint32_t FOURCC_V004 = fourcc("V004");
// Not a character code: the number the driver uses for 24-bit RGB.
inline constexpr uint32_t FOURCC_RGB24 = 0xE436EB7D;
// A frame entry that matches any transfer format.
inline constexpr uint32_t FOURCC_ANY = 0xFFFFFFFF;

} // namespace nivcam
