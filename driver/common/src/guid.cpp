/*
 * Converts a Guid to its braced upper-case text and to and from its 16-byte form, in which bytes
 * and fromBytes must keep the same layout.
 */
#include "nivcam/common/guid.h"

#include "nivcam/common/bytes.h"

#include <cstdio>

namespace nivcam {

std::string Guid::toString() const
{
    // The text takes 38 characters plus the terminator.
    char s[40];
    std::snprintf(s, sizeof s, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2,
                  data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6],
                  data4[7]);
    return s;
}

std::array<uint8_t, 16> Guid::bytes() const
{
    // The first three fields are stored little-endian, while data4 is copied in order.
    std::array<uint8_t, 16> b{};
    storeLe32(b.data(), data1);
    storeLe16(b.data() + 4, data2);
    storeLe16(b.data() + 6, data3);
    for (int i = 0; i < 8; ++i)
        b[8 + i] = data4[i];
    return b;
}

// No length is passed, so the caller must provide 16 readable bytes at p.
Guid Guid::fromBytes(const uint8_t *p)
{
    Guid g;
    g.data1 = loadLe32(p);
    g.data2 = loadLe16(p + 4);
    g.data3 = loadLe16(p + 6);
    for (int i = 0; i < 8; ++i)
        g.data4[i] = p[8 + i];
    return g;
}

} // namespace nivcam
