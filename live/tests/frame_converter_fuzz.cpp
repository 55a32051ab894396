// Camera frames are outside input: any bytes with any claimed format and
// size must convert cleanly or be skipped, never read out of bounds.
// Input: format (1 byte), width and height (16-bit little-endian each),
// bottom-up flag (1 byte), then the frame's bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "live/frame_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6)
        return 0;
    static live::FrameConverter converter; // kept, like the document's, across frames
    static live::LiveFrameBuffer buffer;
    tagLCImage image{};
    image.format = data[0];
    // Sizes up to 1023 keep the fuzzer's allocations small.
    image.width = int((data[1] | (data[2] << 8)) & 0x3FF);
    image.height = int((data[3] | (data[4] << 8)) & 0x3FF);
    image.bottomUp = data[5] & 1;
    std::vector<uint8_t> frame(data + 6, data + size); // exactly the bytes given
    image.data = frame.empty() ? nullptr : frame.data();
    image.size = int32_t(frame.size());
    const live::ConvertResult r = converter.convert(image, buffer);
    if (r == live::ConvertResult::Converted) {
        // The buffer must be the frame's size.
        if (buffer.width() != image.width || buffer.height() != image.height)
            __builtin_trap();
    }
    return 0;
}
