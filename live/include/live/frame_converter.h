#pragma once
// Converts one camera frame into the LiveFrameBuffer: JPEG through
// TurboJPEG, packed YUV and RGB through libyuv.
//
// A frame whose byte size does not fit its format and size, or a JPEG that
// does not decode cleanly, is skipped and counted: the buffer then keeps
// the last good picture, so garbage is never shown as a valid frame.

#include <atomic>
#include <cstdint>

#include <lumacore/lumacore.h>

#include "live/live_frame_buffer.h"

namespace live {

enum class ConvertResult {
    Converted,
    NoData,        // no pixels, or a non-positive size
    UnknownFormat, // a format the live picture does not take
    SizeMismatch,  // the byte count or the JPEG's own size differs from the frame's
    CorruptJpeg,   // the JPEG data does not decode
};

const char *convertResultName(ConvertResult result);

// Bytes a packed frame of this format and size must hold; 0 for formats
// without a fixed size (JPEG) or unknown ones.
size_t packedFrameBytes(int format, int width, int height);

struct ConvertStats {
    std::atomic<uint64_t> converted{0};
    std::atomic<uint64_t> noData{0};
    std::atomic<uint64_t> unknownFormat{0};
    std::atomic<uint64_t> sizeMismatch{0};
    std::atomic<uint64_t> corruptJpeg{0};

    // Frames that reached the document but could not be shown.
    uint64_t skipped() const {
        return noData.load() + unknownFormat.load() + sizeMismatch.load() + corruptJpeg.load();
    }
    void reset();
};

class FrameConverter {
public:
    // TurboJPEG flags for camera frames: fast upsampling, no reallocation,
    // fast DCT, accurate DCT.
    static constexpr int kJpegFlags = 0x1D00;

    FrameConverter();
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    // Converts image into out (resized to the frame's size when it differs).
    // Bottom-up frames are turned top row first. On anything but Converted
    // out is left exactly as it was.
    // Not thread-safe: one converter per streaming thread, called under the
    // caller's frame lock.
    ConvertResult convert(const tagLCImage &image, LiveFrameBuffer &out);

    const ConvertStats &stats() const { return stats_; }
    ConvertStats &stats() { return stats_; }
    bool valid() const { return jpeg_ != nullptr; }

private:
    ConvertResult convertJpeg(const tagLCImage &image, LiveFrameBuffer &out);
    ConvertResult count(ConvertResult r);
    void resetJpeg();

    void *jpeg_ = nullptr;     // tjhandle, created once per converter
    LiveFrameBuffer scratch_;  // JPEG decodes here first, then swaps in
    ConvertStats stats_;
};

} // namespace live
