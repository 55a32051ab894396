#pragma once
// The live picture's pipeline stages on the 32-bit working buffer (bytes
// blue, green, red, alpha; rows of width * 4): the realtime filter, the
// logic operation with a mask image, and the overlay marker geometry.
// The filters never change the alpha byte.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace live {

enum LiveFilter : int {
    FilterNone = 0,
    FilterGray = 1,
    FilterBinary = 2,
    FilterNegative = 3,
    FilterSharpen = 4,
    FilterEmboss = 5,
    FilterDenoise = 6,
    FilterEqualize = 7,
};

enum LogicOp : int {
    LogicNone = 0,
    LogicAnd = 1,
    LogicOr = 2,
    LogicXor = 3,
    LogicAdd = 4,
    LogicSub = 5,
    LogicMultiply = 6,
    LogicDivide = 7,
};

enum MarkerType : int {
    MarkerNone = 0,
    MarkerCrosshair = 1,
    MarkerGrid = 2,
    MarkerCircles = 3,
};

// The mask: 24-bit, three bytes per pixel (blue, green, red), rows padded
// to a multiple of 4 bytes, top row first.
struct LiveMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    static size_t strideFor(int width) { return size_t((width * 24 + 31) / 32) * 4; }
    size_t stride() const { return strideFor(width); }
};

// Builds a mask from a loaded picture: bitsPerPixel 24 takes bytes 0, 1, 2
// of each pixel as they are, 32 takes the source's bytes 2, 1, 0 (the alpha
// is dropped). Rows are given top first with srcStride bytes each.
// Null for any other depth or an empty picture.
std::shared_ptr<const LiveMask> makeMask(const uint8_t *src, int width, int height, size_t srcStride,
                                         int bitsPerPixel);

// Mask loading result.
enum class MaskLoad { Loaded, NotLoaded, WrongDepth };
// Loads a mask image file (BMP, JPEG, ...). Any depth other than 24 or 32
// bits gives WrongDepth; a file that does not load gives NotLoaded.
MaskLoad loadMaskFile(const std::string &path, std::shared_ptr<const LiveMask> &out);

// The stages themselves, in place.
void applyFilter(uint8_t *buf, int w, int h, LiveFilter filter, int threshold);
void applyLogic(uint8_t *buf, int w, int h, LogicOp op, const LiveMask *mask);

// Gray value of the gray and binary filters.
inline int grayValue(int blue, int green, int red) { return (30 * blue + 59 * green + 11 * red + 50) / 100; }

// Settings of the pipeline, written by the user-interface thread and read
// by the streaming thread once per frame. Plain values are atomics; the
// mask is shared so that replacing it never frees pixels a frame is still
// combining with.
class LivePipeline {
public:
    LiveFilter filter() const { return LiveFilter(filter_.load(std::memory_order_relaxed)); }
    int threshold() const { return threshold_.load(std::memory_order_relaxed); }
    LogicOp logicOp() const { return LogicOp(logic_.load(std::memory_order_relaxed)); }

    void setFilter(LiveFilter f) { filter_.store(f, std::memory_order_relaxed); }
    // Choosing the active filter again turns it off.
    void toggleFilter(LiveFilter f) { setFilter(filter() == f ? FilterNone : f); }
    void setThreshold(int t) { threshold_.store(t < 0 ? 0 : t > 255 ? 255 : t, std::memory_order_relaxed); }
    void setLogicOp(LogicOp op) { logic_.store(op, std::memory_order_relaxed); }
    void toggleLogicOp(LogicOp op) { setLogicOp(logicOp() == op ? LogicNone : op); }

    // Replaces the mask and switches the logic operation off.
    void setMask(std::shared_ptr<const LiveMask> mask);
    std::shared_ptr<const LiveMask> mask() const;
    bool hasMask() const { return mask() != nullptr; }

    // Filter, then logic operation, on one frame (streaming thread, or the
    // user-interface thread for a still capture).
    void run(uint8_t *buf, int w, int h) const;

private:
    std::atomic<int> filter_{FilterNone};
    std::atomic<int> threshold_{128};
    std::atomic<int> logic_{LogicNone};
    mutable std::mutex maskLock_;
    std::shared_ptr<const LiveMask> mask_;
};

// ---------------------------------------------------------------- markers

// COLORREF (0x00BBGGRR) of a MarkerColor setting 0..7; fallback otherwise.
uint32_t markerColourRef(int markerColor, uint32_t fallback);
// The eight colours of the marker list, as COLORREF.
extern const uint32_t kMarkerColours[8];

struct MarkerLine {
    int x1, y1, x2, y2;
};
struct MarkerCircle {
    int cx, cy, r;
};
struct MarkerShapes {
    std::vector<MarkerLine> lines;
    std::vector<MarkerCircle> circles;
};
struct MarkerUnits {
    int ruler = 5;
    int grid = 40;
    int circle = 40;
};

// What the marker draws on a dw x dh drawing of the frame shown at scale
// (drawing width / frame width).
MarkerShapes markerShapes(MarkerType type, int dw, int dh, float scale, const MarkerUnits &units);

} // namespace live
