// lumacore-probe: what the camera library sees, for users and support.
//
//   lumacore-probe [--json] list                 cameras, formats, properties
//   lumacore-probe [--json] stream N [--format F] [--size WxH] [--frames K]
//   lumacore-probe [--json] still N FILE [--format F] [--size WxH]
//   lumacore-probe [--json] get N PROPERTY
//   lumacore-probe [--json] set N PROPERTY VALUE [auto]
//
// N is the device position of `list`. Cameras in the supported-device table
// go through the camera class the factory picks; other devices through the
// capture graph directly, so any V4L2 camera can be checked.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture_manager.h"
#include "lumacore/lumacore.h"
#include "platform/capture/devices.h"
#include "platform/capture/graph.h"

namespace cap = platform::capture;

namespace {

// Parses the command line and runs one command, reporting results as Line records on standard
// output, in text or JSON as this flag says. The still, get, set and stream commands open a camera
// through openCamera, whose frame callback counts into a Counter that waitFrames blocks on. For
// stream, a result of -1 from the camera path makes main try the capture graph, where CountingCB
// does the counting. The Counter must outlive the camera that was given its address, so the
// commands release and delete the camera before they return.
bool gJson = false;

std::string jsonEscape(const std::string &s) {
  std::string o;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') { o += '\\'; o += char(c); }
    else if (c < 0x20) { char b[8]; std::snprintf(b, sizeof b, "\\u%04x", c); o += b; }
    else o += char(c);
  }
  return o;
}

// One output record: text "key=value ..." or a JSON object per line.
class Line {
 public:
  explicit Line(const char *kind) : kind_(kind) {}
  Line &str(const char *k, const std::string &v) {
    items_.push_back({k, gJson ? "\"" + jsonEscape(v) + "\"" : "\"" + v + "\""});
    return *this;
  }
  // Differs from str only in text mode, where the value stands without quotes, as in size=640x480.
  // In JSON both give a quoted string, so yes and no are strings there, not booleans.
  Line &raw(const char *k, const std::string &v) {
    items_.push_back({k, gJson ? "\"" + jsonEscape(v) + "\"" : v});
    return *this;
  }
  // Whole values print without decimals and others with two: 30 gives 30, 7.5 gives 7.50. The
  // value is unquoted in both modes, so JSON readers get a number.
  Line &num(const char *k, double v) {
    char b[64];
    std::snprintf(b, sizeof b, v == double(static_cast<long long>(v)) ? "%.0f" : "%.2f", v);
    items_.push_back({k, b});
    return *this;
  }
  // The destructor prints the record, so a chained temporary is written at the end of its
  // statement, and a named Line only when its scope ends.
  ~Line() {
    std::string out;
    if (gJson) {
      out = "{\"type\":\"" + kind_ + "\"";
      for (auto &[k, v] : items_) out += ",\"" + k + "\":" + v;
      out += "}";
    } else {
      out = kind_;
      for (auto &[k, v] : items_) out += " " + k + "=" + v;
    }
    std::fprintf(stdout, "%s\n", out.c_str());
  }

 private:
  std::string kind_;
  std::vector<std::pair<std::string, std::string>> items_;
};

// The mask limits the result to four digits, so the buffer is large enough even for a negative
// value: -1 gives ffff.
std::string hex4(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
  return b;
}

// Matches just the spellings listed. -1 is also the unset value of Options::format, so an unlisted
// name acts as if no format had been asked for.
int formatFromName(const std::string &n) {
  if (n == "MJPG" || n == "mjpg") return LC_FMT_MJPG;
  if (n == "YUY2" || n == "yuy2" || n == "YUYV") return LC_FMT_YUY2;
  if (n == "RGB24" || n == "rgb24") return LC_FMT_RGB24;
  if (n == "H264") return LC_FMT_H264;
  return -1;
}

struct PropName {
  const char *name;
  int lc;
};
constexpr PropName kProps[] = {
    {"brightness", LC_PROP_BRIGHTNESS}, {"contrast", LC_PROP_CONTRAST}, {"hue", LC_PROP_HUE},
    {"saturation", LC_PROP_SATURATION}, {"gamma", LC_PROP_GAMMA},
    {"sharpness", LC_PROP_SHARPNESS},   {"gain", LC_PROP_GAIN},
    {"exposure", LC_PROP_EXPOSURE},     {"auto_wb", LC_PROP_AUTO_WB},
    {"wb_temperature", LC_PROP_WB_TEMPERATURE}, {"iris", LC_PROP_IRIS},
    {"post_red", LC_PROP_POST_RED},     {"post_green", LC_PROP_POST_GREEN},
    {"post_blue", LC_PROP_POST_BLUE},   {"mirror", LC_PROP_MIRROR}, {"flip", LC_PROP_FLIP},
};
int propFromName(const std::string &n) {
  for (const PropName &p : kProps)
    if (n == p.name) return p.lc;
  // Not a name in the table, so a decimal id is tried, and the whole string must be consumed: 12
  // gives 12, 12x gives -1. The check for an empty string is needed because strtol stops at the
  // terminator there too.
  char *end = nullptr;
  long v = std::strtol(n.c_str(), &end, 10);
  return end && *end == 0 && !n.empty() ? int(v) : -1;
}

// The code becomes the exit status: 1 for a bad command line, device position or property name, 2
// when a device cannot be opened or started, 3 when it runs but does not deliver what was asked, 4
// when the still file cannot be written.
int fail(const std::string &message, int code = 1) {
  Line("error").str("message", message);
  return code;
}

struct Options {
  int format = -1;
  int width = 640, height = 480;
  int frames = 30;
};

int cmdList() {
  std::vector<LCDeviceDetails> details;
  LCFactory::GetVideoDeviceDetails(&details);
  std::vector<cap::DeviceInfo> infos = cap::enumerateDevices();
  for (size_t i = 0; i < details.size(); ++i) {
    const LCDeviceDetails &d = details[i];
    Line("device").num("index", double(i)).str("name", d.name).raw("vid", hex4(d.vid))
        .raw("pid", hex4(d.pid)).str("path", d.devicePath).str("node", d.node)
        .str("id", d.stableId).str("driver", d.driver)
        .raw("class", d.cameraClass.empty() ? "none" : d.cameraClass);
    // The two lists are matched by position, so they must come in the same order. An entry past
    // the end of infos gets its device record but no formats or properties.
    if (i >= infos.size()) continue;
    std::shared_ptr<cap::Source> src = cap::openDevice(infos[i]);
    // A device that cannot be opened costs one error record; the listing goes on and the exit
    // status stays 0.
    if (!src) {
      Line("device-error").num("index", double(i)).str("message", "cannot open device");
      continue;
    }
    for (cap::PinCategory pin : {cap::PinCategory::Capture, cap::PinCategory::Still}) {
      if (!src->hasPin(pin)) continue;
      for (const cap::StreamCaps &c : src->streamCaps(pin)) {
        std::string iv;
        // Intervals are in units of 100 ns, so 1e7 / t is the rate: 333333 and 666666 give
        // "30.00,15.00". A zero interval prints as 0.00 instead of being divided by.
        for (int64_t t : c.frameIntervals) {
          char b[32];
          std::snprintf(b, sizeof b, "%s%.2f", iv.empty() ? "" : ",", t ? 1e7 / double(t) : 0.0);
          iv += b;
        }
        char size[64];
        // Equal limits mean one fixed size, such as 640x480; otherwise both ends are shown, such
        // as 160x120-1920x1080.
        if (c.minWidth == c.maxWidth && c.minHeight == c.maxHeight)
          std::snprintf(size, sizeof size, "%dx%d", c.maxWidth, c.maxHeight);
        else
          std::snprintf(size, sizeof size, "%dx%d-%dx%d", c.minWidth, c.minHeight, c.maxWidth,
                        c.maxHeight);
        Line("format").num("index", double(i))
            .raw("pin", pin == cap::PinCategory::Still ? "still" : "capture")
            .raw("fourcc", c.type.fourcc ? cap::fourccText(c.type.fourcc) : cap::subtypeName(c.type.subtype))
            .raw("subtype", cap::subtypeName(c.type.subtype)).raw("size", size)
            .raw("fps", iv.empty() ? "-" : iv);
      }
    }
    for (const cap::ControlInfo &ci : src->controls()) {
      long v = 0, f = 0;
      src->get(ci.set, ci.id, &v, &f);
      // "auto" tells whether the control can run automatically, "mode" whether it does so now.
      Line("property").num("index", double(i)).str("name", ci.name)
          .num("min", double(ci.range.min)).num("max", double(ci.range.max))
          .num("step", double(ci.range.step)).num("default", double(ci.range.def))
          .num("value", double(v)).raw("auto", (ci.range.caps & cap::kFlagAuto) ? "yes" : "no")
          .raw("mode", f == cap::kFlagAuto ? "auto" : "manual");
    }
  }
  return 0;
}

// ---------------------------------------------------------------- camera

struct Counter {
  // Atomic because the callback raises it without holding the mutex, while commands read it from
  // their own thread.
  std::atomic<int> frames{0};
  std::mutex m;
  std::condition_variable cv;
  // Total at which the callback starts to notify; 0 until waitFrames sets it.
  int want = 0;
};

int frameCallback(void *user, int kind, long, long) {
  auto *c = static_cast<Counter *>(user);
  if (kind != 0) return 0;
  int n = ++c->frames;
  if (n >= c->want) {
    // Taking the mutex before notifying closes the gap between the waiter's test of the count and
    // its sleep, where a notification would otherwise be lost.
    std::lock_guard l(c->m);
    c->cv.notify_all();
  }
  return 0;
}

// Returns a playing camera that the caller must Release and delete, or null with the reason in rc:
// -1 when the factory gives no camera for this position, otherwise the non-zero code from Init.
// The counter's address goes to the camera as callback data.
LCCameraBase *openCamera(int index, const Options &o, Counter *counter, int *rc) {
  wchar_t name[260];
  int vid = 0, pid = 0;
  LCCameraBase *cam = LCFactory::GetCamera(0, unsigned(index), name, 260, &vid, &pid);
  if (!cam) {
    *rc = -1;
    return nullptr;
  }
  if (o.format >= 0) cam->SetImageFormat(o.format);
  *rc = cam->Init(&frameCallback, counter, o.width, o.height);
  if (*rc != 0) {
    delete cam;
    return nullptr;
  }
  cam->Play();
  return cam;
}

// n is a total since the camera was opened, not a number of further frames. The count is tested
// before sleeping, so a total already reached returns at once; false means the time ran out.
bool waitFrames(Counter &c, int n, int timeoutMs) {
  std::unique_lock l(c.m);
  c.want = n;
  return c.cv.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return c.frames >= n; });
}

int cmdStreamCamera(int index, const Options &o) {
  Counter counter;
  int rc = 0;
  LCCameraBase *cam = openCamera(index, o, &counter, &rc);
  // -1 goes back without an error record, because main then tries the same position through the
  // capture graph.
  if (!cam) return rc == -1 ? -1 : fail("camera did not start", 2);
  int w = 0, h = 0, f = 0;
  cam->GetPreviewImageSize(&w, &h);
  cam->GetImageFormat(&f);
  char wide[16];
  std::snprintf(wide, sizeof wide, "%ls", LCFactory::getImageFormatDesc(tagLCImageFormat(f)));
  Line("stream").num("index", index).raw("path", "camera").raw("format", wide)
      .raw("size", std::to_string(w) + "x" + std::to_string(h));
  auto t0 = std::chrono::steady_clock::now();
  // The camera has been playing since openCamera, so frames that came in before the clock started
  // are subtracted. With 4 already counted and 30 asked for, the wait is for a total of 34.
  const int first = counter.frames.load();
  // Allows ten seconds for start-up and one for each frame, so 30 frames wait at most 40 seconds.
  // A timeout is not tested here; it shows as too few frames and gives exit status 3.
  waitFrames(counter, first + o.frames, 10000 + o.frames * 1000);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  LCStreamStats st;
  cam->GetStreamStats(&st);
  const int got = counter.frames.load() - first;
  Line("result").num("frames", got).num("dropped", double(st.framesDropped))
      .num("dequeue_errors", double(st.dequeueErrors)).num("restarts", double(st.restarts))
      .num("fps", secs > 0 ? got / secs : 0).num("stream_error", st.streamError);
  cam->Release();
  delete cam;
  return got >= o.frames ? 0 : 3;
}

// Devices outside the supported-device table: the capture graph alone.
class CountingCB : public cap::SampleGrabberCB {
 public:
  // Empty buffers are counted apart and do not help to reach the wanted number. The waiter is
  // woken for them too, but its condition looks at frames alone and it sleeps on.
  int BufferCB(double, uint8_t *, long len) override {
    if (len <= 0) ++empty;
    else ++frames;
    std::lock_guard l(m);
    cv.notify_all();
    return 0;
  }
  std::atomic<int> frames{0}, empty{0};
  std::mutex m;
  std::condition_variable cv;
};

int cmdStreamGraph(int index, const Options &o) {
  std::vector<cap::DeviceInfo> infos = cap::enumerateDevices();
  if (index < 0 || size_t(index) >= infos.size()) return fail("no such device");
  std::shared_ptr<cap::Source> src = cap::openDevice(infos[size_t(index)]);
  if (!src) return fail("cannot open device", 2);
  cap::MediaType t;
  // Starts from the device's current format, so that fields the user did not ask about keep their
  // values.
  src->getFormat(cap::PinCategory::Capture, &t);
  t.width = o.width;
  t.height = o.height;
  t.frameInterval = 0;  // the fastest rate of that size
  if (o.format >= 0)
    t.subtype = o.format == LC_FMT_MJPG ? cap::kMJPG : o.format == LC_FMT_RGB24 ? cap::kRGB24 : cap::kYUY2;
  if (src->setFormat(cap::PinCategory::Capture, t) != cap::FormatResult::Ok)
    Line("note").str("message", "format not taken as asked; streaming the device's format");
  // Read back because the request may have been refused or adjusted; the stream record below must
  // show the format in use, not the one asked for.
  src->getFormat(cap::PinCategory::Capture, &t);
  cap::FilterGraph graph;
  auto grabber = std::make_shared<cap::SampleGrabber>();
  auto renderer = std::make_shared<cap::NullRenderer>();
  CountingCB cb;
  graph.AddFilter(src, infos[size_t(index)].friendlyName);
  graph.AddFilter(grabber, "Sample Grabber");
  graph.AddFilter(renderer, "NullRenderer");
  grabber->SetCallback(&cb);
  if (!graph.RenderStream(cap::PinCategory::Preview, src, grabber, renderer) || !graph.Run())
    return fail("cannot start the stream", 2);
  Line("stream").num("index", index).raw("path", "graph")
      .raw("format", cap::fourccText(t.fourcc) + "/" + cap::subtypeName(t.subtype))
      .raw("size", std::to_string(t.width) + "x" + std::to_string(t.height));
  auto t0 = std::chrono::steady_clock::now();
  {
    std::unique_lock l(cb.m);
    cb.cv.wait_for(l, std::chrono::milliseconds(10000 + o.frames * 1000),
                   [&] { return cb.frames >= o.frames; });
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Stopped while cb is still alive, since the grabber was given the address of this local object.
  graph.Stop();
  const int got = cb.frames.load();
  // On this path "dropped" is the number of empty buffers.
  Line("result").num("frames", got).num("dropped", cb.empty.load()).num("fps", secs > 0 ? got / secs : 0);
  return got >= o.frames ? 0 : 3;
}

int cmdStill(int index, const std::string &file, const Options &o) {
  Counter counter;
  int rc = 0;
  LCCameraBase *cam = openCamera(index, o, &counter, &rc);
  if (!cam) return fail(rc == -1 ? "not a supported camera" : "camera did not start", 2);
  // Gives the stream up to ten seconds to deliver its first frame. The result is not used: Snap is
  // tried either way, and its code decides.
  waitFrames(counter, 1, 10000);
  tagLCImage img{};
  rc = cam->Snap(&img);
  if (rc != 0) {
    cam->Release();
    delete cam;
    return fail("no still image (code " + std::to_string(rc) + ")", 3);
  }
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char *>(img.data), img.size);
  // A file that could not be opened also makes this false. The still record is printed regardless,
  // and the error record follows it after the camera is closed.
  const bool ok = bool(out);
  char fmt[16];
  std::snprintf(fmt, sizeof fmt, "%ls", LCFactory::getImageFormatDesc(tagLCImageFormat(img.format)));
  Line("still").str("file", file).raw("format", fmt).num("width", img.width).num("height", img.height)
      .num("bytes", img.size);
  // The image buffer belongs to this function after a successful Snap, and must stay until the
  // write is done.
  delete[] img.data;
  cam->Release();
  delete cam;
  return ok ? 0 : fail("cannot write " + file, 4);
}

int cmdProperty(int index, const std::string &name, const char *value, bool autoFlag) {
  const int prop = propFromName(name);
  if (prop < 0) return fail("unknown property " + name);
  Counter counter;
  int rc = 0;
  Options o;
  LCCameraBase *cam = openCamera(index, o, &counter, &rc);
  if (!cam) return fail(rc == -1 ? "not a supported camera" : "camera did not start", 2);
  if (!cam->IsPropertySupport(prop)) {
    cam->Release();
    delete cam;
    return fail("property not supported by this camera", 3);
  }
  // A null value means get, which changes nothing. After a set, the record shows what GetProperty
  // reports, which can differ from the number asked for.
  if (value) cam->SetProperty(prop, std::atof(value), autoFlag ? 1 : 0);
  double v = 0, mn = 0, mx = 0, def = 0;
  int a = 0, flags = 0;
  cam->GetProperty(prop, &v, &a);
  const bool ranged = cam->GetPropertyRange(prop, &mn, &mx, &def, &flags) == 0;
  // A named record, so that the limits can be added only if the range query succeeds. It prints on
  // return, after the camera has been deleted.
  Line l("property");
  l.str("name", name).num("value", v).raw("auto", a ? "yes" : "no");
  if (ranged) l.num("min", mn).num("max", mx).num("default", def);
  cam->Release();
  delete cam;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args;
  Options o;
  // Options may stand anywhere among the words. An option that lacks its value at the end of the
  // line is kept as an ordinary word. A size given as 1280 sets the width alone and leaves the
  // height at 480.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--json") gJson = true;
    else if (a == "--format" && i + 1 < argc) o.format = formatFromName(argv[++i]);
    else if (a == "--size" && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &o.width, &o.height);
    else if (a == "--frames" && i + 1 < argc) o.frames = std::atoi(argv[++i]);
    else if (a == "-h" || a == "--help") args = {"help"};
    else args.push_back(a);
  }
  // The capture graph's set-up lines go to standard error, so that standard
  // output stays the tool's own stable lines.
  cap::setLogFile(stderr);
  if (args.empty() || args[0] == "help") {
    std::fprintf(stderr,
                 "usage: lumacore-probe [--json] list\n"
                 "       lumacore-probe [--json] stream N [--format MJPG|YUY2|RGB24] [--size WxH] [--frames K]\n"
                 "       lumacore-probe [--json] still N FILE [--format F] [--size WxH]\n"
                 "       lumacore-probe [--json] get N PROPERTY\n"
                 "       lumacore-probe [--json] set N PROPERTY VALUE [auto]\n");
    // Help that was asked for is a success; an empty command line is an error.
    return args.empty() ? 1 : 0;
  }
  const std::string &cmd = args[0];
  const int index = args.size() > 1 ? std::atoi(args[1].c_str()) : -1;
  if (cmd == "list") return cmdList();
  if (cmd == "stream" && args.size() >= 2) {
    int rc = cmdStreamCamera(index, o);
    return rc == -1 ? cmdStreamGraph(index, o) : rc;
  }
  if (cmd == "still" && args.size() >= 3) return cmdStill(index, args[2], o);
  if (cmd == "get" && args.size() >= 3) return cmdProperty(index, args[2], nullptr, false);
  if (cmd == "set" && args.size() >= 4)
    return cmdProperty(index, args[2], args[3].c_str(), args.size() > 4 && args[4] == "auto");
  return fail("bad command line; try --help");
}
