// The 32-bit (XRGB8888) rows, as the RetroArch module draws them at its
// default brightness, in the shared frame loop: the build's rows beside the
// compiler's scalar rows and the store limit (fill16) of the same bytes.
#include <benchmark/benchmark.h>

#include "fill16.h"
#include "pixel_buffer.h"
#include "register.h"
#include "rounds.h"
#include "rows.h"
#include "scanline_frame.h"
#include "sizes.h"

namespace {

// Halving shifts the whole word right by one, so the low bit of each byte lands in the top bit of
// the byte below; this mask clears it. For 0x00010000 the shift gives 0x00008000 and the mask
// leaves 0.
constexpr uint32_t kHalf = 0x7F7F7F7F;

struct Frame {
    explicit Frame(Size s)
        : w(s.width), h(s.height), outBytes(size_t(16) * w * h),
          src(AllocatePixels(size_t(4) * w * h, 1)), dst(AllocatePixels(outBytes, 2)) {}
    uint32_t w, h;
    // Declared ahead of `dst`, whose initialiser reads it: members are built in declaration order.
    size_t outBytes;
    PixelBuffer src, dst;
};

template <class HalfRow, class FullRow> void DrawFrame(Frame &f, HalfRow half, FullRow full) {
    // Both images are tight: the source advances w pixels a line, the output 8 * w bytes, which is
    // 2 * w pixels of 4 bytes.
    DrawScanlines(As<uint32_t>(f.src), ptrdiff_t(f.w), As<uint32_t>(f.dst), 8 * f.w, int(f.w),
                  int(f.h), half, full);
    benchmark::ClobberMemory();
}

// The closures hold `f` by reference, so the frame must outlive the returned vector. All of them
// write the same `dst`.
std::vector<Contestant> Contestants(Frame &f) {
    return {
        {"Rows",
         [&f] {
             DrawFrame(
                 f, [](const uint32_t *s, uint32_t *d, int n) { HalfRow32(s, d, n, kHalf); },
                 CopyRow32);
         }},
        {"Scalar",
         [&f] {
             DrawFrame(
                 f, [](const uint32_t *s, uint32_t *d, int n) { HalfRow32_C(s, d, n, kHalf); },
                 CopyRow32_C);
         }},
        {"fill16",
         [&f] {
             Fill16(f.dst.get(), 8 * size_t(f.w), 8 * size_t(f.w), 2 * size_t(f.h));
             benchmark::ClobberMemory();
         }},
        {"memset", [&f] { Memset(f.dst.get(), f.outBytes); }},
    };
}

void RegisterRatios(Size size) {
    const std::string name = "Rows32/" + size.name();
    // Captures by value, because the benchmark runs after this function has returned.
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State &state) {
                                     Frame frame(size);
                                     auto m = MedianSeconds(state, Contestants(frame));
                                     // The keys must match the names in Contestants exactly:
                                     // operator[] on a missing one would insert 0 seconds.
                                     state.counters["rows_us"] = m["Rows"] * 1e6;
                                     state.counters["rows/fill16"] = m["Rows"] / m["fill16"];
                                     // Here the build's rows are the divisor, so above 1 means
                                     // they beat the scalar ones; in the other ratios above 1
                                     // means they are slower.
                                     state.counters["scalar/rows"] = m["Scalar"] / m["Rows"];
                                     state.counters["rows/memset"] = m["Rows"] / m["memset"];
                                 })
        ->Iterations(RoundsFor(size_t(16) * size.width * size.height))
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterRows32Benchmarks() {
    for (const Size size : kSizes)
        RegisterRatios(size);
}
