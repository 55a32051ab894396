// The simulated camera as a device: formats, picture, controls, streaming
// thread, still pin and injected faults.
#include <gtest/gtest.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/capture/sim/simulated_source.h"

using namespace platform::capture;
using namespace platform::capture::sim;

namespace {

// Sets only subtype and size; the remaining fields, such as fourcc and frameInterval, keep their
// defaults.
MediaType type(int subtype, int w, int h) {
  MediaType t;
  t.subtype = subtype;
  t.width = w;
  t.height = h;
  return t;
}

// Mean and spread of the green channel of a BGRX picture of an RGB24 sample.
struct Stats {
  // Means exist for all three channels, but the spread only for green. ControlCase picks one of
  // these fields through a member pointer.
  double meanB = 0, meanG = 0, meanR = 0, sdG = 0;
};
// Expects tightly packed rows of B, G, R bytes, so s needs at least w * h * 3 of them. Row order
// does not affect the result. With no pixels the divisions would give NaN.
Stats statsOfRgb24(const std::vector<uint8_t> &s, int w, int h) {
  Stats st;
  const size_t n = size_t(w) * h;
  double sq = 0;
  for (size_t i = 0; i < n; ++i) {
    st.meanB += s[i * 3];
    st.meanG += s[i * 3 + 1];
    st.meanR += s[i * 3 + 2];
    sq += double(s[i * 3 + 1]) * s[i * 3 + 1];
  }
  st.meanB /= n;
  st.meanG /= n;
  st.meanR /= n;
  // The variance is the mean of the squares less the square of the mean. If half the pixels are
  // 100 and half 140, that is 14800 - 14400 = 400, a spread of 20.
  st.sdG = std::sqrt(sq / n - st.meanG * st.meanG);
  return st;
}

// Collects what a source delivers so that the test thread can wait for it. The callbacks change
// the fields under m and then notify cv. Only the length of a sample is kept, never its bytes.
class RecordingSink : public SampleSink {
 public:
  void receive(const uint8_t *, size_t length, int64_t) override {
    std::lock_guard l(m);
    lengths.push_back(length);
    thread = std::this_thread::get_id();
    cv.notify_all();
  }
  void streamFailed(StreamError e) override {
    std::lock_guard l(m);
    failure = e;
    cv.notify_all();
  }
  void dequeueFailed() override {
    std::lock_guard l(m);
    // Counted apart from lengths, so a failed dequeue leaves no entry there; a test that numbers
    // samples has to add the two.
    ++dequeueErrors;
    cv.notify_all();
  }
  // Waits (bounded, generously) for a condition; false on time-out.
  template <typename P>
  bool waitFor(P pred) {
    std::unique_lock l(m);
    // The predicate runs with m held, so it can read the fields directly but must not lock m
    // itself. It is also checked before the first wait, so a notification sent earlier is not
    // missed.
    return cv.wait_for(l, std::chrono::seconds(20), pred);
  }
  std::mutex m;
  std::condition_variable cv;
  std::vector<size_t> lengths;
  std::thread::id thread;
  StreamError failure = StreamError::None;
  int dequeueErrors = 0;
};

// Starting point for the fault tests that count samples. The caller adds its faults before
// constructing the source, which takes them in its constructor.
SimFaults freeRun() {
  SimFaults f;
  f.freeRun = true;
  return f;
}

}  // namespace

struct FormatCase {
  int subtype;
  int w, h;
};
class SimFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SimFormats, SampleHasTheFormatsLayout) {
  const FormatCase c = GetParam();
  SimulatedSource src;
  ASSERT_TRUE(src.open());
  ASSERT_EQ(src.setFormat(PinCategory::Capture, type(c.subtype, c.w, c.h)), FormatResult::Ok);
  MediaType got;
  ASSERT_TRUE(src.getFormat(PinCategory::Capture, &got));
  EXPECT_EQ(got.subtype, c.subtype);
  EXPECT_EQ(got.width, c.w);
  // Renders with the format read back from the source, not the one requested, so a wrong answer
  // from getFormat would show up here as well.
  std::vector<uint8_t> s = src.renderSample(got, 1.0);
  // The size of a JPEG depends on the picture, so frameBytes cannot predict it; the header and a
  // full decode are checked instead.
  if (c.subtype == kMJPG) {
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    ASSERT_EQ(tjDecompressHeader3(tj, s.data(), s.size(), &w, &h, &sub, &cs), 0);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(sub, TJSAMP_422);
    std::vector<uint8_t> px(size_t(w) * h * 4);
    // A pitch of 0 tells TurboJPEG that rows are packed at w * 4 bytes, which matches the size of
    // px. Decoding the whole picture also covers the data after the header.
    EXPECT_EQ(tjDecompress2(tj, s.data(), s.size(), px.data(), w, 0, h, TJPF_BGRX, 0), 0);
    tjDestroy(tj);
  } else {
    EXPECT_EQ(s.size(), frameBytes(c.subtype, c.w, c.h));
  }
}

// Each of the three subtypes is paired with the same four sizes, which gives twelve cases.
INSTANTIATE_TEST_SUITE_P(
    AllModes, SimFormats,
    ::testing::Values(FormatCase{kMJPG, 640, 480}, FormatCase{kMJPG, 1280, 720},
                      FormatCase{kMJPG, 1920, 1080}, FormatCase{kMJPG, 2592, 1944},
                      FormatCase{kYUY2, 640, 480}, FormatCase{kYUY2, 1280, 720},
                      FormatCase{kYUY2, 1920, 1080}, FormatCase{kYUY2, 2592, 1944},
                      FormatCase{kRGB24, 640, 480}, FormatCase{kRGB24, 1280, 720},
                      FormatCase{kRGB24, 1920, 1080}, FormatCase{kRGB24, 2592, 1944}));

TEST(SimFormat, UnofferedFormatOrSizeIsInvalidAndKeepsTheOldOne) {
  SimulatedSource src;
  ASSERT_TRUE(src.open());
  MediaType before, after;
  src.getFormat(PinCategory::Capture, &before);
  // The two refusals have different causes: here the subtype is offered but not at this size, and
  // in the next line the size is offered but not for this subtype.
  EXPECT_EQ(src.setFormat(PinCategory::Capture, type(kYUY2, 800, 600)), FormatResult::Invalid);
  EXPECT_EQ(src.setFormat(PinCategory::Capture, type(kH264, 640, 480)), FormatResult::Invalid);
  src.getFormat(PinCategory::Capture, &after);
  EXPECT_EQ(before, after);
  EXPECT_FALSE(src.hasPin(PinCategory::Preview));
}

TEST(SimScene, PictureHasStructureAndDrifts) {
  SimulatedSource src;
  const MediaType t = type(kRGB24, 640, 480);
  // Rendering needs no open device, so the scene and control tests call renderSample on a source
  // that was never opened.
  std::vector<uint8_t> a = src.renderSample(t, 0.0), b = src.renderSample(t, 2.0);
  Stats st = statsOfRgb24(a, 640, 480);
  EXPECT_GT(st.sdG, 12.0) << "a flat picture is no specimen";
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += std::abs(int(a[i]) - int(b[i])) > 20;
  // Counts bytes, not pixels: a sample has 921600 of them, so more than 46080 must differ by over
  // 20 levels between the two times.
  EXPECT_GT(differing, a.size() / 20) << "the field must move";
}

TEST(SimScene, RgbRowsAreBottomUp) {
  SimulatedSource src;
  const int w = 64, h = 48;
  // YUY2 is top-down: compare its luma of the first row against RGB24's
  // last row.
  auto rgb = src.renderSample(type(kRGB24, 640, 480), 0.5);
  auto yuy = src.renderSample(type(kYUY2, 640, 480), 0.5);
  std::vector<uint8_t> argb(640 * 480 * 4), argb2(640 * 480 * 4);
  // A negative height makes libyuv write the rows in reverse order, so row 0 of argb comes from
  // the last stored row of the RGB24 sample.
  libyuv::RGB24ToARGB(rgb.data(), 640 * 3, argb.data(), 640 * 4, 640, -480);  // flip back
  libyuv::YUY2ToARGB(yuy.data(), 640 * 2, argb2.data(), 640 * 4, 640, 480);
  double diff = 0;
  // libyuv's ARGB is stored as B, G, R, A, so offset 1 is green, which stands in for luma. The
  // average may differ by up to 12 levels because YUY2 shares chroma between neighbouring pixels
  // and rounds.
  for (int x = 0; x < 640; ++x) diff += std::abs(int(argb[x * 4 + 1]) - int(argb2[x * 4 + 1]));
  EXPECT_LT(diff / 640, 12.0);
  (void)w;
  (void)h;
}

// Each control must show in the pixels, in the direction a user expects.
struct ControlCase {
  const char *name;
  PropSet set;
  int id;
  long low, high;
  // Selects the statistic that this control should move, so one test body serves every row of the
  // table.
  double Stats::*metric;
  bool highIsMore;
};
class SimControls : public ::testing::TestWithParam<ControlCase> {};

// Both pictures come from the same source at the same scene time, so the control is the only thing
// that changes between them. Both values must lie within the control's range, since set refuses
// others.
TEST_P(SimControls, ChangesThePicture) {
  const ControlCase c = GetParam();
  SimulatedSource src;
  const MediaType t = type(kRGB24, 640, 480);
  ASSERT_TRUE(src.set(c.set, c.id, c.low, kFlagManual));
  Stats lo = statsOfRgb24(src.renderSample(t, 1.0), 640, 480);
  ASSERT_TRUE(src.set(c.set, c.id, c.high, kFlagManual));
  Stats hi = statsOfRgb24(src.renderSample(t, 1.0), 640, 480);
  // The margin of 3 levels keeps a tiny change from passing as a working control.
  if (c.highIsMore) EXPECT_GT(hi.*c.metric, lo.*c.metric + 3.0) << c.name;
  else EXPECT_LT(hi.*c.metric, lo.*c.metric - 3.0) << c.name;
}

// White balance appears twice because one change moves two channels in opposite directions: red
// must rise while blue falls.
INSTANTIATE_TEST_SUITE_P(
    Controls, SimControls,
    ::testing::Values(
        ControlCase{"brightness", PropSet::VideoProcAmp, vpa::Brightness, -40, 40, &Stats::meanG, true},
        ControlCase{"contrast", PropSet::VideoProcAmp, vpa::Contrast, 20, 90, &Stats::sdG, true},
        ControlCase{"gain", PropSet::VideoProcAmp, vpa::Gain, 0, 40, &Stats::meanG, true},
        ControlCase{"exposure", PropSet::CameraControl, cc::Exposure, 100, 250, &Stats::meanG, true},
        ControlCase{"white balance red", PropSet::VideoProcAmp, vpa::WhiteBalance, 3000, 6500, &Stats::meanR, true},
        ControlCase{"white balance blue", PropSet::VideoProcAmp, vpa::WhiteBalance, 3000, 6500, &Stats::meanB, false},
        ControlCase{"saturation", PropSet::VideoProcAmp, vpa::Saturation, 0, 200, &Stats::meanR, true},
        ControlCase{"hue", PropSet::VideoProcAmp, vpa::Hue, 0, 120, &Stats::meanR, false}));

TEST(SimControls, FlipAndMirrorReorderPixelsExactly) {
  SimulatedSource src;
  const int w = 640, h = 480;
  const MediaType t = type(kRGB24, w, h);
  auto plain = src.renderSample(t, 1.0);
  src.set(PropSet::Extended, ext::HFlip, 1, kFlagManual);
  auto mirrored = src.renderSample(t, 1.0);
  // The mirror is switched off before the vertical flip goes on, so each picture shows one change
  // only.
  src.set(PropSet::Extended, ext::HFlip, 0, kFlagManual);
  src.set(PropSet::Extended, ext::VFlip, 1, kFlagManual);
  auto flipped = src.renderSample(t, 1.0);
  // Samples the edges and some inner points. Column 13 of the mirrored picture must equal column
  // 626 of the plain one, and row 100 of the flipped picture row 379. Exact equality also needs
  // two renders at the same time to give the same bytes.
  for (int y : {0, 100, 479})
    for (int x : {0, 13, 320, 639})
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(mirrored[(size_t(y) * w + x) * 3 + c], plain[(size_t(y) * w + (w - 1 - x)) * 3 + c]);
        EXPECT_EQ(flipped[(size_t(y) * w + x) * 3 + c], plain[(size_t(h - 1 - y) * w + x) * 3 + c]);
      }
}

TEST(SimControls, OutOfRangeAndUnsupportedAutoAreRefused) {
  SimulatedSource src;
  PropRange r;
  ASSERT_TRUE(src.getRange(PropSet::VideoProcAmp, vpa::Brightness, &r));
  EXPECT_FALSE(src.set(PropSet::VideoProcAmp, vpa::Brightness, r.max + 1, kFlagManual));
  // The value 0 is not the problem here; brightness has no automatic mode, so the flag alone
  // causes the refusal.
  EXPECT_FALSE(src.set(PropSet::VideoProcAmp, vpa::Brightness, 0, kFlagAuto));
  long v = 0, f = 0;
  ASSERT_TRUE(src.get(PropSet::VideoProcAmp, vpa::Brightness, &v, &f));
  // Neither refused call may leave a trace, so the control still reads its default.
  EXPECT_EQ(v, r.def);
  EXPECT_TRUE(src.set(PropSet::CameraControl, cc::Exposure, 0, kFlagAuto));
  ASSERT_TRUE(src.get(PropSet::CameraControl, cc::Exposure, &v, &f));
  EXPECT_EQ(f, kFlagAuto);
  EXPECT_FALSE(src.getRange(PropSet::CameraControl, cc::Iris, &r)) << "the camera has no iris";
}

TEST(SimStreaming, DeliversOnItsOwnThreadUntilStopped) {
  SimulatedSource src;
  ASSERT_TRUE(src.open());
  RecordingSink sink;
  ASSERT_TRUE(src.start(PinCategory::Capture, &sink));
  EXPECT_FALSE(src.start(PinCategory::Capture, &sink)) << "one stream per pin";
  // YUY2 at 640x480 is an offered mode, so the answer is Failed and not Invalid: the running
  // stream blocks the change.
  EXPECT_EQ(src.setFormat(PinCategory::Capture, type(kYUY2, 640, 480)), FormatResult::Failed);
  ASSERT_TRUE(sink.waitFor([&] { return sink.lengths.size() >= 5; }));
  src.stop(PinCategory::Capture);
  // Read without the lock, which relies on stop having ended delivery. The pause below gives a
  // late sample time to appear.
  size_t n = sink.lengths.size();
  EXPECT_NE(sink.thread, std::this_thread::get_id());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(sink.lengths.size(), n) << "no sample after stop";
}

TEST(SimStreaming, StillPinDeliversOneSamplePerTrigger) {
  SimulatedSource src;
  ASSERT_TRUE(src.open());
  ASSERT_EQ(src.setFormat(PinCategory::Still, type(kRGB24, 1280, 720)), FormatResult::Ok);
  // A trigger is refused until the still pin is streaming. The capture pin is not started in this
  // test, so stills do not depend on it.
  EXPECT_FALSE(src.triggerStill()) << "no still stream yet";
  RecordingSink sink;
  ASSERT_TRUE(src.start(PinCategory::Still, &sink));
  ASSERT_TRUE(src.triggerStill());
  ASSERT_TRUE(sink.waitFor([&] { return sink.lengths.size() == 1; }));
  EXPECT_EQ(sink.lengths[0], 1280u * 720 * 3);
  src.stop(PinCategory::Still);
}

// ----------------------------------------------------------------- faults

TEST(SimFaults, ParsesTheFaultList) {
  // Entries with a number set a count and bare words set a flag. The unknown word at the end is
  // skipped without disturbing the others, and faults that are not listed stay off.
  SimFaults f = SimFaults::parse("short=5,zero=7,dqerr=9,mismatch,ctlrange,vanish,stall=30,unplug=60,bogus");
  EXPECT_EQ(f.shortBufferEvery, 5);
  EXPECT_EQ(f.zeroBufferEvery, 7);
  EXPECT_EQ(f.dequeueErrorEvery, 9);
  EXPECT_TRUE(f.formatMismatch);
  EXPECT_TRUE(f.controlOutOfRange);
  EXPECT_TRUE(f.vanishOnOpen);
  EXPECT_EQ(f.stallAfter, 30);
  EXPECT_EQ(f.unplugAfter, 60);
  EXPECT_FALSE(f.stallForever);
}

TEST(SimFaults, BadBuffersAndDequeueErrorsComeAtTheirPeriod) {
  SimFaults f = freeRun();
  f.shortBufferEvery = 3;
  f.zeroBufferEvery = 4;
  f.dequeueErrorEvery = 5;
  SimulatedSource src(f);
  src.setFormat(PinCategory::Capture, type(kYUY2, 640, 480));
  ASSERT_TRUE(src.open());
  RecordingSink sink;
  ASSERT_TRUE(src.start(PinCategory::Capture, &sink));
  // Each numbered sample ends up either in lengths or in dequeueErrors, so their sum tells how far
  // the stream has got.
  ASSERT_TRUE(sink.waitFor([&] { return sink.lengths.size() + sink.dequeueErrors >= 20; }));
  src.stop(PinCategory::Capture);
  const size_t full = 640 * 480 * 2;
  // Samples 1..20: 5,10,15,20 fail to dequeue; of the rest, 4,8,12,16 are
  // empty, 3,6,9,18 short (12 is empty first).
  std::vector<size_t> first(sink.lengths.begin(), sink.lengths.begin() + 16);
  std::vector<size_t> expect;
  for (int n = 1; n <= 20; ++n) {
    if (n % 5 == 0) continue;
    // The empty case is tested before the short one, which decides numbers divisible by both: 12
    // gives 0, not 307200. Only the first 16 deliveries are compared, 20 numbers less 4 failed
    // dequeues, because the stream may run on before it is stopped.
    expect.push_back(n % 4 == 0 ? 0 : n % 3 == 0 ? full / 2 : full);
  }
  EXPECT_EQ(first, expect);
  EXPECT_GE(sink.dequeueErrors, 4);
}

TEST(SimFaults, FormatMismatchIsReportedAndTheFormatKept) {
  SimFaults f;
  f.formatMismatch = true;
  SimulatedSource src(f);
  MediaType before, after;
  src.getFormat(PinCategory::Capture, &before);
  // The source normally accepts this mode, so only the injected fault accounts for the Adjusted
  // result.
  EXPECT_EQ(src.setFormat(PinCategory::Capture, type(kYUY2, 1280, 720)), FormatResult::Adjusted);
  src.getFormat(PinCategory::Capture, &after);
  EXPECT_EQ(before, after);
}

TEST(SimFaults, VanishedDeviceDoesNotOpenOrStream) {
  SimFaults f;
  f.vanishOnOpen = true;
  SimulatedSource src(f);
  EXPECT_FALSE(src.open());
  RecordingSink sink;
  EXPECT_FALSE(src.start(PinCategory::Capture, &sink));
}

TEST(SimFaults, UnplugEndsTheStreamAndTheDevice) {
  SimFaults f = freeRun();
  f.unplugAfter = 3;
  SimulatedSource src(f);
  ASSERT_TRUE(src.open());
  RecordingSink sink;
  ASSERT_TRUE(src.start(PinCategory::Capture, &sink));
  ASSERT_TRUE(sink.waitFor([&] { return sink.failure != StreamError::None; }));
  EXPECT_EQ(sink.failure, StreamError::DeviceLost);
  EXPECT_EQ(sink.lengths.size(), 3u);
  // Stopping first matters: a refused start could otherwise be due to the one-stream-per-pin rule
  // and not to the lost device.
  src.stop(PinCategory::Capture);
  EXPECT_FALSE(src.start(PinCategory::Capture, &sink));
  PropRange r;
  EXPECT_FALSE(src.getRange(PropSet::VideoProcAmp, vpa::Brightness, &r));
}

TEST(SimFaults, StallIsCuredByARestartUnlessPermanent) {
  for (bool forever : {false, true}) {
    SimFaults f = freeRun();
    f.stallAfter = 4;
    f.stallForever = forever;
    SimulatedSource src(f);
    ASSERT_TRUE(src.open());
    RecordingSink sink;
    ASSERT_TRUE(src.start(PinCategory::Capture, &sink));
    ASSERT_TRUE(sink.waitFor([&] { return sink.lengths.size() >= 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sink.lengths.size(), 4u) << "stalled";
    src.stop(PinCategory::Capture);
    ASSERT_TRUE(src.start(PinCategory::Capture, &sink));
    if (!forever) {
      // The sink is not cleared between the runs, so 8 means four samples before the stall and
      // four more after the restart.
      EXPECT_TRUE(sink.waitFor([&] { return sink.lengths.size() >= 8; }));
    } else {
      // That nothing arrives can only be shown by waiting a while and finding the count unchanged.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(sink.lengths.size(), 4u);
    }
    src.stop(PinCategory::Capture);
  }
}

TEST(SimFaults, ControlOutOfRangeIsReportedByTheDevice) {
  SimFaults f;
  f.controlOutOfRange = true;
  SimulatedSource src(f);
  PropRange r;
  long v = 0;
  ASSERT_TRUE(src.getRange(PropSet::VideoProcAmp, vpa::Contrast, &r));
  ASSERT_TRUE(src.get(PropSet::VideoProcAmp, vpa::Contrast, &v, nullptr));
  // The reported range stays readable; it is the current value that lies above its maximum.
  EXPECT_GT(v, r.max);
}
