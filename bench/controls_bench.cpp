// The line controls as the RetroArch module draws them, on one thread, on
// each drawer this CPU runs (the baseline, SSSE3 alone and AVX2): at every
// scale and both kinds of line, a look with an odd eighth (62.5), with other
// rows dimmed than half the block, and with hybrid lines, beside the same
// scale's look at its defaults and the store limit (fill16) of the same
// output bytes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "fill16.h"
#include "pixel_buffer.h"
#include "register.h"
#include "rounds.h"
#include "sizes.h"
#include "softfilter_host.h"

namespace {

constexpr Size kControlSizes[] = {{256, 224}, {320, 240}};

// The looks of one scale and kind of line: the defaults, then each control.
struct Rule {
    const char *name;
    std::map<std::string, std::string> settings;
};

std::vector<Rule> RulesOf(int scale) {
    std::vector<Rule> rules = {{"default", {}},
                               {"eighths", {{"brightness", "62.5"}}},
                               {"hybrid", {{"hybrid", "on"}}}};
    // Of 3 rows two, of 4 one; at 2x only one is taken.
    if (scale > 2) rules.push_back({"dimmed", {{"dimmed_rows", scale == 3 ? "2" : "1"}}});
    return rules;
}

struct Drawer {
    const char *name;
    softfilter_simd_mask_t simd;
};

std::vector<Drawer> Drawers() {
    std::vector<Drawer> drawers = {{"baseline", 0}};
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("ssse3")) drawers.push_back({"ssse3", SOFTFILTER_SIMD_SSSE3});
    if (__builtin_cpu_supports("avx2")) drawers.push_back({"avx2", SOFTFILTER_SIMD_AVX2});
#endif
    return drawers;
}

void RegisterControls(Size size, int scale, bool vertical, unsigned format) {
    const bool is565 = format == SOFTFILTER_FMT_RGB565;
    const size_t pixel = is565 ? 2 : 4;
    const std::string name = "Controls/" + size.name() + "/" + std::to_string(scale) + "x" +
                             (vertical ? "_vertical" : "_horizontal") + (is565 ? "/565" : "/8888");
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State &state) {
            const size_t rowBytes = size_t(scale) * size.width * pixel;
            const size_t rows = size_t(scale) * size.height;
            const PixelBuffer src = AllocatePixels(pixel * size.width * size.height, 1);
            const PixelBuffer dst = AllocatePixels(rowBytes * rows, 2);
            const SoftfilterModule library(SCANLINE50_SOFTFILTER_PATH);
            std::vector<std::unique_ptr<SoftfilterInstance>> filters;
            std::vector<Contestant> contestants = {{"fill16", [&] {
                                                        Fill16(dst.get(), rowBytes, rowBytes, rows);
                                                        benchmark::ClobberMemory();
                                                    }}};
            for (const Drawer &drawer : Drawers())
                for (const Rule &rule : RulesOf(scale)) {
                    SoftfilterSettings settings{rule.settings, {}};
                    settings.texts["scale"] = std::to_string(scale);
                    settings.texts["lines"] = vertical ? "vertical" : "horizontal";
                    filters.push_back(std::make_unique<SoftfilterInstance>(
                        library, format, size.width, size.height, 1, settings, drawer.simd));
                    SoftfilterInstance *filter = filters.back().get();
                    contestants.push_back(
                        {std::string(drawer.name) + "/" + rule.name, [&, filter] {
                             filter->Process(dst.get(), rowBytes, src.get(), size.width,
                                             size.height, size.width * pixel);
                             benchmark::ClobberMemory();
                         }});
                }
            auto m = MedianSeconds(state, contestants);
            // Today's look against the store limit; each control against
            // today's look, and hybrid lines against the store limit too.
            for (const Drawer &drawer : Drawers()) {
                const std::string d = drawer.name;
                const double today = m[d + "/default"];
                state.counters[d + "_default/fill16"] = today / m["fill16"];
                for (const Rule &rule : RulesOf(scale)) {
                    if (std::string(rule.name) == "default") continue;
                    state.counters[d + "_" + rule.name + "/default"] = m[d + "/" + rule.name] / today;
                }
                state.counters[d + "_hybrid/fill16"] = m[d + "/hybrid"] / m["fill16"];
            }
        })
        ->Iterations(RoundsFor(size_t(scale * scale) * size.width * size.height * pixel) / 4)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterControlsBenchmarks() {
    for (const Size size : kControlSizes)
        for (const int scale : {2, 3, 4})
            for (const bool vertical : {false, true})
                for (const unsigned format : {SOFTFILTER_FMT_RGB565, SOFTFILTER_FMT_XRGB8888})
                    RegisterControls(size, scale, vertical, format);
}
