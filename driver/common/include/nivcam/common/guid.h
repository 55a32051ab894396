#pragma once
// A GUID with the Windows field layout, written and parsed in the registry
// form "{C6E13370-30AC-11D0-A18C-00A0C9118956}".

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nivcam {

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    // Accepts the form with or without braces, either case. Nothing on error.
    static constexpr std::optional<Guid> parse(std::string_view text);
    // Upper-case, with braces.
    std::string toString() const;
    // The 16 bytes as stored on the wire (data1..3 little-endian).
    std::array<uint8_t, 16> bytes() const;
    static Guid fromBytes(const uint8_t *sixteen);

    friend constexpr bool operator==(const Guid &, const Guid &) = default;
    friend constexpr auto operator<=>(const Guid &, const Guid &) = default;
};

namespace detail {
constexpr int guidHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace detail

constexpr std::optional<Guid> Guid::parse(std::string_view t)
{
    if (t.size() == 38 && t.front() == '{' && t.back() == '}')
        t = t.substr(1, 36);
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return std::nullopt;
    uint8_t raw[16] = {};
    int n = 0;
    for (size_t i = 0; i < t.size();) {
        if (t[i] == '-') {
            ++i;
            continue;
        }
        int hi = detail::guidHex(t[i]);
        int lo = detail::guidHex(t[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        raw[n++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    Guid g;
    g.data1 = uint32_t(raw[0]) << 24 | uint32_t(raw[1]) << 16 | uint32_t(raw[2]) << 8 | raw[3];
    g.data2 = static_cast<uint16_t>(raw[4] << 8 | raw[5]);
    g.data3 = static_cast<uint16_t>(raw[6] << 8 | raw[7]);
    for (int i = 0; i < 8; ++i)
        g.data4[i] = raw[8 + i];
    return g;
}

// For constants: fails to compile on a malformed literal.
consteval Guid guid(std::string_view text)
{
    auto g = Guid::parse(text);
    if (!g)
        throw "malformed GUID literal";
    return *g;
}

} // namespace nivcam

template <> struct std::hash<nivcam::Guid> {
    size_t operator()(const nivcam::Guid &g) const noexcept
    {
        size_t h = g.data1 ^ (size_t(g.data2) << 16) ^ (size_t(g.data3) << 32);
        for (uint8_t b : g.data4)
            h = h * 131 + b;
        return h;
    }
};
