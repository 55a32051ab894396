// What the capture graph adds to the cost of one live frame.
//
// Bare: the live conversion of a 1920x1080 frame (libyuv YUY2ToARGB,
// TurboJPEG tjDecompress2 to BGRX). Graph: the same frame handed through the
// sample grabber, its callback object, the frame record and the null
// renderer, converted in the callback as the live document does. The ratio
// graph / bare is printed at the end (goal: under 1.05). SimThroughGraph
// runs the simulated camera free-running through a whole camera object and
// reports frames per second and CPU time per frame (rendering included).
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include "capture_manager.h"
#include "lumacore/lumacore.h"
#include "platform/capture/graph.h"
#include "platform/capture/sim/simulated_source.h"

namespace cap = platform::capture;
namespace sim = platform::capture::sim;

namespace {
constexpr int kW = 1920, kH = 1080;

struct Converter {
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> argb = std::vector<uint8_t>(size_t(kW) * kH * 4);
  ~Converter() { tjDestroy(tj); }
  void convert(int format, const uint8_t *data, long size) {
    if (format == LC_FMT_YUY2)
      libyuv::YUY2ToARGB(data, kW * 2, argb.data(), kW * 4, kW, kH);
    else
      tjDecompress2(tj, data, (unsigned long)size, argb.data(), kW, kW * 4, kH, TJPF_BGRX, 0);
    benchmark::DoNotOptimize(argb.data());
  }
};

const std::vector<uint8_t> &frameOf(int subtype) {
  static std::map<int, std::vector<uint8_t>> frames;
  auto &f = frames[subtype];
  if (f.empty()) {
    sim::SimulatedSource src;
    cap::MediaType t;
    t.subtype = subtype;
    t.width = kW;
    t.height = kH;
    f = src.renderSample(t, 1.0);
  }
  return f;
}

int formatOf(int subtype) { return subtype == cap::kMJPG ? LC_FMT_MJPG : LC_FMT_YUY2; }

void BareConvert(benchmark::State &state) {
  const int subtype = int(state.range(0));
  const auto &frame = frameOf(subtype);
  Converter c;
  for (auto _ : state) c.convert(formatOf(subtype), frame.data(), long(frame.size()));
}

// The camera's frame path as the grabber callback drives it.
struct Path {
  Converter conv;
  int format;
  LCFrameCallback cb = [](void *user, int, long image, long) {
    auto *p = static_cast<Path *>(user);
    auto *img = reinterpret_cast<tagLCImage *>(image);
    p->conv.convert(img->format, img->data, img->size);
    return 0;
  };
  static void handler(void *user, int, uint8_t *buffer, long length) {
    auto *p = static_cast<Path *>(user);
    tagLCImage img{p->format, kW, kH, 0, buffer, int32_t(length), 0};
    p->cb(p, 0, reinterpret_cast<long>(&img), 0);
  }
};

void GraphPathConvert(benchmark::State &state) {
  const int subtype = int(state.range(0));
  const auto &frame = frameOf(subtype);
  Path path;
  path.format = formatOf(subtype);
  lumacore::SampleGrabberCallback callback(0);
  callback.set(&Path::handler, &path);
  cap::SampleGrabber grabber;
  grabber.downstream = std::make_shared<cap::NullRenderer>();
  grabber.SetCallback(&callback);
  for (auto _ : state) grabber.receive(frame.data(), frame.size(), 0);
}

struct Counter {
  std::mutex m;
  std::condition_variable cv;
  int frames = 0;
};

void SimThroughGraph(benchmark::State &state) {
  const int subtype = int(state.range(0));
  sim::SimFaults f;
  f.freeRun = true;
  sim::setDefaultFaults(f);
  cap::setLogFile(stderr);
  std::vector<LCDeviceDetails> d;
  LCFactory::GetVideoDeviceDetails(&d);
  int index = -1;
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i].stableId == "sim:0") index = int(i);
  LCCameraBase *cam = LCFactory::GetCamera(0, unsigned(index), nullptr, 0, nullptr, nullptr);
  Counter counter;
  cam->SetImageFormat(formatOf(subtype));
  cam->Init([](void *u, int, long, long) {
    auto *c = static_cast<Counter *>(u);
    std::lock_guard l(c->m);
    ++c->frames;
    c->cv.notify_all();
    return 0;
  }, &counter, kW, kH);
  cam->Play();
  const int batch = 10;
  double cpu = 0;
  int total = 0;
  for (auto _ : state) {
    std::clock_t c0 = std::clock();
    std::unique_lock l(counter.m);
    const int target = counter.frames + batch;
    counter.cv.wait(l, [&] { return counter.frames >= target; });
    l.unlock();
    cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
    total += batch;
  }
  cam->Release();
  delete cam;
  sim::setDefaultFaults(sim::SimFaults{});
  state.counters["fps"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["cpu_ms_per_frame"] = total ? cpu * 1000.0 / total : 0;
}

// Keeps each run's time per iteration to print the ratios afterwards.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (r.iterations > 0) perIter[r.benchmark_name()] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perIter;
};
}  // namespace

BENCHMARK(BareConvert)->Arg(cap::kYUY2)->Arg(cap::kMJPG)->Unit(benchmark::kMillisecond);
BENCHMARK(GraphPathConvert)->Arg(cap::kYUY2)->Arg(cap::kMJPG)->Unit(benchmark::kMillisecond);
BENCHMARK(SimThroughGraph)->Arg(cap::kYUY2)->Arg(cap::kMJPG)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(6);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (auto [name, label] : {std::pair{cap::kYUY2, "YUY2"}, std::pair{cap::kMJPG, "MJPEG"}}) {
    const std::string arg = "/" + std::to_string(name);
    auto bare = reporter.perIter.find("BareConvert" + arg);
    auto graph = reporter.perIter.find("GraphPathConvert" + arg);
    if (bare == reporter.perIter.end() || graph == reporter.perIter.end()) continue;
    std::printf("ratio graph/bare %s 1920x1080: %.3f (goal < 1.05)\n", label,
                graph->second / bare->second);
  }
  return 0;
}
