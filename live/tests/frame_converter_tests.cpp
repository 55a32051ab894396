/*
 * Feeds small hand-built or freshly compressed camera frames through FrameConverter and reads the
 * result back from LiveFrameBuffer, which holds four bytes a pixel, blue first, top row first.
 * Good frames are checked pixel by pixel through expectPixel, against literal values, yuvToBgr or
 * blockColour. Bad frames come from a table of maker functions, and each follows a good frame
 * through the same converter and buffer, so a lost or half-written picture shows up. The
 * converter's counters are checked along with the pixels, because a skipped frame must be counted
 * and must not stop the next one.
 */
#include "live/frame_converter.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "test_frames.h"

using namespace live;
using namespace live::testing;

namespace {

// BT.601 studio-range YUV to RGB, the reference for packed YUV frames.
Bgr yuvToBgr(int y, int u, int v) {
    // Y 81, U 90, V 240 gives c = 75.66, d = -38, e = 112: red is 254.4 and rounds to 254, while
    // blue (-1.0) and green (-0.5) fall below zero and are clamped to 0.
    const double c = 1.164 * (y - 16), d = u - 128, e = v - 128;
    auto cl = [](double x) { return uint8_t(std::clamp(std::lround(x), 0L, 255L)); };
    return {cl(c + 2.018 * d), cl(c - 0.391 * d - 0.813 * e), cl(c + 1.596 * e)};
}

// Tolerance 0 demands exact bytes. Alpha is compared exactly whatever the tolerance.
void expectPixel(const LiveFrameBuffer &buf, int x, int y, Bgr want, int tolerance, const char *what) {
    // Rows are stepped by the buffer's own stride and pixels by four bytes.
    const uint8_t *p = buf.data() + buf.stride() * size_t(y) + size_t(x) * 4;
    EXPECT_NEAR(p[0], want.b, tolerance) << what << " blue at " << x << "," << y;
    EXPECT_NEAR(p[1], want.g, tolerance) << what << " green at " << x << "," << y;
    EXPECT_NEAR(p[2], want.r, tolerance) << what << " red at " << x << "," << y;
    EXPECT_EQ(p[3], 255) << what << " alpha at " << x << "," << y;
}

} // namespace

TEST(FrameBuffer, NewSizeIsFilledWithFFAndSameSizeIsKept) {
    LiveFrameBuffer b;
    ASSERT_TRUE(b.ensure(3, 2));
    EXPECT_EQ(b.size(), 24u);
    for (size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ(b.data()[i], 0xFF);
    // The 7 is a mark: a second ensure() that refilled the buffer would turn it back into 0xFF.
    b.data()[0] = 7;
    const uint8_t *before = b.data();
    ASSERT_TRUE(b.ensure(3, 2));
    EXPECT_EQ(b.data(), before);
    EXPECT_EQ(b.data()[0], 7);
    ASSERT_TRUE(b.ensure(2, 3)); // same byte count, other shape: a new picture
    EXPECT_EQ(b.data()[0], 0xFF);
    // A zero side is refused, and the old 2x3 picture is dropped rather than kept.
    EXPECT_FALSE(b.ensure(0, 3));
    EXPECT_TRUE(b.empty());
}

TEST(Convert, Yuy2MatchesStudioRangeReference) {
    // 4x2: each pair of pixels shares U and V.
    const uint8_t yuy2[] = {
        16, 128, 235, 128, 81, 90, 145, 240,    // black, white; red-ish pair
        41, 240, 112, 110, 170, 166, 106, 16,  // blue-ish pair; green-ish pair
    };
    OwnedFrame f(LC_FMT_YUY2, 4, 2, {std::begin(yuy2), std::end(yuy2)});
    FrameConverter conv;
    LiveFrameBuffer buf;
    ASSERT_EQ(conv.convert(f.image, buf), ConvertResult::Converted);
    ASSERT_EQ(buf.width(), 4);
    // With U and V at 128 the colour terms vanish, so Y 16 and Y 235 must land on black and white
    // within one step.
    expectPixel(buf, 0, 0, {0, 0, 0}, 1, "Y16");
    expectPixel(buf, 1, 0, {255, 255, 255}, 1, "Y235");
    // The bytes run Y0, U, Y1, V, so 81, 90, 145, 240 becomes two pixels with Y 81 and Y 145, both
    // with U 90 and V 240. The wider tolerance leaves room for different rounding of the colour
    // factors.
    expectPixel(buf, 2, 0, yuvToBgr(81, 90, 240), 3, "pair 2");
    expectPixel(buf, 3, 0, yuvToBgr(145, 90, 240), 3, "pair 2");
    expectPixel(buf, 0, 1, yuvToBgr(41, 240, 110), 3, "pair 3");
    expectPixel(buf, 1, 1, yuvToBgr(112, 240, 110), 3, "pair 3");
    expectPixel(buf, 2, 1, yuvToBgr(170, 166, 16), 3, "pair 4");
    expectPixel(buf, 3, 1, yuvToBgr(106, 166, 16), 3, "pair 4");
    EXPECT_EQ(conv.stats().converted, 1u);
}

TEST(Convert, Rgb24BottomUpIsTurnedTopFirstExactly) {
    // 2x2, bytes B, G, R; the first row in memory is the bottom row.
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, /* bottom */ 7, 8, 9, 10, 11, 12 /* top */};
    // The rows are 6 bytes long without padding, 12 bytes in all. The values are only moved, not
    // computed, hence tolerance 0 below.
    OwnedFrame f(LC_FMT_RGB24, 2, 2, {std::begin(rgb), std::end(rgb)}, 1);
    FrameConverter conv;
    LiveFrameBuffer buf;
    ASSERT_EQ(conv.convert(f.image, buf), ConvertResult::Converted);
    expectPixel(buf, 0, 0, {7, 8, 9}, 0, "top left");
    expectPixel(buf, 1, 0, {10, 11, 12}, 0, "top right");
    expectPixel(buf, 0, 1, {1, 2, 3}, 0, "bottom left");
}

TEST(Convert, Raw24IsRedFirstAndPaddedRowsAreAccepted) {
    // 1x2 with rows padded to 4 bytes: R, G, B, pad.
    const uint8_t raw[] = {200, 100, 50, 0xEE, 10, 20, 30, 0xEE};
    // Two rows of 3 bytes would need 6 bytes, but 8 are given. The converter has to step 4 bytes
    // to reach 10, 20, 30; a step of 3 would take the 0xEE pad as the red of row 1.
    OwnedFrame f(LC_FMT_RAW24, 1, 2, {std::begin(raw), std::end(raw)});
    FrameConverter conv;
    LiveFrameBuffer buf;
    ASSERT_EQ(conv.convert(f.image, buf), ConvertResult::Converted);
    expectPixel(buf, 0, 0, {50, 100, 200}, 0, "row 0");
    expectPixel(buf, 0, 1, {30, 20, 10}, 0, "row 1");
}

class JpegSubsampling : public ::testing::TestWithParam<int> {};

TEST_P(JpegSubsampling, DecodesBlocksCloseToTheSource) {
    // With a step of 16 from 8, the samples are x = 8, 24, 40, 56 and y = 8, 24, 40, twelve in
    // all. The tolerance of 6 is for JPEG loss.
    const int w = 64, h = 48;
    const auto bgr = bgrBlocks(w, h);
    OwnedFrame f(LC_FMT_MJPG, w, h, jpegOf(bgr, w, h, GetParam()));
    FrameConverter conv;
    LiveFrameBuffer buf;
    ASSERT_EQ(conv.convert(f.image, buf), ConvertResult::Converted);
    // Centres of the blocks, away from the edges where chroma is shared.
    for (int y = 8; y < h; y += 16)
        for (int x = 8; x < w; x += 16)
            expectPixel(buf, x, y, blockColour(x, y), 6, "block centre");
}

INSTANTIATE_TEST_SUITE_P(Subsampling, JpegSubsampling, ::testing::Values(TJSAMP_444, TJSAMP_422, TJSAMP_420),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ within the suite.
                             return std::string(info.param == TJSAMP_444   ? "s444"
                                                : info.param == TJSAMP_422 ? "s422"
                                                                           : "s420");
                         });

// Bad frames: each is skipped, counted, and the last good picture stays.
struct BadCase {
    const char *name;
    // A function rather than a ready frame, so the bytes are built inside the test that uses them.
    OwnedFrame (*make)();
    ConvertResult want;
};

// The first half of a valid stream: it starts as a proper JPEG, but the scan breaks off and the
// end marker is gone.
OwnedFrame truncatedJpeg() {
    auto j = jpegOf(bgrBlocks(32, 32), 32, 32, TJSAMP_422);
    j.resize(j.size() / 2);
    return OwnedFrame(LC_FMT_MJPG, 32, 32, j);
}
// The bytes start 11, 48, 85, so the JPEG start marker FF D8 is missing. The formula gives the
// same junk on each run.
OwnedFrame garbageJpeg() {
    std::vector<uint8_t> junk(500);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = uint8_t(i * 37 + 11);
    return OwnedFrame(LC_FMT_MJPG, 32, 32, junk);
}
OwnedFrame corruptScanJpeg() {
    auto j = jpegOf(bgrBlocks(32, 32), 32, 32, TJSAMP_420);
    // Overwrite the entropy-coded data after the headers with markers that
    // cannot occur there.
    for (size_t i = j.size() - 60; i < j.size() - 10; i += 2) {
        j[i] = 0xFF;
        // Writes FF D9 (end of image) where i is a multiple of 8 and FF D3 (a restart marker)
        // elsewhere. Since i moves by 2, a stream of odd length gets only FF D3. The last ten
        // bytes stay as they were.
        j[i + 1] = 0xD0 + uint8_t(i % 8 == 0 ? 9 : 3);
    }
    return OwnedFrame(LC_FMT_MJPG, 32, 32, j);
}
// A sound JPEG whose own width, 48, disagrees with the 32 announced for the frame.
OwnedFrame otherSizeJpeg() { return OwnedFrame(LC_FMT_MJPG, 32, 32, jpegOf(bgrBlocks(48, 32), 48, 32, TJSAMP_422)); }
// 2046 bytes where 32x32 needs 2048: one pixel short is already a mismatch.
OwnedFrame shortYuy2() { return OwnedFrame(LC_FMT_YUY2, 32, 32, std::vector<uint8_t>(32 * 32 * 2 - 2, 128)); }
// 6144 bytes divide evenly into 32 rows of 192, yet this must not pass as a 32x32 frame with
// padded rows.
OwnedFrame longYuy2() { return OwnedFrame(LC_FMT_YUY2, 32, 32, std::vector<uint8_t>(64 * 48 * 2, 128)); }
// 31 of the 32 rows. A row of 96 bytes is already a multiple of 4, so padding cannot explain the
// difference.
OwnedFrame shortRgb() { return OwnedFrame(LC_FMT_RGB24, 32, 32, std::vector<uint8_t>(32 * 31 * 3, 9), 1); }
OwnedFrame h264() { return OwnedFrame(LC_FMT_H264, 32, 32, std::vector<uint8_t>(100, 1)); }
// The byte count would suit a 32x32 YUY2 frame, so the format alone has to cause the refusal.
OwnedFrame unknown() { return OwnedFrame(LC_FMT_UNKNOWN, 32, 32, std::vector<uint8_t>(32 * 32 * 2, 1)); }
OwnedFrame empty() { return OwnedFrame(LC_FMT_YUY2, 32, 32, {}); }
OwnedFrame noWidth() { return OwnedFrame(LC_FMT_YUY2, 0, 32, std::vector<uint8_t>(10, 1)); }

class BadFrames : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFrames, AreSkippedCountedAndLeaveThePicture) {
    FrameConverter conv;
    LiveFrameBuffer buf;
    const int w = 32, h = 32;
    // A good frame goes first, so that there is a picture to lose.
    OwnedFrame good(LC_FMT_MJPG, w, h, jpegOf(bgrBlocks(w, h), w, h, TJSAMP_422));
    ASSERT_EQ(conv.convert(good.image, buf), ConvertResult::Converted);
    const std::vector<uint8_t> before(buf.data(), buf.data() + buf.size());

    OwnedFrame bad = GetParam().make();
    EXPECT_EQ(conv.convert(bad.image, buf), GetParam().want);
    ASSERT_EQ(buf.width(), w);
    ASSERT_EQ(buf.height(), h);
    // Comparing the whole buffer also catches a decoder that wrote some rows before it met the
    // damage.
    EXPECT_EQ(0, std::memcmp(before.data(), buf.data(), before.size())) << "picture changed";
    EXPECT_EQ(conv.stats().skipped(), 1u);
    EXPECT_EQ(conv.stats().converted, 1u);

    // The converter goes on with the next good frame.
    EXPECT_EQ(conv.convert(good.image, buf), ConvertResult::Converted);
}

// A frame without a width counts as NoData although it carries ten bytes, and a readable JPEG of
// another size is a SizeMismatch, not a CorruptJpeg.
INSTANTIATE_TEST_SUITE_P(Table, BadFrames, ::testing::Values(
    BadCase{"TruncatedJpeg", truncatedJpeg, ConvertResult::CorruptJpeg},
    BadCase{"GarbageJpeg", garbageJpeg, ConvertResult::CorruptJpeg},
    BadCase{"CorruptScan", corruptScanJpeg, ConvertResult::CorruptJpeg},
    BadCase{"JpegOfOtherSize", otherSizeJpeg, ConvertResult::SizeMismatch},
    BadCase{"ShortYuy2", shortYuy2, ConvertResult::SizeMismatch},
    BadCase{"Yuy2OfBiggerFrame", longYuy2, ConvertResult::SizeMismatch},
    BadCase{"ShortRgb24", shortRgb, ConvertResult::SizeMismatch},
    BadCase{"H264", h264, ConvertResult::UnknownFormat},
    BadCase{"Unknown", unknown, ConvertResult::UnknownFormat},
    BadCase{"NoBytes", empty, ConvertResult::NoData},
    BadCase{"NoWidth", noWidth, ConvertResult::NoData}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Convert, FrameSizeChangeIsFollowed) {
    FrameConverter conv;
    LiveFrameBuffer buf;
    // 16 bytes are exactly 4x2 pixels at two bytes each.
    OwnedFrame a(LC_FMT_YUY2, 4, 2, std::vector<uint8_t>(16, 128));
    OwnedFrame b(LC_FMT_MJPG, 32, 16, jpegOf(bgrBlocks(32, 16), 32, 16, TJSAMP_420));
    ASSERT_EQ(conv.convert(a.image, buf), ConvertResult::Converted);
    ASSERT_EQ(conv.convert(b.image, buf), ConvertResult::Converted);
    EXPECT_EQ(buf.width(), 32);
    EXPECT_EQ(buf.height(), 16);
    ASSERT_EQ(conv.convert(a.image, buf), ConvertResult::Converted);
    EXPECT_EQ(buf.width(), 4);
    ASSERT_EQ(conv.convert(b.image, buf), ConvertResult::Converted);
    // Checks pixels, not just the size, after going small, large, small, large, so anything kept
    // from an earlier size would show.
    expectPixel(buf, 8, 8, blockColour(8, 8), 6, "after two size changes");
}
