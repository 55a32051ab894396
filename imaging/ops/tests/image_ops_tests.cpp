/*
 * Checks the picture operations on small in-memory pictures whose expected pixels can be worked
 * out by hand. Most operations change the cv::Mat they are given and return a code, so a test
 * builds its input, asserts kOk and only then reads pixels; where the original is needed again, it
 * is rebuilt or cloned beforehand. The file tests write into a scratch directory that lasts for
 * one test. The last tests tie slider positions to operation parameters and run operations through
 * the common dispatcher.
 */
#include "imaging/ops/image_ops.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace fs = std::filesystem;
using namespace imaging::ops;

namespace {

// A 3x2 BGR picture with distinct pixels: value of channel c at (x, y) is
// 10*(y*3+x) + c.
cv::Mat numbered(int w = 3, int h = 2) {
    // The row stride is w, so the 5x3 picture counts on as evenly as the default one. Values stay
    // distinct up to 26 pixels (10*25+2 = 252); beyond that the cast to uint8_t wraps.
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                m.at<cv::Vec3b>(y, x)[c] = uint8_t(10 * (y * w + x) + c);
    return m;
}

// Owns a scratch directory for the length of a scope. The process id keeps parallel test processes
// apart, but two instances alive in one process would share the path, and the first destroyed
// would delete the other's files.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("ops_tests_" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

} // namespace

TEST(Geometry, ReverseMirrorsLeftRight) {
    cv::Mat m = numbered();
    ASSERT_EQ(reverse(m), kOk);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), numbered().at<cv::Vec3b>(0, 2));
    EXPECT_EQ(m.at<cv::Vec3b>(1, 2), numbered().at<cv::Vec3b>(1, 0));
}

TEST(Geometry, FlipMirrorsTopBottom) {
    cv::Mat m = numbered();
    ASSERT_EQ(flip(m), kOk);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 1), numbered().at<cv::Vec3b>(1, 1));
}

// Angles are in hundredths of a degree, so 9000 is a quarter turn. The size is asserted first
// because the pixel reads below are only in range once the picture has become 2x3.
TEST(Geometry, RotateQuarterIsClockwiseAndGrows) {
    cv::Mat m = numbered(); // 3 wide, 2 high
    ASSERT_EQ(rotate(m, 9000, true, 0xFFFFFF), kOk);
    ASSERT_EQ(m.cols, 2);
    ASSERT_EQ(m.rows, 3);
    // Clockwise: the bottom-left pixel comes to the top-left.
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), numbered().at<cv::Vec3b>(1, 0));
    EXPECT_EQ(m.at<cv::Vec3b>(0, 1), numbered().at<cv::Vec3b>(0, 0));
}

// The diagonal of a 100x100 square is about 141.4, and the tolerance of 1 accepts rounding either
// way. Pixel (70, 70) is the centre of the grown picture, which stays black.
TEST(Geometry, Rotate45GrowsAndFillsCorners) {
    cv::Mat m(100, 100, CV_8UC3, cv::Scalar(0, 0, 0));
    ASSERT_EQ(rotate(m, 4500, true, 0x0000FF), kOk);
    EXPECT_NEAR(m.cols, 141, 1);
    EXPECT_NEAR(m.rows, 141, 1);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0)); // fill 0x0000FF is blue
    EXPECT_EQ(m.at<cv::Vec3b>(70, 70), cv::Vec3b(0, 0, 0));
}

TEST(Geometry, RotateWithoutResizeKeepsSize) {
    cv::Mat m(40, 60, CV_8UC3, cv::Scalar(9, 9, 9));
    ASSERT_EQ(rotate(m, 3000, false, 0xFFFFFF), kOk);
    EXPECT_EQ(m.size(), cv::Size(60, 40));
    // The corner lies 30 left of and 20 above the centre; turned back by 30 degrees in either
    // direction it falls outside the 60x40 source, so it must show the fill.
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
}

TEST(Geometry, ResizeAveragesWhenShrinking) {
    cv::Mat m(2, 2, CV_8UC1);
    m.at<uint8_t>(0, 0) = 0;
    m.at<uint8_t>(0, 1) = 100;
    m.at<uint8_t>(1, 0) = 200;
    m.at<uint8_t>(1, 1) = 100;
    cv::Mat out;
    ASSERT_EQ(resize(m, 1, 1, out), kOk);
    // (0+100+200+100)/4 = 100, so all four source pixels count equally.
    EXPECT_EQ(out.at<uint8_t>(0, 0), 100);
    EXPECT_EQ(resize(m, 0, 1, out), kErrEmpty);
}

TEST(Dib, BottomUpRowsArePutTopFirstAndPaddingSkipped) {
    // 1x2, 24-bit: each row is 3 bytes + 1 padding.
    const uint8_t bits[] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    cv::Mat m;
    ASSERT_EQ(fromDib({1, 2, 24}, bits, sizeof bits, m), kOk);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(4, 5, 6));
    EXPECT_EQ(m.at<cv::Vec3b>(1, 0), cv::Vec3b(1, 2, 3));
    // A negative height marks rows stored top first, so the same bytes now come out in their
    // stored order.
    ASSERT_EQ(fromDib({1, -2, 24}, bits, sizeof bits, m), kOk);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
}

// Two padded 24-bit rows need 8 bytes and only 4 are given. The 16-bit case does fit in 4 bytes,
// which leaves the depth as its only reason for refusal.
TEST(Dib, ShortBitsAndOddDepthsAreRefused) {
    const uint8_t bits[4] = {};
    cv::Mat m;
    EXPECT_EQ(fromDib({1, 2, 24}, bits, sizeof bits, m), kErrBadArgument);
    EXPECT_EQ(fromDib({1, 1, 16}, bits, sizeof bits, m), kErrDepth);
    EXPECT_EQ(fromDib({0, 1, 24}, bits, sizeof bits, m), kErrEmpty);
    EXPECT_TRUE(m.empty());
}

TEST(Files, BmpRoundTripIsExactAndLoadsAt24Bits) {
    TempDir dir;
    cv::Mat m = numbered(5, 3);
    ASSERT_EQ(save(dir.path / "a.bmp", m, FileFormat::Bmp), kOk);
    cv::Mat back;
    int bpp = 0;
    ASSERT_EQ(load(dir.path / "a.bmp", back, &bpp), kOk);
    EXPECT_EQ(bpp, 24);
    // NORM_INF is the largest difference in any channel, so 0.0 means every byte matches. Five
    // pixels make 15 bytes a row, so the BMP row padding is exercised too.
    EXPECT_EQ(cv::norm(back, m, cv::NORM_INF), 0.0);
}

TEST(Files, JpegIsWrittenAt24BitsFromA32BitPicture) {
    TempDir dir;
    cv::Mat m(16, 16, CV_8UC4, cv::Scalar(40, 120, 200, 255));
    ASSERT_EQ(save(dir.path / "a.jpg", m, FileFormat::Jpeg, 10), kOk);
    cv::Mat back;
    int bpp = 0;
    ASSERT_EQ(load(dir.path / "a.jpg", back, &bpp), kOk);
    EXPECT_EQ(bpp, 24);
    // A flat colour loses little in JPEG, hence the small tolerance of 3. cv::norm needs equal
    // types, so the expected picture has three channels, without the alpha.
    EXPECT_LE(cv::norm(back, cv::Mat(back.size(), CV_8UC3, cv::Scalar(40, 120, 200)), cv::NORM_INF), 3.0);
}

TEST(Files, BadFilesGiveCodesAndLeaveThePicture) {
    TempDir dir;
    cv::Mat keep = numbered();
    EXPECT_EQ(load(dir.path / "missing.bmp", keep), kErrFileOpen);
    // The temporary stream closes at the end of the statement, so the text is on disk before load
    // reads it.
    std::ofstream(dir.path / "junk.jpg") << "not a picture";
    EXPECT_EQ(load(dir.path / "junk.jpg", keep), kErrFileFormat);
    std::ofstream(dir.path / "empty.bmp");
    EXPECT_EQ(load(dir.path / "empty.bmp", keep), kErrFileFormat);
    EXPECT_EQ(keep.size(), cv::Size(3, 2));
    EXPECT_EQ(save(dir.path / "nodir" / "x.bmp", keep, FileFormat::Bmp), kErrWrite);
    EXPECT_EQ(save(dir.path / "e.bmp", cv::Mat(), FileFormat::Bmp), kErrEmpty);
}

// The scales run in opposite directions: a small factor means high quality.
TEST(Files, QualityFactorMapsOntoWriterScale) {
    EXPECT_EQ(jpegQualityFromFactor(2), 100);
    EXPECT_EQ(jpegQualityFromFactor(255), 1);
    EXPECT_GT(jpegQualityFromFactor(10), 90);
}

TEST(Filters, InvertKeepsAlpha) {
    cv::Mat m(1, 1, CV_8UC4, cv::Scalar(0, 100, 255, 77));
    ASSERT_EQ(invert(m), kOk);
    EXPECT_EQ(m.at<cv::Vec4b>(0, 0), cv::Vec4b(255, 155, 0, 77));
}

TEST(Filters, AverageOf3x3IsTheMeanAtTheCentre) {
    cv::Mat m(3, 3, CV_8UC1, cv::Scalar(0));
    m.at<uint8_t>(1, 1) = 90;
    ASSERT_EQ(averageFilter(m, 3), kOk);
    EXPECT_EQ(m.at<uint8_t>(1, 1), 10);
}

TEST(Filters, MedianOf2TakesTheLowerMiddleOfItsWindow) {
    // Window of (x, y) covers (x-1..x, y-1..y), edges replicated.
    cv::Mat m = (cv::Mat_<uint8_t>(2, 2) << 10, 20, 30, 40);
    cv::Mat bgr;
    cv::cvtColor(m, bgr, cv::COLOR_GRAY2BGR);
    ASSERT_EQ(medianFilter(bgr, 2), kOk);
    // (1,1): window {10,20,30,40} -> lower middle 20.
    EXPECT_EQ(bgr.at<cv::Vec3b>(1, 1), cv::Vec3b(20, 20, 20));
    // (0,0): window all 10.
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 0)[0], 10);
    // (1,0): window {10,20,10,20} -> 10.
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 1)[0], 10);
}

// Eight of the nine window values are 50, so the middle one is 50; an average would give about 73.
TEST(Filters, MedianOf3RemovesASpeck) {
    cv::Mat m(5, 5, CV_8UC3, cv::Scalar(50, 50, 50));
    m.at<cv::Vec3b>(2, 2) = cv::Vec3b(255, 255, 255);
    ASSERT_EQ(medianFilter(m, 3), kOk);
    EXPECT_EQ(m.at<cv::Vec3b>(2, 2), cv::Vec3b(50, 50, 50));
}

// One row of the point filter table. The name becomes part of the test's name, so it must be
// unique and hold only characters GoogleTest accepts there.
struct PointCase {
    const char *name;
    int (*op)(cv::Mat &, int);
    int amount;
    uint8_t in;
    uint8_t out;
};

class PointFilters : public ::testing::TestWithParam<PointCase> {};

// The fourth channel holds 200 before and after, so each row also checks that alpha is left alone.
TEST_P(PointFilters, MapOneValue) {
    const PointCase &c = GetParam();
    cv::Mat m(1, 1, CV_8UC4, cv::Scalar(c.in, c.in, c.in, 200));
    ASSERT_EQ(c.op(m, c.amount), kOk);
    EXPECT_EQ(m.at<cv::Vec4b>(0, 0), cv::Vec4b(c.out, c.out, c.out, 200));
}

// Amounts are in thousandths. Contrast scales the distance from 128: 128 + (138-128)*2 = 148, and
// 128 + (28-128)*0.5 = 78. At -1000 the distance vanishes, leaving 128.
INSTANTIATE_TEST_SUITE_P(Table, PointFilters, ::testing::Values(
    PointCase{"brighter", changeIntensity, 500, 100, 150},
    PointCase{"darker", changeIntensity, -500, 100, 50},
    PointCase{"black", changeIntensity, -1000, 100, 0},
    PointCase{"brightClamp", changeIntensity, 1000, 200, 255},
    PointCase{"moreContrast", changeContrast, 1000, 138, 148},
    PointCase{"lessContrast", changeContrast, -500, 28, 78},
    PointCase{"flatContrast", changeContrast, -1000, 3, 128},
    // A gray pixel has no saturation to change.
    PointCase{"graySaturation", changeSaturation, 1000, 77, 77}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Filters, SaturationPullsTowardsGrayAndAway) {
    cv::Mat m(1, 1, CV_8UC3, cv::Scalar(0, 0, 200)); // pure red: gray = 60 (rounded 59.8)
    cv::Mat gray = m.clone();
    ASSERT_EQ(changeSaturation(gray, -1000), kOk);
    EXPECT_EQ(gray.at<cv::Vec3b>(0, 0), cv::Vec3b(60, 60, 60));
    ASSERT_EQ(changeSaturation(m, 500), kOk);
    // 60 + (0-60)*1.5 = -30 -> 0; 60 + 140*1.5 = 270 -> 255
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
}

// The two directions scale differently: +250 adds the full difference from the blur once, while
// -1000 is needed to remove it once: 190 - (190-110) = 110.
TEST(Filters, SharpenRaisesAnEdgeAndNegativeSoftensIt) {
    cv::Mat m(3, 3, CV_8UC1, cv::Scalar(100));
    m.at<uint8_t>(1, 1) = 190; // blur at centre: (8*100+190)/9 = 110
    cv::Mat soft = m.clone();
    ASSERT_EQ(sharpen(m, 250), kOk); // 2*190 - 110 = 270 -> 255
    EXPECT_EQ(m.at<uint8_t>(1, 1), 255);
    ASSERT_EQ(sharpen(soft, -1000), kOk); // all the way to the average
    EXPECT_EQ(soft.at<uint8_t>(1, 1), 110);
    EXPECT_EQ(sharpen(soft, 1001), kErrBadArgument);
}

TEST(Filters, EmbossComparesWithTheNeighbourAbove) {
    cv::Mat m = (cv::Mat_<uint8_t>(2, 1) << 100, 110);
    ASSERT_EQ(emboss(m, 0, 200), kOk); // depth 200 = twice the difference
    EXPECT_EQ(m.at<uint8_t>(0, 0), 128); // top row: its own neighbour
    EXPECT_EQ(m.at<uint8_t>(1, 0), 148); // 128 + (110-100)*2
    cv::Mat flat = (cv::Mat_<uint8_t>(2, 1) << 0, 255);
    // Depth 0 multiplies the difference of 255 by zero, leaving the middle gray 128.
    ASSERT_EQ(emboss(flat, 0, 0), kOk);
    EXPECT_EQ(flat.at<uint8_t>(1, 0), 128);
}

TEST(Mapping, TableOfTheImageCommands) {
    // at5 is the parameter for slider position 5: types 1 and 2 pass it through, type 5 multiplies
    // by 100 to give hundredths of a degree, and the others multiply by 10. The initial parameter
    // is listed separately because it need not be the converted start: type 4 starts at 1 with
    // parameter 0.
    struct Row { int type; int min, max, start, initial, at5; };
    const Row rows[] = {
        {1, 3, 255, 3, 3, 5},     {2, 2, 20, 2, 2, 5},      {3, -100, 100, 1, 10, 50},
        {4, 0, 100, 1, 0, 50},    {5, 0, 360, 1, 0, 500},   {6, -100, 100, 1, 10, 50},
        {7, -100, 100, 1, 10, 50}, {8, -100, 100, 1, 1, 50},
    };
    for (const Row &r : rows) {
        const FilterMapping *m = filterMapping(r.type);
        // The assertion ends the test on a null mapping, before the lines below dereference it.
        ASSERT_NE(m, nullptr) << r.type;
        EXPECT_EQ(m->sliderMin, r.min) << r.type;
        EXPECT_EQ(m->sliderMax, r.max) << r.type;
        EXPECT_EQ(m->sliderStart, r.start) << r.type;
        EXPECT_EQ(m->initialParameter, r.initial) << r.type;
        EXPECT_EQ(filterParameter(*m, 5), r.at5) << r.type;
    }
    EXPECT_EQ(filterMapping(0), nullptr);
    EXPECT_EQ(filterMapping(9), nullptr);
    EXPECT_STREQ(filterMapping(7)->caption, "ImageConstrast");
}

// applyFilter takes the converted parameter, not the slider position: 100 is a tenth, turning 100
// into 110. Rotation through this path also lets the picture grow, so 3x2 becomes 2x3.
TEST(Mapping, ApplyRunsTheTypesOperation) {
    cv::Mat m(1, 1, CV_8UC3, cv::Scalar(100, 100, 100));
    ASSERT_EQ(applyFilter(m, FilterType::Brightness, 100), kOk);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(110, 110, 110));
    cv::Mat r = numbered();
    ASSERT_EQ(applyFilter(r, FilterType::Rotate, 9000), kOk);
    EXPECT_EQ(r.size(), cv::Size(2, 3));
}
