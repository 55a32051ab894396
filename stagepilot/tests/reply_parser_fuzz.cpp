// Any byte stream: no crash, the buffer stays bounded, every frame handed out
// is one of the known tags with at least the values its update reads, and
// feeding the same bytes in two pieces gives the same frames.
#include "protocol/reply_parser.h"
#include "protocol/stage_controller.h"

#include <cstdint>
#include <cstdlib>

using namespace stagepilot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReplyParser whole;
    std::vector<ReplyFrame> a;
    whole.feed(data, size, a);
    if (whole.pending() > ReplyParser::kBufferLimit)
        std::abort();

    ReplyParser split;
    std::vector<ReplyFrame> b;
    const size_t at = size ? data[0] % (size + 1) : 0;
    split.feed(data, at, b);
    split.feed(data + at, size - at, b);
    if (a.size() != b.size())
        std::abort();
    StageController stage;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].tag != b[i].tag || a[i].values != b[i].values || a[i].bytes != b[i].bytes)
            std::abort();
        if (a[i].bytes.size() != 4 + 4 * a[i].values.size())
            std::abort();
        stage.apply(a[i]);
    }
    return 0;
}
