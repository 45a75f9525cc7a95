// The RetroArch filter's rows for every scale and both kinds of line, in the
// shared frame loop as the module draws them at its default brightness: the
// scalar rows, and each hand-written set this CPU runs (the scalar rows
// where a set has none for the look); against the store limit (fill16) of
// the same output bytes; and the module itself drawing the same look on one
// thread, offered no SIMD feature (its baseline drawer), SSSE3 alone and
// AVX2; and the scalar rows built for AVX2, as the AVX2 drawer drew before
// it had rows of its own.
#include <benchmark/benchmark.h>

#include "block_frames.h"
#include "fill16.h"
#include "pixel_buffer.h"
#include "register.h"
#include "rounds.h"
#include "sizes.h"
#include "softfilter_host.h"

namespace {

struct Look {
    int scale;
    bool vertical;
    std::string name() const {
        return std::to_string(scale) + "x" + (vertical ? "_vertical" : "_horizontal");
    }
};

// The hand-written sets of this build: none without SSE2.
#ifdef HAS_SSE2_BLOCK_ROWS
constexpr bool kHasSets = true;
const BlockRowSets *const kSse2Rows = &kBlockRowsSse2;
const BlockRowSets *const kSsse3Rows = &kBlockRowsSsse3;
const BlockRowSets *const kAvx2Rows = &kBlockRowsAvx2;
#else
constexpr bool kHasSets = false;
const BlockRowSets *const kSse2Rows = nullptr;
const BlockRowSets *const kSsse3Rows = nullptr;
const BlockRowSets *const kAvx2Rows = nullptr;
#endif

// Frames whose output at 4x still fits, or nearly fits, the 16 MiB L3.
constexpr Size kBlockSizes[] = {{256, 224}, {320, 240}, {640, 480}};

// Buffers for one scale and pixel size. At 3x, 256x224 with 2-byte pixels gives rowBytes 1536,
// rows 672 and a destination of 1032192 bytes.
struct Frame {
    Frame(Size s, int scale, size_t pixel)
        : w(s.width), h(s.height), rowBytes(size_t(scale) * w * pixel), rows(size_t(scale) * h),
          src(AllocatePixels(pixel * w * h, 1)), dst(AllocatePixels(rowBytes * rows, 2)) {}
    uint32_t w, h;
    // rows counts output rows, not source rows, and rowBytes and rows must both be set before dst,
    // whose size is their product.
    size_t rowBytes, rows;
    PixelBuffer src, dst;
};

void RegisterLook(Size size, Look look, unsigned format) {
    const bool is565 = format == SOFTFILTER_FMT_RGB565;
    const size_t pixel = is565 ? 2 : 4;
    const std::string name =
        "BlockRows/" + size.name() + "/" + look.name() + (is565 ? "/565" : "/8888");
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State &state) {
            Frame f(size, look.scale, pixel);
            SoftfilterSettings settings{{{"brightness", "50"},
                                         {"scale", std::to_string(look.scale)},
                                         {"lines", look.vertical ? "vertical" : "horizontal"}},
                                        {}};
            const SoftfilterModule library(SCANLINE50_SOFTFILTER_PATH);
            const bool avx2 = kHasSets && __builtin_cpu_supports("avx2");
            const bool ssse3 = kHasSets && __builtin_cpu_supports("ssse3");
            SoftfilterInstance baseline(library, format, f.w, f.h, 1, settings, 0);
            SoftfilterInstance offered(library, format, f.w, f.h, 1, settings,
                                       avx2 ? SOFTFILTER_SIMD_AVX2 : 0);
            SoftfilterInstance offeredSsse3(library, format, f.w, f.h, 1, settings,
                                            ssse3 ? SOFTFILTER_SIMD_SSSE3 : 0);
            const auto process = [&f, pixel](SoftfilterInstance &module) {
                module.Process(f.dst.get(), f.rowBytes, f.src.get(), f.w, f.h, f.w * pixel);
                benchmark::ClobberMemory();
            };
            const BlockFrame frame{f.src.get(), f.dst.get(), int(f.w), int(f.rows), f.rowBytes};
            const int n = look.scale;
            const bool vertical = look.vertical;
            const auto rowsOf = [frame, n, vertical, is565](const BlockRowSets *set) {
                return [frame, n, vertical, is565, set] {
                    if (set == nullptr && is565)
                        return DrawBlockLook<uint16_t>(frame, n, vertical, 0x7BEF);
                    if (set == nullptr)
                        return DrawBlockLook<uint32_t>(frame, n, vertical, 0x7F7F7F7F);
                    if (is565)
                        return DrawBlockLook<uint16_t>(frame, n, vertical, 0x7BEF, set->rgb565);
                    DrawBlockLook<uint32_t>(frame, n, vertical, 0x7F7F7F7F, set->xrgb8888);
                };
            };
            std::vector<Contestant> contestants = {
                {"Rows", rowsOf(nullptr)},
                {"Baseline", [&] { process(baseline); }},
                {"fill16",
                 [&f] {
                     Fill16(f.dst.get(), f.rowBytes, f.rowBytes, f.rows);
                     benchmark::ClobberMemory();
                 }},
            };
            if (kHasSets) contestants.push_back({"Sse2", rowsOf(kSse2Rows)});
            if (ssse3) {
                contestants.push_back({"Ssse3", rowsOf(kSsse3Rows)});
                contestants.push_back({"ModuleSsse3", [&] { process(offeredSsse3); }});
            }
            if (avx2) {
                contestants.push_back({"Avx2", rowsOf(kAvx2Rows)});
                contestants.push_back({"Avx2Scalar", [frame, n, vertical, is565] {
                                           DrawScalarBlocksAvx2(frame, n, vertical, is565);
                                       }});
                contestants.push_back({"Module", [&] { process(offered); }});
            }
            auto m = MedianSeconds(state, contestants);
            state.counters["rows_us"] = m["Rows"] * 1e6;
            state.counters["rows/fill16"] = m["Rows"] / m["fill16"];
            if (kHasSets) state.counters["sse2/fill16"] = m["Sse2"] / m["fill16"];
            state.counters["baseline/fill16"] = m["Baseline"] / m["fill16"];
            if (ssse3) {
                state.counters["ssse3/fill16"] = m["Ssse3"] / m["fill16"];
                state.counters["module_ssse3/fill16"] = m["ModuleSsse3"] / m["fill16"];
            }
            if (avx2) {
                state.counters["avx2/fill16"] = m["Avx2"] / m["fill16"];
                state.counters["avx2_scalar/fill16"] = m["Avx2Scalar"] / m["fill16"];
                state.counters["module/fill16"] = m["Module"] / m["fill16"];
            }
        })
        ->Iterations(RoundsFor(size_t(look.scale * look.scale) * size.width * size.height * pixel))
        ->Unit(benchmark::kMillisecond);
}

} // namespace

// Three sizes, three scales, two line directions and two formats make 36 entries.
void RegisterBlockRowsBenchmarks() {
    for (const Size size : kBlockSizes)
        for (const int scale : {2, 3, 4})
            for (const bool vertical : {false, true})
                for (const unsigned format : {SOFTFILTER_FMT_RGB565, SOFTFILTER_FMT_XRGB8888})
                    RegisterLook(size, {scale, vertical}, format);
}
