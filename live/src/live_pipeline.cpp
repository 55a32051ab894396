/*
 * Changes frames of 4-byte pixels in place: run() applies the chosen filter, then combines the
 * result with a mask picture if a logic operation is set. The mask is a shared pointer that
 * setMask() swaps under a lock, so a frame in progress keeps the picture it took. Masks are built
 * by makeMask(), directly or through loadMaskFile(), as 3-byte pixels. The filters and the mask
 * step leave the alpha byte as it was. Separately, markerShapes() works out the lines and circles
 * of an overlay as plain coordinates and draws nothing itself.
 */
#include "live/live_pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <opencv2/core.hpp>

#include "imaging/ops/image_ops.h"

namespace live {

namespace {

inline uint8_t clamp8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

void gray(uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i, p += 4) {
        const uint8_t v = uint8_t(grayValue(p[0], p[1], p[2]));
        p[0] = p[1] = p[2] = v;
    }
}

// A pixel whose gray value equals the threshold turns black; it has to be above it to turn white.
void binary(uint8_t *p, size_t n, int threshold) {
    for (size_t i = 0; i < n; ++i, p += 4) {
        const uint8_t v = grayValue(p[0], p[1], p[2]) > threshold ? 255 : 0;
        p[0] = p[1] = p[2] = v;
    }
}

void negative(uint8_t *p, size_t n) {
    // Whole pixels at a time; the alpha byte is masked out of the XOR.
    for (size_t i = 0; i < n; ++i, p += 4) {
        uint32_t px;
        std::memcpy(&px, p, 4);
        // The mask fits a little-endian machine, where the fourth byte in memory, alpha, is the
        // top byte of the integer. convolve3() counts on the same layout.
        px ^= 0x00FFFFFFu;
        std::memcpy(p, &px, 4);
    }
}

// The 3x3 sharpen and denoise kernels, computed separably: horizontal sums
// of three original rows roll along, so no copy of the frame is needed
// (a row is changed only after the row below it was summed). The outermost
// rows and columns keep their values and the alpha byte is put back.
//   sharpen: 9c - (the 8 neighbours) = 10c - (3x3 box sum), clamped
//   denoise: (1 2 1)^T (1 2 1) sum, then (sum + 7) / 16
template <bool Sharpen>
void convolve3(uint8_t *buf, int w, int h) {
    // Without a full 3x3 neighbourhood there is no inner pixel to compute, so such a frame stays
    // as it is.
    if (w < 3 || h < 3)
        return;
    const size_t stride = size_t(w) * 4, first = 4, last = stride - 4; // bytes [first, last)
    // int16_t is wide enough for the row sums: at most 3 * 255 = 765 for sharpen and 4 * 255 =
    // 1020 for denoise.
    std::vector<int16_t> rows[3] = {std::vector<int16_t>(stride), std::vector<int16_t>(stride),
                                    std::vector<int16_t>(stride)};
    std::vector<uint8_t> out(stride);
    auto hsum = [first, last](const uint8_t *__restrict r, int16_t *__restrict d) {
        for (size_t i = first; i < last; ++i)
            d[i] = Sharpen ? int16_t(r[i - 4] + r[i] + r[i + 4]) : int16_t(r[i - 4] + 2 * r[i] + r[i + 4]);
    };
    int16_t *above = rows[0].data(), *mid = rows[1].data(), *below = rows[2].data();
    hsum(buf, above);
    hsum(buf + stride, mid);
    auto combine = [first, last](const uint8_t *__restrict c, const int16_t *__restrict a,
                                 const int16_t *__restrict m, const int16_t *__restrict b, uint8_t *__restrict o) {
        for (size_t i = first; i < last; ++i) {
            // A flat area keeps its value: with 100 everywhere sharpen gives 1000 - 900 = 100, and
            // denoise gives (1600 + 7) >> 4 = 100. Adding 7 instead of 8 rounds an exact half
            // down: a sum of 1608, which is 100.5, gives 100.
            const int v = Sharpen ? 10 * c[i] - (a[i] + m[i] + b[i]) : (a[i] + 2 * m[i] + b[i] + 7) >> 4;
            o[i] = uint8_t(std::min(255, std::max(0, v)));
        }
    };
    for (int y = 1; y < h - 1; ++y) {
        uint8_t *c = buf + stride * size_t(y);
        hsum(c + stride, below); // still unchanged
        combine(c, above, mid, below, out.data());
        // The combined row holds a computed fourth byte too; it is replaced here by the alpha
        // still present in the frame.
        for (size_t i = first; i < last; i += 4) {
            uint32_t px, old;
            std::memcpy(&px, &out[i], 4);
            std::memcpy(&old, c + i, 4);
            px = (px & 0x00FFFFFFu) | (old & 0xFF000000u);
            std::memcpy(c + i, &px, 4);
        }
        // Rotates the three sum buffers: the sums of this row become those above the next one, and
        // the oldest buffer is free for the next hsum(). Each row is therefore summed once, before
        // it is overwritten.
        int16_t *t = above;
        above = mid;
        mid = below;
        below = t;
    }
}

// One row of the emboss: each colour byte against the same byte of the
// pixel one row down and one column right (which is not changed yet).
void embossRow(uint8_t *__restrict p, const uint8_t *__restrict q, int pixels) {
    // The caller passes one pixel less than the row width, so q[i + 4] stays inside the row below.
    for (int i = 0; i < pixels * 4; ++i) {
        if ((i & 3) == 3)
            continue;
        // Compared as unsigned: a negative result turns white too.
        const unsigned v = unsigned(int(p[i]) - int(q[i + 4]) + 128);
        // For example 100 against 90 gives 138, while 10 against 200 gives -62, which is a huge
        // unsigned number and becomes 255.
        p[i] = v >= 255u ? 255 : uint8_t(v);
    }
}

// The last row and the last column have no neighbour below right and keep their values.
void emboss(uint8_t *buf, int w, int h) {
    const size_t stride = size_t(w) * 4;
    // Top to bottom: the row below is still unchanged when a row is done.
    for (int y = 0; y < h - 1; ++y)
        embossRow(buf + stride * size_t(y), buf + stride * size_t(y + 1), w - 1);
}

// Two passes: the first stores the gray level of each pixel and counts the levels, the second
// shifts the colours by the change found for that level. The frame must not be empty, because the
// pixel count is a divisor; applyFilter() sees to that.
void equalize(uint8_t *buf, int w, int h) {
    const size_t n = size_t(w) * size_t(h);
    // Blue takes the weight 0.299 and red 0.114, as the filter always had;
    // the products are looked up, the sum is the same floating-point sum.
    static const auto tables = [] {
        std::array<std::array<double, 256>, 3> t{};
        for (int i = 0; i < 256; ++i) {
            t[0][size_t(i)] = 0.299 * i;
            t[1][size_t(i)] = 0.587 * i;
            t[2][size_t(i)] = 0.114 * i;
        }
        return t;
    }();
    std::vector<uint8_t> grayPlane(n);
    std::array<uint64_t, 256> hist{};
    const uint8_t *p = buf;
    for (size_t i = 0; i < n; ++i, p += 4) {
        const double g = tables[0][p[0]] + tables[1][p[1]] + tables[2][p[2]]; // within 0..255
        grayPlane[i] = uint8_t(g);
        ++hist[grayPlane[i]];
    }
    std::array<int, 256> map{};
    uint64_t cum = 0;
    for (int i = 0; i < 256; ++i) {
        cum += hist[size_t(i)];
        // Four pixels with levels 50, 50, 100 and 200 show the rule: at level 50 cum is 2, so the
        // new level is 2 * 255 / 4 = 127 and the change is +77. Level 200 reaches cum 4, new level
        // 255, change +55.
        map[size_t(i)] = int(cum * 255 / n) - i; // the change of level i
    }
    uint8_t *q = buf;
    for (size_t i = 0; i < n; ++i, q += 4) {
        // All three colours move by the same amount, so their differences survive unless clamp8()
        // cuts one off.
        const int diff = map[grayPlane[i]];
        q[0] = clamp8(q[0] + diff);
        q[1] = clamp8(q[1] + diff);
        q[2] = clamp8(q[2] + diff);
    }
}

template <typename Op>
void combine(uint8_t *buf, int w, int h, const LiveMask &mask, Op op) {
    // The mask lies at the top left corner, unscaled. Frame pixels beyond its width or height are
    // left alone, and mask pixels beyond the frame are not read.
    const int rows = std::min(h, mask.height), cols = std::min(w, mask.width);
    const size_t stride = size_t(w) * 4, mstride = mask.stride();
    for (int y = 0; y < rows; ++y) {
        uint8_t *f = buf + stride * size_t(y);
        const uint8_t *m = mask.pixels.data() + mstride * size_t(y);
        for (int x = 0; x < cols; ++x, f += 4, m += 3) {
            f[0] = op(f[0], m[0]);
            f[1] = op(f[1], m[1]);
            f[2] = op(f[2], m[2]);
        }
    }
}

} // namespace

// Copies the source into a mask of its own, so the caller may release src afterwards. Returns null
// for a missing source, an empty size or a depth other than 24 or 32 bits.
std::shared_ptr<const LiveMask> makeMask(const uint8_t *src, int width, int height, size_t srcStride,
                                         int bitsPerPixel) {
    if (!src || width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return nullptr;
    auto mask = std::make_shared<LiveMask>();
    mask->width = width;
    mask->height = height;
    const size_t stride = mask->stride();
    mask->pixels.assign(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = src + srcStride * size_t(y);
        uint8_t *d = mask->pixels.data() + stride * size_t(y);
        if (bitsPerPixel == 24) {
            std::memcpy(d, s, size_t(width) * 3);
        } else {
            for (int x = 0; x < width; ++x, s += 4, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
    }
    return mask;
}

// Sets out only on success; on either failure the caller's earlier mask stays in place.
MaskLoad loadMaskFile(const std::string &path, std::shared_ptr<const LiveMask> &out) {
    cv::Mat picture;
    int bpp = 0;
    // The loader gives every format top row first, bitmaps included, so the
    // mask needs no flip of its own.
    if (imaging::ops::load(path, picture, &bpp) != imaging::ops::kOk)
        return MaskLoad::NotLoaded;
    if (bpp != 24 && bpp != 32)
        return MaskLoad::WrongDepth;
    // makeMask() copies the pixels, so the mask outlives the local picture.
    auto mask = makeMask(picture.data, picture.cols, picture.rows, picture.step[0], bpp);
    if (!mask)
        return MaskLoad::NotLoaded;
    out = std::move(mask);
    return MaskLoad::Loaded;
}

// Checks buffer and size once for all the filters, which rely on it. Only FilterBinary uses the
// threshold.
void applyFilter(uint8_t *buf, int w, int h, LiveFilter filter, int threshold) {
    if (!buf || w <= 0 || h <= 0)
        return;
    const size_t n = size_t(w) * size_t(h);
    switch (filter) {
    case FilterNone: break;
    case FilterGray: gray(buf, n); break;
    case FilterBinary: binary(buf, n, threshold); break;
    case FilterNegative: negative(buf, n); break;
    case FilterSharpen: {
        convolve3<true>(buf, w, h);
        break;
    }
    case FilterEmboss: emboss(buf, w, h); break;
    case FilterDenoise: {
        convolve3<false>(buf, w, h);
        break;
    }
    case FilterEqualize: equalize(buf, w, h); break;
    }
}

void applyLogic(uint8_t *buf, int w, int h, LogicOp op, const LiveMask *mask) {
    if (!buf || !mask || op == LogicNone || w <= 0 || h <= 0 || mask->width <= 0 || mask->height <= 0)
        return;
    switch (op) {
    case LogicNone: break;
    case LogicAnd: combine(buf, w, h, *mask, [](uint8_t f, uint8_t m) { return uint8_t(f & m); }); break;
    case LogicOr: combine(buf, w, h, *mask, [](uint8_t f, uint8_t m) { return uint8_t(f | m); }); break;
    case LogicXor: combine(buf, w, h, *mask, [](uint8_t f, uint8_t m) { return uint8_t(f ^ m); }); break;
    // The average of both, so it cannot overflow: 200 and 100 give 150.
    case LogicAdd: combine(buf, w, h, *mask, [](uint8_t f, uint8_t m) { return uint8_t((f + m) / 2); }); break;
    case LogicSub:
        // The distance between the two values, whichever is larger: 30 and 200 give 170.
        combine(buf, w, h, *mask, [](uint8_t f, uint8_t m) { return uint8_t(f > m ? f - m : m - f); });
        break;
    case LogicMultiply:
        // Treats 255 as one: a white mask keeps the frame, a black one blackens it, and 128 with
        // 128 gives 64.
        combine(buf, w, h, *mask, [](uint8_t f, uint8_t m) { return uint8_t(f * m / 255); });
        break;
    case LogicDivide:
        // Whole-number division, so 200 / 3 gives 66; a zero in the mask gives white instead of
        // dividing by zero.
        combine(buf, w, h, *mask, [](uint8_t f, uint8_t m) { return m == 0 ? uint8_t(255) : uint8_t(f / m); });
        break;
    }
}

// Switches the logic operation off before the swap, so the new mask takes effect only after an
// operation is chosen again.
void LivePipeline::setMask(std::shared_ptr<const LiveMask> mask) {
    setLogicOp(LogicNone);
    std::shared_ptr<const LiveMask> old;
    {
        std::lock_guard<std::mutex> lock(maskLock_);
        old = std::exchange(mask_, std::move(mask));
    }
    // old is freed here, outside the lock, or later by the frame still using it.
}

std::shared_ptr<const LiveMask> LivePipeline::mask() const {
    std::lock_guard<std::mutex> lock(maskLock_);
    return mask_;
}

void LivePipeline::run(uint8_t *buf, int w, int h) const {
    applyFilter(buf, w, h, filter(), threshold());
    // The mask may be replaced, even by null, between reading the operation and fetching the
    // pointer; applyLogic() does nothing with a null mask.
    const LogicOp op = logicOp();
    if (op != LogicNone) {
        const std::shared_ptr<const LiveMask> m = mask(); // keeps the mask alive for this frame
        applyLogic(buf, w, h, op, m.get());
    }
}

// ---------------------------------------------------------------- markers

const uint32_t kMarkerColours[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                    0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};

uint32_t markerColourRef(int markerColor, uint32_t fallback) {
    if (markerColor < 0 || markerColor > 7)
        return fallback;
    return kMarkerColours[markerColor];
}

namespace {
int spacing(int unit, float scale) {
    // The product is cut to a whole number: 10 at scale 0.25 gives 2. It never goes below 1,
    // because the result is used as a divisor and as a step.
    const int s = int(float(unit) * scale);
    return s <= 0 ? 1 : s;
}
// Rounds up, for positive numbers: ceilDiv(640, 100) = 739 / 100 = 7.
int ceilDiv(int a, int b) { return (a + b - 1) / b; }
} // namespace

MarkerShapes markerShapes(MarkerType type, int dw, int dh, float scale, const MarkerUnits &units) {
    MarkerShapes out;
    if (dw <= 0 || dh <= 0)
        return out;
    const int cx = dw / 2, cy = dh / 2;
    auto centreLines = [&] {
        out.lines.push_back({cx, 0, cx, dh});
        out.lines.push_back({0, cy, dw, cy});
    };
    switch (type) {
    case MarkerNone: break;
    case MarkerCrosshair: {
        const int s = spacing(units.ruler, scale);
        centreLines();
        // Half lengths of the ruler ticks. A spacing of 10 gives 12 for a normal tick and 21 for
        // every fifth one, counted outwards from the centre.
        const int minor = s + s / 4, major = 2 * s + 1;
        for (int i = 0; i <= cx / s; ++i) {
            const int half = (i % 5 == 0) ? major : minor;
            out.lines.push_back({cx + i * s, cy - half, cx + i * s, cy + half});
            out.lines.push_back({cx - i * s, cy - half, cx - i * s, cy + half});
        }
        for (int i = 0; i < cy / s; ++i) {
            const int half = (i % 5 == 0) ? major : minor;
            out.lines.push_back({cx - half, cy + i * s, cx + half, cy + i * s});
            out.lines.push_back({cx - half, cy - i * s, cx + half, cy - i * s});
        }
        break;
    }
    case MarkerGrid: {
        const int s = spacing(units.grid, scale);
        // Rounding up can put the last line past the edge: a width of 640 with spacing 100 ends at
        // 700.
        for (int i = 1; i <= ceilDiv(dw, s); ++i)
            out.lines.push_back({i * s, 0, i * s, dh});
        for (int i = 1; i <= ceilDiv(dh, s); ++i)
            out.lines.push_back({0, i * s, dw, i * s});
        break;
    }
    case MarkerCircles: {
        const int s = spacing(units.circle, scale);
        // The larger side sets the count, so the rings reach the corners: 640 x 480 with spacing
        // 50 gives 13 rings, the last of radius 650, and a corner is 400 from the centre.
        const int n = std::max(ceilDiv(dh, s), ceilDiv(dw, s));
        for (int i = 1; i <= n; ++i)
            out.circles.push_back({cx, cy, i * s});
        centreLines();
        break;
    }
    }
    return out;
}

} // namespace live
