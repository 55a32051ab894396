/*
 * Turns a FOURCC into four characters, lowest byte first, or into hex when a byte is not printable
 * ASCII.
 */
#include "nivcam/common/bytes.h"

#include <cstdio>

namespace nivcam {

std::string fourccName(uint32_t code)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>(code >> (8 * i));
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; otherwise
        // they fail the second.
        if (c < 0x20 || c > 0x7e) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", code);
            return hex;
        }
        s += c;
    }
    return s;
}

} // namespace nivcam
