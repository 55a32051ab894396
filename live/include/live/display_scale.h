#pragma once
// Stretching the live picture to the video window's size, once per frame,
// into an off-screen image that the window then shows in one block.

#include <cstddef>
#include <cstdint>

namespace live {

// Scales a w x h 32-bit picture to dw x dh. Shrinking averages the covered
// pixels (the look of halftone stretching); enlarging interpolates.
// Returns false when a size is not positive.
bool scaleForDisplay(const uint8_t *src, int w, int h, size_t srcStride, uint8_t *dst, int dw, int dh,
                     size_t dstStride);

} // namespace live
