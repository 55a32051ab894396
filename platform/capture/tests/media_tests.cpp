/*
 * Checks the lookups between V4L2 pixel formats, subtype indexes, names and fourcc codes, and the
 * frame size arithmetic, without a camera. The mapping cases are a parameter table with one run
 * per row, while the other tests call the helpers directly. The last test only starts and destroys
 * a device monitor.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <linux/videodev2.h>

#include "platform/capture/media.h"

using namespace platform::capture;

struct SubtypeCase {
  uint32_t v4l2;
  int index;
  const char *name;
};

class SubtypeMapping : public ::testing::TestWithParam<SubtypeCase> {};

TEST_P(SubtypeMapping, V4l2FormatMapsToTableIndexAndName) {
  const SubtypeCase &c = GetParam();
  EXPECT_EQ(subtypeFromV4l2(c.v4l2), c.index);
  EXPECT_STREQ(subtypeName(c.index), c.name);
  // The round trip compares indexes, not V4L2 codes, because two codes can share an index: MJPEG
  // and JPEG both give kMJPG. Rows with -1 have no table entry to convert back from.
  if (c.index >= 0) EXPECT_EQ(subtypeFromV4l2(v4l2FromSubtype(c.index)), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SubtypeMapping,
    ::testing::Values(SubtypeCase{V4L2_PIX_FMT_BGR24, kRGB24, "RGB24"},
                      SubtypeCase{V4L2_PIX_FMT_XBGR32, kRGB32, "RGB32"},
                      SubtypeCase{V4L2_PIX_FMT_RGB565, kRGB565, "RGB565"},
                      SubtypeCase{V4L2_PIX_FMT_YUYV, kYUY2, "YUY2"},
                      SubtypeCase{V4L2_PIX_FMT_YVYU, kYVYU, "YVYU"},
                      SubtypeCase{V4L2_PIX_FMT_UYVY, kUYVY, "UYVY"},
                      SubtypeCase{V4L2_PIX_FMT_YUV420, kIYUV, "IYUV"},
                      SubtypeCase{V4L2_PIX_FMT_YVU420, kYV12, "YV12"},
                      SubtypeCase{V4L2_PIX_FMT_GREY, kGREY, "GREY"},
                      SubtypeCase{V4L2_PIX_FMT_MJPEG, kMJPG, "MJPG"},
                      SubtypeCase{V4L2_PIX_FMT_JPEG, kMJPG, "MJPG"},
                      SubtypeCase{V4L2_PIX_FMT_H264, kH264, "H264"},
                      SubtypeCase{V4L2_PIX_FMT_NV12, -1, "OTHER"},
                      SubtypeCase{V4L2_PIX_FMT_SBGGR8, -1, "OTHER"}));

TEST(SubtypeTable, HasTwentyNamedEntriesAndY8Fourcc) {
  const char *names[] = {"RGB24", "RGB32", "RGB555", "RGB565", "YUY2", "YVYU", "YUYV",
                         "IYUV",  "UYVY",  "YV12",   "YVU9",   "Y411", "Y41P", "Y211",
                         "AYUV",  "Y800",  "Y8",     "GREY",   "MJPG", "H264"};
  // names must hold kSubtypeCount entries in index order; 20 is the first index past the end.
  for (int i = 0; i < kSubtypeCount; ++i) EXPECT_STREQ(subtypeName(i), names[i]) << i;
  EXPECT_STREQ(subtypeName(20), "OTHER");
  EXPECT_STREQ(subtypeName(-1), "OTHER");
  EXPECT_EQ(subtypeFourcc(kY8), fourcc('Y', '8', ' ', ' '));
  EXPECT_EQ(subtypeFourcc(kRGB24), 0u);
  // YUYV has the YUY2 byte order, so a V4L2 device is asked for YUYV.
  EXPECT_EQ(v4l2FromSubtype(kYUYV), V4L2_PIX_FMT_YUYV);
}

TEST(FrameBytes, PackedAndPlanarLayouts) {
  EXPECT_EQ(frameBytes(kYUY2, 640, 480), 640u * 480 * 2);
  EXPECT_EQ(frameBytes(kRGB24, 640, 480), 640u * 480 * 3);
  EXPECT_EQ(frameBytes(kIYUV, 640, 480), 640u * 480 * 3 / 2);
  // A compressed frame has no fixed size, so the result is 0, as for a picture with no width.
  EXPECT_EQ(frameBytes(kMJPG, 640, 480), 0u);
  EXPECT_EQ(frameBytes(kYUY2, 0, 480), 0u);
}

#include "platform/capture/device_monitor.h"

TEST(DeviceMonitor, StartsAndStopsWithoutEvents) {
  std::atomic<int> events{0};
  {
    // The callback refers to events, so the counter is declared outside the block and outlives the
    // monitor.
    DeviceMonitor monitor([&](DeviceChange) { ++events; });
  }
  EXPECT_EQ(events.load(), 0);
}
