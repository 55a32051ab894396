// Any text either parses into a tree whose text form parses to the same
// text again, or is refused with a line number.
#include "platform/registry/key.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace platform::registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    Key root;
    std::string error;
    if (!parseTree(text, root, error)) {
        if (error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    const std::string once = formatTree(root);
    Key again;
    if (!parseTree(once, again, error) || formatTree(again) != once)
        std::abort();
    return 0;
}
