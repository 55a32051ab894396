/*
 * Checks the pixel work of the live picture on frames small enough to compute by hand. The filter
 * and logic tests build a Frame, run applyFilter or applyLogic on its bytes in place and compare
 * single pixels; the mask tests check what makeMask and loadMaskFile store. The Pipeline tests
 * then cover what LivePipeline adds: the chosen filter, threshold, mask and operation, and the
 * order in which run() applies them. The last one shares a pipeline between two threads. Alpha
 * often has an unusual value, so that a change to it would show.
 */
#include "live/live_pipeline.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

#include "imaging/ops/image_ops.h"

#include <gtest/gtest.h>

using namespace live;

namespace {

// One pixel in the memory order of the frame: blue, green, red, alpha. The comparison includes
// alpha, so EXPECT_EQ also proves that a filter left it alone.
struct Px {
    uint8_t b, g, r, a;
    bool operator==(const Px &o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};
// Lets a failed check print the pixel. The casts to int matter, since a uint8_t would be written
// as a character.
std::ostream &operator<<(std::ostream &os, const Px &p) {
    return os << "(" << int(p.b) << "," << int(p.g) << "," << int(p.r) << "," << int(p.a) << ")";
}

// A small frame of w x h pixels.
struct Frame {
    int w, h;
    std::vector<uint8_t> bytes;
    // Rows are packed with no padding, 4 bytes per pixel. The factors are widened to size_t before
    // they are multiplied, so the product isn't computed in int.
    Frame(int w_, int h_, Px fill = {0, 0, 0, 255}) : w(w_), h(h_), bytes(size_t(w_) * size_t(h_) * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, fill);
    }
    Px at(int x, int y) const {
        // Row first, then column, then 4 bytes per pixel: in a frame 4 wide, pixel (2,1) starts at
        // byte (1*4 + 2)*4 = 24. There is no range check; callers must stay inside the frame.
        const uint8_t *p = &bytes[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, Px v) {
        uint8_t *p = &bytes[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = v.b;
        p[1] = v.g;
        p[2] = v.r;
        p[3] = v.a;
    }
    // Filters the bytes in place, so a test that needs the old picture has to note its values
    // first. Only the FilterBinary cases depend on the threshold.
    void filter(LiveFilter f, int threshold = 128) { applyFilter(bytes.data(), w, h, f, threshold); }
};

// Makes a mask of a single colour from packed 24-bit rows. src is gone when the function returns,
// so the mask has to hold its own pixels.
std::shared_ptr<const LiveMask> flatMask(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    std::vector<uint8_t> src(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < src.size(); i += 3) {
        src[i] = b;
        src[i + 1] = g;
        src[i + 2] = r;
    }
    return makeMask(src.data(), w, h, size_t(w) * 3, 24);
}

} // namespace

// One pixel through a point filter.
struct PointCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char *name;
    LiveFilter filter;
    int threshold;
    Px in, out;
};

class PointFilters : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointFilters, GiveTheHandComputedPixel) {
    const PointCase &c = GetParam();
    // A single pixel is enough, because a point filter reads no neighbours.
    Frame f(1, 1, c.in);
    f.filter(c.filter, c.threshold);
    EXPECT_EQ(f.at(0, 0), c.out);
}

// Grey is (30*b + 59*g + 11*r + 50)/100 in whole numbers, the 50 rounding to nearest: blue 255
// gives 7700/100 = 77, red 255 gives 2855/100 = 28. In BinaryThreshold0 blue 1 gives 80/100 = 0,
// which is not above 0, so the pixel turns black.
INSTANTIATE_TEST_SUITE_P(Table, PointFilters, ::testing::Values(
    // Blue weighs 30, red 11.
    PointCase{"GrayOfBlue", FilterGray, 0, {255, 0, 0, 9}, {77, 77, 77, 9}},
    PointCase{"GrayOfRed", FilterGray, 0, {0, 0, 255, 9}, {28, 28, 28, 9}},
    PointCase{"GrayOfGreen", FilterGray, 0, {0, 255, 0, 9}, {150, 150, 150, 9}},
    // v = (30*100 + 59*150 + 11*200 + 50)/100 = 141
    PointCase{"GrayMixed", FilterGray, 0, {100, 150, 200, 9}, {141, 141, 141, 9}},
    // v = 128 exactly: not above the threshold.
    PointCase{"BinaryAtThreshold", FilterBinary, 128, {128, 128, 128, 9}, {0, 0, 0, 9}},
    PointCase{"BinaryAbove", FilterBinary, 128, {129, 129, 129, 9}, {255, 255, 255, 9}},
    PointCase{"BinaryThreshold0", FilterBinary, 0, {1, 0, 0, 9}, {0, 0, 0, 9}},
    PointCase{"Negative", FilterNegative, 0, {0, 100, 255, 9}, {255, 155, 0, 9}},
    PointCase{"NoneKeeps", FilterNone, 0, {1, 2, 3, 4}, {1, 2, 3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Convolution, SharpenCentreAndBordersKept) {
    Frame f(3, 3, {10, 10, 10, 200});
    f.set(1, 1, {20, 100, 0, 200});
    f.filter(FilterSharpen);
    // 9*20 - 8*10 = 100; 9*100 - 80 = 820 -> 255; 9*0 - 80 -> 0
    EXPECT_EQ(f.at(1, 1), (Px{100, 255, 0, 200}));
    // Border pixels lack some of their eight neighbours and are copied unchanged.
    EXPECT_EQ(f.at(0, 0), (Px{10, 10, 10, 200}));
    EXPECT_EQ(f.at(2, 1), (Px{10, 10, 10, 200}));
}

TEST(Convolution, SharpenReadsTheUnfilteredCopy) {
    // 4x3: the two inner pixels are neighbours; each must see the other's
    // old value.
    Frame f(4, 3, {10, 10, 10, 255});
    f.set(1, 1, {50, 50, 50, 255});
    f.filter(FilterSharpen);
    // (1,1): 9*50 - 7*10 - 10 (its right neighbour, old 10) = 370 -> 255
    EXPECT_EQ(f.at(1, 1).b, 255);
    // (2,1): 9*10 - 7*10 - 50 = -30 -> 0
    EXPECT_EQ(f.at(2, 1).b, 0);
}

// The weights add up to 16. Adding 7 rather than 8 before the division rounds an exact half down:
// a sum of 8 gives 15/16 = 0, a sum of 9 gives 16/16 = 1.
TEST(Convolution, DenoiseRoundsWithSeven) {
    Frame f(3, 3, {0, 0, 0, 255});
    f.set(1, 1, {2, 3, 255, 255});
    f.set(0, 0, {1, 0, 0, 255});
    f.filter(FilterDenoise);
    // blue: (4*2 + 1*1 + 7)/16 = 1; green: (12+7)/16 = 1; red: (1020+7)/16 = 64
    EXPECT_EQ(f.at(1, 1), (Px{1, 1, 64, 255}));
    EXPECT_EQ(f.at(0, 0), (Px{1, 0, 0, 255}));
}

// In a 2x2 frame no pixel has all eight neighbours, so both filters have nothing to compute and
// must not read past the edge.
TEST(Convolution, TinyFramesAreLeftAlone) {
    Frame f(2, 2, {5, 5, 5, 255});
    f.filter(FilterSharpen);
    f.filter(FilterDenoise);
    EXPECT_EQ(f.at(1, 1), (Px{5, 5, 5, 255}));
}

// Each pixel becomes itself minus its lower-right neighbour plus 128. A negative result turns into
// 255, not 0: here 0 - 255 + 128 = -127.
TEST(Emboss, NegativeDifferenceTurnsWhite) {
    Frame f(2, 2, {0, 0, 0, 255});
    f.set(1, 1, {255, 255, 255, 255});
    f.filter(FilterEmboss);
    // 0 - 255 + 128 < 0 -> 255
    EXPECT_EQ(f.at(0, 0), (Px{255, 255, 255, 255}));
    // Last row and column unchanged.
    EXPECT_EQ(f.at(1, 1), (Px{255, 255, 255, 255}));
    // (1,0) lies in the last column and has no lower-right neighbour, so it keeps its value.
    EXPECT_EQ(f.at(1, 0), (Px{0, 0, 0, 255}));
}

TEST(Emboss, InRangeValuesAndTheClampAt255) {
    Frame f(3, 2, {100, 100, 100, 255});
    // Green lands exactly on 255, the highest value that needs no clamping, and red one below it.
    f.set(0, 0, {100, 227, 226, 255});
    f.set(1, 1, {90, 100, 100, 255});
    f.filter(FilterEmboss);
    // (0,0) vs (1,1): b 100-90+128 = 138; g 227-100+128 = 255 -> 255; r 226-100+128 = 254
    EXPECT_EQ(f.at(0, 0), (Px{138, 255, 254, 255}));
    // (1,0) vs (2,1) = 100: 128
    EXPECT_EQ(f.at(1, 0), (Px{128, 128, 128, 255}));
}

TEST(Emboss, UsesUnchangedLowerRightNeighbour) {
    // Column of 3 in a 2-wide frame: (0,0) uses (1,1), which is in the last
    // column and never changes; (0,1) uses (1,2).
    Frame f(2, 3, {0, 0, 0, 255});
    f.set(1, 1, {10, 10, 10, 255});
    f.set(0, 1, {50, 50, 50, 255});
    f.filter(FilterEmboss);
    EXPECT_EQ(f.at(0, 0).b, 118); // 0 - 10 + 128
    EXPECT_EQ(f.at(0, 1).b, 178); // 50 - 0 + 128
}

// A level maps to the count of pixels at or below it, times 255, divided by the number of pixels,
// rounded down.
TEST(Equalize, SpreadsTwoLevels) {
    // Gray levels: two pixels of 0 and two of 100 (all channels equal, so
    // gray = value). Cumulative: level 0 -> 2*255/4 = 127; 100 -> 255.
    Frame f(2, 2, {0, 0, 0, 255});
    f.set(1, 0, {100, 100, 100, 255});
    f.set(1, 1, {100, 100, 100, 255});
    f.filter(FilterEqualize);
    EXPECT_EQ(f.at(0, 0), (Px{127, 127, 127, 255}));
    EXPECT_EQ(f.at(1, 0), (Px{255, 255, 255, 255}));
}

TEST(Equalize, AddsTheDifferenceToEachChannelWithClamp) {
    // One pixel: blue 200 green 0 red 0 -> gray 0.299*200 = 59.8 -> 59.
    // Single level maps to 255: diff 196; blue clamps at 255, others 196.
    Frame f(1, 1, {200, 0, 0, 77});
    f.filter(FilterEqualize);
    EXPECT_EQ(f.at(0, 0), (Px{255, 196, 196, 77}));
}

struct LogicCase {
    const char *name;
    LogicOp op;
    // Frame byte, mask byte and expected result, each used for blue, green and red alike.
    uint8_t f, m, out;
};

class LogicOps : public ::testing::TestWithParam<LogicCase> {};

TEST_P(LogicOps, CombineEachColourByte) {
    const LogicCase &c = GetParam();
    // Alpha 42 has to come back unchanged, as the operations work on the three colour bytes only.
    Frame f(1, 1, {c.f, c.f, c.f, 42});
    auto mask = flatMask(1, 1, c.m, c.m, c.m);
    applyLogic(f.bytes.data(), 1, 1, c.op, mask.get());
    EXPECT_EQ(f.at(0, 0), (Px{c.out, c.out, c.out, 42}));
}

// Add is the mean, (255 + 2)/2 = 128; Multiply divides by 255, so 200*128/255 = 100.39 gives 100;
// Divide by 0 gives 255. With LogicNone the result is 0 and not the frame's 7, so applyLogic
// itself doesn't skip that operation.
INSTANTIATE_TEST_SUITE_P(Table, LogicOps, ::testing::Values(
    LogicCase{"And", LogicAnd, 0xF0, 0x3C, 0x30}, LogicCase{"Or", LogicOr, 0xF0, 0x0C, 0xFC},
    LogicCase{"Xor", LogicXor, 0xFF, 0x0F, 0xF0}, LogicCase{"AddRoundsDown", LogicAdd, 255, 2, 128},
    LogicCase{"SubAbsolute", LogicSub, 10, 30, 20}, LogicCase{"Sub", LogicSub, 30, 10, 20},
    LogicCase{"MultiplyWhite", LogicMultiply, 123, 255, 123}, LogicCase{"MultiplyBlack", LogicMultiply, 123, 0, 0},
    LogicCase{"MultiplyRoundsDown", LogicMultiply, 200, 128, 100},
    LogicCase{"Divide", LogicDivide, 200, 3, 66}, LogicCase{"DivideByZero", LogicDivide, 7, 0, 255},
    LogicCase{"None", LogicNone, 7, 0, 7}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Logic, OnlyTheTopLeftOverlapChanges) {
    Frame f(4, 4, {100, 100, 100, 255});
    auto mask = flatMask(2, 2, 0, 0, 0); // rows of 6 bytes padded to 8
    // The padding matters to the reader of the mask: row y starts at y*stride(), not at y*width*3.
    ASSERT_EQ(mask->stride(), 8u);
    applyLogic(f.bytes.data(), 4, 4, LogicAnd, mask.get());
    EXPECT_EQ(f.at(0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(f.at(1, 1), (Px{0, 0, 0, 255}));
    EXPECT_EQ(f.at(2, 0), (Px{100, 100, 100, 255}));
    EXPECT_EQ(f.at(0, 2), (Px{100, 100, 100, 255}));
}

TEST(Logic, MaskBiggerThanFrameTouchesOnlyTheFrame) {
    Frame f(2, 1, {100, 100, 100, 255});
    // The mask is larger both ways, so the loop has to stop at the frame's edge. Halves are
    // dropped: (100+1)/2 = 50, (100+2)/2 = 51, (100+3)/2 = 51.
    auto mask = flatMask(5, 3, 1, 2, 3);
    applyLogic(f.bytes.data(), 2, 1, LogicAdd, mask.get());
    EXPECT_EQ(f.at(1, 0), (Px{50, 51, 51, 255}));
}

TEST(Mask, ThirtyTwoBitSourceStoresBytesTwoOneZero) {
    const uint8_t src[] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto m = makeMask(src, 2, 1, 8, 32);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pixels[0], 3);
    EXPECT_EQ(m->pixels[1], 2);
    EXPECT_EQ(m->pixels[2], 1);
    // The second pixel follows after three bytes, so the source's fourth byte is dropped.
    EXPECT_EQ(m->pixels[3], 7);
    // A depth of 8 bits or a width of 0 gives a null pointer instead of an empty mask, so callers
    // have to test the result.
    EXPECT_EQ(makeMask(src, 2, 1, 8, 8), nullptr);
    EXPECT_EQ(makeMask(src, 0, 1, 8, 24), nullptr);
}

TEST(Mask, LoadingAFileChecksItsDepth) {
    // The process id in the folder name keeps test programs that run side by side out of each
    // other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("live_mask_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    cv::Mat gray(2, 2, CV_8UC1, cv::Scalar(9));
    ASSERT_TRUE(cv::imwrite((dir / "gray8.png").string(), gray));
    cv::Mat colour(2, 3, CV_8UC3, cv::Scalar(0, 0, 255)); // red
    colour.at<cv::Vec3b>(1, 0) = cv::Vec3b(255, 0, 0);    // bottom-left blue
    ASSERT_EQ(imaging::ops::save(dir / "mask3x2.bmp", colour, imaging::ops::FileFormat::Bmp), 0);

    std::shared_ptr<const LiveMask> m;
    EXPECT_EQ(loadMaskFile((dir / "missing.bmp").string(), m), MaskLoad::NotLoaded);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(loadMaskFile((dir / "gray8.png").string(), m), MaskLoad::WrongDepth);
    // After either kind of failure the output pointer is null; the return value tells a file that
    // couldn't be read from one of the wrong depth.
    EXPECT_EQ(m, nullptr);
    ASSERT_EQ(loadMaskFile((dir / "mask3x2.bmp").string(), m), MaskLoad::Loaded);
    ASSERT_EQ(m->width, 3);
    ASSERT_EQ(m->height, 2);
    // A bitmap is read top row first: top-left red, bottom-left blue.
    EXPECT_EQ(m->pixels[0], 0);
    EXPECT_EQ(m->pixels[2], 255);
    // The second row begins at stride(), which for 3 pixels is 9 bytes rounded up to 12. Pixels
    // are stored blue first.
    EXPECT_EQ(m->pixels[m->stride() + 0], 255);
    EXPECT_EQ(m->pixels[m->stride() + 2], 0);
    std::filesystem::remove_all(dir);
}

TEST(Pipeline, TogglingTheSameFilterTurnsItOff) {
    LivePipeline p;
    p.toggleFilter(FilterGray);
    EXPECT_EQ(p.filter(), FilterGray);
    p.toggleFilter(FilterNegative);
    EXPECT_EQ(p.filter(), FilterNegative);
    p.toggleFilter(FilterNegative);
    EXPECT_EQ(p.filter(), FilterNone);
    EXPECT_EQ(p.threshold(), 128);
    // Thresholds above the byte range are clamped, so 300 becomes 255.
    p.setThreshold(300);
    EXPECT_EQ(p.threshold(), 255);
}

TEST(Pipeline, LoadingAMaskSwitchesTheLogicOff) {
    LivePipeline p;
    p.setMask(flatMask(1, 1, 0, 0, 0));
    // The operation is set after the first mask, because setMask puts it back to LogicNone. The
    // second setMask shows that an operation chosen for one mask isn't carried over to the next.
    p.setLogicOp(LogicAnd);
    p.setMask(flatMask(1, 1, 9, 9, 9));
    EXPECT_EQ(p.logicOp(), LogicNone);
    EXPECT_TRUE(p.hasMask());
}

TEST(Pipeline, FilterRunsBeforeLogic) {
    LivePipeline p;
    p.setMask(flatMask(1, 1, 0x0F, 0x0F, 0x0F));
    p.setLogicOp(LogicAnd);
    p.setFilter(FilterNegative);
    Frame f(1, 1, {0x00, 0x00, 0x00, 255});
    p.run(f.bytes.data(), 1, 1);
    // The result tells the order: negative first gives 0xFF & 0x0F = 0x0F, while logic first would
    // give 0x00 & 0x0F = 0 and then 0xFF.
    EXPECT_EQ(f.at(0, 0), (Px{0x0F, 0x0F, 0x0F, 255})); // ~0 & 0x0F
}

// The streaming thread combines frames with the mask while the user
// interface replaces it; the old mask must stay alive until the frame that
// uses it is done (run under AddressSanitizer and ThreadSanitizer).
TEST(Pipeline, ReplacingTheMaskWhileFramesRunIsSafe) {
    LivePipeline p;
    p.setMask(flatMask(64, 64, 1, 1, 1));
    std::atomic<bool> stop{false};
    std::thread stream([&] {
        // The frame belongs to the streaming thread alone; only the pipeline and the stop flag are
        // shared.
        Frame f(64, 64, {200, 200, 200, 255});
        while (!stop.load()) {
            p.run(f.bytes.data(), f.w, f.h);
        }
    });
    for (int i = 0; i < 300; ++i) {
        // Widths run from 64 down to 33 and heights from 64 down to 49, so successive masks differ
        // in size and a frame that mixed an old size with new pixels would read out of bounds.
        p.setMask(flatMask(64 - i % 32, 64 - i % 16, uint8_t(i), 3, 4));
        // Set again in each round, since the setMask above switched it off; otherwise the mask
        // would hardly be read. The value cycles through 1..7.
        p.setLogicOp(LogicOp(1 + i % 7));
        p.setFilter(LiveFilter(i % 8));
        p.setThreshold(i % 256);
    }
    stop = true;
    // The flag must be set before join(), or the loop would never end. The join comes before p
    // goes out of scope, because the thread uses it by reference.
    stream.join();
    // No pixel is compared, as the mix of settings seen by a frame depends on timing. The test
    // passes by finishing without a crash or a sanitizer report.
    SUCCEED();
}
