#pragma once
// The picture operations the program's documents and the live session use,
// over OpenCV. Pictures are cv::Mat, 8 bits per channel, blue-green-red
// byte order (CV_8UC3, or CV_8UC4 with alpha last), top row first.
//
// Every operation returns an int result: 0 = done, anything else = the
// operation did not happen and the picture is unchanged.

#include <cstdint>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

namespace imaging::ops {

enum Result : int {
    kOk = 0,
    kErrEmpty = -1,       // no picture, or a size of 0
    kErrFileOpen = -2,    // the file is missing or unreadable
    kErrFileFormat = -3,  // not a picture this program reads
    kErrWrite = -4,       // the file could not be written
    kErrBadArgument = -5, // a parameter outside its range
    kErrDepth = -6,       // a bit depth the operation does not take
};

// A text for a result code, for message boxes and logs.
const char *resultText(int result);

// File formats the program writes.
enum class FileFormat { Bmp, Jpeg };

// Loads a file at its own bit depth: 8-bit gray (1 channel), 24-bit (3) or
// 32-bit (4) in blue-green-red order. bitsPerPixel receives 8, 24 or 32.
// Only the first frame of a multi-frame file is read.
int load(const std::filesystem::path &file, cv::Mat &out, int *bitsPerPixel = nullptr);

// Writes the picture at 24 bits per pixel. qualityFactor is the JPEG
// compression factor, 2 (best) to 255 (smallest); the program uses 10.
int save(const std::filesystem::path &file, const cv::Mat &picture, FileFormat format,
         int qualityFactor = 10);

// The quality 1..100 a JPEG writer is given for a compression factor 2..255.
int jpegQualityFromFactor(int qualityFactor);

// A picture from a device-independent bitmap header and its bits: bitCount
// 24 or 32, rows padded to 4 bytes, height > 0 means bottom row first
// (the header's convention), height < 0 top row first. The pixels are copied.
struct DibHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 24;
};
int fromDib(const DibHeader &header, const uint8_t *bits, size_t bitsSize, cv::Mat &out);
// Row length of a device-independent bitmap: padded to a multiple of 4 bytes.
constexpr size_t dibStride(int width, int bitCount) {
    return size_t((width * bitCount + 31) / 32) * 4;
}

// Mirrors left-right in place.
int reverse(cv::Mat &picture);
// Mirrors top-bottom in place.
int flip(cv::Mat &picture);
// Rotates clockwise by hundredths of a degree. With resize the picture grows
// to hold the whole rotated picture; otherwise it keeps its size. Uncovered
// pixels take fill (0x00RRGGBB).
int rotate(cv::Mat &picture, int hundredthsOfDegree, bool resize, uint32_t fill);
// A resampled copy of width x height (area averaging when shrinking,
// bilinear when growing).
int resize(const cv::Mat &picture, int width, int height, cv::Mat &out);

// Whole-picture filters, in place, with the parameters the image commands
// compute.
int averageFilter(cv::Mat &picture, int kernelSize);         // 3..255
int medianFilter(cv::Mat &picture, int kernelSize);          // 2..20
int sharpen(cv::Mat &picture, int amount);                   // -1000..1000
int emboss(cv::Mat &picture, int direction, int depth);      // direction 0..7, depth 0..1000
int changeIntensity(cv::Mat &picture, int amount);           // -1000..1000
int changeContrast(cv::Mat &picture, int amount);            // -1000..1000
int changeSaturation(cv::Mat &picture, int amount);          // -1000..1000
int invert(cv::Mat &picture);

// The image commands' preview dialog: per operation type 1..8, the slider
// range, its start position, the parameter used before the slider moves, and
// the parameter a slider position gives.
enum class FilterType {
    Average = 1,
    Median = 2,
    Sharpen = 3,
    Emboss = 4,
    Rotate = 5,
    Brightness = 6,
    Contrast = 7,
    Saturation = 8,
};
struct FilterMapping {
    FilterType type;
    const char *caption; // the dialog caption's name for the type
    int sliderMin;
    int sliderMax;
    int sliderStart;
    int initialParameter;
    int multiplier; // parameter = multiplier * slider position
};
// Null for a type outside 1..8.
const FilterMapping *filterMapping(int type);
int filterParameter(const FilterMapping &mapping, int sliderPosition);
// Runs the type's operation with its parameter (rotation with the resize
// flag and a white fill, emboss in direction 0).
int applyFilter(cv::Mat &picture, FilterType type, int parameter);

} // namespace imaging::ops
