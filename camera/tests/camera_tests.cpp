// The capture-graph camera end to end on the simulated camera: factory,
// negotiation, frame path, still and snapshot, property mapping, the set-up
// and teardown log, and every injected fault.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "lc_camera_directshow.h"
#include "platform/capture/sim/simulated_source.h"

namespace cap = platform::capture;
namespace sim = platform::capture::sim;

namespace {

// The camera's callbacks write here while the test thread waits. The mutex guards count,
// badRecords, last and lastData. The two event fields are atomics because tests also read them
// without the lock.
struct Frames {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  int badRecords = 0;
  tagLCImage last{};
  std::vector<uint8_t> lastData;
  std::atomic<int> events{0};
  std::atomic<int> lastEvent{0};
};

// The record's address arrives as a long, so the cast back relies on long being as wide as a
// pointer. The image bytes are copied into lastData; last.data keeps the callback's own pointer,
// so tests that decode an image read lastData instead.
int onFrame(void *user, int kind, long image, long reserved) {
  auto *f = static_cast<Frames *>(user);
  auto *img = reinterpret_cast<tagLCImage *>(image);
  std::lock_guard l(f->m);
  // Preview records must carry kind 0, reserved 0 and capacity 0, with data present and a positive
  // size. Violations are counted rather than asserted here, and the test thread checks the total.
  if (kind != 0 || reserved != 0 || img->capacity != 0 || !img->data || img->size <= 0)
    ++f->badRecords;
  f->last = *img;
  f->lastData.assign(img->data, img->data + img->size);
  ++f->count;
  f->cv.notify_all();
  return 0;
}

void onEvent(void *user, int code) {
  auto *f = static_cast<Frames *>(user);
  // The code is stored before the counter goes up, so a waiter that sees events above 0 also reads
  // the code that belongs to it.
  f->lastEvent = code;
  ++f->events;
  // The counter changes outside the lock, so the lock is taken before notifying. A waiter that has
  // just found events at 0 still holds the mutex until it sleeps; without this step the wake-up
  // could fall in that gap and be lost.
  std::lock_guard l(f->m);
  f->cv.notify_all();
}

// Bounded waits: a broken build fails instead of hanging.
template <typename P>
bool waitFor(Frames &f, P pred, int seconds = 30) {
  // The predicate runs with f.m held, so it may read the guarded fields but must not lock the
  // mutex again. On timeout the result is the predicate's last value, normally false, which fails
  // the caller's assertion.
  std::unique_lock l(f.m);
  return f.cv.wait_for(l, std::chrono::seconds(seconds), pred);
}

// The position depends on which other cameras are listed, so it is looked up by stable id instead
// of being assumed to be 0. The result is -1 if the id is absent.
int simulatedIndex() {
  std::vector<LCDeviceDetails> d;
  LCFactory::GetVideoDeviceDetails(&d);
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i].stableId == "sim:0") return int(i);
  return -1;
}

// Captures the graph's diagnostic lines.
class LogCapture {
 public:
  // The log target is global, so only one capture can be active at a time. Tests declare it before
  // the camera; locals are destroyed in reverse order, so lines from the camera's destructor still
  // have an open file.
  LogCapture() : file_(std::tmpfile()) { cap::setLogFile(file_); }
  ~LogCapture() {
    // The log is detached before the file is closed, so no later line goes to a closed FILE.
    cap::setLogFile(nullptr);
    std::fclose(file_);
  }
  std::string text() {
    // The stream switches from writing to reading, which C allows only after a flush or a
    // reposition. The rewind makes each call return the text from the beginning.
    std::fflush(file_);
    std::rewind(file_);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) s.append(buf, n);
    return s;
  }

 private:
  FILE *file_;
};

// The using declarations make the two capture methods public, so a test can call each directly
// instead of through Snap.
class TestCamera : public LCCameraDirectShow {
 public:
  using LCCameraDirectShow::GetPreviewImage;
  using LCCameraDirectShow::GetStillImage;
};

// Faults are process-wide defaults, so they are reset both before and after each test. TearDown
// also runs after a failed ASSERT, so an injected fault cannot leak into the next test. Fault
// tests set theirs after SetUp and before make().
class SimCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimFaults f;
    sim::setDefaultFaults(f);
    index_ = simulatedIndex();
    ASSERT_GE(index_, 0) << "the simulated camera is always listed";
  }
  void TearDown() override { sim::setDefaultFaults(sim::SimFaults{}); }
  std::unique_ptr<LCCameraBase> make() {
    wchar_t name[260];
    int vid = 0, pid = 0;
    std::unique_ptr<LCCameraBase> cam(LCFactory::GetCamera(0, unsigned(index_), name, 260, &vid, &pid));
    // These are EXPECTs because ASSERT macros return without a value and so work only in void
    // functions. A caller that needs a camera must check the pointer itself.
    EXPECT_EQ(vid, 0x1B71);
    EXPECT_EQ(pid, 0x3002);
    EXPECT_STREQ(name, L"Simulated Microscope Camera");
    return cam;
  }
  int index_ = -1;
  // A fixture member outlives the camera held in a test's local variable, so the pointer given to
  // Init stays valid until that camera is destroyed.
  Frames frames_;
};

}  // namespace

TEST_F(SimCamera, FactoryListsItAndMakesACaptureGraphCamera) {
  std::vector<_tag_VideoDeviceList> lists;
  LCFactory::GetVideoDeviceList(&lists);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].type, 0);
  EXPECT_STREQ(lists[0].name, L"DirectShow");
  // index_ came from GetVideoDeviceDetails, so this also checks that both listings put the device
  // at the same position.
  EXPECT_STREQ(lists[0].devices[size_t(index_)].name, L"Simulated Microscope Camera");
  auto cam = make();
  ASSERT_TRUE(cam);
  EXPECT_NE(dynamic_cast<LCCameraDirectShow *>(cam.get()), nullptr);
  EXPECT_STREQ(cam->GetStableId(), "sim:0");
  EXPECT_EQ(LCFactory::FindDeviceByStableId("sim:0"), index_);
  EXPECT_EQ(LCFactory::FindDeviceByStableId("usb:dead:beef:1"), -1);
  EXPECT_EQ(cam->HasVideoVideoProperty(), 1);
  // The sizes start at -1 so that a 0 proves the call wrote them.
  int w = -1, h = -1;
  cam->GetPreviewImageSize(&w, &h);
  EXPECT_EQ(w, 0) << "not running";
}

struct StreamCase {
  int format;
  int w, h;
};
class SimCameraStreams : public SimCamera, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(SimCameraStreams, DeliversFramesInTheAskedFormat) {
  const StreamCase c = GetParam();
  auto cam = make();
  ASSERT_TRUE(cam);
  ASSERT_EQ(cam->SetImageFormat(c.format), 0);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, c.w, c.h), 0);
  cam->Play();
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= 5; }));
  cam->Release();
  std::lock_guard l(frames_.m);
  EXPECT_EQ(frames_.badRecords, 0);
  EXPECT_EQ(frames_.last.format, c.format);
  EXPECT_EQ(frames_.last.width, c.w);
  EXPECT_EQ(frames_.last.height, c.h);
  // RGB24 rows are expected bottom row first; the other formats tested here run top-down.
  EXPECT_EQ(frames_.last.bottomUp, c.format == LC_FMT_RGB24 ? 1 : 0);
  // A JPEG's length varies with its content, so the header is parsed from the copied bytes instead
  // of comparing the size with a formula.
  if (c.format == LC_FMT_MJPG) {
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, s = 0, cs = 0;
    EXPECT_EQ(tjDecompressHeader3(tj, frames_.lastData.data(), frames_.lastData.size(), &w, &h, &s, &cs), 0);
    EXPECT_EQ(w, c.w);
    tjDestroy(tj);
  } else {
    // Raw frames have no row padding: YUY2 at 1280x720 is 1280 * 720 * 2 = 1843200 bytes, and
    // RGB24 at 1920x1080 is 1920 * 1080 * 3 = 6220800.
    EXPECT_EQ(size_t(frames_.last.size), size_t(c.w) * c.h * (c.format == LC_FMT_RGB24 ? 3 : 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SimCameraStreams,
                         ::testing::Values(StreamCase{LC_FMT_MJPG, 640, 480},
                                           StreamCase{LC_FMT_YUY2, 1280, 720},
                                           StreamCase{LC_FMT_RGB24, 1920, 1080},
                                           StreamCase{LC_FMT_MJPG, 2592, 1944}));

TEST_F(SimCamera, YuyvBeforeInitMeansYuy2) {
  auto cam = make();
  // YUYV and YUY2 share one internal index, 4, which maps back to YUY2, so the request reads back
  // under the other name.
  cam->SetImageFormat(LC_FMT_YUYV);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  int f = 0;
  cam->GetImageFormat(&f);
  EXPECT_EQ(f, LC_FMT_YUY2);
  cam->Release();
}

TEST_F(SimCamera, UnofferedSizeFallsBackToTheClosestOne) {
  LogCapture log;
  auto cam = make();
  cam->SetImageFormat(LC_FMT_YUY2);
  // Neither dimension is offered, yet Init succeeds. 1280x720 is 20 away from the request in each
  // direction. The log below names MJPG although YUY2 was asked for, because the search goes by
  // size and not by the requested format.
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 1300, 700), 0);
  int w = 0, h = 0;
  cam->GetPreviewImageSize(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  cam->Release();
  const std::string t = log.text();
  EXPECT_NE(t.find("SETUP: couldn't find requested size - searching for closest matching size\n"), std::string::npos);
  EXPECT_NE(t.find("SETUP: closest supported size is MJPG @ 1280 720\n"), std::string::npos) << t;
}

TEST_F(SimCamera, SizeAndFormatChangeWhileRunning) {
  auto cam = make();
  cam->SetImageFormat(LC_FMT_YUY2);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  cam->Play();
  std::vector<tagSIZE> sizes;
  ASSERT_EQ(cam->GetSupportedPreviewSizes(&sizes), 0);
  EXPECT_EQ(sizes.size(), 4u);
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= 2; }));
  EXPECT_EQ(cam->SetPreviewImageSize(1280, 720), 0);
  EXPECT_EQ(cam->SetPreviewImageSize(1280, 720), 0) << "same size: nothing to do";
  // A size that is not offered is refused here, whereas Init falls back to the closest one. The
  // frames checked below must still be 1280x720, so the refusal leaves the running size alone.
  EXPECT_EQ(cam->SetPreviewImageSize(1000, 1000), LC_ERR_FAILED);
  int n;
  {
    // The count is read after the size changes, so the three further frames awaited below arrive
    // later and last must describe the new size.
    std::lock_guard l(frames_.m);
    n = frames_.count;
  }
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= n + 3; }));
  {
    std::lock_guard l(frames_.m);
    EXPECT_EQ(frames_.last.width, 1280);
    EXPECT_EQ(frames_.last.size, 1280 * 720 * 2);
  }
  EXPECT_EQ(cam->SetImageFormat(LC_FMT_MJPG), 0);
  // The refused format must not disturb the one just set: the frames that follow are still
  // expected to be MJPG.
  EXPECT_EQ(cam->SetImageFormat(LC_FMT_H264), LC_ERR_FAILED) << "not offered";
  {
    std::lock_guard l(frames_.m);
    n = frames_.count;
  }
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= n + 3; }));
  std::lock_guard l(frames_.m);
  EXPECT_EQ(frames_.last.format, LC_FMT_MJPG);
  cam.get()->Release();
}

TEST_F(SimCamera, SecondInitRefusedUntilRelease) {
  auto cam = make();
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  // An open camera refuses another Init, even with identical arguments. After Release the same
  // object can be opened again.
  EXPECT_EQ(cam->Init(&onFrame, &frames_, 640, 480), LC_ERR_OPEN);
  cam->Release();
  EXPECT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  cam->Release();
}

TEST_F(SimCamera, StillThroughTheStillPin) {
  auto cam = make();
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  cam->Play();
  ASSERT_TRUE(cam->IsSupportStillCapture());
  std::vector<tagSIZE> sizes;
  ASSERT_EQ(cam->GetSupportedStillCaptureSizes(&sizes), 0);
  // Only listed still sizes are accepted, and this refusal has a different code from the one for
  // an unoffered preview size. Setting the current size again succeeds.
  EXPECT_EQ(cam->SetStillImageSize(111, 222), LC_ERR_NOT_SUPPORTED);
  int sw = 0, sh = 0;
  cam->GetStillImageSize(sw, sh);
  EXPECT_EQ(cam->SetStillImageSize(sw, sh), 0);
  ASSERT_EQ(cam->SetStillImageSize(1920, 1080), 0);
  cam->GetStillImageSize(sw, sh);
  EXPECT_EQ(sw, 1920);
  // The reported size allows three bytes a pixel, 6220800 in all, although the YUY2 still taken
  // below fills only 1920 * 1080 * 2 = 4147200. It is therefore an upper bound here, not the exact
  // length.
  EXPECT_EQ(cam->GetSnapImageSize(), 1920L * 1080 * 3);
  // Snap receives an empty record and allocates the pixels itself. The caller owns them and must
  // free them with delete[]. capacity equals size here, while preview records passed to the
  // callback carry capacity 0.
  tagLCImage img{};
  ASSERT_EQ(cam->Snap(&img), 0);
  EXPECT_EQ(img.format, LC_FMT_YUY2);
  EXPECT_EQ(img.width, 1920);
  EXPECT_EQ(img.height, 1080);
  EXPECT_EQ(img.size, 1920 * 1080 * 2);
  EXPECT_EQ(img.capacity, img.size);
  delete[] img.data;
  // The preview kept running across the rebuild.
  int n;
  {
    std::lock_guard l(frames_.m);
    n = frames_.count;
  }
  EXPECT_TRUE(waitFor(frames_, [&] { return frames_.count > n; }));
  cam->Release();
}

TEST_F(SimCamera, PreviewSnapshotCopiesTheNextFrame) {
  auto *raw = new TestCamera;
  std::unique_ptr<TestCamera> cam(raw);
  // The camera is constructed directly, without the factory, so the test must tell it which device
  // to open before Init.
  cam->setDeviceIndex(index_);
  cam->SetImageFormat(LC_FMT_RGB24);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  tagLCImage img{};
  // Play has not been called: frames flow from Init onwards, so a snapshot can be taken straight
  // away.
  ASSERT_EQ(cam->GetPreviewImage(&img), 0);
  EXPECT_EQ(img.format, LC_FMT_RGB24);
  EXPECT_EQ(img.bottomUp, 1);
  EXPECT_EQ(img.size, 640 * 480 * 3);
  delete[] img.data;
  cam->Release();
  tagLCImage none{};
  EXPECT_EQ(cam->GetStillImage(&none), LC_ERR_STILL_TRIGGER) << "not running";
}

TEST_F(SimCamera, PropertiesMapToTheDeviceAndClampToItsRange) {
  auto cam = make();
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  for (int p : {LC_PROP_BRIGHTNESS, LC_PROP_CONTRAST, LC_PROP_HUE, LC_PROP_SATURATION, LC_PROP_GAMMA,
                LC_PROP_SHARPNESS, LC_PROP_GAIN, LC_PROP_EXPOSURE, LC_PROP_AUTO_WB,
                LC_PROP_WB_TEMPERATURE, LC_PROP_POST_RED, LC_PROP_MIRROR, LC_PROP_FLIP})
    EXPECT_TRUE(cam->IsPropertySupport(p)) << p;
  // The casts make every element an int like 99, since a braced list in a range-for needs a single
  // element type.
  for (int p : {int(LC_PROP_IRIS), int(LC_PROP_WB_RED), int(LC_PROP_DENOISE), int(LC_PROP_COLOR_MODE), 99})
    EXPECT_FALSE(cam->IsPropertySupport(p)) << p;
  double mn, mx, def;
  // 77 is a marker: the range call is expected to leave flags untouched.
  int flags = 77;
  ASSERT_EQ(cam->GetPropertyRange(LC_PROP_BRIGHTNESS, &mn, &mx, &def, &flags), 0);
  EXPECT_EQ(mn, -64);
  EXPECT_EQ(mx, 64);
  EXPECT_EQ(flags, 77);
  // Automatic white balance is reported as supported above but has no numeric range, so support
  // does not imply that a range can be read.
  EXPECT_EQ(cam->GetPropertyRange(LC_PROP_AUTO_WB, &mn, &mx, &def, &flags), LC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(cam->SetProperty(LC_PROP_BRIGHTNESS, 30.9, 0), 0);
  double v = 0;
  int a = 5;
  cam->GetProperty(LC_PROP_BRIGHTNESS, &v, &a);
  EXPECT_EQ(v, 30) << "truncated";
  EXPECT_EQ(a, 0);
  EXPECT_EQ(cam->SetProperty(LC_PROP_BRIGHTNESS, 1000, 0), 0);
  cam->GetProperty(LC_PROP_BRIGHTNESS, &v, &a);
  EXPECT_EQ(v, 64) << "clamped to the range";
  // The last argument selects automatic mode, and GetProperty reports it back through its second
  // output.
  EXPECT_EQ(cam->SetProperty(LC_PROP_EXPOSURE, 0, 1), 0);
  cam->GetProperty(LC_PROP_EXPOSURE, &v, &a);
  EXPECT_EQ(a, 1) << "automatic exposure";
  cam->SetProperty(LC_PROP_AUTO_WB, 0, 1);
  cam->GetProperty(LC_PROP_AUTO_WB, &v, &a);
  EXPECT_EQ(a, 1);
  // Automatic white balance is still on at this point. Writing a temperature with the flag at 0
  // must switch to manual, so the read-back gives the value with a equal to 0.
  cam->SetProperty(LC_PROP_WB_TEMPERATURE, 3200, 0);
  cam->GetProperty(LC_PROP_WB_TEMPERATURE, &v, &a);
  EXPECT_EQ(v, 3200);
  EXPECT_EQ(a, 0);
  // Starting from 9 shows that the call writes the 0. Reading or writing a missing property still
  // returns success, so callers have to ask IsPropertySupport to tell it from a real value of 0.
  v = 9;
  EXPECT_EQ(cam->GetProperty(LC_PROP_IRIS, &v, &a), 0);
  EXPECT_EQ(v, 0) << "missing property reads as 0";
  EXPECT_EQ(cam->SetProperty(LC_PROP_DENOISE, 3, 0), 0);
  cam->Release();
}

TEST_F(SimCamera, SetupAndTeardownLogInOrder) {
  LogCapture log;
  auto cam = make();
  cam->SetImageFormat(LC_FMT_MJPG);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  cam->Release();
  // The camera is destroyed before the log is read, so a second disconnect from the destructor
  // would break the exact comparison. Spaces, blank lines and repeated lines in the expected text
  // all count.
  cam.reset();
  const std::string expected =
      "SETUP: Setting up device " + std::to_string(index_) + "\n"
      "SETUP: Simulated Microscope Camera\n"
      "SETUP: Couldn't find preview pin using SmartTee\n"
      "SETUP: Default Format is set to 640 by 480 \n"
      "SETUP: trying requested format MJPG @ 640 by 480\n"
      "SETUP: Capture callback set\n"
      "SETUP: Still callback set\n"
      "SETUP: Device is setup and ready to capture.\n\n"
      "\nSETUP: Disconnecting device " + std::to_string(index_) + "\n"
      "SETUP: freeing Grabber Callback\n"
      "SETUP: freeing Capture Source \n"
      "SETUP: freeing Grabber  \n"
      "SETUP: freeing Control   \n"
      "SETUP: freeing Stream  \n"
      "SETUP: freeing Media Type  \n"
      "SETUP: freeing Grabber  \n"
      "SETUP: freeing Media Type  \n"
      "SETUP: removing filter Simulated Microscope Camera...\n"
      "SETUP: filter removed Simulated Microscope Camera  \n"
      "SETUP: freeing Capture Graph \n"
      "SETUP: freeing Main Graph \n"
      "SETUP: Device " + std::to_string(index_) + " disconnected and freed\n\n";
  EXPECT_EQ(log.text(), expected);
}

TEST_F(SimCamera, SetupOfAMissingDeviceSaysWhichOnesExist) {
  LogCapture log;
  lumacore::CaptureManager mgr;
  // 19 must lie beyond the last listed device. The message gives the highest usable index, n - 1,
  // so with one device it names device[0].
  EXPECT_FALSE(mgr.setupDevice(19));
  const int n = mgr.deviceCount;
  std::ostringstream want;
  want << "SETUP: device[19] not found - you have " << n << " devices available\n"
       << "SETUP: this means that the last device you can use is device[" << n - 1 << "] \n";
  EXPECT_EQ(log.text(), want.str());
}

// ----------------------------------------------------------------- faults

TEST_F(SimCamera, ShortAndEmptyBuffersAreSkippedAndCounted) {
  sim::SimFaults f;
  f.shortBufferEvery = 2;
  f.zeroBufferEvery = 3;
  f.dequeueErrorEvery = 5;
  sim::setDefaultFaults(f);
  auto cam = make();
  cam->SetImageFormat(LC_FMT_YUY2);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= 3; }));
  LCStreamStats st;
  cam->GetStreamStats(&st);
  cam->Release();
  // These are lower bounds because buffers keep arriving between the end of the wait and the
  // reading of the statistics.
  EXPECT_GE(st.framesDropped, 3u);
  EXPECT_GE(st.dequeueErrors, 1u);
  std::lock_guard l(frames_.m);
  EXPECT_EQ(frames_.badRecords, 0);
  EXPECT_EQ(frames_.last.size, 640 * 480 * 2) << "only whole frames reach the callback";
}

TEST_F(SimCamera, VanishedBetweenEnumerationAndOpenGives24) {
  sim::SimFaults f;
  f.vanishOnOpen = true;
  sim::setDefaultFaults(f);
  auto cam = make();
  // The fault strikes only on opening, so the factory still returns a camera and Init is what
  // fails. The size must then read 0, as for a camera that was never started.
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->Init(&onFrame, &frames_, 640, 480), LC_ERR_OPEN);
  int w = -1, h = -1;
  cam->GetPreviewImageSize(&w, &h);
  EXPECT_EQ(w, 0);
}

TEST_F(SimCamera, FormatMismatchLabelsFramesWithTheRealFormat) {
  sim::SimFaults f;
  f.formatMismatch = true;
  sim::setDefaultFaults(f);
  auto cam = make();
  cam->SetImageFormat(LC_FMT_YUY2);
  // Init succeeds although the device does not honour the request. The frame records must describe
  // what really arrives, MJPG at width 640, because a consumer chooses its decoder and dimensions
  // from them.
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 1280, 720), 0);
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= 2; }));
  cam->Release();
  std::lock_guard l(frames_.m);
  EXPECT_EQ(frames_.last.format, LC_FMT_MJPG) << "the device kept its own format";
  EXPECT_EQ(frames_.last.width, 640);
  EXPECT_EQ(frames_.last.data == nullptr, false);
}

TEST_F(SimCamera, ControlOutOfRangeReadsAsTheRangeEnd) {
  sim::SimFaults f;
  f.controlOutOfRange = true;
  sim::setDefaultFaults(f);
  auto cam = make();
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  double v = 0, mn, mx, def;
  cam->GetProperty(LC_PROP_CONTRAST, &v, nullptr);
  cam->GetPropertyRange(LC_PROP_CONTRAST, &mn, &mx, &def, nullptr);
  // The device reports a value above its own maximum, and the read is clamped, so clamping applies
  // to reads as well as writes.
  EXPECT_EQ(v, mx);
  cam->Release();
}

TEST_F(SimCamera, UnplugWhileStreamingReportsAndReleasesCleanly) {
  sim::SimFaults f;
  f.unplugAfter = 5;
  sim::setDefaultFaults(f);
  auto cam = make();
  // The event callback is installed before Init so that no failure in the stream can come before
  // it. The same code must be available by callback and by polling GetStreamError.
  cam->setEventCallback(&onEvent, &frames_);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.events.load() > 0; }));
  EXPECT_EQ(frames_.lastEvent.load(), LC_ERR_OPEN);
  EXPECT_EQ(cam->GetStreamError(), LC_ERR_OPEN);
  cam->Release();
  // Plugged in again: the next enumeration finds it and it opens.
  sim::setDefaultFaults(sim::SimFaults{});
  auto again = make();
  EXPECT_EQ(again->Init(&onFrame, &frames_, 640, 480), 0);
  EXPECT_EQ(again->GetStreamError(), 0);
  again->Release();
}

TEST_F(SimCamera, StallIsRestartedOnceByTheWatchdog) {
  sim::SimFaults f;
  f.stallAfter = 3;
  sim::setDefaultFaults(f);
  LogCapture log;
  auto cam = make();
  // The setter belongs to the derived class, while make() returns the base, hence the cast.
  static_cast<LCCameraDirectShow *>(cam.get())->SetStallTimeoutMs(300);
  cam->setEventCallback(&onEvent, &frames_);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  // The stream stalls after 3 frames, so a count of 8 can be reached only if it was restarted. A
  // cured stall leaves one restart in the statistics but raises no event and no stream error.
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= 8; }));
  LCStreamStats st;
  cam->GetStreamStats(&st);
  cam->Release();
  EXPECT_EQ(st.restarts, 1u);
  EXPECT_EQ(st.streamError, 0);
  EXPECT_EQ(frames_.events.load(), 0);
  EXPECT_NE(log.text().find("restarting the stream"), std::string::npos);
}

TEST_F(SimCamera, StallThatARestartDoesNotCureIsReported) {
  sim::SimFaults f;
  f.stallAfter = 3;
  f.stallForever = true;
  sim::setDefaultFaults(f);
  auto cam = make();
  static_cast<LCCameraDirectShow *>(cam.get())->SetStallTimeoutMs(200);
  cam->setEventCallback(&onEvent, &frames_);
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  // With the stall returning after the restart, the watchdog gives up: one restart is counted, and
  // then the error is reported instead of trying again.
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.events.load() > 0; }));
  EXPECT_EQ(frames_.lastEvent.load(), LC_ERR_OPEN);
  LCStreamStats st;
  cam->GetStreamStats(&st);
  EXPECT_EQ(st.restarts, 1u);
  cam->Release();
}

TEST_F(SimCamera, PausedCameraPassesNoFrames) {
  auto cam = make();
  ASSERT_EQ(cam->Init(&onFrame, &frames_, 640, 480), 0);
  ASSERT_TRUE(waitFor(frames_, [&] { return frames_.count >= 1; }));
  cam->Pause();
  // A frame already on its way may still land just after Pause, so the count is read only once
  // this delay has passed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int n;
  {
    std::lock_guard l(frames_.m);
    n = frames_.count;
  }
  // This wait has to span several frame intervals, otherwise an unchanged count would prove
  // nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    std::lock_guard l(frames_.m);
    EXPECT_EQ(frames_.count, n);
  }
  cam->Play();
  EXPECT_TRUE(waitFor(frames_, [&] { return frames_.count > n; }));
  cam->Release();
}
