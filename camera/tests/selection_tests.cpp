/*
 * Checks the helpers that choose a camera class, order and match formats, and parse device text,
 * mostly without opening any device. Table rows go through parameterised fixtures: each row
 * supplies the input and the expected result for one call. The factory test for an empty machine
 * is the exception that enumerates real devices, and it skips itself when it finds one. The tests
 * share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "camera_selection.h"
#include "capture_manager.h"
#include "lc_camera_directshow.h"

using namespace lumacore;

struct SelectionCase {
  int vid, pid, xu;
  CameraClass expected;
};
class CameraSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(CameraSelection, PicksTheClassByUsbIds) {
  const SelectionCase c = GetParam();
  EXPECT_EQ(selectCameraClass(c.vid, c.pid, c.xu), c.expected)
      << std::hex << c.vid << ":" << c.pid << " xu=" << c.xu;
}

// The third value can decide the class for the same ids: 0x0AC8:0x3420 gives ZqX with 1 but
// DirectShow with 0. It does not matter for every product, as 0xC415 stays DirectShow even with 1.
// Ids that match no row give None.
INSTANTIATE_TEST_SUITE_P(
    SupportedDeviceTable, CameraSelection,
    ::testing::Values(
        SelectionCase{0x04F2, 0xA14B, 0, CameraClass::ZqP5},
        SelectionCase{0xEBA1, 0x7585, 0, CameraClass::KT1600},
        SelectionCase{0xEBA1, 0x7586, 0, CameraClass::ZqDP5},
        SelectionCase{0xEBA1, 0x7584, 0, CameraClass::ZqDP5},
        SelectionCase{0xEB1A, 0x5311, 0, CameraClass::KT200},
        SelectionCase{0xEB1A, 0x5314, 0, CameraClass::KT200},
        SelectionCase{0x0AC8, 0x3410, 0, CameraClass::ZqC},
        SelectionCase{0x0AC8, 0x3420, 1, CameraClass::ZqX},
        SelectionCase{0x0AC8, 0x3380, 2, CameraClass::ZqX},
        SelectionCase{0x0AC8, 0x3370, 1, CameraClass::ZqX},
        SelectionCase{0x0AC8, 0xC431, 1, CameraClass::ZqX},
        SelectionCase{0x0AC8, 0x3420, 0, CameraClass::DirectShow},
        SelectionCase{0x0AC8, 0xC431, 0, CameraClass::DirectShow},
        SelectionCase{0x0AC8, 0xC415, 1, CameraClass::DirectShow},
        SelectionCase{0x1B71, 0x3002, 0, CameraClass::DirectShow},
        SelectionCase{0x17EF, 0x480F, 0, CameraClass::DirectShow},
        SelectionCase{0x1d6b, 0x0102, 0, CameraClass::None},
        SelectionCase{0, 0, 0, CameraClass::None},
        SelectionCase{0xFFFF, 0xFFFF, 0, CameraClass::None}));

TEST(SupportedDevices, FifteenRowsWithTheRepeatedRow) {
  int repeated = 0;
  // Each comparison adds 0 or 1, so the sum counts the rows with this id pair. The total of 15
  // below includes both copies, so dropping the duplicate would fail both checks.
  for (const auto &d : kSupportedDevices) repeated += d.vid == 0xEBA1 && d.pid == 0x7586;
  EXPECT_EQ(repeated, 2);
  EXPECT_EQ(sizeof(kSupportedDevices) / sizeof(kSupportedDevices[0]), 15u);
  for (const auto &d : kSupportedDevices)
    for (uint8_t b : d.reserved) EXPECT_EQ(b, 0);
}

TEST(Factory, NoDevicesAppendsNothingAndUnknownPositionsGiveNull) {
  // LUMACORE_NO_SIMCAM=1 and no cameras on the build machine.
  std::vector<_tag_VideoDeviceList> lists;
  lists.push_back({});
  if (!cap::enumerateDevices().empty()) GTEST_SKIP() << "this machine has a camera";
  EXPECT_EQ(LCFactory::GetVideoDeviceList(&lists), 0);
  EXPECT_EQ(lists.size(), 1u) << "never cleared, nothing appended";
  EXPECT_EQ(LCFactory::GetVideoDeviceList(nullptr), 0);
  // 7 is a marker that shows whether the outputs were touched. A listed device outside the table
  // does fill them; a position without a device must not.
  int vid = 7, pid = 7;
  EXPECT_EQ(LCFactory::GetCamera(0, 0, nullptr, 0, &vid, &pid), nullptr);
  EXPECT_EQ(vid, 7) << "no device, nothing filled";
  EXPECT_EQ(LCFactory::GetCamera(L"anything"), nullptr);
  EXPECT_FALSE(LCFactory::StartDeviceScan(1));
}

TEST(Factory, FormatDescriptions) {
  EXPECT_STREQ(LCFactory::getImageFormatDesc(LC_FMT_RGB24), L"RGB24");
  EXPECT_STREQ(LCFactory::getImageFormatDesc(LC_FMT_YUY2), L"YUY2");
  EXPECT_STREQ(LCFactory::getImageFormatDesc(LC_FMT_YUYV), L"YUYV");
  EXPECT_STREQ(LCFactory::getImageFormatDesc(LC_FMT_MJPG), L"MJPG");
  EXPECT_STREQ(LCFactory::getImageFormatDesc(LC_FMT_H264), L"H264");
  EXPECT_STREQ(LCFactory::getImageFormatDesc(LC_FMT_RAW24), L"Unknown");
  EXPECT_STREQ(LCFactory::getImageFormatDesc(LC_FMT_UNKNOWN), L"Unknown");
}

// The search changes its first argument in place and leaves it upper-cased, so callers must pass a
// writable buffer and not a string literal.
TEST(Factory, FindStringNoCaseUpperCasesTheText) {
  wchar_t text[] = L"Usb Camera vid_0ac8";
  EXPECT_TRUE(LCFactory::FindStringNoCase(text, L"VID_0AC8"));
  EXPECT_STREQ(text, L"USB CAMERA VID_0AC8");
  wchar_t other[] = L"abc";
  EXPECT_FALSE(LCFactory::FindStringNoCase(other, L"abd"));
}

// The mapping does not round-trip for every format. YUYV and UNKNOWN both become index 4, and 4
// reads back as YUY2. Indices without a format, such as 6 and -1, give UNKNOWN.
TEST(FormatMapping, IndexAndFormatBothWays) {
  EXPECT_EQ(LCCameraDirectShow::formatToIndex(LC_FMT_RGB24), 0);
  EXPECT_EQ(LCCameraDirectShow::formatToIndex(LC_FMT_MJPG), 18);
  EXPECT_EQ(LCCameraDirectShow::formatToIndex(LC_FMT_H264), 19);
  EXPECT_EQ(LCCameraDirectShow::formatToIndex(LC_FMT_YUYV), 4);
  EXPECT_EQ(LCCameraDirectShow::formatToIndex(LC_FMT_UNKNOWN), 4);
  EXPECT_EQ(LCCameraDirectShow::indexToFormat(0), LC_FMT_RGB24);
  EXPECT_EQ(LCCameraDirectShow::indexToFormat(4), LC_FMT_YUY2);
  EXPECT_EQ(LCCameraDirectShow::indexToFormat(6), LC_FMT_UNKNOWN);
  EXPECT_EQ(LCCameraDirectShow::indexToFormat(18), LC_FMT_MJPG);
  EXPECT_EQ(LCCameraDirectShow::indexToFormat(19), LC_FMT_H264);
  EXPECT_EQ(LCCameraDirectShow::indexToFormat(-1), LC_FMT_UNKNOWN);
}

// ---------------------------------------------------------- format lists

TEST(FormatList, SizesSortedByWidthEachOnce) {
  // The five additions leave two entries, one per subtype in order of first appearance. Under
  // subtype 4, 640x360 goes after 640x480 because equal widths keep their arrival order, and the
  // second 1280x720 is dropped, leaving three sizes.
  std::vector<FormatEntry> list;
  addToFormatList(list, 4, 1280, 720);
  addToFormatList(list, 4, 640, 480);
  addToFormatList(list, 18, 1920, 1080);
  addToFormatList(list, 4, 640, 360);
  addToFormatList(list, 4, 1280, 720);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].subtype, 4);
  ASSERT_EQ(list[0].sizes.size(), 3u);
  EXPECT_EQ(list[0].sizes[0].cx, 640);
  EXPECT_EQ(list[0].sizes[0].cy, 480);
  EXPECT_EQ(list[0].sizes[1].cy, 360) << "after the equal width already there";
  EXPECT_EQ(list[0].sizes[2].cx, 1280);
}

namespace {
// Describes sizes from minimum to maximum in steps of the granularity, separately for each axis.
// Equal minimum and maximum give a single fixed size.
cap::StreamCaps capsOf(int subtype, int minW, int maxW, int gx, int minH, int maxH, int gy) {
  cap::StreamCaps c;
  c.type.subtype = subtype;
  c.minWidth = minW;
  c.maxWidth = maxW;
  c.granularityX = gx;
  c.minHeight = minH;
  c.maxHeight = maxH;
  c.granularityY = gy;
  return c;
}
}  // namespace

// bw, bh and bsub are the expected best width, height and subtype. They are compared only when
// found is true.
struct ClosestCase {
  const char *name;
  std::vector<cap::StreamCaps> caps;
  int w, h;
  bool found;
  int bw, bh, bsub;
};
class ClosestSize : public ::testing::TestWithParam<ClosestCase> {};

TEST_P(ClosestSize, PicksTheSmallestDistance) {
  const ClosestCase &c = GetParam();
  int bw = 0, bh = 0, bs = -1;
  ASSERT_EQ(closestSupportedSize(c.caps, c.w, c.h, &bw, &bh, &bs), c.found) << c.name;
  if (!c.found) return;
  EXPECT_EQ(bw, c.bw) << c.name;
  EXPECT_EQ(bh, c.bh) << c.name;
  EXPECT_EQ(bs, c.bsub) << c.name;
}

// For 800x600, 640x480 is off by 160 and 120, and 1280x1024 by 480 and 424, so the first wins. The
// stepped range hits it exactly: 160 + 40 * 16 = 800 and 120 + 60 * 8 = 600. With steps of 100,
// 260x140 becomes 300x100. In the tie both candidates are 200 off on each axis, so list order
// decides. H264 loses even with an exact match, and a granularity of 0 rules a capability out
// because stepping by it would never advance.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosestSize,
    ::testing::Values(
        ClosestCase{"yuy2 640x480 and mjpg 1280x1024, asked 800x600",
                    {capsOf(4, 640, 640, 1, 480, 480, 1), capsOf(18, 1280, 1280, 1, 1024, 1024, 1)},
                    800, 600, true, 640, 480, 4},
        ClosestCase{"stepped range reaches the exact size",
                    {capsOf(4, 160, 1920, 16, 120, 1080, 8)}, 800, 600, true, 800, 600, 4},
        ClosestCase{"granularity steps round to the nearest step",
                    {capsOf(18, 100, 300, 100, 100, 300, 100)}, 260, 140, true, 300, 100, 18},
        ClosestCase{"ties keep the earlier capability",
                    {capsOf(4, 600, 600, 1, 400, 400, 1), capsOf(18, 1000, 1000, 1, 800, 800, 1)},
                    800, 600, true, 600, 400, 4},
        ClosestCase{"H264 is never a candidate",
                    {capsOf(19, 800, 800, 1, 600, 600, 1), capsOf(4, 640, 640, 1, 480, 480, 1)},
                    800, 600, true, 640, 480, 4},
        ClosestCase{"no positive granularity, no candidate",
                    {capsOf(4, 640, 640, 0, 480, 480, 1)}, 800, 600, false, 0, 0, 0},
        ClosestCase{"no capabilities", {}, 800, 600, false, 0, 0, 0}));

struct PathCase {
  const char *path;
  int vid, pid;
};
class DevicePathIds : public ::testing::TestWithParam<PathCase> {};
TEST_P(DevicePathIds, ReadsHexAfterVidAndPid) {
  // Both ids start at -1 so that an expected 0 proves the parser wrote it.
  int32_t vid = -1, pid = -1;
  idsFromDevicePath(GetParam().path, &vid, &pid);
  EXPECT_EQ(vid, GetParam().vid) << GetParam().path;
  EXPECT_EQ(pid, GetParam().pid) << GetParam().path;
}
// The markers match in either case. Both must be present: a path with only vid_ or only pid_ gives
// 0 for both ids. Fewer than four digits are accepted, so vid_12 is 0x12. Text that is not hex
// reads as 0 without spoiling the other id, as in vid_zzzz&pid_ffff.
INSTANTIATE_TEST_SUITE_P(
    Paths, DevicePathIds,
    ::testing::Values(PathCase{"v4l2:usb#vid_1d6b&pid_0102#0001#/dev/video4", 0x1d6b, 0x0102},
                      PathCase{"\\\\?\\USB#VID_0AC8&PID_3420&MI_00#7&1", 0x0ac8, 0x3420},
                      PathCase{"v4l2:platform:vivid-000#/dev/video0", 0, 0},
                      PathCase{"usb#vid_0ac8#no product", 0, 0},
                      PathCase{"pid_3420 only", 0, 0},
                      PathCase{"vid_", 0, 0},
                      PathCase{"vid_12&pid_3", 0x12, 0x3},
                      PathCase{"vid_zzzz&pid_ffff", 0, 0xffff},
                      PathCase{"", 0, 0}));

TEST(DeviceNames, Utf8DecodesAndBadBytesStayLatin1) {
  EXPECT_EQ(widenUtf8("USB Camera"), L"USB Camera");
  // The literal is split because a hex escape takes every hex digit that follows, so the b and e
  // of "ber" would otherwise become part of \xBC. The two bytes C3 BC decode to the single
  // character U+00FC.
  EXPECT_EQ(widenUtf8("Kamera \xC3\xBC" "ber"), L"Kamera \u00FCber");
  EXPECT_EQ(widenUtf8("\xE6\x98\xBE\xE5\xBE\xAE"), L"\u663E\u5FAE");
  // A byte that cannot start or complete a sequence becomes the character with the same number, so
  // FF gives U+00FF. A lead byte cut off by the end of the text, as on the next line, is treated
  // the same way.
  EXPECT_EQ(widenUtf8("bad \xFF end"), L"bad \u00FF end");
  EXPECT_EQ(widenUtf8("cut \xC3"), L"cut \u00C3");
  EXPECT_EQ(widenUtf8(""), L"");
}
