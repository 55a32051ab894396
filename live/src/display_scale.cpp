/*
 * Scales a 32-bit picture into the caller's buffer, by plain copy when the sizes match and through
 * libyuv otherwise.
 */
#include "live/display_scale.h"

#include <cstring>

#include <libyuv.h>

namespace live {

bool scaleForDisplay(const uint8_t *src, int w, int h, size_t srcStride, uint8_t *dst, int dw, int dh,
                     size_t dstStride) {
    if (!src || !dst || w <= 0 || h <= 0 || dw <= 0 || dh <= 0)
        return false;
    if (dw == w && dh == h) {
        // Copied row by row because the two strides may differ.
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + dstStride * size_t(y), src + srcStride * size_t(y), size_t(w) * 4);
        return true;
    }
    // One shrinking side is enough for the box filter: 640x480 to 800x400 uses it.
    const bool shrink = dw < w || dh < h;
    return libyuv::ARGBScale(src, int(srcStride), w, h, dst, int(dstStride), dw, dh,
                             shrink ? libyuv::kFilterBox : libyuv::kFilterBilinear) == 0;
}

} // namespace live
