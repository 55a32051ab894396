// LCCameraDirectShow on real V4L2 drivers (vivid; uvcvideo with RIG_UVC=1).
// Neither device is in the supported-device table, so the camera object is
// made directly for the device's position, as the factory would.
#include <gtest/gtest.h>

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

// Everything here, event included, is written under m, so a plain int suffices for the event code.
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
  // The pointer is cleared so that no test can read the callback's buffer after the callback has
  // returned; only the record's other fields are kept.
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

// The default limit is 120 seconds because the emulated guest delivers frames slowly.
template <typename P>
bool waitFor(Frames &f, P pred, int seconds = 120) {
  std::unique_lock l(f.m);
  return f.cv.wait_for(l, std::chrono::seconds(seconds), pred);
}

class TestCamera : public LCCameraDirectShow {
 public:
  using LCCameraDirectShow::GetStillImage;
};

// Returns the first device with this driver name. out is written only on a match, so it keeps its
// old content when the result is -1.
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
    // A skip leaves SetUp before the camera is created, but TearDown still runs, which is why
    // TearDown tests the pointer.
    if (!std::getenv("RIG_GUEST")) GTEST_SKIP() << "not inside the V4L2 test rig's guest";
    driver_ = GetParam();
    if (driver_ == "uvcvideo" && !std::getenv("RIG_UVC_DEVICE"))
      GTEST_SKIP() << "RIG_UVC=1 not given: no USB camera in the guest";
    index_ = indexOf(driver_, &details_);
    ASSERT_GE(index_, 0) << driver_;
    cam_ = std::make_unique<TestCamera>();
    // The index selects the device to open, and the stable id lets the camera find it again after
    // a re-plug has moved it.
    cam_->setDeviceIndex(index_);
    cam_->SetStableId(details_.stableId.c_str());
    cam_->SetStallTimeoutMs(0);  // emulation is slow enough to look like a stall
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so frames_ goes before cam_. Releasing here closes
    // the camera while the callback's target still exists.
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
  // A listed device outside the table yields no camera, but its name and ids are filled in all the
  // same, so a caller must test the pointer and not the outputs.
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
  // The sizes depend on the driver, so the test takes the first one offered instead of a fixed
  // size.
  const tagSIZE small = sizes.front();
  EXPECT_EQ(cam_->SetPreviewImageSize(small.cx, small.cy), 0);
  int n;
  {
    // Reading the count after the change means the ten frames awaited next arrive later, so last
    // describes the new size.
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
  // Snap allocates the pixels and the caller frees them. The result has the preview's current
  // format and size.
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
  // A quarter of the way up the range may be fractional: a range of 0 to 255 would give 63.75,
  // which must read back as 63 because the value is truncated, not rounded.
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
    // Writing the port name to sysfs detaches the device, as pulling the plug would. The inner
    // scope closes the stream, which flushes the write before the wait begins.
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
  // Enumeration takes a while after the bind, so the id is polled up to 100 times at 100 ms, about
  // 10 seconds in all.
  for (int i = 0; i < 100 && found < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    found = LCFactory::FindDeviceByStableId("usb:1d6b:0102:0001");
  }
  ASSERT_GE(found, 0) << "found again after re-plug";
  // The new index is not passed to the camera, so Init has to locate the device through the stable
  // id given in SetUp.
  EXPECT_EQ(cam_->Init(&onFrame, &frames_, 320, 240), 0) << "the camera follows its id";
}

INSTANTIATE_TEST_SUITE_P(Drivers, RigCamera, ::testing::Values("vivid", "uvcvideo"));
