// The RetroArch filter's rows for every scale and both kinds of line, in the
// shared frame loop as the module draws them at its default brightness,
// against the store limit (fill16) of the same output bytes; and the module
// itself drawing the same look on one thread.
#include <benchmark/benchmark.h>

#include "block_rows.h"
#include "fill16.h"
#include "pixel_buffer.h"
#include "register.h"
#include "rounds.h"
#include "scanline_frame.h"
#include "sizes.h"
#include "softfilter_host.h"

namespace {

// Scale and direction of the lines. DrawLook turns these into template arguments and row
// functions, while RegisterLook passes the same two to the module as settings.
struct Look {
    int scale;
    bool vertical;
    std::string name() const {
        return std::to_string(scale) + "x" + (vertical ? "_vertical" : "_horizontal");
    }
};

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

// The scale is a template argument so that the row functions are compiled for a fixed block width.
// half is the mask applied after the shift.
template <int N, class Pixel> void DrawFrame(Frame &f, bool vertical, Pixel half) {
    // The shift and mask are done in int for 16-bit pixels, so the result is cast back to Pixel.
    const auto dim = [half](Pixel p) { return Pixel((p >> 1) & half); };
    const auto copy = [](Pixel p) { return p; };
    const auto *src = As<Pixel>(f.src);
    auto *dst = As<Pixel>(f.dst);
    const int w = int(f.w), rows = int(f.rows);
    if (vertical) {
        const auto row = [dim](const Pixel *s, Pixel *d, int n) {
            scalar_rows::SplitRow<N>(s, d, n, dim);
        };
        // With vertical lines the dimming lies within each row, so all output rows are alike and
        // the same function serves for both kinds of row.
        DrawRows(src, ptrdiff_t(f.w), dst, f.rowBytes, w, 0, rows, RowPattern{N, N, 0}, row, row);
    } else {
        DrawRows(
            src, ptrdiff_t(f.w), dst, f.rowBytes, w, 0, rows, RowPattern{N, N, N / 2},
            [dim](const Pixel *s, Pixel *d, int n) { scalar_rows::WideRow<N>(s, d, n, dim); },
            [copy](const Pixel *s, Pixel *d, int n) { scalar_rows::WideRow<N>(s, d, n, copy); });
    }
    benchmark::ClobberMemory();
}

template <class Pixel> void DrawLook(Frame &f, Look look, Pixel half) {
    // Turns the run-time scale into a template argument. Scales without a case are drawn at 2x, so
    // a new scale needs its own case here.
    switch (look.scale) {
    case 3:
        return DrawFrame<3>(f, look.vertical, half);
    case 4:
        return DrawFrame<4>(f, look.vertical, half);
    default:
        return DrawFrame<2>(f, look.vertical, half);
    }
}

void RegisterLook(Size size, Look look, unsigned format) {
    const bool is565 = format == SOFTFILTER_FMT_RGB565;
    const size_t pixel = is565 ? 2 : 4;
    const std::string name =
        "BlockRows/" + size.name() + "/" + look.name() + (is565 ? "/565" : "/8888");
    // The round count uses the real output size, scale squared times the source bytes: 3x at
    // 256x224 in 565 is 1032192 bytes, which gives 1040 rounds.
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State &state) {
            Frame f(size, look.scale, pixel);
            // The module takes its settings as text. They must describe the same look as the masks
            // and the scale given to DrawLook, or the two contestants would draw different work.
            SoftfilterSettings settings{{{"brightness", "50"},
                                         {"scale", std::to_string(look.scale)},
                                         {"lines", look.vertical ? "vertical" : "horizontal"}},
                                        {}};
            // Declared before the instance made from it: locals are destroyed in reverse order, so
            // the instance goes first.
            const SoftfilterModule library(SCANLINE50_SOFTFILTER_PATH);
            // The 1 asks for a single thread, to match the rows, which run on the calling thread.
            SoftfilterInstance module(library, format, f.w, f.h, 1, settings);
            const std::vector<Contestant> contestants = {
                {"Rows",
                 [&f, look, is565] {
                     if (is565)
                         DrawLook<uint16_t>(f, look, 0x7BEF);
                     else
                         DrawLook<uint32_t>(f, look, 0x7F7F7F7F);
                 }},
                {"Module",
                 [&f, &module, pixel] {
                     // The source is tight, so its pitch is the width times the pixel size.
                     module.Process(f.dst.get(), f.rowBytes, f.src.get(), f.w, f.h, f.w * pixel);
                     benchmark::ClobberMemory();
                 }},
                {"fill16",
                 [&f] {
                     Fill16(f.dst.get(), f.rowBytes, f.rowBytes, f.rows);
                     benchmark::ClobberMemory();
                 }},
            };
            auto m = MedianSeconds(state, contestants);
            state.counters["rows_us"] = m["Rows"] * 1e6;
            // Both ratios are over the store limit, so the gap between them shows what the module
            // costs beyond, or saves against, the scalar rows.
            state.counters["rows/fill16"] = m["Rows"] / m["fill16"];
            state.counters["module/fill16"] = m["Module"] / m["fill16"];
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
