// The 16-bit module's Blit, called through its record as a host calls it,
// beside the compiler's scalar rows in the same frame loop, a plain per-pixel
// loop built at -O2 and at -O3, the store limit (fill16), memset and memcpy
// of the same output bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "fill16.h"
#include "filter_interface.h"
#include "filter_module.h"
#include "pixel_buffer.h"
#include "pixel_format.h"
#include "plain_blit.h"
#include "register.h"
#include "rounds.h"
#include "rows.h"
#include "scanline_frame.h"
#include "sizes.h"
#include "streaming.h"

namespace {

// One 16-bit layout in the two forms the contestants need: the flag goes to the SetFormat calls,
// the mask to the rows and loops that take it as an argument. Both must describe the same layout,
// or the contestants would draw different pixels.
struct Layout {
    const char *name;
    uint32_t flag;
    uint16_t mask;
};

constexpr Layout kLayouts[] = {{"565", FILTER_FORMAT_565, Mask565},
                               {"555", FILTER_FORMAT_555, Mask555}};

// One source frame, a tight destination for it, and an output-sized buffer
// for memcpy to read.
struct Frame {
    // The output has twice the width and twice the height at 2 bytes a pixel, hence 8 bytes for
    // each source pixel: 256x224 gives 458,752 bytes.
    explicit Frame(Size s)
        : w(s.width), h(s.height), outBytes(size_t(8) * w * h),
          src(AllocatePixels(size_t(2) * w * h, 1)), dst(AllocatePixels(outBytes, 2)),
          copySrc(AllocatePixels(outBytes, 3)) {}
    // Members are initialised in the order declared here, so w and h must stay before outBytes,
    // and outBytes before the buffers sized by it.
    uint32_t w, h;
    size_t outBytes;
    PixelBuffer src, dst, copySrc;
};

// Runs any pair of row functions through the same frame loop, so that contestants differ in their
// rows alone. The source step is in pixels, the destination step in bytes: 4 * w is one output row
// of 2 * w pixels.
template <class HalfRow, class FullRow> void DrawFrame(Frame &f, HalfRow half, FullRow full) {
    DrawScanlines(As<uint16_t>(f.src), ptrdiff_t(f.w), As<uint16_t>(f.dst), 4 * f.w, int(f.w),
                  int(f.h), half, full);
}

// Every contestant draws, or fills, the same destination bytes.  The rows
// linked in read the mask of the linked SetFormat.
std::vector<Contestant> Contestants(Frame &f, uint16_t mask) {
    // The lambdas hold the frame by reference, so it must outlive the returned list; the mask is
    // copied into them.
    std::vector<Contestant> contestants = {
        {"Blit",
         [&f] {
             // Blit takes no mask: it draws in the layout last given to the module's SetFormat, so
             // UseLayout has to come first.
             FilterModule().Blit(f.w, f.h, As<uint16_t>(f.src), int32_t(f.w), As<uint16_t>(f.dst),
                                 4 * f.w);
             // Makes the compiler treat the frame as read, so that it cannot drop stores that
             // nothing here looks at.
             benchmark::ClobberMemory();
         }},
        {"Scalar",
         [&f, mask] {
             DrawFrame(
                 f, [mask](const uint16_t *s, uint16_t *d, int n) { HalfRow16_C(s, d, n, mask); },
                 CopyRow16_C);
             benchmark::ClobberMemory();
         }},
        {"Cached",
         [&f, mask] {
             DrawFrame(
                 f, [mask](const uint16_t *s, uint16_t *d, int n) { HalfRow16(s, d, n, mask); },
                 CopyRow16);
             benchmark::ClobberMemory();
         }},
        {"Plain",
         [&f, mask] {
             PlainBlit(f.w, f.h, As<uint16_t>(f.src), int32_t(f.w), As<uint16_t>(f.dst), 4 * f.w,
                       mask);
             benchmark::ClobberMemory();
         }},
        {"PlainO3",
         [&f, mask] {
             PlainBlitO3(f.w, f.h, As<uint16_t>(f.src), int32_t(f.w), As<uint16_t>(f.dst), 4 * f.w,
                         mask);
             benchmark::ClobberMemory();
         }},
        {"fill16",
         [&f] {
             // Row length and row step are equal, so the 2 * h rows lie end to end and cover
             // exactly outBytes.
             Fill16(f.dst.get(), 4 * size_t(f.w), 4 * size_t(f.w), 2 * size_t(f.h));
             benchmark::ClobberMemory();
         }},
        {"memset", [&f] { Memset(f.dst.get(), f.outBytes); }},
        {"memcpy",
         [&f] {
             unsigned char *dst = f.dst.get();
             const unsigned char *src = f.copySrc.get();
             benchmark::DoNotOptimize(dst);
             benchmark::DoNotOptimize(src);
             std::memcpy(dst, src, f.outBytes);
             benchmark::ClobberMemory();
         }},
    };
#ifdef HAS_SSE2_ROWS
    // The streaming rows at every size, whichever Blit picks: where they win
    // tells where Blit should start to stream.
    contestants.push_back({"Streamed", [&f, mask] {
                               DrawFrame(
                                   f,
                                   [mask](const uint16_t *s, uint16_t *d, int n) {
                                       HalfRow16_SSE2_Stream(s, d, n, mask);
                                   },
                                   CopyRow16_SSE2_Stream);
                               // Inside the timed body, so that the cost of completing the
                               // streamed stores counts towards the frame.
                               FinishStreaming();
                               benchmark::ClobberMemory();
                           }});
#endif
    return contestants;
}

// Sets the layout twice, for the rows linked into this program and for the module behind the
// record. Call it before drawing, since the contestants are timed one after another in one process
// with differing layouts.
void UseLayout(const Layout &layout) {
    SetFormat(0, layout.flag);
    FilterModule().SetFormat(0, layout.flag);
}

// Per-frame time and output bytes per second of one contestant alone.
void RegisterSingle(const std::string &contestant, Size size, const Layout &layout) {
    const std::string name = contestant + "/" + size.name() + "/" + layout.name;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &state) {
        // Allocated when the benchmark runs, not when it is registered, and before the timed loop,
        // so neither the allocation nor the filling of buffers is measured.
        Frame frame(size);
        UseLayout(layout);
        const std::vector<Contestant> all = Contestants(frame, layout.mask);
        for (const Contestant &c : all) {
            if (c.name != contestant) continue;
            for (auto _ : state)
                c.run();
        }
        // Counts output bytes, not source bytes, so the rates compare directly with those of
        // memset and memcpy.
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.outBytes));
    })->Unit(benchmark::kMicrosecond);
}

// Times all contestants on one shared frame within a single benchmark and reports quotients of
// their medians.
void RegisterRatios(Size size, const Layout &layout) {
    const std::string name = "Ratios/" + size.name() + "/" + layout.name;
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State &state) {
                                     Frame frame(size);
                                     UseLayout(layout);
                                     auto m = MedianSeconds(state, Contestants(frame, layout.mask));
                                     const auto ratio = [&](const char *a, const char *b) {
                                         // Above 1 means that a took longer than b: 60 us against
                                         // 50 us gives 1.2. The names must be spelled as in
                                         // Contestants.
                                         return m[a] / m[b];
                                     };
                                     state.counters["Blit_us"] = m["Blit"] * 1e6;
                                     state.counters["Blit/fill16"] = ratio("Blit", "fill16");
                                     state.counters["cached/fill16"] = ratio("Cached", "fill16");
                                     state.counters["scalar/Blit"] = ratio("Scalar", "Blit");
                                     state.counters["scalar/cached"] = ratio("Scalar", "Cached");
                                     state.counters["plain/Blit"] = ratio("Plain", "Blit");
                                     state.counters["plainO3/Blit"] = ratio("PlainO3", "Blit");
                                     state.counters["Blit/memset"] = ratio("Blit", "memset");
                                     state.counters["Blit/memcpy"] = ratio("Blit", "memcpy");
                                     state.counters["fill16/memset"] = ratio("fill16", "memset");
#ifdef HAS_SSE2_ROWS
                                     // The Streamed entry exists under the same condition in
                                     // Contestants, so the two blocks must change together.
                                     state.counters["stream/cached"] = ratio("Streamed", "Cached");
#endif
                                 })
        ->Iterations(RoundsFor(size_t(8) * size.width * size.height))
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterBlitBenchmarks() {
    for (const Size size : kSizes) {
        for (const Layout &layout : kLayouts) {
            for (const char *contestant : {"Blit", "Scalar", "Plain"})
                RegisterSingle(contestant, size, layout);
        }
        // memset and memcpy do not depend on the layout.
        for (const char *contestant : {"memset", "memcpy"})
            RegisterSingle(contestant, size, kLayouts[0]);
    }
    // A second pass over the sizes, so that the ratios are registered after all the single
    // timings.
    for (const Size size : kSizes) {
        for (const Layout &layout : kLayouts)
            RegisterRatios(size, layout);
    }
}
