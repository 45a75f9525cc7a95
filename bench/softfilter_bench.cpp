// The RetroArch module through its interface, run as RetroArch runs it, in
// both formats on one thread and on as many as this process may use, beside
// the 16-bit module's Blit per output byte, memset of the same output bytes
// and, where Debian's RetroArch is installed, its own Scanline2x filter; and
// the sweep behind the thread rule (retroarch/bands.h): the same frames in
// every band count, with cached and with streamed stores.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "band_probe.h"
#include "bands.h"
#include "fill16.h"
#include "fill32.h"
#include "filter_module.h"
#include "pixel_buffer.h"
#include "register.h"
#include "rounds.h"
#include "sizes.h"
#include "softfilter_host.h"

namespace {

const SoftfilterSettings kSettings{{{"brightness", "50"}}, {}};

const SoftfilterModule &Scanline50() {
    static const SoftfilterModule module(SCANLINE50_SOFTFILTER_PATH);
    return module;
}

// RetroArch's own 2x scanline filter, as Debian ships it for x86-64.
const SoftfilterModule *Scanline2x() {
#ifdef SCANLINE2X_PATH
    static const std::optional<SoftfilterModule> module =
        access(SCANLINE2X_PATH, R_OK) == 0 ? std::optional<SoftfilterModule>(SCANLINE2X_PATH)
                                           : std::nullopt;
    return module ? &*module : nullptr;
#else
    return nullptr;
#endif
}

// The threads RetroArch would offer: the CPUs this process may run on.
unsigned Threads() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return unsigned(CPU_COUNT(&set));
}

constexpr size_t PixelBytes(unsigned format) { return format == SOFTFILTER_FMT_RGB565 ? 2 : 4; }

// A source frame and a tight destination, large enough for either format.
struct Frame {
    explicit Frame(Size s)
        : w(s.width), h(s.height), src(AllocatePixels(size_t(4) * w * h, 1)),
          dst(AllocatePixels(size_t(16) * w * h, 2)) {}
    size_t outBytes(unsigned format) const { return 4 * size_t(w) * h * PixelBytes(format); }
    uint32_t w, h;
    PixelBuffer src, dst;
};

Contestant Draw(const std::string &name, Frame &f, SoftfilterInstance &filter, unsigned format) {
    return {name, [&f, &filter, format] {
                const size_t pixel = PixelBytes(format);
                filter.Process(f.dst.get(), 2 * f.w * pixel, f.src.get(), f.w, f.h, f.w * pixel);
                benchmark::ClobberMemory();
            }};
}

Contestant MemsetOf(const std::string &name, Frame &f, size_t bytes) {
    return {name, [&f, bytes] { Memset(f.dst.get(), bytes); }};
}

Contestant Blit(Frame &f) {
    return {"Blit", [&f] {
                FilterModule().Blit(f.w, f.h, As<uint16_t>(f.src), int32_t(f.w),
                                    As<uint16_t>(f.dst), 4 * f.w);
                benchmark::ClobberMemory();
            }};
}

// One thread, RGB565: what the smoke test runs.
void RegisterSingle(Size size) {
    const std::string name = "Softfilter/" + size.name() + "/565";
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &state) {
        Frame frame(size);
        SoftfilterInstance filter(Scanline50(), SOFTFILTER_FMT_RGB565, size.width, size.height, 1,
                                  kSettings);
        const Contestant draw = Draw("", frame, filter, SOFTFILTER_FMT_RGB565);
        for (auto _ : state)
            draw.run();
        state.SetBytesProcessed(int64_t(state.iterations()) *
                                int64_t(frame.outBytes(SOFTFILTER_FMT_RGB565)));
    })->Unit(benchmark::kMicrosecond);
}

// Per output byte, "565x1/Blit" is the RGB565 filter on one thread against
// Blit; "xN" is on every thread offered, with the bands the module's rule
// picked for this frame size as its maximum.
void RegisterRatios(Size size) {
    const std::string name = "Softfilter/" + size.name();
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State &state) {
            Frame frame(size);
            FilterModule().SetFormat(0, FILTER_FORMAT_565);
            const unsigned threads = Threads();
            const auto make = [&](const SoftfilterModule &module, unsigned format, unsigned n) {
                return std::make_unique<SoftfilterInstance>(module, format, size.width, size.height,
                                                            n, kSettings);
            };
            const auto f565x1 = make(Scanline50(), SOFTFILTER_FMT_RGB565, 1);
            const auto f565xN = make(Scanline50(), SOFTFILTER_FMT_RGB565, threads);
            const auto f8888x1 = make(Scanline50(), SOFTFILTER_FMT_XRGB8888, 1);
            const auto f8888xN = make(Scanline50(), SOFTFILTER_FMT_XRGB8888, threads);
            const size_t bytes565 = frame.outBytes(SOFTFILTER_FMT_RGB565);
            const size_t bytes8888 = frame.outBytes(SOFTFILTER_FMT_XRGB8888);
            std::vector<Contestant> contestants = {
                Blit(frame),
                Draw("565x1", frame, *f565x1, SOFTFILTER_FMT_RGB565),
                Draw("565xN", frame, *f565xN, SOFTFILTER_FMT_RGB565),
                Draw("8888x1", frame, *f8888x1, SOFTFILTER_FMT_XRGB8888),
                Draw("8888xN", frame, *f8888xN, SOFTFILTER_FMT_XRGB8888),
                MemsetOf("memset565", frame, bytes565),
                MemsetOf("memset8888", frame, bytes8888),
            };
            std::unique_ptr<SoftfilterInstance> theirs;
            if (const SoftfilterModule *scanline2x = Scanline2x()) {
                theirs = make(*scanline2x, SOFTFILTER_FMT_RGB565, 1);
                contestants.push_back(Draw("Scanline2x", frame, *theirs, SOFTFILTER_FMT_RGB565));
            }
            auto m = MedianSeconds(state, contestants);
            const auto perByte = [&](const char *a, size_t aBytes, const char *b, size_t bBytes) {
                return (m[a] / double(aBytes)) / (m[b] / double(bBytes));
            };
            state.counters["threads"] = threads;
            state.counters["bands565"] = f565xN->packets();
            state.counters["bands8888"] = f8888xN->packets();
            state.counters["565x1/Blit"] = perByte("565x1", bytes565, "Blit", bytes565);
            state.counters["8888x1/Blit"] = perByte("8888x1", bytes8888, "Blit", bytes565);
            state.counters["565xN/Blit"] = perByte("565xN", bytes565, "Blit", bytes565);
            state.counters["8888xN/Blit"] = perByte("8888xN", bytes8888, "Blit", bytes565);
            state.counters["565x1/memset"] = m["565x1"] / m["memset565"];
            state.counters["8888x1/memset"] = m["8888x1"] / m["memset8888"];
            state.counters["565xN/565x1"] = m["565xN"] / m["565x1"];
            state.counters["8888xN/8888x1"] = m["8888xN"] / m["8888x1"];
            if (theirs) state.counters["Scanline2x/565x1"] = m["Scanline2x"] / m["565x1"];
        })
        ->Iterations(RoundsFor(size_t(16) * size.width * size.height))
        ->Unit(benchmark::kMillisecond);
}

// The band counts the sweep times: every count up to the threads offered,
// and at least 1, 2, 3, 4, 6, 8, 12 and 16.
std::vector<unsigned> SweptBands() {
    std::vector<unsigned> counts;
    for (unsigned n = 1; n <= std::max(Threads(), 16u); ++n) {
        if (n <= Threads() || n == 6 || n == 8 || n == 12 || n == 16) counts.push_back(n);
    }
    return counts;
}

// The sweep behind the thread rule (retroarch/bands.h): the same frame in
// every band count, with cached ("c") and streamed ("s") stores, on
// RetroArch-style workers, beside the module as its rule draws this frame
// size on the threads offered ("rule") and on one thread ("one").  Each
// count's time is given against the fastest of them.  "rule/best" is the
// count and kind of store the rule picks, as the sweep timed it, against the
// fastest: it must stay within noise of 1.  "module/probe" checks that the
// module draws as fast as the sweep's filter at the same count, and
// "rule/one" that splitting never costs.  bench/fit_bands.py reads several
// runs of these and fits the rule to them.
void RegisterBands(Size size, unsigned format) {
    const std::string name =
        "Bands/" + size.name() + (format == SOFTFILTER_FMT_RGB565 ? "/565" : "/8888");
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State &state) {
            Frame frame(size);
            std::vector<std::unique_ptr<SoftfilterInstance>> filters;
            std::vector<Contestant> contestants;
            const auto add = [&](const std::string &contestant, auto &&...instance) {
                filters.push_back(std::make_unique<SoftfilterInstance>(instance...));
                contestants.push_back(Draw(contestant, frame, *filters.back(), format));
            };
            const auto probeName = [](bool streams, unsigned bands) {
                return (streams ? "s" : "c") + std::to_string(bands);
            };
            for (const unsigned bands : SweptBands()) {
                for (const bool streams : {false, true})
                    add(probeName(streams, bands), BandProbe(streams), format, size.width,
                        size.height, bands, kSettings);
            }
            // The probe draws with the baseline rows, so the module does here too.
            add("rule", Scanline50(), format, size.width, size.height, Threads(), kSettings, 0u);
            add("one", Scanline50(), format, size.width, size.height, 1u, kSettings, 0u);
            auto m = SteadySeconds(state, contestants, 0.01);
            std::string best = "c1";
            for (const auto &[contestant, seconds] : m) {
                if (contestant != "rule" && contestant != "one" && seconds < m[best])
                    best = contestant;
            }
            const unsigned ruleBands = filters[filters.size() - 2]->packets();
            const size_t rowBytes = 2 * size_t(size.width) * PixelBytes(format);
            const bool ruleStreams =
                BandsStream(2 * uint64_t(size.height) * rowBytes, ruleBands, rowBytes, rowBytes);
            const std::string ruled = probeName(ruleStreams, ruleBands);
            state.counters["threads"] = Threads();
            state.counters["best_us"] = m[best] * 1e6;
            state.counters["best_bands"] = std::stoi(best.substr(1));
            state.counters["best_streams"] = best[0] == 's';
            state.counters["rule_bands"] = ruleBands;
            state.counters["rule_streams"] = ruleStreams;
            state.counters["rule/best"] = m[ruled] / m[best];
            state.counters["module/probe"] = m["rule"] / m[ruled];
            state.counters["rule/one"] = m["rule"] / m["one"];
            for (const auto &[contestant, seconds] : m) {
                if (contestant != "rule" && contestant != "one")
                    state.counters[contestant] = seconds / m[best];
            }
        })
        ->Iterations(25)
        ->Unit(benchmark::kMillisecond);
}

// One thread, as the drawer for a host that offers no SIMD feature draws
// ("baseline") and as the AVX2 drawer does, beside the store limits of
// 16-byte and 32-byte stores over the same output rows and memset.  Only
// where the CPU has AVX2.
void RegisterAvx2(Size size, unsigned format) {
    const std::string name =
        "Avx2/" + size.name() + (format == SOFTFILTER_FMT_RGB565 ? "/565" : "/8888");
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State &state) {
            Frame frame(size);
            const auto make = [&](softfilter_simd_mask_t simd) {
                return std::make_unique<SoftfilterInstance>(Scanline50(), format, size.width,
                                                            size.height, 1, kSettings, simd);
            };
            const auto baseline = make(0), avx2 = make(SOFTFILTER_SIMD_AVX2);
            const size_t rowBytes = 2 * size_t(size.width) * PixelBytes(format);
            const size_t rows = 2 * size_t(size.height);
            unsigned char *dst = frame.dst.get();
            auto m = MedianSeconds(state, {Draw("baseline", frame, *baseline, format),
                                           Draw("avx2", frame, *avx2, format),
                                           {"fill16",
                                            [=] {
                                                Fill16(dst, rowBytes, rowBytes, rows);
                                                benchmark::ClobberMemory();
                                            }},
                                           {"fill32",
                                            [=] {
                                                Fill32(dst, rowBytes, rowBytes, rows);
                                                benchmark::ClobberMemory();
                                            }},
                                           MemsetOf("memset", frame, frame.outBytes(format))});
            state.counters["baseline_us"] = m["baseline"] * 1e6;
            state.counters["baseline/avx2"] = m["baseline"] / m["avx2"];
            state.counters["baseline/fill16"] = m["baseline"] / m["fill16"];
            state.counters["avx2/fill32"] = m["avx2"] / m["fill32"];
            state.counters["fill16/fill32"] = m["fill16"] / m["fill32"];
            state.counters["avx2/memset"] = m["avx2"] / m["memset"];
        })
        ->Iterations(RoundsFor(4 * size_t(size.width) * size.height * PixelBytes(format)))
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterSoftfilterBenchmarks() {
    for (const Size size : kSizes)
        RegisterSingle(size);
    for (const Size size : kSizes)
        RegisterRatios(size);
    for (const Size size : kSizes) {
        RegisterBands(size, SOFTFILTER_FMT_RGB565);
        RegisterBands(size, SOFTFILTER_FMT_XRGB8888);
    }
    if (__builtin_cpu_supports("avx2")) {
        for (const Size size : kSizes) {
            RegisterAvx2(size, SOFTFILTER_FMT_RGB565);
            RegisterAvx2(size, SOFTFILTER_FMT_XRGB8888);
        }
    }
}
