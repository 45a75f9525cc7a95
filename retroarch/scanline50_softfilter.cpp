// The scanline filter as a RetroArch video filter: RGB565 and XRGB8888 in,
// the same format out at twice the size, the first row of each pair dimmed
// to the .filt file's `brightness`, drawn in bands on RetroArch's threads.
#include <stdint.h>
#include <stdlib.h>

#include "bands.h"
#include "brightness.h"
#include "pixel_formats.h"
#include "scanline_frame.h"
#include "softfilter.h"
#include "streaming.h"

namespace {

constexpr unsigned kFormats = SOFTFILTER_FMT_RGB565 | SOFTFILTER_FMT_XRGB8888;

size_t PixelBytes(unsigned format) { return format == SOFTFILTER_FMT_RGB565 ? 2 : 4; }

struct Filter;

// One packet's share of a frame, rewritten by get_work_packets every frame.
struct Band {
    const Filter *filter;
    const unsigned char *src;
    unsigned char *dst;
    size_t srcStride, dstStride;
    unsigned width, lines;
    bool streams; // the whole frame is past the caches
};

struct Filter {
    unsigned format;
    Dimming dimming;
    unsigned bands;
    Band band[kMaxBands];
};

template <class Format, class Rows> void DrawBand(const Band &b, Dimming dimming) {
    using Pixel = typename Format::Pixel;
    const auto *src = reinterpret_cast<const Pixel *>(b.src);
    auto *dst = reinterpret_cast<Pixel *>(b.dst);
    // RetroArch's strides are in bytes, and always whole pixels.
    const auto srcPitch = static_cast<ptrdiff_t>(b.srcStride / sizeof(Pixel));
    const int width = static_cast<int>(b.width);
    const int lines = static_cast<int>(b.lines);
    const auto draw = [&](auto dimmedRow) {
        DrawScanlines(src, srcPitch, dst, b.dstStride, width, lines, dimmedRow, Rows::Copy);
    };
    switch (dimming) {
    case Dimming::None:
        return draw(Rows::Copy);
    case Dimming::Half:
        return draw([](const Pixel *s, Pixel *d, int w) { Rows::Half(s, d, w, Format::kHalf); });
    case Dimming::Black:
        return draw([](const Pixel *s, Pixel *d, int w) { Rows::Half(s, d, w, 0); });
    case Dimming::Quarter:
        return draw(
            [](const Pixel *s, Pixel *d, int w) { Rows::Dim(s, d, w, 0, Format::kQuarter); });
    case Dimming::ThreeQuarters:
        return draw([](const Pixel *s, Pixel *d, int w) {
            Rows::Dim(s, d, w, Format::kHalf, Format::kQuarter);
        });
    }
}

template <class Format> void DrawBand(const Band &band) {
#ifdef HAS_SSE2_ROWS
    if (band.streams) {
        DrawBand<Format, typename Format::Streamed>(band, band.filter->dimming);
        // Each thread orders its own streamed stores.
        FinishStreaming();
        return;
    }
#endif
    DrawBand<Format, typename Format::Cached>(band, band.filter->dimming);
}

void Work(void *, void *threadData) {
    const Band &band = *static_cast<const Band *>(threadData);
    if (band.filter->format == SOFTFILTER_FMT_RGB565)
        DrawBand<Rgb565>(band);
    else
        DrawBand<Xrgb8888>(band);
}

unsigned QueryInputFormats() { return kFormats; }

// Each format is drawn in itself.
unsigned QueryOutputFormats(unsigned inputFormat) {
    return inputFormat == SOFTFILTER_FMT_RGB565 || inputFormat == SOFTFILTER_FMT_XRGB8888
               ? inputFormat
               : 0;
}

void *Create(const softfilter_config *config, unsigned inFormat, unsigned outFormat,
             unsigned maxWidth, unsigned maxHeight, unsigned threads, softfilter_simd_mask_t,
             void *userdata) {
    if (QueryOutputFormats(inFormat) == 0 || outFormat != inFormat) return nullptr;
    int percent = 50;
    config->get_int(userdata, "brightness", &percent, 50);
    Dimming dimming;
    if (!DimmingForPercent(percent, &dimming)) return nullptr;

    auto *filter = static_cast<Filter *>(calloc(1, sizeof(Filter)));
    if (filter == nullptr) return nullptr;
    filter->format = inFormat;
    filter->dimming = dimming;
    filter->bands = BandCount(threads, maxWidth, maxHeight, PixelBytes(inFormat));
    for (Band &band : filter->band)
        band.filter = filter;
    return filter;
}

void Destroy(void *data) { free(data); }

unsigned QueryNumThreads(void *data) { return static_cast<Filter *>(data)->bands; }

void QueryOutputSize(void *, unsigned *outWidth, unsigned *outHeight, unsigned width,
                     unsigned height) {
    *outWidth = 2 * width;
    *outHeight = 2 * height;
}

void GetWorkPackets(void *data, softfilter_work_packet *packets, void *output, size_t outputStride,
                    const void *input, unsigned width, unsigned height, size_t inputStride) {
    Filter &filter = *static_cast<Filter *>(data);
    const size_t rowBytes = 2 * size_t(width) * PixelBytes(filter.format);
    const bool streams = StreamsPastCaches(2 * uint64_t(height) * rowBytes, rowBytes, outputStride);
    for (unsigned i = 0; i < filter.bands; ++i) {
        const unsigned first = BandStart(i, filter.bands, height);
        Band &band = filter.band[i];
        band.src = static_cast<const unsigned char *>(input) + first * inputStride;
        band.dst = static_cast<unsigned char *>(output) + 2 * first * outputStride;
        band.srcStride = inputStride;
        band.dstStride = outputStride;
        band.width = width;
        band.lines = BandStart(i + 1, filter.bands, height) - first;
        band.streams = streams;
        packets[i].work = Work;
        packets[i].thread_data = &band;
    }
}

const softfilter_implementation kImplementation = {
    QueryInputFormats, QueryOutputFormats, Create,         Destroy,
    QueryNumThreads,   QueryOutputSize,    GetWorkPackets, SOFTFILTER_API_VERSION,
    "Scanline50",      "scanline50",
};

} // namespace

extern "C" const softfilter_implementation *softfilter_get_implementation(softfilter_simd_mask_t) {
    return &kImplementation;
}
