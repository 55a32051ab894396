// The base class behaviour every camera inherits.
#include <gtest/gtest.h>

#include "lc_camera_directshow.h"

namespace {
// A camera with no device: only the base behaviour is exercised.
class BareCamera : public LCCameraBase {
 public:
  int GetSupportedPreviewSizes(std::vector<tagSIZE> *) override { return -3; }
  int GetPreviewImageSize(int *w, int *h) override {
    *w = 640;
    *h = 480;
    return 0;
  }
  int SetPreviewImageSize(int, int) override { return 0; }
  std::vector<int> GetSupportedImageFormats() override { return {}; }
  int GetImageFormat(int *) override { return 0; }
  int SetImageFormat(int) override { return 0; }
};

std::vector<uint8_t> pixels(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + 3);
  return p;
}
tagLCImage imageOf(std::vector<uint8_t> &p, int w, int h, int format) {
  tagLCImage img{};
  img.format = format;
  img.width = w;
  img.height = h;
  img.data = p.data();
  img.size = int32_t(p.size());
  return img;
}
}  // namespace

TEST(BaseCamera, InitialStateAndDefaults) {
  BareCamera cam;
  EXPECT_EQ(cam.IsPaused(), 0);
  EXPECT_FALSE(cam.IsNetworkCamera());
  EXPECT_EQ(cam.GetFrameRate(), 0.0f);
  EXPECT_FALSE(cam.IsSupportStillCapture());
  int w = 0, h = 0;
  EXPECT_EQ(cam.GetStillImageSize(w, h), LC_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(cam.SetStillImageSize(1, 1), LC_ERR_NOT_IMPLEMENTED);
  std::vector<tagSIZE> s;
  EXPECT_EQ(cam.GetSupportedStillCaptureSizes(&s), LC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(cam.GetSnapImageSize(), 921600) << "640x480 preview, no still capture";
  EXPECT_EQ(cam.Pause(), 0);
  EXPECT_EQ(cam.IsPaused(), 1);
  EXPECT_EQ(cam.Play(), 0);
  EXPECT_EQ(cam.IsPaused(), 0);
  tagLCImage img{};
  EXPECT_EQ(cam.Snap(&img), LC_ERR_NOT_IMPLEMENTED);
}

TEST(BaseCamera, NetworkCameraIsAllOnes) {
  BareCamera cam;
  _tag_VideoDeviceInfo d{};
  d.vid = 0xFFFF;
  d.pid = 0xFFFF;
  cam.SetDeviceInfo(d);
  EXPECT_TRUE(cam.IsNetworkCamera());
  EXPECT_EQ(cam.GetDeviceInfo().vid, 0xFFFF);
}

struct PropCase {
  int property;
  bool supported;
};
class BaseProperties : public ::testing::TestWithParam<PropCase> {};
TEST_P(BaseProperties, OnlySoftwarePropertiesAreHandled) {
  BareCamera cam;
  const PropCase c = GetParam();
  EXPECT_EQ(cam.IsPropertySupport(c.property), c.supported);
  double v = -1;
  const int rc = cam.GetProperty(c.property, &v, nullptr);
  EXPECT_EQ(rc, c.supported ? 0 : LC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(cam.SetProperty(c.property, 1, 0), c.supported ? 0 : LC_ERR_NOT_SUPPORTED);
}
INSTANTIATE_TEST_SUITE_P(Numbers, BaseProperties,
                         ::testing::Values(PropCase{0, false}, PropCase{9, false}, PropCase{10, true},
                                           PropCase{11, true}, PropCase{12, true}, PropCase{13, false},
                                           PropCase{15, false}, PropCase{23, true}, PropCase{24, true},
                                           PropCase{25, false}, PropCase{-1, false}));

TEST(BaseCamera, OffsetRangeAndStorage) {
  BareCamera cam;
  double mn = -1, mx = -1, def = -1;
  int flags = 42;
  EXPECT_EQ(cam.GetPropertyRange(LC_PROP_POST_GREEN, &mn, &mx, &def, &flags), 0);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 255);
  EXPECT_EQ(def, 0);
  EXPECT_EQ(flags, 42) << "flags untouched";
  EXPECT_EQ(cam.GetPropertyRange(LC_PROP_MIRROR, &mn, &mx, &def, &flags), LC_ERR_NOT_SUPPORTED);
  cam.SetProperty(LC_PROP_POST_RED, 300, 0);  // kept in 8 bits
  double v = 0;
  cam.GetProperty(LC_PROP_POST_RED, &v, nullptr);
  EXPECT_EQ(v, 44);
  cam.SetProperty(LC_PROP_MIRROR, 0.5, 0);
  cam.GetProperty(LC_PROP_MIRROR, &v, nullptr);
  EXPECT_EQ(v, 1.0);
  cam.SetProperty(LC_PROP_MIRROR, 0, 0);
  cam.GetProperty(LC_PROP_MIRROR, &v, nullptr);
  EXPECT_EQ(v, 0.0);
}

TEST(ProcessPixels, OtherFormatsAndNeutralSettingsChangeNothing) {
  BareCamera cam;
  auto p = pixels(8, 4), ref = p;
  for (int f : {LC_FMT_RGB24, LC_FMT_YUY2, LC_FMT_MJPG}) {
    cam.SetProperty(LC_PROP_MIRROR, 1, 0);
    cam.SetProperty(LC_PROP_POST_RED, 50, 0);
    tagLCImage img = imageOf(p, 8, 4, f);
    cam.processPixels(&img);
    EXPECT_EQ(p, ref) << f;
  }
  BareCamera neutral;
  tagLCImage img = imageOf(p, 8, 4, LC_FMT_ARGB32);
  neutral.processPixels(&img);
  EXPECT_EQ(p, ref);
}

TEST(ProcessPixels, FlipThenMirrorMoveWholePixels) {
  for (int h : {4, 5}) {
    BareCamera cam;
    const int w = 6;
    auto p = pixels(w, h), ref = p;
    cam.SetProperty(LC_PROP_FLIP, 1, 0);
    cam.SetProperty(LC_PROP_MIRROR, 1, 0);
    tagLCImage img = imageOf(p, w, h, LC_FMT_RGB32);
    cam.processPixels(&img);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c)
          ASSERT_EQ(p[(size_t(y) * w + x) * 4 + c], ref[(size_t(h - 1 - y) * w + (w - 1 - x)) * 4 + c]);
  }
}

TEST(ProcessPixels, OffsetsSaturateAndLeaveAlphaAlone) {
  BareCamera cam;
  cam.SetProperty(LC_PROP_POST_RED, 200, 0);
  cam.SetProperty(LC_PROP_POST_BLUE, 5, 0);
  std::vector<uint8_t> p = {10, 20, 100, 77, 250, 20, 30, 88};  // two B,G,R,A pixels
  tagLCImage img = imageOf(p, 2, 1, LC_FMT_ARGB32);
  cam.processPixels(&img);
  EXPECT_EQ(p, (std::vector<uint8_t>{15, 20, 255, 77, 255, 20, 230, 88}));
}

TEST(ProcessPixels, RecordShorterThanItsSizeIsLeftAlone) {
  BareCamera cam;
  cam.SetProperty(LC_PROP_FLIP, 1, 0);
  auto p = pixels(8, 4), ref = p;
  tagLCImage img = imageOf(p, 8, 8, LC_FMT_RGB32);  // claims twice the rows it has
  cam.processPixels(&img);
  EXPECT_EQ(p, ref);
}
