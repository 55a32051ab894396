/*
 * Loads, saves, converts, turns and filters 8-bit pictures held in cv::Mat. Operations test their
 * input first and return a result code, so a refused call leaves the picture as it was. Some
 * filters then write into the existing pixels, while loading, resizing and free rotation build a
 * new picture and assign it at the end. For the preview dialog, filterMapping finds the settings
 * of a type, filterParameter turns a slider position into a parameter, and applyFilter passes that
 * to the matching operation.
 */
#include "imaging/ops/image_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace imaging::ops {

namespace {

// The common precondition of the operations: 8 bits per channel and 1, 3 or 4 channels. The pixel
// loops and the 256-entry tables below depend on it. Most callers answer kErrEmpty when it fails,
// also for a picture that has pixels of another depth.
bool usable(const cv::Mat &m) {
    return !m.empty() && m.depth() == CV_8U && (m.channels() == 1 || m.channels() == 3 || m.channels() == 4);
}

uint8_t clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Maps every colour value through curve(value); alpha stays as it is.
template <typename Curve>
void applyToColour(cv::Mat &m, Curve curve) {
    // One table entry per value and channel. Colour channels share the mapped value, and channel 3
    // maps each value to itself, which is how alpha stays unchanged.
    cv::Mat lut(1, 256, CV_8UC(m.channels()));
    for (int i = 0; i < 256; ++i) {
        uint8_t *p = lut.ptr<uint8_t>(0) + i * m.channels();
        const uint8_t mapped = curve(i);
        for (int c = 0; c < m.channels(); ++c)
            p[c] = (c == 3) ? uint8_t(i) : mapped;
    }
    cv::LUT(m, lut, m);
}

// The filters taking an amount of -1000..1000 refuse the same inputs.
int checkAmount(const cv::Mat &picture, int amount) {
    if (!usable(picture))
        return kErrEmpty;
    if (amount < -1000 || amount > 1000)
        return kErrBadArgument;
    return kOk;
}

// Median of an even-sized window, which OpenCV's filter does not take:
// the window covers offsets -k/2 .. k/2-1 and the lower of the two middle
// values is taken. Huang's running histogram keeps it O(k) per pixel.
void medianEven(cv::Mat &plane, int k) {
    // For k = 2 this is lo = 1 and hi = 0, so the window covers the pixel and its neighbours above
    // and to the left. Padding by lo and hi makes the window of pixel (x, y) start at padded (x,
    // y). The padded copy also keeps results already written to plane out of later windows.
    const int lo = k / 2, hi = k / 2 - 1;
    cv::Mat padded;
    cv::copyMakeBorder(plane, padded, lo, hi, lo, hi, cv::BORDER_REPLICATE);
    // For k = 2 the rank is 2: a window of 10, 20, 30, 40 gives 20.
    const int rank = (k * k) / 2; // 1-based rank of the lower median
    for (int y = 0; y < plane.rows; ++y) {
        std::array<int, 256> hist{};
        for (int dy = 0; dy < k; ++dy) {
            const uint8_t *row = padded.ptr<uint8_t>(y + dy);
            for (int dx = 0; dx < k; ++dx)
                ++hist[row[dx]];
        }
        int median = 0, below = 0; // below: count of values < median
        // Restores below < rank <= below + hist[median], which makes median the value at the
        // wanted rank. The first loop climbs while too few values are covered, the second steps
        // back when too many lie below. It starts from the previous median, so neighbouring pixels
        // usually need few steps.
        auto settle = [&] {
            while (below + hist[median] < rank) {
                below += hist[median];
                ++median;
            }
            while (below >= rank) {
                --median;
                below -= hist[median];
            }
        };
        settle();
        uint8_t *out = plane.ptr<uint8_t>(y);
        out[0] = uint8_t(median);
        for (int x = 1; x < plane.cols; ++x) {
            for (int dy = 0; dy < k; ++dy) {
                const uint8_t *row = padded.ptr<uint8_t>(y + dy);
                // Moving one pixel right drops the left column of the old window and takes in the
                // column just beyond its right edge.
                const uint8_t gone = row[x - 1], come = row[x - 1 + k];
                --hist[gone];
                // below is still counted against the old median here; settle() must run after the
                // whole column has been exchanged and not in between.
                if (gone < median)
                    --below;
                ++hist[come];
                if (come < median)
                    ++below;
            }
            settle();
            out[x] = uint8_t(median);
        }
    }
}

// Entries must stay in the order of the FilterType values, because filterMapping indexes by type -
// 1. After type and caption come slider minimum, maximum, start, initial parameter and multiplier.
// The initial parameter is stored on its own and not computed from the slider start: Emboss starts
// at position 1 with parameter 0.
const std::array<FilterMapping, 8> kMappings{{
    {FilterType::Average, "ImageAverage", 3, 255, 3, 3, 1},
    {FilterType::Median, "ImageMedian", 2, 20, 2, 2, 1},
    {FilterType::Sharpen, "ImageSharpen", -100, 100, 1, 10, 10},
    {FilterType::Emboss, "ImageEmboss", 0, 100, 1, 0, 10},
    {FilterType::Rotate, "ImageRotate", 0, 360, 1, 0, 100},
    {FilterType::Brightness, "ImageBrightness", -100, 100, 1, 10, 10},
    {FilterType::Contrast, "ImageConstrast", -100, 100, 1, 10, 10},
    {FilterType::Saturation, "ImageSaturation", -100, 100, 1, 1, 10},
}};

} // namespace

// The texts are string literals, so callers must not free them; a code outside the list gets the
// default text.
const char *resultText(int result) {
    switch (result) {
    case kOk: return "done";
    case kErrEmpty: return "no picture";
    case kErrFileOpen: return "the file cannot be opened";
    case kErrFileFormat: return "the file is not a picture this program reads";
    case kErrWrite: return "the file could not be written";
    case kErrBadArgument: return "a parameter is out of range";
    case kErrDepth: return "unsupported bit depth";
    default: return "unknown error";
    }
}

int load(const std::filesystem::path &file, cv::Mat &out, int *bitsPerPixel) {
    std::error_code ec;
    // The error_code form reports a missing path as false without throwing, and directories are
    // refused here as well.
    if (!std::filesystem::is_regular_file(file, ec))
        return kErrFileOpen;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return kErrFileOpen;
    // The whole file is read into memory and decoded from there, so the path is opened by the
    // standard library and not by OpenCV.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return kErrFileFormat;
    cv::Mat m;
    try {
        // IMREAD_UNCHANGED keeps gray, alpha and 16-bit data as stored, which the steps below and
        // the reported bit depth rely on.
        m = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception &) {
        return kErrFileFormat;
    }
    if (m.empty())
        return kErrFileFormat;
    // Dividing by 256 brings 16-bit values into 0..255: 32768 becomes 128, and 65535 rounds to 256
    // and is capped at 255.
    if (m.depth() == CV_16U)
        m.convertTo(m, CV_8U, 1.0 / 256.0);
    else if (m.depth() != CV_8U)
        return kErrDepth;
    if (m.channels() == 2)
        cv::cvtColor(m, m, cv::COLOR_GRAY2BGRA); // gray + alpha: keep it 32-bit
    if (!usable(m))
        return kErrDepth;
    // Assigned after the last check, so a failed load leaves the caller's picture and bitsPerPixel
    // untouched.
    out = m;
    if (bitsPerPixel)
        *bitsPerPixel = m.channels() * 8;
    return kOk;
}

int jpegQualityFromFactor(int qualityFactor) {
    // Factor 2 is the least compression, 255 the most; spread linearly over
    // the writer's 100..1 quality scale.
    const int f = std::clamp(qualityFactor, 2, 255);
    // Factor 2 gives 100 and 255 gives 100 - 253 * 99 / 253 = 1. The program's usual 10 gives 100
    // - 792 / 253 = 97, as integer division cuts 3.13 to 3.
    return 100 - (f - 2) * 99 / 253;
}

// The format argument alone picks the encoder; the file name's extension is not looked at. Gray
// and alpha pictures are converted to three channels first, so alpha is lost in the file.
int save(const std::filesystem::path &file, const cv::Mat &picture, FileFormat format, int qualityFactor) {
    if (!usable(picture))
        return kErrEmpty;
    cv::Mat bgr;
    if (picture.channels() == 1)
        cv::cvtColor(picture, bgr, cv::COLOR_GRAY2BGR);
    else if (picture.channels() == 4)
        cv::cvtColor(picture, bgr, cv::COLOR_BGRA2BGR);
    else
        bgr = picture;
    std::vector<uint8_t> bytes;
    std::vector<int> params;
    const char *ext = ".bmp";
    if (format == FileFormat::Jpeg) {
        ext = ".jpg";
        params = {cv::IMWRITE_JPEG_QUALITY, jpegQualityFromFactor(qualityFactor)};
    }
    if (!cv::imencode(ext, bgr, bytes, params))
        return kErrWrite;
    // Write beside the target and rename, so a failed write never leaves a
    // half file in place of a good one.
    std::filesystem::path tmp = file;
    // The suffix is added to the full name, as in scan.jpg.part, which keeps the file in the
    // target's folder and lets the rename replace the target without copying data.
    tmp += ".part";
    {
        // The inner block closes the stream before the rename; Windows would refuse to rename a
        // file that is still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return kErrWrite;
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            // Closed first because an open file cannot be removed on Windows.
            out.close();
            std::filesystem::remove(tmp);
            return kErrWrite;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return kErrWrite;
    }
    return kOk;
}

int fromDib(const DibHeader &h, const uint8_t *bits, size_t bitsSize, cv::Mat &out) {
    if (h.width <= 0 || h.height == 0 || !bits)
        return kErrEmpty;
    if (h.bitCount != 24 && h.bitCount != 32)
        return kErrDepth;
    const int rows = std::abs(h.height);
    const size_t stride = dibStride(h.width, h.bitCount);
    // Each row must be present with its padding, the last one too. A 24-bit row of 3 pixels has 9
    // bytes but takes 12.
    if (bitsSize < stride * size_t(rows))
        return kErrBadArgument;
    cv::Mat m(rows, h.width, h.bitCount == 24 ? CV_8UC3 : CV_8UC4);
    const size_t rowBytes = size_t(h.width) * (h.bitCount / 8);
    for (int y = 0; y < rows; ++y) {
        // With a positive height the stored rows run upwards: of 4 rows, output row 0 comes from
        // stored row 3. Just the pixel bytes are copied, so the padding does not reach the
        // picture.
        const int src = h.height > 0 ? rows - 1 - y : y;
        std::memcpy(m.ptr(y), bits + stride * size_t(src), rowBytes);
    }
    out = m;
    return kOk;
}

int reverse(cv::Mat &picture) {
    if (!usable(picture))
        return kErrEmpty;
    // Code 1 mirrors around the vertical axis; flip() below passes 0 for the horizontal one.
    cv::flip(picture, picture, 1);
    return kOk;
}

int flip(cv::Mat &picture) {
    if (!usable(picture))
        return kErrEmpty;
    cv::flip(picture, picture, 0);
    return kOk;
}

int rotate(cv::Mat &picture, int hundredths, bool resize, uint32_t fill) {
    if (!usable(picture))
        return kErrEmpty;
    // Brings the angle into 0..35999. The remainder of a negative number is negative in C++, so
    // -9000 needs the added 36000 and becomes 27000, a quarter turn counter-clockwise.
    int a = hundredths % 36000;
    if (a < 0)
        a += 36000;
    if (a == 0)
        return kOk;
    // Quarter turns are exact moves of pixels; with resize they swap the sides.
    if (resize && a % 9000 == 0) {
        // 0 has already returned, so the last branch can only be 27000. Without resize, quarter
        // turns go through the general path below, since the picture must keep its size.
        const int code = a == 9000 ? cv::ROTATE_90_CLOCKWISE
                         : a == 18000 ? cv::ROTATE_180 : cv::ROTATE_90_COUNTERCLOCKWISE;
        cv::rotate(picture, picture, code);
        return kOk;
    }
    const double degrees = a / 100.0;
    // Pixel centres lie on whole coordinates, so the middle of 5 columns is 2 and not 2.5.
    const cv::Point2f centre((picture.cols - 1) / 2.0f, (picture.rows - 1) / 2.0f);
    // OpenCV turns counter-clockwise for positive angles on a y-down picture.
    cv::Mat rot = cv::getRotationMatrix2D(centre, -degrees, 1.0);
    cv::Size size = picture.size();
    if (resize) {
        // The bounding box of the turned picture gives the new size; 100 x 100 at 45 degrees gives
        // 141 x 141. The two lines after it shift the old centre to the new middle, here by 140 /
        // 2 - 49.5 = 20.5 pixels each way; without them the corners would be cut off.
        const cv::Rect2f box = cv::RotatedRect(cv::Point2f(), picture.size(), float(-degrees)).boundingRect2f();
        size = cv::Size(int(std::lround(box.width)), int(std::lround(box.height)));
        rot.at<double>(0, 2) += (size.width - 1) / 2.0 - centre.x;
        rot.at<double>(1, 2) += (size.height - 1) / 2.0 - centre.y;
    }
    // Fill is 0x00RRGGBB while the channels are blue, green, red, so the low byte goes first.
    // Uncovered pixels get an opaque alpha of 255, and a gray picture uses just the first value,
    // the blue byte.
    const cv::Scalar border(fill & 0xFF, (fill >> 8) & 0xFF, (fill >> 16) & 0xFF, 255);
    cv::Mat out;
    cv::warpAffine(picture, out, rot, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, border);
    // The result takes the place of the old picture, as its size may differ. Other cv::Mat objects
    // sharing the old pixels keep them.
    picture = out;
    return kOk;
}

int resize(const cv::Mat &picture, int width, int height, cv::Mat &out) {
    if (!usable(picture) || width <= 0 || height <= 0)
        return kErrEmpty;
    // One smaller side is enough to choose area averaging, so 100 x 100 to 50 x 200 uses it too.
    const bool shrink = width < picture.cols || height < picture.rows;
    cv::Mat r;
    cv::resize(picture, r, cv::Size(width, height), 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
    out = r;
    return kOk;
}

int averageFilter(cv::Mat &picture, int k) {
    if (!usable(picture))
        return kErrEmpty;
    // Size 1 is accepted as well and changes nothing, since each pixel is averaged with itself.
    if (k < 1 || k > 255)
        return kErrBadArgument;
    cv::blur(picture, picture, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    return kOk;
}

int medianFilter(cv::Mat &picture, int k) {
    if (!usable(picture))
        return kErrEmpty;
    if (k < 1 || k > 255)
        return kErrBadArgument;
    if (k == 1)
        return kOk;
    if (k % 2 == 1) {
        cv::medianBlur(picture, picture, k);
        return kOk;
    }
    // medianBlur takes odd sizes only, so even ones run plane by plane. The loop stops after three
    // planes, and alpha is merged back as it was.
    std::vector<cv::Mat> planes;
    cv::split(picture, planes);
    for (size_t c = 0; c < planes.size() && c < 3; ++c)
        medianEven(planes[c], k);
    cv::merge(planes, picture);
    return kOk;
}

int sharpen(cv::Mat &picture, int amount) {
    if (const int rc = checkAmount(picture, amount); rc != kOk)
        return rc;
    if (amount == 0)
        return kOk;
    // Unsharp masking against a 3x3 average: a positive amount adds up to
    // four times the detail, a negative one blends towards the average.
    cv::Mat blurred;
    cv::blur(picture, blurred, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    // For a pixel of 200 with a neighbourhood average of 100, amount 125 gives k = 0.5 and 1.5 *
    // 200 - 0.5 * 100 = 250. Amount -500 gives k = -0.5 and 150, and -1000 leaves the plain
    // average. Results outside 0..255 are capped by addWeighted.
    const double k = amount > 0 ? amount / 250.0 : amount / 1000.0;
    cv::addWeighted(picture, 1.0 + k, blurred, -k, 0.0, picture);
    return kOk;
}

int emboss(cv::Mat &picture, int direction, int depth) {
    if (!usable(picture))
        return kErrEmpty;
    if (direction < 0 || direction > 7 || depth < 0 || depth > 1000)
        return kErrBadArgument;
    // Direction 0 lights from the top, then clockwise in steps of 45 degrees:
    // each pixel is compared with its neighbour towards the light.
    static const int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    // The comparison needs original neighbours; reading from picture would mix in rows that are
    // already embossed.
    const cv::Mat src = picture.clone();
    const int ch = picture.channels();
    const int colours = std::min(ch, 3);
    for (int y = 0; y < picture.rows; ++y) {
        // Clamping makes an edge pixel use itself where no neighbour exists, so with direction 0
        // the top row becomes an even 128.
        const int ny = std::clamp(y + kDy[direction], 0, picture.rows - 1);
        const uint8_t *s = src.ptr<uint8_t>(y), *n = src.ptr<uint8_t>(ny);
        uint8_t *d = picture.ptr<uint8_t>(y);
        for (int x = 0; x < picture.cols; ++x) {
            const int nx = std::clamp(x + kDx[direction], 0, picture.cols - 1);
            for (int c = 0; c < colours; ++c) {
                const int diff = int(s[x * ch + c]) - int(n[nx * ch + c]);
                // A flat area gives mid gray 128. A difference of 20 at depth 50 gives 128 + 20 *
                // 50 / 100 = 138, and depth 0 turns all colour channels to 128.
                d[x * ch + c] = clamp8(128 + diff * depth / 100);
            }
        }
    }
    return kOk;
}

int changeIntensity(cv::Mat &picture, int amount) {
    if (const int rc = checkAmount(picture, amount); rc != kOk)
        return rc;
    // Scales by thousandths: amount 100 turns 200 into 220, 1000 doubles values up to the cap of
    // 255, and -1000 gives black.
    applyToColour(picture, [amount](int i) { return clamp8(i * (1000 + amount) / 1000); });
    return kOk;
}

int changeContrast(cv::Mat &picture, int amount) {
    if (const int rc = checkAmount(picture, amount); rc != kOk)
        return rc;
    // Stretches the distance from 128: amount 500 moves 100 to 128 - 42 = 86, while -1000 turns
    // every colour value into 128.
    applyToColour(picture, [amount](int i) { return clamp8(128 + (i - 128) * (1000 + amount) / 1000); });
    return kOk;
}

int changeSaturation(cv::Mat &picture, int amount) {
    if (const int rc = checkAmount(picture, amount); rc != kOk)
        return rc;
    // A gray picture has no saturation to change, so this counts as success.
    if (picture.channels() == 1)
        return kOk;
    const int ch = picture.channels();
    for (int y = 0; y < picture.rows; ++y) {
        uint8_t *p = picture.ptr<uint8_t>(y);
        for (int x = 0; x < picture.cols; ++x, p += ch) {
            // Weighted brightness in blue, green, red order; the weights add up to 1000 and the
            // 500 rounds. It is computed before the channels are overwritten. Pure red of 200
            // gives 60, and amount -500 then halves the distances: red 130, blue and green 30.
            // Alpha is not touched.
            const int gray = (p[0] * 114 + p[1] * 587 + p[2] * 299 + 500) / 1000;
            for (int c = 0; c < 3; ++c)
                p[c] = clamp8(gray + (int(p[c]) - gray) * (1000 + amount) / 1000);
        }
    }
    return kOk;
}

int invert(cv::Mat &picture) {
    if (!usable(picture))
        return kErrEmpty;
    // Applying it twice restores the picture, as 255 - (255 - i) = i.
    applyToColour(picture, [](int i) { return uint8_t(255 - i); });
    return kOk;
}

const FilterMapping *filterMapping(int type) {
    if (type < 1 || type > 8)
        return nullptr;
    // Points into the constant table, so it stays valid for the whole run and must not be freed.
    return &kMappings[size_t(type - 1)];
}

int filterParameter(const FilterMapping &m, int s) {
    // Clamping comes before the multiplication, so a position beyond the slider cannot leave the
    // operation's range: 150 for Sharpen becomes 100 and gives 1000.
    return m.multiplier * std::clamp(s, m.sliderMin, m.sliderMax);
}

int applyFilter(cv::Mat &picture, FilterType type, int parameter) {
    switch (type) {
    case FilterType::Average: return averageFilter(picture, parameter);
    case FilterType::Median: return medianFilter(picture, parameter);
    case FilterType::Sharpen: return sharpen(picture, parameter);
    case FilterType::Emboss: return emboss(picture, 0, parameter);
    case FilterType::Rotate: return rotate(picture, parameter, true, 0xFFFFFF);
    case FilterType::Brightness: return changeIntensity(picture, parameter);
    case FilterType::Contrast: return changeContrast(picture, parameter);
    case FilterType::Saturation: return changeSaturation(picture, parameter);
    }
    // Reached when an integer outside 1..8 was cast to FilterType, since the switch has no
    // default.
    return kErrBadArgument;
}

} // namespace imaging::ops
