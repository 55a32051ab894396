// LCCameraDirectShow on real V4L2 drivers (vivid; uvcvideo with RIG_UVC=1).
// Neither device is in the supported-device table, so the camera object is
// made directly for the device's position, as the factory would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "lc_camera_directshow.h"

namespace cap = platform::capture;

namespace {

struct Frames {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  tagLCImage last{};
  int event = 0;
};

int onFrame(void *user, int, long image, long) {
  auto *f = static_cast<Frames *>(user);
  std::lock_guard l(f->m);
  f->last = *reinterpret_cast<tagLCImage *>(image);
  f->last.data = nullptr;
  ++f->count;
  f->cv.notify_all();
  return 0;
}

void onEvent(void *user, int code) {
  auto *f = static_cast<Frames *>(user);
  std::lock_guard l(f->m);
  f->event = code;
  f->cv.notify_all();
}

template <typename P>
bool waitFor(Frames &f, P pred, int seconds = 120) {
  std::unique_lock l(f.m);
  return f.cv.wait_for(l, std::chrono::seconds(seconds), pred);
}

class TestCamera : public LCCameraDirectShow {
 public:
  using LCCameraDirectShow::GetStillImage;
};

int indexOf(const std::string &driver, LCDeviceDetails *out) {
  std::vector<LCDeviceDetails> d;
  LCFactory::GetVideoDeviceDetails(&d);
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i].driver == driver) {
      *out = d[i];
      return int(i);
    }
  return -1;
}

class RigCamera : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    if (!std::getenv("RIG_GUEST")) GTEST_SKIP() << "not inside the V4L2 test rig's guest";
    driver_ = GetParam();
    if (driver_ == "uvcvideo" && !std::getenv("RIG_UVC_DEVICE"))
      GTEST_SKIP() << "RIG_UVC=1 not given: no USB camera in the guest";
    index_ = indexOf(driver_, &details_);
    ASSERT_GE(index_, 0) << driver_;
    cam_ = std::make_unique<TestCamera>();
    cam_->setDeviceIndex(index_);
    cam_->SetStableId(details_.stableId.c_str());
    cam_->SetStallTimeoutMs(0);  // emulation is slow enough to look like a stall
  }
  void TearDown() override {
    if (cam_) cam_->Release();
  }
  std::string driver_;
  int index_ = -1;
  LCDeviceDetails details_;
  std::unique_ptr<TestCamera> cam_;
  Frames frames_;
};

}  // namespace

TEST_P(RigCamera, FactoryDoesNotOpenDevicesOutsideTheTableButNamesThem) {
  wchar_t name[260] = L"";
  int vid = -1, pid = -1;
  EXPECT_EQ(LCFactory::GetCamera(0, unsigned(index_), name, 260, &vid, &pid), nullptr);
  EXPECT_EQ(vid, details_.vid);
  EXPECT_EQ(pid, details_.pid);
  EXPECT_NE(name[0], L'\0');
  EXPECT_EQ(details_.cameraClass, "");
  if (driver_ == "uvcvideo") {
    EXPECT_EQ(details_.stableId, "usb:1d6b:0102:0001");
    EXPECT_EQ(vid, 0x1d6b);
    EXPECT_EQ(pid, 0x0102);
  }
}

TEST_P(RigCamera, StreamsChangesSizeAndSnapsFromThePreview) {
  cam_->SetImageFormat(LC_FMT_YUY2);
  ASSERT_EQ(cam_->Init(&onFrame, &frames_, 640, 480), 0);
  cam_->Play();
  int fmt = 0, w = 0, h = 0;
  cam_->GetImageFormat(&fmt);
  cam_->GetPreviewImageSize(&w, &h);
  EXPECT_EQ(fmt, LC_FMT_YUY2);
  EXPECT_EQ(w, 640);
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= 10; }));
  std::vector<tagSIZE> sizes;
  ASSERT_EQ(cam_->GetSupportedPreviewSizes(&sizes), 0);
  const tagSIZE small = sizes.front();
  EXPECT_EQ(cam_->SetPreviewImageSize(small.cx, small.cy), 0);
  int n;
  {
    std::lock_guard l(frames_.m);
    n = frames_.count;
  }
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= n + 10; }));
  {
    std::lock_guard l(frames_.m);
    EXPECT_EQ(frames_.last.width, small.cx);
    EXPECT_EQ(frames_.last.size, small.cx * small.cy * 2);
  }
  // No still pin: still capture is off and Snap takes the next preview frame.
  EXPECT_FALSE(cam_->IsSupportStillCapture());
  tagLCImage none{};
  EXPECT_EQ(cam_->GetStillImage(&none), LC_ERR_STILL_TRIGGER);
  tagLCImage img{};
  ASSERT_EQ(cam_->Snap(&img), 0);
  EXPECT_EQ(img.format, LC_FMT_YUY2);
  EXPECT_EQ(img.width, small.cx);
  EXPECT_EQ(img.size, small.cx * small.cy * 2);
  delete[] img.data;
}

TEST_P(RigCamera, BrightnessThroughTheProcAmp) {
  ASSERT_EQ(cam_->Init(&onFrame, &frames_, 640, 480), 0);
  ASSERT_TRUE(cam_->IsPropertySupport(LC_PROP_BRIGHTNESS));
  double mn = 0, mx = 0, def = 0;
  ASSERT_EQ(cam_->GetPropertyRange(LC_PROP_BRIGHTNESS, &mn, &mx, &def, nullptr), 0);
  const double target = mn + (mx - mn) / 4;
  cam_->SetProperty(LC_PROP_BRIGHTNESS, target, 0);
  double v = 0;
  cam_->GetProperty(LC_PROP_BRIGHTNESS, &v, nullptr);
  EXPECT_EQ(v, std::trunc(target));
  cam_->SetProperty(LC_PROP_BRIGHTNESS, mx + 1000, 0);
  cam_->GetProperty(LC_PROP_BRIGHTNESS, &v, nullptr);
  EXPECT_EQ(v, mx) << "clamped into the device's range";
}

TEST_P(RigCamera, UnplugWhileStreamingReportsTheError) {
  if (driver_ != "uvcvideo") GTEST_SKIP() << "only the USB camera can be unplugged";
  cam_->setEventCallback(&onEvent, &frames_);
  cam_->SetImageFormat(LC_FMT_YUY2);
  ASSERT_EQ(cam_->Init(&onFrame, &frames_, 320, 240), 0);
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= 5; }));
  {
    std::ofstream unbind("/sys/bus/usb/drivers/usb/unbind");
    unbind << details_.usbPort;
  }
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.event != 0; }, 60));
  EXPECT_EQ(frames_.event, LC_ERR_OPEN);
  EXPECT_EQ(cam_->GetStreamError(), LC_ERR_OPEN);
  cam_->Release();  // must not hang on the vanished device
  {
    std::ofstream bind("/sys/bus/usb/drivers/usb/bind");
    bind << details_.usbPort;
  }
  int found = -1;
  for (int i = 0; i < 100 && found < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    found = LCFactory::FindDeviceByStableId("usb:1d6b:0102:0001");
  }
  ASSERT_GE(found, 0) << "found again after re-plug";
  EXPECT_EQ(cam_->Init(&onFrame, &frames_, 320, 240), 0) << "the camera follows its id";
}

namespace {
// What the kernel driver itself says about a control.
struct KernelControl {
  bool present = false;
  v4l2_queryctrl q{};
};
KernelControl kernelControl(const std::string &node, uint32_t cid) {
  KernelControl k;
  const int fd = ::open(node.c_str(), O_RDWR);
  if (fd < 0) return k;
  k.q.id = cid;
  k.present = ioctl(fd, VIDIOC_QUERYCTRL, &k.q) == 0 && !(k.q.flags & V4L2_CTRL_FLAG_DISABLED);
  ::close(fd);
  return k;
}
bool kernelMenuHas(const std::string &node, uint32_t cid, long index) {
  const int fd = ::open(node.c_str(), O_RDWR);
  if (fd < 0) return false;
  v4l2_querymenu m{};
  m.id = cid;
  m.index = uint32_t(index);
  const bool ok = ioctl(fd, VIDIOC_QUERYMENU, &m) == 0;
  ::close(fd);
  return ok;
}
long kernelValue(const std::string &node, uint32_t cid) {
  const int fd = ::open(node.c_str(), O_RDWR);
  v4l2_control c{};
  c.id = cid;
  if (fd >= 0) {
    if (ioctl(fd, VIDIOC_G_CTRL, &c) != 0) c.value = -999;
    ::close(fd);
  }
  return c.value;
}

struct ExtendedCase {
  int property;
  uint32_t cid;  // 0: V4L2 has no control for it
};
const ExtendedCase kExtended[] = {
    {LC_PROP_WB_RED, V4L2_CID_RED_BALANCE},   {LC_PROP_WB_GREEN, 0},
    {LC_PROP_WB_BLUE, V4L2_CID_BLUE_BALANCE}, {LC_PROP_EXPOSURE_TARGET, 0},
    {LC_PROP_COLOR_MODE, V4L2_CID_COLORFX},   {LC_PROP_POWER_FREQ, V4L2_CID_POWER_LINE_FREQUENCY},
    {LC_PROP_DENOISE, 0},
};
}  // namespace

// Supported exactly when the driver has the control; a missing one answers
// as an unsupported property always did: range -3, value 0, writes ignored.
TEST_P(RigCamera, ExtendedPropertiesFollowTheDriversControls) {
  ASSERT_EQ(cam_->Init(&onFrame, &frames_, 640, 480), 0);
  for (const ExtendedCase &c : kExtended) {
    const KernelControl k = c.cid ? kernelControl(details_.node, c.cid) : KernelControl{};
    SCOPED_TRACE(testing::Message() << driver_ << " property " << c.property << " kernel "
                                    << (k.present ? "has" : "lacks") << " it");
    EXPECT_EQ(cam_->IsPropertySupport(c.property), k.present);
    double mn = 0, mx = 0, def = 0;
    std::vector<int> choices;
    if (!k.present) {
      EXPECT_EQ(cam_->GetPropertyRange(c.property, &mn, &mx, &def, nullptr), LC_ERR_NOT_SUPPORTED);
      EXPECT_EQ(cam_->GetPropertyRangeEnumInt(c.property, choices), 0);
      EXPECT_TRUE(choices.empty());
      EXPECT_EQ(cam_->SetProperty(c.property, 1, 1), 0);
      double v = 5;
      EXPECT_EQ(cam_->GetProperty(c.property, &v, nullptr), 0);
      EXPECT_EQ(v, 0);
      continue;
    }
    ASSERT_EQ(cam_->GetPropertyRange(c.property, &mn, &mx, &def, nullptr), 0);
    if (c.property == LC_PROP_POWER_FREQ) {
      // Camera 0 auto, 1 50 Hz, 2 60 Hz, 3 DC against V4L2's 3, 1, 2, 0.
      const long device[] = {V4L2_CID_POWER_LINE_FREQUENCY_AUTO, V4L2_CID_POWER_LINE_FREQUENCY_50HZ,
                             V4L2_CID_POWER_LINE_FREQUENCY_60HZ, V4L2_CID_POWER_LINE_FREQUENCY_DISABLED};
      EXPECT_EQ(cam_->GetPropertyRangeEnumInt(c.property, choices), 1);
      for (int choice = 0; choice < 4; ++choice) {
        const bool offered = kernelMenuHas(details_.node, c.cid, device[choice]);
        EXPECT_EQ(std::count(choices.begin(), choices.end(), choice), offered ? 1 : 0) << choice;
        if (!offered) continue;
        cam_->SetProperty(c.property, choice, 1);
        EXPECT_EQ(kernelValue(details_.node, c.cid), device[choice]) << choice;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, RigCamera, ::testing::Values("vivid", "uvcvideo"));
