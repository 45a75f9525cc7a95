// Times the built module's Blit, called through its record, against the
// scalar rows, a plain per-pixel loop, and memset and memcpy of the same
// output bytes.  Single timings on a shared machine swing too much to compare,
// so the ratios come from medians over rounds that run every contestant in
// turn, in the same process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filter_interface.h"
#include "module_loader.h"
#include "pixel_format.h"
#include "plain_blit.h"
#include "rows.h"
#include "scanline_frame.h"

#ifdef HAS_SSE2_ROWS
#include <emmintrin.h>
#endif

namespace {

struct Size {
    uint32_t width, height;
};

// The last is the only one large enough for Blit to stream its stores.
constexpr Size kSizes[] = {{256, 224}, {320, 240}, {640, 480}, {1920, 1080}, {2560, 1440}};

struct Layout {
    const char *name;
    uint32_t flag;
    uint16_t mask;
};

constexpr Layout kLayouts[] = {{"565", FILTER_FORMAT_565, Mask565},
                               {"555", FILTER_FORMAT_555, Mask555}};

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// Cache-line aligned, as a host's surfaces usually are, and filled so that
// every page is mapped before the first timing.
std::unique_ptr<uint16_t, FreeDeleter> AllocatePixels(size_t pixels, uint32_t seed) {
    const size_t bytes = (2 * pixels + 63) / 64 * 64;
    auto *p = static_cast<uint16_t *>(std::aligned_alloc(64, bytes));
    if (p == nullptr) std::abort();
    std::mt19937 random(seed);
    for (size_t i = 0; i < pixels; ++i)
        p[i] = static_cast<uint16_t>(random());
    return std::unique_ptr<uint16_t, FreeDeleter>(p);
}

// One source frame, a tight destination for it, and an output-sized buffer
// for memcpy to read.
struct Frame {
    explicit Frame(Size s)
        : w(s.width), h(s.height), outBytes(size_t(4) * w * h * 2),
          src(AllocatePixels(size_t(w) * h, 1)), dst(AllocatePixels(outBytes / 2, 2)),
          copySrc(AllocatePixels(outBytes / 2, 3)) {}
    uint32_t w, h;
    size_t outBytes;
    std::unique_ptr<uint16_t, FreeDeleter> src, dst, copySrc;
};

const FilterInterface &Module() {
    static LoadedModule module(SCANLINE50_MODULE_PATH);
    static const FilterInterface *record = [] {
        if (!module.loaded()) {
            std::fprintf(stderr, "cannot load %s\n", SCANLINE50_MODULE_PATH);
            std::exit(1);
        }
        const auto getInterface =
            reinterpret_cast<GetInterfaceFn>(module.symbol(FILTER_GET_INTERFACE_NAME));
        return getInterface();
    }();
    return *record;
}

using Contestant = std::function<void(Frame &)>;

struct Named {
    std::string name;
    Contestant run;
};

// Every contestant draws, or fills, the same destination bytes.  The
// module's Blit is called through its record, as a host calls it; the others
// are linked in, and the rows read the mask of the linked SetFormat.
std::vector<Named> Contestants(const Layout &layout) {
    const uint16_t mask = layout.mask;
    std::vector<Named> contestants = {
        {"Blit",
         [](Frame &f) {
             Module().Blit(f.w, f.h, f.src.get(), int32_t(f.w), f.dst.get(), 4 * f.w);
             benchmark::ClobberMemory();
         }},
        {"Scalar",
         [mask](Frame &f) {
             DrawScanlines(
                 f.src.get(), ptrdiff_t(f.w), f.dst.get(), 4 * f.w, int(f.w), int(f.h),
                 [mask](const uint16_t *s, uint16_t *d, int n) { HalfRow16_C(s, d, n, mask); },
                 CopyRow16_C);
             benchmark::ClobberMemory();
         }},
        {"Plain",
         [mask](Frame &f) {
             PlainBlit(f.w, f.h, f.src.get(), int32_t(f.w), f.dst.get(), 4 * f.w, mask);
             benchmark::ClobberMemory();
         }},
        {"memset",
         [](Frame &f) {
             uint16_t *dst = f.dst.get();
             benchmark::DoNotOptimize(dst);
             std::memset(dst, 0x5A, f.outBytes);
             benchmark::ClobberMemory();
         }},
        {"memcpy",
         [](Frame &f) {
             uint16_t *dst = f.dst.get();
             const uint16_t *src = f.copySrc.get();
             benchmark::DoNotOptimize(dst);
             benchmark::DoNotOptimize(src);
             std::memcpy(dst, src, f.outBytes);
             benchmark::ClobberMemory();
         }},
    };
#ifdef HAS_SSE2_ROWS
    // Both kinds of SSE2 rows at every size, whichever Blit picks: where the
    // streaming rows win tells where Blit should start to stream.
    contestants.push_back(
        {"Cached", [mask](Frame &f) {
             DrawScanlines(
                 f.src.get(), ptrdiff_t(f.w), f.dst.get(), 4 * f.w, int(f.w), int(f.h),
                 [mask](const uint16_t *s, uint16_t *d, int n) { HalfRow16_SSE2(s, d, n, mask); },
                 CopyRow16_SSE2);
             benchmark::ClobberMemory();
         }});
    contestants.push_back({"Streamed", [mask](Frame &f) {
                               DrawScanlines(
                                   f.src.get(), ptrdiff_t(f.w), f.dst.get(), 4 * f.w, int(f.w),
                                   int(f.h),
                                   [mask](const uint16_t *s, uint16_t *d, int n) {
                                       HalfRow16_SSE2_Stream(s, d, n, mask);
                                   },
                                   CopyRow16_SSE2_Stream);
                               _mm_sfence();
                               benchmark::ClobberMemory();
                           }});
#endif
    return contestants;
}

std::string SizeName(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

void UseLayout(const Layout &layout) {
    SetFormat(0, layout.flag);
    Module().SetFormat(0, layout.flag);
}

// Per-frame time and output bytes per second of one contestant alone.
void RegisterSingle(const std::string &name, Size size, const Layout &layout, Contestant run) {
    benchmark::RegisterBenchmark(name.c_str(), [size, layout, run](benchmark::State &state) {
        Frame frame(size);
        UseLayout(layout);
        for (auto _ : state)
            run(frame);
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.outBytes));
    })->Unit(benchmark::kMicrosecond);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration is one round: every contestant in turn, each timed on its
// second of two frames in a row, so that it meets the caches as it leaves
// them, as when a host draws frame after frame (the state another contestant
// leaves behind favours some and not others).  The ratios are of the medians.
void RegisterRatios(Size size, const Layout &layout) {
    const std::string name = "Ratios/" + SizeName(size) + "/" + layout.name;
    // About 1 GB of output per contestant, whatever the frame size.
    const size_t rounds =
        std::clamp<size_t>((size_t(1) << 30) / (size_t(8) * size.width * size.height), 51, 2001);
    benchmark::RegisterBenchmark(
        name.c_str(),
        [size, layout](benchmark::State &state) {
            Frame frame(size);
            UseLayout(layout);
            const std::vector<Named> contestants = Contestants(layout);
            std::map<std::string, std::vector<double>> seconds;
            for (auto _ : state) {
                for (const Named &c : contestants) {
                    c.run(frame);
                    const auto start = std::chrono::steady_clock::now();
                    c.run(frame);
                    const auto stop = std::chrono::steady_clock::now();
                    seconds[c.name].push_back(std::chrono::duration<double>(stop - start).count());
                }
            }
            std::map<std::string, double> median;
            for (const auto &[contestant, times] : seconds)
                median[contestant] = Median(times);
            const auto ratio = [&](const char *a, const char *b) { return median[a] / median[b]; };
            state.counters["Blit_us"] = median["Blit"] * 1e6;
            state.counters["memset_us"] = median["memset"] * 1e6;
            state.counters["Blit/memset"] = ratio("Blit", "memset");
            state.counters["Blit/memcpy"] = ratio("Blit", "memcpy");
            state.counters["plain/Blit"] = ratio("Plain", "Blit");
            state.counters["scalar/Blit"] = ratio("Scalar", "Blit");
#ifdef HAS_SSE2_ROWS
            state.counters["stream/cached"] = ratio("Streamed", "Cached");
#endif
        })
        ->Iterations(benchmark::IterationCount(rounds))
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv) {
    for (const Size size : kSizes) {
        for (const Layout &layout : kLayouts) {
            const std::string suffix = "/" + SizeName(size) + "/" + layout.name;
            for (const Named &c : Contestants(layout)) {
                // memset and memcpy do not depend on the layout.
                if (c.name == "memset" || c.name == "memcpy") {
                    if (&layout == &kLayouts[0])
                        RegisterSingle(c.name + "/" + SizeName(size), size, layout, c.run);
                } else if (c.name == "Blit" || c.name == "Scalar" || c.name == "Plain") {
                    RegisterSingle(c.name + suffix, size, layout, c.run);
                }
            }
        }
    }
    for (const Size size : kSizes) {
        for (const Layout &layout : kLayouts)
            RegisterRatios(size, layout);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
