// Cost of the live picture per frame: conversion of each camera format into
// the 32-bit live buffer, each pipeline stage and the display scaling, at
// 1920x1080 and 2592x1944. Prints, from this one run, every case's ms per
// frame and its ratio to the bare library call on the same frame and to a
// memcpy of the 32-bit buffer.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include "live/display_scale.h"
#include "live/frame_converter.h"
#include "live/live_pipeline.h"

namespace {

// The name, such as 1920x1080, is the tail of each case name, so registration and the ratio table
// must both build it here.
struct Size {
    int w, h;
    std::string name() const { return std::to_string(w) + "x" + std::to_string(h); }
};
// The widths must differ, because the scene cache is keyed by width alone.
const Size kSizes[] = {{1920, 1080}, {2592, 1944}};

// The display window the picture is fitted into.
Size displayFor(const Size &s) {
    // The width is fixed and the height follows the picture's aspect ratio. Multiplying before
    // dividing keeps the integer result exact for both sizes: 1080 * 1280 / 1920 = 720 and 1944 *
    // 1280 / 2592 = 960.
    const int dw = 1280;
    return {dw, s.h * dw / s.w};
}

// A microscope-like field: soft round cells over a gradient, with grain,
// so that JPEG works about as hard as on a camera's picture.
struct Scene {
    Size size;
    // bgr holds tightly packed B,G,R rows, top row first. The other three buffers are derived from
    // it, so the formats all carry the same picture.
    std::vector<uint8_t> bgr, yuy2, jpeg422, jpeg420;
};

// Needs s.size and s.bgr filled in beforehand. Since out starts as null, TurboJPEG allocates the
// output buffer itself. The bytes are copied into the vector before tjFree releases that buffer.
std::vector<uint8_t> compress(const Scene &s, int subsamp) {
    tjhandle tj = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long len = 0;
    tjCompress2(tj, s.bgr.data(), s.size.w, s.size.w * 3, s.size.h, TJPF_BGR, &out, &len, subsamp, 85, 0);
    std::vector<uint8_t> v(out, out + len);
    tjFree(out);
    tjDestroy(tj);
    return v;
}

// Builds the picture on the first request for a size and returns the cached one afterwards.
// Callers fetch it before their timed loop, so the slow build is not measured. The reference stays
// valid for later calls because each Scene sits in its own heap block owned by the static map.
const Scene &scene(const Size &size) {
    static std::map<int, std::unique_ptr<Scene>> cache;
    auto &slot = cache[size.w];
    if (slot)
        return *slot;
    slot = std::make_unique<Scene>();
    Scene &s = *slot;
    s.size = size;
    const int w = size.w, h = size.h;
    s.bgr.resize(size_t(w) * size_t(h) * 3);
    // A fixed seed gives the same grain on each run, so JPEG sizes and decode work are repeatable
    // between runs.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // cell stays within 0 to 1. At pixel (0, 0) the sine is 0, so cell is 0.5 and the blue
            // value before grain is 90 + 60 = 150.
            const double cell = 0.5 + 0.5 * std::sin(x * 0.021) * std::cos(y * 0.017 + x * 0.003);
            // The unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top
            // four bits give 0 to 15, so grain runs from -8 to 7. The first step from the seed
            // gives 87628868, whose top bits are 0, so grain is -8 and the first blue byte is 142.
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            uint8_t *p = &s.bgr[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = uint8_t(std::clamp(int(90 + 120 * cell) + grain, 0, 255));
            p[1] = uint8_t(std::clamp(int(60 + 150 * cell * cell) + grain, 0, 255));
            p[2] = uint8_t(std::clamp(int(140 + 60 * (1 - cell)) + grain, 0, 255));
        }
    // YUY2 is made by way of a 32-bit copy, which is dropped when this function returns. Width
    // times 2 is the YUY2 row length, as two pixels share four bytes.
    std::vector<uint8_t> argb(size_t(w) * size_t(h) * 4);
    libyuv::RGB24ToARGB(s.bgr.data(), w * 3, argb.data(), w * 4, w, h);
    s.yuy2.resize(size_t(w) * size_t(h) * 2);
    libyuv::ARGBToYUY2(argb.data(), w * 4, s.yuy2.data(), w * 2, w, h);
    s.jpeg422 = compress(s, TJSAMP_422);
    s.jpeg420 = compress(s, TJSAMP_420);
    return s;
}

// The image borrows the bytes, so the vector must outlive it; cached scenes do. The const_cast is
// needed because the record's data pointer is not const. capacity stays 0 from the braces, as the
// record requires for a live frame.
tagLCImage frameOf(int format, const Size &size, const std::vector<uint8_t> &bytes, int bottomUp = 0) {
    tagLCImage img{};
    img.format = format;
    img.width = size.w;
    img.height = size.h;
    img.bottomUp = bottomUp;
    img.data = const_cast<uint8_t *>(bytes.data());
    img.size = int32_t(bytes.size());
    return img;
}

// The cases run after registerAll has returned, so fn is held by value. UseRealTime reports
// wall-clock time and also appends "/real_time" to the case name, which RatioReporter removes
// again.
void reg(const std::string &name, std::function<void(benchmark::State &)> fn) {
    benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State &st) { fn(st); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// Keeps every run's time so that the ratios come from this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Aggregates such as mean or median are left out. With repetitions, a later run of the
        // same case replaces the earlier one, so the ratios use the last repetition.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration) {
                // Cutting the suffix turns "memcpy/1920x1080/real_time" into "memcpy/1920x1080",
                // the key printRatios looks up. Without this no lookup would match.
                std::string name = r.benchmark_name();
                const auto cut = name.find("/real_time");
                if (cut != std::string::npos)
                    name.erase(cut);
                ms[name] = r.GetAdjustedRealTime(); // already in ms
            }
    }
};

// The case names built here are the link to printRatios, so renaming a case means changing both.
// Lambdas capture sizes by value because they run long after these loop variables are gone.
void registerAll() {
    for (const Size &sz : kSizes) {
        const std::string n = sz.name();
        const Size disp = displayFor(sz);

        reg("memcpy/" + n, [sz](benchmark::State &st) {
            std::vector<uint8_t> a(size_t(sz.w) * size_t(sz.h) * 4, 1), b(a.size());
            for (auto _ : st) {
                std::memcpy(b.data(), a.data(), a.size());
                // Nothing reads b, so without these two barriers the compiler could remove the
                // copy and leave an empty loop to time.
                benchmark::DoNotOptimize(b.data());
                benchmark::ClobberMemory();
            }
        });

        // Bare library calls on the same frames.
        reg("bare/YUY2/" + n, [sz](benchmark::State &st) {
            const Scene &s = scene(sz);
            std::vector<uint8_t> out(size_t(sz.w) * size_t(sz.h) * 4);
            for (auto _ : st)
                libyuv::YUY2ToARGB(s.yuy2.data(), sz.w * 2, out.data(), sz.w * 4, sz.w, sz.h);
        });
        reg("bare/RGB24/" + n, [sz](benchmark::State &st) {
            const Scene &s = scene(sz);
            std::vector<uint8_t> out(size_t(sz.w) * size_t(sz.h) * 4);
            // The negative height makes libyuv flip the picture, so this does the same bottom-up
            // work as the live RGB24 case.
            for (auto _ : st)
                libyuv::RGB24ToARGB(s.bgr.data(), sz.w * 3, out.data(), sz.w * 4, sz.w, -sz.h);
        });
        for (int sub : {TJSAMP_422, TJSAMP_420}) {
            const std::string fmt = sub == TJSAMP_422 ? "MJPG422" : "MJPG420";
            reg("bare/" + fmt + "/" + n, [sz, sub](benchmark::State &st) {
                const Scene &s = scene(sz);
                // The decoder handle is created and destroyed outside the timed loop, so the
                // figure covers decoding alone. The flags come from FrameConverter, keeping the
                // bare call on the converter's own setting.
                const auto &j = sub == TJSAMP_422 ? s.jpeg422 : s.jpeg420;
                std::vector<uint8_t> out(size_t(sz.w) * size_t(sz.h) * 4);
                tjhandle tj = tjInitDecompress();
                for (auto _ : st)
                    tjDecompress2(tj, j.data(), j.size(), out.data(), sz.w, sz.w * 4, sz.h, TJPF_BGRX,
                                  live::FrameConverter::kJpegFlags);
                tjDestroy(tj);
            });
        }
        reg("bare/ARGBScale/" + n, [sz, disp](benchmark::State &st) {
            std::vector<uint8_t> src(size_t(sz.w) * size_t(sz.h) * 4, 77), dst(size_t(disp.w) * size_t(disp.h) * 4);
            for (auto _ : st)
                libyuv::ARGBScale(src.data(), sz.w * 4, sz.w, sz.h, dst.data(), disp.w * 4, disp.w, disp.h,
                                  libyuv::kFilterBilinear);
        });

        // The live document's conversion.
        auto live = [sz](const std::string &fmt, int format, int which) {
            reg("live/" + fmt + "/" + sz.name(), [sz, format, which](benchmark::State &st) {
                const Scene &s = scene(sz);
                const std::vector<uint8_t> &bytes =
                    which == 0 ? s.yuy2 : which == 1 ? s.bgr : which == 2 ? s.jpeg422 : s.jpeg420;
                // The comparison yields bottomUp = 1 for RGB24 and 0 for the other formats, as the
                // image record demands.
                const tagLCImage img = frameOf(format, sz, bytes, format == LC_FMT_RGB24);
                // The converter and buffer are kept across iterations, as in a running stream, so
                // their construction is not timed.
                live::FrameConverter conv;
                live::LiveFrameBuffer buf;
                for (auto _ : st)
                    if (conv.convert(img, buf) != live::ConvertResult::Converted)
                        st.SkipWithError("conversion failed");
            });
        };
        live("YUY2", LC_FMT_YUY2, 0);
        live("RGB24", LC_FMT_RGB24, 1);
        live("MJPG422", LC_FMT_MJPG, 2);
        live("MJPG420", LC_FMT_MJPG, 3);

        // Pipeline stages on a converted frame.
        for (int f = 1; f <= 7; ++f) {
            reg("filter/" + std::to_string(f) + "/" + n, [sz, f](benchmark::State &st) {
                const Scene &s = scene(sz);
                // The 32-bit picture is prepared once. Each iteration passes the same buffer
                // again, so the filter continues from what the previous pass left, and no refill
                // is timed.
                std::vector<uint8_t> buf(size_t(sz.w) * size_t(sz.h) * 4);
                libyuv::RGB24ToARGB(s.bgr.data(), sz.w * 3, buf.data(), sz.w * 4, sz.w, sz.h);
                for (auto _ : st)
                    live::applyFilter(buf.data(), sz.w, sz.h, live::LiveFilter(f), 128);
            });
        }
        reg("logic/MULTIPLY/" + n, [sz](benchmark::State &st) {
            std::vector<uint8_t> buf(size_t(sz.w) * size_t(sz.h) * 4, 200), src(size_t(sz.w) * size_t(sz.h) * 3, 128);
            // The mask is made once from a 24-bit source with rows of w * 3 bytes. Its cost stays
            // outside the measurement.
            auto mask = live::makeMask(src.data(), sz.w, sz.h, size_t(sz.w) * 3, 24);
            for (auto _ : st)
                live::applyLogic(buf.data(), sz.w, sz.h, live::LogicMultiply, mask.get());
        });
        reg("display/scale/" + n, [sz, disp](benchmark::State &st) {
            std::vector<uint8_t> src(size_t(sz.w) * size_t(sz.h) * 4, 77), dst(size_t(disp.w) * size_t(disp.h) * 4);
            for (auto _ : st)
                live::scaleForDisplay(src.data(), sz.w, sz.h, size_t(sz.w) * 4, dst.data(), disp.w, disp.h,
                                      size_t(disp.w) * 4);
        });
        // The whole live path of one MJPEG frame: decode, pipeline with no
        // filter, scale for the window.
        reg("path/MJPG422/" + n, [sz, disp](benchmark::State &st) {
            const Scene &s = scene(sz);
            const tagLCImage img = frameOf(LC_FMT_MJPG, sz, s.jpeg422);
            live::FrameConverter conv;
            live::LiveFrameBuffer buf;
            live::LivePipeline pipe;
            std::vector<uint8_t> dst(size_t(disp.w) * size_t(disp.h) * 4);
            for (auto _ : st) {
                // The order matters: conversion fills buf, the pipeline works on it, and scaling
                // reads it. Width, height and stride are taken from buf after conversion, so the
                // later stages follow the decoded frame.
                conv.convert(img, buf);
                pipe.run(buf.data(), buf.width(), buf.height());
                live::scaleForDisplay(buf.data(), buf.width(), buf.height(), buf.stride(), dst.data(), disp.w,
                                      disp.h, size_t(disp.w) * 4);
            }
        });
    }
}

void printRatios(const RatioReporter &r) {
    // A case that did not run, for example because of a benchmark filter, gives NAN. It carries
    // through the divisions, so the table shows nan in place of a misleading number.
    auto get = [&](const std::string &k) {
        auto it = r.ms.find(k);
        return it == r.ms.end() ? NAN : it->second;
    };
    std::printf("\n%-28s %10s %10s %10s\n", "case", "ms/frame", "x bare", "x memcpy");
    for (const Size &sz : kSizes) {
        const std::string n = sz.name();
        const double mc = get("memcpy/" + n);
        auto row = [&](const std::string &name, const std::string &bare) {
            // With a case at 2.2 ms, its bare call at 2.0 ms and memcpy at 1.0 ms, the row shows
            // 1.10 and 2.20.
            const double t = get(name);
            std::printf("%-28s %10.3f %10.2f %10.2f\n", name.c_str(), t, t / get(bare), t / mc);
        };
        for (const char *fmt : {"YUY2", "RGB24", "MJPG422", "MJPG420"}) {
            // A bare row is divided by itself and shows 1.00; its useful column is the memcpy
            // ratio.
            row(std::string("bare/") + fmt + "/" + n, std::string("bare/") + fmt + "/" + n);
            row(std::string("live/") + fmt + "/" + n, std::string("bare/") + fmt + "/" + n);
        }
        for (int f = 1; f <= 7; ++f)
            row("filter/" + std::to_string(f) + "/" + n, "bare/ARGBScale/" + n);
        row("logic/MULTIPLY/" + n, "bare/ARGBScale/" + n);
        row("display/scale/" + n, "bare/ARGBScale/" + n);
        // The base is decoding alone, so whatever exceeds 1.00 is the cost of the other stages.
        row("path/MJPG422/" + n, "bare/MJPG422/" + n);
        std::printf("\n");
    }
    // The goals are printed for the reader and not enforced: the exit code is 0 whatever the
    // ratios are.
    std::printf("Goals: live conversion <= 1.10 x bare; whole path (decode + pipeline + scale) at 2592x1944\n"
                "MJPEG <= 1.30 x bare tjDecompress2. Filter, logic and display rows are against libyuv\n"
                "ARGBScale (bilinear) of the same frame to the display size %dx%d / %dx%d.\n",
                displayFor(kSizes[0]).w, displayFor(kSizes[0]).h, displayFor(kSizes[1]).w, displayFor(kSizes[1]).h);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    RatioReporter reporter;
    // Passing the reporter replaces the default console output, which its base class still prints.
    // The ratio table has to wait until this call has filled the map.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
