// Rows with 32-byte stores against today's rows, at the default brightness
// in both pixel sizes, beside the store limits of 16-byte and 32-byte stores
// and memset of the same bytes.  Only where the CPU has AVX2.
#include <benchmark/benchmark.h>

#include "avx2_probe.h"
#include "fill16.h"
#include "pixel_buffer.h"
#include "register.h"
#include "rounds.h"
#include "rows.h"
#include "scanline_frame.h"
#include "sizes.h"

namespace {

// One source frame and a tight destination twice as wide and twice as high. At 320x240 with 2-byte
// pixels, rowBytes is 1280 and outBytes is 614400.
struct Frame {
    Frame(Size s, size_t pixelBytes)
        : w(s.width), h(s.height), rowBytes(2 * pixelBytes * w), outBytes(2 * rowBytes * h),
          src(AllocatePixels(pixelBytes * w * h, 1)), dst(AllocatePixels(outBytes, 2)) {}
    uint32_t w, h;
    // Declared after w and h and before the buffers, because members are initialised in
    // declaration order and the later ones read the earlier ones.
    size_t rowBytes, outBytes;
    PixelBuffer src, dst;
};

template <class Pixel, class HalfRow, class FullRow>
void Today(Frame &f, HalfRow half, FullRow full) {
    // The source pitch is the frame width in pixels, while the destination pitch is rowBytes, in
    // bytes.
    DrawScanlines(As<Pixel>(f.src), ptrdiff_t(f.w), As<Pixel>(f.dst), f.rowBytes, int(f.w),
                  int(f.h), half, full);
    benchmark::ClobberMemory();
}

// The closures hold f by reference, so the frame must outlive the returned vector. RegisterRatios
// looks results up by these names, so a name changed here must change there too.
std::vector<Contestant> Contestants(Frame &f, bool wide) {
    std::vector<Contestant> contestants = {
        {"fill16",
         [&f] {
             Fill16(f.dst.get(), f.rowBytes, f.rowBytes, 2 * size_t(f.h));
             benchmark::ClobberMemory();
         }},
        {"fill32",
         [&f] {
             Fill32(f.dst.get(), f.rowBytes, f.rowBytes, 2 * size_t(f.h));
             benchmark::ClobberMemory();
         }},
        {"memset", [&f] { Memset(f.dst.get(), f.outBytes); }},
    };
    // Copies draw into the closure, since the parameter is gone by the time the contestant runs,
    // and puts the same memory barrier after each frame drawer.
    const auto add = [&](const char *name, auto draw) {
        contestants.push_back({name, [&f, draw] {
                                   draw(f);
                                   benchmark::ClobberMemory();
                               }});
    };
    if (wide) {
        add("today", [](Frame &g) {
            // The mask is the one the probe's 32-bit rows use, so the three contestants dim by the
            // same amount.
            Today<uint32_t>(
                g, [](const uint32_t *s, uint32_t *d, int n) { HalfRow32(s, d, n, 0x7F7F7F7F); },
                CopyRow32);
        });
        add("compiler", [](Frame &g) {
            DrawFrame32_Avx2Compiler(As<uint32_t>(g.src), As<uint32_t>(g.dst), int(g.w), int(g.h));
        });
        add("hand", [](Frame &g) {
            DrawFrame32_Avx2Hand(As<uint32_t>(g.src), As<uint32_t>(g.dst), int(g.w), int(g.h));
        });
    } else {
        add("today", [](Frame &g) {
            Today<uint16_t>(
                g, [](const uint16_t *s, uint16_t *d, int n) { HalfRow16(s, d, n, 0x7BEF); },
                CopyRow16);
        });
        add("compiler", [](Frame &g) {
            DrawFrame16_Avx2Compiler(As<uint16_t>(g.src), As<uint16_t>(g.dst), int(g.w), int(g.h));
        });
        add("hand", [](Frame &g) {
            DrawFrame16_Avx2Hand(As<uint16_t>(g.src), As<uint16_t>(g.dst), int(g.w), int(g.h));
        });
    }
    return contestants;
}

void RegisterRatios(Size size, bool wide) {
    const std::string name = "Avx2/" + size.name() + (wide ? "/8888" : "/565");
    const size_t pixelBytes = wide ? 4 : 2;
    // The closure captures by value because it runs after this function has returned. The round
    // count comes from the output size: four output pixels for each source pixel, so 320x240 in
    // 565 gives 614400 bytes and 1747 rounds.
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State &state) {
                                     Frame frame(size, pixelBytes);
                                     auto m = MedianSeconds(state, Contestants(frame, wide));
                                     state.counters["today_us"] = m["today"] * 1e6;
                                     // Above 1 means the probe's rows take less time than today's.
                                     // The ratios over fill32 below read the other way: the closer
                                     // to 1, the closer the rows come to the store limit.
                                     state.counters["today/compiler"] = m["today"] / m["compiler"];
                                     state.counters["today/hand"] = m["today"] / m["hand"];
                                     state.counters["today/fill16"] = m["today"] / m["fill16"];
                                     state.counters["hand/fill32"] = m["hand"] / m["fill32"];
                                     state.counters["compiler/fill32"] =
                                         m["compiler"] / m["fill32"];
                                     state.counters["fill16/fill32"] = m["fill16"] / m["fill32"];
                                     state.counters["hand/memset"] = m["hand"] / m["memset"];
                                 })
        ->Iterations(RoundsFor(4 * pixelBytes * size.width * size.height))
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterAvx2Benchmarks() {
    // Checked before anything is registered, because the probe's functions and Fill32 would stop
    // the program with an illegal instruction on a CPU without AVX2.
    if (!__builtin_cpu_supports("avx2")) return;
    for (const Size size : kSizes) {
        RegisterRatios(size, false);
        RegisterRatios(size, true);
    }
}
