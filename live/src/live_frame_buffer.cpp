/*
 * Holds one frame of 4-byte pixels, reallocated when the size changes and started white, every
 * byte 0xFF; without pixels, both sizes are 0.
 */
#include "live/live_frame_buffer.h"

#include <cstring>
#include <new>

namespace live {

bool LiveFrameBuffer::ensure(int width, int height) {
    if (width <= 0 || height <= 0) {
        clear();
        return false;
    }
    if (pixels_ && width == width_ && height == height_)
        return true;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // nothrow turns a failed allocation into a null pointer.
    pixels_.reset(new (std::nothrow) uint8_t[bytes]);
    if (!pixels_) {
        width_ = height_ = 0;
        return false;
    }
    std::memset(pixels_.get(), 0xFF, bytes);
    width_ = width;
    height_ = height;
    return true;
}

void LiveFrameBuffer::clear() {
    pixels_.reset();
    width_ = height_ = 0;
}

} // namespace live
