#include "live/frame_converter.h"

#include <cstring>

#include <libyuv.h>
#include <turbojpeg.h>

namespace live {

const char *convertResultName(ConvertResult r) {
    switch (r) {
    case ConvertResult::Converted: return "converted";
    case ConvertResult::NoData: return "no data";
    case ConvertResult::UnknownFormat: return "unknown format";
    case ConvertResult::SizeMismatch: return "size mismatch";
    case ConvertResult::CorruptJpeg: return "corrupt JPEG";
    }
    return "?";
}

size_t packedFrameBytes(int format, int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    const size_t pixels = size_t(width) * size_t(height);
    switch (format) {
    case LC_FMT_YUY2: return pixels * 2;
    case LC_FMT_RGB24:
    case LC_FMT_RAW24: return pixels * 3;
    default: return 0;
    }
}

void ConvertStats::reset() {
    converted = 0;
    noData = 0;
    unknownFormat = 0;
    sizeMismatch = 0;
    corruptJpeg = 0;
}

FrameConverter::FrameConverter() : jpeg_(tjInitDecompress()) {}

FrameConverter::~FrameConverter() {
    if (jpeg_)
        tjDestroy(static_cast<tjhandle>(jpeg_));
}

ConvertResult FrameConverter::count(ConvertResult r) {
    switch (r) {
    case ConvertResult::Converted: ++stats_.converted; break;
    case ConvertResult::NoData: ++stats_.noData; break;
    case ConvertResult::UnknownFormat: ++stats_.unknownFormat; break;
    case ConvertResult::SizeMismatch: ++stats_.sizeMismatch; break;
    case ConvertResult::CorruptJpeg: ++stats_.corruptJpeg; break;
    }
    return r;
}

ConvertResult FrameConverter::convert(const tagLCImage &image, LiveFrameBuffer &out) {
    const int w = image.width, h = image.height;
    if (!image.data || image.size <= 0 || w <= 0 || h <= 0)
        return count(ConvertResult::NoData);
    if (image.format == LC_FMT_MJPG)
        return count(convertJpeg(image, out));

    const size_t need = packedFrameBytes(image.format, w, h);
    if (need == 0)
        return count(ConvertResult::UnknownFormat);
    // A frame of another size than it claims (a format switch in flight, a
    // short buffer) would be drawn sheared or read past its end. 24-bit
    // rows may come padded to 4 bytes, as bitmaps store them.
    int srcStride = int(need / size_t(h));
    if (size_t(image.size) != need) {
        const size_t padded = size_t((srcStride + 3) & ~3);
        if (image.format == LC_FMT_YUY2 || size_t(image.size) != padded * size_t(h))
            return count(ConvertResult::SizeMismatch);
        srcStride = int(padded);
    }
    if (!out.ensure(w, h))
        return count(ConvertResult::NoData);

    // A negative height makes libyuv read the rows from the bottom, which
    // puts a bottom-up frame top row first.
    const int rows = image.bottomUp ? -h : h;
    const int dstStride = int(out.stride());
    int rc = -1;
    switch (image.format) {
    case LC_FMT_YUY2:
        rc = libyuv::YUY2ToARGB(image.data, srcStride, out.data(), dstStride, w, rows);
        break;
    case LC_FMT_RGB24: // bytes B, G, R: libyuv's "RGB24"
        rc = libyuv::RGB24ToARGB(image.data, srcStride, out.data(), dstStride, w, rows);
        break;
    case LC_FMT_RAW24: // bytes R, G, B: libyuv's "RAW"
        rc = libyuv::RAWToARGB(image.data, srcStride, out.data(), dstStride, w, rows);
        break;
    }
    return count(rc == 0 ? ConvertResult::Converted : ConvertResult::SizeMismatch);
}

// After a failed decode the TurboJPEG handle can keep a half-read stream
// and refuse the next good frame; a fresh handle costs little next to a
// lost picture, and corrupt frames are rare.
void FrameConverter::resetJpeg() {
    if (jpeg_)
        tjDestroy(static_cast<tjhandle>(jpeg_));
    jpeg_ = tjInitDecompress();
}

ConvertResult FrameConverter::convertJpeg(const tagLCImage &image, LiveFrameBuffer &out) {
    if (!jpeg_)
        return ConvertResult::CorruptJpeg;
    auto *tj = static_cast<tjhandle>(jpeg_);
    int jw = 0, jh = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, image.data, static_cast<unsigned long>(image.size), &jw, &jh, &subsamp,
                            &colorspace) != 0 ||
        jw <= 0 || jh <= 0) {
        resetJpeg();
        return ConvertResult::CorruptJpeg;
    }
    if (jw != image.width || jh != image.height)
        return ConvertResult::SizeMismatch;
    // Decode beside the shown picture and swap on success: a frame that
    // breaks off half way never reaches the screen.
    if (!scratch_.ensure(jw, jh))
        return ConvertResult::NoData;
    const int rc = tjDecompress2(tj, image.data, static_cast<unsigned long>(image.size), scratch_.data(), jw,
                                 int(scratch_.stride()), jh, TJPF_BGRX, kJpegFlags);
    if (rc != 0) {
        // Some cameras put stray bytes before a marker; the picture is whole
        // then. Every other warning (premature end, bad Huffman code) means
        // part of the frame is made up.
        const bool harmless = tjGetErrorCode(tj) == TJERR_WARNING &&
                              std::strstr(tjGetErrorStr2(tj), "extraneous bytes") != nullptr;
        if (!harmless) {
            resetJpeg();
            return ConvertResult::CorruptJpeg;
        }
    }
    out.swap(scratch_);
    return ConvertResult::Converted;
}

} // namespace live
