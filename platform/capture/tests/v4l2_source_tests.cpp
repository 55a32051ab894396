// The V4L2 source on real kernel drivers: vivid's capture node and, with
// RIG_UVC=1, a USB camera bound by uvcvideo. Runs inside the test rig's guest.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/capture/device_monitor.h"
#include "platform/capture/devices.h"
#include "platform/capture/graph.h"
#include "platform/capture/v4l2/v4l2_source.h"

using namespace platform::capture;
using namespace platform::capture::v4l2;

namespace {

// Base for all tests in this file. A skip in SetUp keeps the test body from running, so outside
// the guest no device is touched.
class Guest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("RIG_GUEST")) GTEST_SKIP() << "not inside the V4L2 test rig's guest";
  }
};

// Null when the variable is unset. findNode takes a std::string, which must not be built from
// null, so tests may pass this on only after UvcGuest::SetUp has checked it.
const char *uvcNode() { return std::getenv("RIG_UVC_DEVICE"); }

std::optional<NodeInfo> findNode(const std::string &node) {
  for (const NodeInfo &n : enumerateNodes())
    if (n.node == node) return n;
  return std::nullopt;
}

// enumerateNodes sorts by node number, so with several vivid nodes the lowest one is returned.
std::optional<NodeInfo> vividNode() {
  for (const NodeInfo &n : enumerateNodes())
    if (n.driver == "vivid") return n;
  return std::nullopt;
}

// Records lengths and the failure under m, and signals cv after each. The bytes are not looked at,
// so these tests check the size of frames and not their picture.
class CountingSink : public SampleSink {
 public:
  void receive(const uint8_t *, size_t length, int64_t) override {
    std::lock_guard l(m);
    lengths.push_back(length);
    cv.notify_all();
  }
  void streamFailed(StreamError e) override {
    std::lock_guard l(m);
    failure = e;
    cv.notify_all();
  }
  template <typename P>
  bool waitFor(P pred, int seconds = 120) {
    std::unique_lock l(m);
    return cv.wait_for(l, std::chrono::seconds(seconds), pred);
  }
  std::mutex m;
  std::condition_variable cv;
  std::vector<size_t> lengths;
  StreamError failure = StreamError::None;
};

MediaType ask(int subtype, uint32_t fourcc, int w, int h, int fps) {
  MediaType t;
  t.subtype = subtype;
  t.fourcc = fourcc;
  t.width = w;
  t.height = h;
  // The interval is in units of 100 ns, 10000000 to the second: 25 fps gives 400000, and 30 fps
  // gives 333333 after truncation. fps must not be 0.
  t.frameInterval = 10000000 / fps;
  return t;
}

// Streams n frames and checks each has the format's full length.
void streamFrames(V4l2Source &src, const MediaType &want, int n, size_t frameLength) {
  // A failed ASSERT leaves only this helper, so the calling test still goes on to its next format.
  ASSERT_EQ(src.setFormat(PinCategory::Capture, want), FormatResult::Ok)
      << fourccText(want.fourcc) << " " << want.width << "x" << want.height;
  MediaType got;
  ASSERT_TRUE(src.getFormat(PinCategory::Capture, &got));
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  CountingSink sink;
  ASSERT_TRUE(src.start(PinCategory::Capture, &sink));
  // EXPECT rather than ASSERT, so that a time-out still reaches stop; sink is a local and must not
  // be destroyed while the stream can call it.
  EXPECT_TRUE(sink.waitFor([&] { return sink.lengths.size() >= size_t(n); }))
      << "only " << sink.lengths.size() << " frames";
  src.stop(PinCategory::Capture);
  // Covers each frame that arrived before the stop, which may be more than n.
  for (size_t len : sink.lengths) EXPECT_EQ(len, frameLength);
}

}  // namespace

TEST_F(Guest, EnumerationListsOnlyCaptureNodes) {
  std::vector<NodeInfo> nodes = enumerateNodes();
  ASSERT_FALSE(nodes.empty());
  auto v = vividNode();
  ASSERT_TRUE(v) << "vivid capture node";
  EXPECT_EQ(v->node, "/dev/video0");
  for (const NodeInfo &n : nodes) {
    // vivid's output (video1) and metadata (video2, video3) nodes are skipped.
    EXPECT_NE(n.node, "/dev/video1");
    EXPECT_NE(n.node, "/dev/video2");
    EXPECT_NE(n.node, "/dev/video3");
  }
  EXPECT_EQ(v->vid, 0) << "vivid sits on a platform bus";
  // The exact count catches an extra node that the name checks above would let through.
  EXPECT_EQ(nodes.size(), uvcNode() ? 2u : 1u) << "uvcvideo's metadata node is skipped too";
  std::vector<DeviceInfo> devices = enumerateDevices();
  // At least as many, since the device list may hold entries that are not V4L2 nodes.
  ASSERT_GE(devices.size(), nodes.size());
  // Without USB ids the stable id is built from the driver name and the bus info.
  EXPECT_EQ(devices[0].stableId, "v4l2:vivid:" + v->busInfo);
}

TEST_F(Guest, VividFormatsMapOntoTheSubtypeTable) {
  auto n = vividNode();
  ASSERT_TRUE(n);
  V4l2Source src(*n);
  ASSERT_TRUE(src.open());
  std::vector<uint32_t> pfs = src.pixelFormats();
  EXPECT_GT(pfs.size(), 40u);
  std::vector<StreamCaps> caps = src.streamCaps(PinCategory::Capture);
  bool yuy2_640 = false, rgb24 = false, grey = false, other = false;
  for (const StreamCaps &c : caps) {
    if (c.type.subtype == kYUY2 && c.maxWidth == 640 && c.maxHeight == 480) {
      yuy2_640 = true;
      EXPECT_FALSE(c.frameIntervals.empty());
    }
    rgb24 |= c.type.subtype == kRGB24;
    grey |= c.type.subtype == kGREY;
    // A format outside the table has subtype -1 and can be told apart only by its fourcc.
    other |= c.type.subtype == -1 && c.type.fourcc == V4L2_PIX_FMT_NV12;
  }
  EXPECT_TRUE(yuy2_640);
  EXPECT_TRUE(rgb24);
  EXPECT_TRUE(grey);
  EXPECT_TRUE(other) << "formats outside the table are still listed";
}

TEST_F(Guest, VividStreamsThirtyFramesInSeveralFormats) {
  auto n = vividNode();
  ASSERT_TRUE(n);
  V4l2Source src(*n);
  ASSERT_TRUE(src.open());
  // One open source serves all four formats, since streamFrames stops the stream before the next
  // setFormat. The expected lengths assume rows without padding.
  streamFrames(src, ask(kYUY2, 0, 640, 480, 25), 30, 640 * 480 * 2);
  streamFrames(src, ask(kRGB24, 0, 640, 480, 25), 30, 640 * 480 * 3);
  streamFrames(src, ask(kGREY, 0, 320, 180, 60), 30, 320 * 180);
  // With subtype -1 the fourcc selects the format. NV12 takes 12 bits per pixel, so a frame has
  // 640 * 360 * 3 / 2 = 345600 bytes.
  streamFrames(src, ask(-1, V4L2_PIX_FMT_NV12, 640, 360, 40), 30, 640 * 360 * 3 / 2);
}

TEST_F(Guest, VividRefusesAnAdjustedSizeAndKeepsItsFormat) {
  auto n = vividNode();
  ASSERT_TRUE(n);
  V4l2Source src(*n);
  ASSERT_TRUE(src.open());
  ASSERT_EQ(src.setFormat(PinCategory::Capture, ask(kYUY2, 0, 640, 480, 25)), FormatResult::Ok);
  // This request must not disturb the format set just before it: the result is Adjusted and the
  // size still reads 640x480.
  EXPECT_EQ(src.setFormat(PinCategory::Capture, ask(kYUY2, 0, 800, 600, 25)), FormatResult::Adjusted);
  MediaType got;
  src.getFormat(PinCategory::Capture, &got);
  EXPECT_EQ(got.width, 640);
  EXPECT_EQ(got.height, 480);
}

TEST_F(Guest, VividChangesSizeWhileStreamingThroughTheGraph) {
  auto n = vividNode();
  ASSERT_TRUE(n);
  auto src = std::make_shared<V4l2Source>(*n);
  ASSERT_TRUE(src->open());
  ASSERT_EQ(src->setFormat(PinCategory::Capture, ask(kYUY2, 0, 640, 480, 25)), FormatResult::Ok);
  FilterGraph graph;
  graph.SetStallTimeout(std::chrono::milliseconds(0));
  auto grabber = std::make_shared<SampleGrabber>();
  auto renderer = std::make_shared<NullRenderer>();
  graph.AddFilter(src, "vivid");
  graph.AddFilter(grabber, "Sample Grabber");
  graph.AddFilter(renderer, "NullRenderer");
  struct CB : SampleGrabberCB {
    int BufferCB(double, uint8_t *, long len) override {
      std::lock_guard l(m);
      lengths.push_back(len);
      cv.notify_all();
      return 0;
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<long> lengths;
  } cb;
  grabber->SetCallback(&cb);
  // The source has a Capture pin only, so the graph has to serve the Preview request from that
  // pin.
  ASSERT_TRUE(graph.RenderStream(PinCategory::Preview, src, grabber, renderer));
  ASSERT_TRUE(graph.Run());
  // Waits for a total since the first Run, not for frames of the current run; the second wait
  // therefore adds to the earlier count.
  auto waitN = [&](size_t n) {
    std::unique_lock l(cb.m);
    return cb.cv.wait_for(l, std::chrono::seconds(120), [&] { return cb.lengths.size() >= n; });
  };
  ASSERT_TRUE(waitN(10));
  // Stop, reconfigure, restart: the only way V4L2 changes size.
  graph.Stop();
  ASSERT_EQ(src->setFormat(PinCategory::Capture, ask(kYUY2, 0, 320, 180, 60)), FormatResult::Ok);
  size_t before;
  {
    std::lock_guard l(cb.m);
    // Taken between Stop and the next Run, so it marks the border between the sizes: entry before
    // - 1 is the last frame of 614400 bytes, and later ones have 115200.
    before = cb.lengths.size();
  }
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(waitN(before + 10));
  graph.Stop();
  std::lock_guard l(cb.m);
  EXPECT_EQ(cb.lengths[before - 1], 640 * 480 * 2);
  EXPECT_EQ(cb.lengths.back(), 320 * 180 * 2);
  EXPECT_GE(renderer->rendered.load(), before + 10);
}

TEST_F(Guest, VividControlSetAndReadBack) {
  auto n = vividNode();
  ASSERT_TRUE(n);
  V4l2Source src(*n);
  ASSERT_TRUE(src.open());
  PropRange r;
  ASSERT_TRUE(src.getRange(PropSet::VideoProcAmp, vpa::Brightness, &r));
  // A third of the way up the driver's own range, so no limits are hard-coded; a range of 0 to 255
  // would give 85.
  const long target = r.min + (r.max - r.min) / 3;
  ASSERT_TRUE(src.set(PropSet::VideoProcAmp, vpa::Brightness, target, kFlagManual));
  long v = 0, f = 0;
  ASSERT_TRUE(src.get(PropSet::VideoProcAmp, vpa::Brightness, &v, &f));
  EXPECT_EQ(v, target);
  EXPECT_EQ(f, kFlagManual);
  EXPECT_FALSE(src.set(PropSet::VideoProcAmp, vpa::Brightness, r.max + 10, kFlagManual));
  ASSERT_TRUE(src.set(PropSet::VideoProcAmp, vpa::Contrast, 100, kFlagManual));
  EXPECT_TRUE(src.get(PropSet::VideoProcAmp, vpa::Contrast, &v, &f));
  EXPECT_EQ(v, 100);
  EXPECT_FALSE(src.getRange(PropSet::CameraControl, cc::Pan, &r)) << "vivid has no pan";
}

// ------------------------------------------------------------ uvcvideo

class UvcGuest : public Guest {
 protected:
  void SetUp() override {
    Guest::SetUp();
    // GTEST_SKIP in the base SetUp returns from that function only, so the skip has to be noticed
    // here before going on.
    if (IsSkipped()) return;
    if (!uvcNode()) GTEST_SKIP() << "RIG_UVC=1 not given: no USB camera in the guest";
  }
};

TEST_F(UvcGuest, IdentifiedByUsbIdAndSerial) {
  auto n = findNode(uvcNode());
  ASSERT_TRUE(n);
  EXPECT_EQ(n->driver, "uvcvideo");
  EXPECT_EQ(n->vid, 0x1d6b);
  EXPECT_EQ(n->pid, 0x0102);
  EXPECT_EQ(n->serial, "0001");
  EXPECT_FALSE(n->usbPort.empty());
  bool found = false;
  for (const DeviceInfo &d : enumerateDevices()) {
    // Compares text, as d.node is a std::string. If no device matches, the checks below never run,
    // which is why found is tested after the loop.
    if (d.node != uvcNode()) continue;
    found = true;
    EXPECT_EQ(d.stableId, "usb:1d6b:0102:0001");
    EXPECT_NE(d.devicePath.find("vid_1d6b&pid_0102"), std::string::npos) << d.devicePath;
  }
  EXPECT_TRUE(found);
}

TEST_F(UvcGuest, StreamsAndChangesSize) {
  auto n = findNode(uvcNode());
  ASSERT_TRUE(n);
  V4l2Source src(*n);
  ASSERT_TRUE(src.open());
  std::vector<StreamCaps> caps = src.streamCaps(PinCategory::Capture);
  // The camera offers three YUY2 sizes with two frame intervals each; a change to its descriptors
  // must be matched here.
  ASSERT_EQ(caps.size(), 3u);
  for (const StreamCaps &c : caps) {
    EXPECT_EQ(c.type.subtype, kYUY2);
    EXPECT_EQ(c.frameIntervals.size(), 2u);
  }
  streamFrames(src, ask(kYUY2, 0, 640, 480, 30), 30, 640 * 480 * 2);
  streamFrames(src, ask(kYUY2, 0, 320, 240, 30), 30, 320 * 240 * 2);
}

TEST_F(UvcGuest, BrightnessSetAndReadBack) {
  auto n = findNode(uvcNode());
  ASSERT_TRUE(n);
  V4l2Source src(*n);
  ASSERT_TRUE(src.open());
  PropRange r;
  ASSERT_TRUE(src.getRange(PropSet::VideoProcAmp, vpa::Brightness, &r));
  EXPECT_EQ(r.min, -64);
  EXPECT_EQ(r.max, 64);
  ASSERT_TRUE(src.set(PropSet::VideoProcAmp, vpa::Brightness, 10, kFlagManual));
  long v = 0;
  ASSERT_TRUE(src.get(PropSet::VideoProcAmp, vpa::Brightness, &v, nullptr));
  EXPECT_EQ(v, 10);
}

// Unbinding the USB device is what the kernel does on unplug: the stream
// must end with DeviceLost, not hang; binding it again brings the camera
// back under the same stable id.
TEST_F(UvcGuest, HotUnplugEndsTheStreamAndReplugIsFound) {
  auto n = findNode(uvcNode());
  ASSERT_TRUE(n);
  // Held by pointer so that reset can destroy the source, and with it the old device handle,
  // before the camera is bound again.
  auto src = std::make_shared<V4l2Source>(*n);
  ASSERT_TRUE(src->open());
  ASSERT_EQ(src->setFormat(PinCategory::Capture, ask(kYUY2, 0, 320, 240, 30)), FormatResult::Ok);
  CountingSink sink;
  ASSERT_TRUE(src->start(PinCategory::Capture, &sink));
  ASSERT_TRUE(sink.waitFor([&] { return sink.lengths.size() >= 5; }));
  {
    std::ofstream unbind("/sys/bus/usb/drivers/usb/unbind");
    // The usb driver takes the port name, such as 1-1.2, and not the /dev path. The block closes
    // the file, which flushes the write before the test goes on.
    unbind << n->usbPort;
  }
  // EXPECT lets the test continue to the bind below even if no failure arrives; returning here
  // would leave the camera unbound for the tests that follow.
  EXPECT_TRUE(sink.waitFor([&] { return sink.failure != StreamError::None; }, 60));
  EXPECT_EQ(sink.failure, StreamError::DeviceLost);
  src->stop(PinCategory::Capture);
  src.reset();
  {
    std::ofstream bind("/sys/bus/usb/drivers/usb/bind");
    bind << n->usbPort;
  }
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Searches by stable id because the node number may differ after the bind. The loop polls up
    // to 100 times with pauses of 100 ms, so about ten seconds plus the enumeration time.
    for (const DeviceInfo &d : enumerateDevices()) back |= d.stableId == "usb:1d6b:0102:0001";
  }
  EXPECT_TRUE(back) << "re-plugged camera found again";
}

TEST_F(UvcGuest, DeviceMonitorReportsRemovalAndArrival) {
  auto n = findNode(uvcNode());
  ASSERT_TRUE(n);
  // Declared before the monitor, whose callback refers to all of them, so they outlive it.
  std::mutex m;
  std::condition_variable cv;
  int removed = 0, arrived = 0;
  {
    DeviceMonitor monitor([&](DeviceChange c) {
      std::lock_guard l(m);
      if (c == DeviceChange::Removed) ++removed;
      if (c == DeviceChange::Arrived) ++arrived;
      cv.notify_all();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // monitor listening
    {
      std::ofstream unbind("/sys/bus/usb/drivers/usb/unbind");
      unbind << n->usbPort;
    }
    {
      std::unique_lock l(m);
      // More than zero, not exactly one, as one unplug can remove several nodes. The lock is
      // released at the end of this block so that the callback can report the arrival.
      EXPECT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return removed > 0; }));
    }
    {
      std::ofstream bind("/sys/bus/usb/drivers/usb/bind");
      bind << n->usbPort;
    }
    // Declared after monitor, so it is destroyed first and m is free again while the monitor shuts
    // down.
    std::unique_lock l(m);
    EXPECT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return arrived > 0; }));
  }
}
