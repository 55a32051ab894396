/*
 * Builds the text of a status code by looking it up in a constant table that pairs each code with
 * the spelling of its constant.
 */
#include "nivcam/common/status.h"

#include <cstdio>

namespace nivcam {
namespace {

struct Named {
    NTSTATUS code;
    const char *name;
};

// Takes the value and the text from the same token, so the printed name cannot drift from the
// constant.
#define N(x) {x, #x}
// A constant added to the header needs an entry here too, or statusName prints it as hex only.
constexpr Named kNames[] = {
    N(STATUS_SUCCESS), N(STATUS_TIMEOUT), N(STATUS_PENDING), N(STATUS_MORE_ENTRIES),
    N(STATUS_BUFFER_OVERFLOW), N(STATUS_DEVICE_POWERED_OFF), N(STATUS_DEVICE_BUSY),
    N(STATUS_NO_MORE_ENTRIES), N(STATUS_UNSUCCESSFUL), N(STATUS_NOT_IMPLEMENTED),
    N(STATUS_INFO_LENGTH_MISMATCH), N(STATUS_INVALID_PARAMETER), N(STATUS_NO_SUCH_DEVICE),
    N(STATUS_INVALID_DEVICE_REQUEST), N(STATUS_END_OF_FILE), N(STATUS_NO_MEMORY),
    N(STATUS_ACCESS_DENIED), N(STATUS_BUFFER_TOO_SMALL), N(STATUS_OBJECT_NAME_NOT_FOUND),
    N(STATUS_OBJECT_NAME_COLLISION), N(STATUS_INSUFFICIENT_RESOURCES), N(STATUS_DEVICE_DATA_ERROR),
    N(STATUS_DEVICE_NOT_CONNECTED), N(STATUS_DEVICE_NOT_READY), N(STATUS_IO_TIMEOUT),
    N(STATUS_NOT_SUPPORTED), N(STATUS_CANCELLED), N(STATUS_INVALID_DEVICE_STATE),
    N(STATUS_INVALID_BUFFER_SIZE), N(STATUS_NOT_FOUND), N(STATUS_NO_MATCH),
    N(STATUS_DEVICE_REMOVED), N(STATUS_POWER_STATE_INVALID), N(E_NOTIMPL),
};
#undef N

} // namespace

std::string statusName(NTSTATUS s)
{
    char hex[16];
    // The cast gives %X the unsigned argument it expects and shows negative codes as their eight
    // hex digits.
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(s));
    for (const Named &n : kNames)
        if (n.code == s)
            return std::string(n.name) + " (" + hex + ")";
    return hex;
}

} // namespace nivcam
