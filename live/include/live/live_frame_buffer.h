#pragma once
// The live document's 32-bit working buffer: bytes blue, green, red, alpha,
// rows of width * 4 bytes, top row first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace live {

class LiveFrameBuffer {
public:
    LiveFrameBuffer() = default;
    LiveFrameBuffer(const LiveFrameBuffer &) = delete;
    LiveFrameBuffer &operator=(const LiveFrameBuffer &) = delete;
    LiveFrameBuffer(LiveFrameBuffer &&) = default;
    LiveFrameBuffer &operator=(LiveFrameBuffer &&) = default;

    // Makes the buffer width x height. A buffer whose size changes is
    // allocated afresh and filled with 0xFF; one of the same size is kept
    // as it is (one allocation per size change, never per frame).
    // Returns false for a non-positive size or a failed allocation, leaving
    // the buffer empty.
    bool ensure(int width, int height);
    void clear();

    uint8_t *data() { return pixels_.get(); }
    const uint8_t *data() const { return pixels_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    size_t stride() const { return size_t(width_) * 4; }
    size_t size() const { return stride() * size_t(height_); }
    bool empty() const { return !pixels_; }

    // Exchanges the pixels with another buffer of any size.
    void swap(LiveFrameBuffer &other) noexcept {
        std::swap(pixels_, other.pixels_);
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
    }

private:
    std::unique_ptr<uint8_t[]> pixels_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace live
