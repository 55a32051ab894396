#pragma once
// Small frames of every camera format, built from a known BGR picture.

#include <cstdint>
#include <vector>

#include <lumacore/lumacore.h>
#include <turbojpeg.h>

namespace live::testing {

struct Bgr {
    uint8_t b, g, r;
};

// A frame that owns its bytes and describes them as a live frame.
struct OwnedFrame {
    std::vector<uint8_t> bytes;
    tagLCImage image{};

    OwnedFrame(int format, int w, int h, std::vector<uint8_t> data, int bottomUp = 0) : bytes(std::move(data)) {
        image.format = format;
        image.width = w;
        image.height = h;
        image.bottomUp = bottomUp;
        image.data = bytes.data();
        image.size = int32_t(bytes.size());
        image.capacity = 0;
    }
    OwnedFrame(const OwnedFrame &) = delete; // image.data points into bytes
};

// Flat 16x16 blocks of a few colours, so that JPEG keeps them nearly exact.
inline Bgr blockColour(int x, int y) {
    static const Bgr palette[] = {{200, 40, 30}, {30, 200, 60}, {20, 50, 210}, {128, 128, 128}, {240, 240, 20}};
    return palette[((x / 16) + 2 * (y / 16)) % 5];
}

inline std::vector<uint8_t> bgrBlocks(int w, int h) {
    std::vector<uint8_t> v(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Bgr c = blockColour(x, y);
            uint8_t *p = &v[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return v;
}

// JPEG of bgr (w x h, 3 bytes per pixel) with the given chroma subsampling.
inline std::vector<uint8_t> jpegOf(const std::vector<uint8_t> &bgr, int w, int h, int subsamp, int quality = 95) {
    tjhandle tj = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, bgr.data(), w, w * 3, h, TJPF_BGR, &out, &size, subsamp, quality, 0);
    std::vector<uint8_t> v(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return v;
}

} // namespace live::testing
