// The scanline filter as a RetroArch video filter: RGB565 and XRGB8888 in,
// the same format out at 2, 3 or 4 times the size, each source pixel a block
// whose top rows (or left columns) are dimmed to the .filt file's
// `brightness`, drawn in bands on RetroArch's threads.
#include <stdint.h>
#include <stdlib.h>

#include "band.h"
#include "band_drawing.h"
#include "bands.h"
#include "feature_drawers.h"
#include "pixel_formats.h"
#include "scanline_frame.h"
#include "settings.h"
#include "softfilter.h"
#include "streaming.h"

namespace {

constexpr unsigned kFormats = SOFTFILTER_FMT_RGB565 | SOFTFILTER_FMT_XRGB8888;

size_t PixelBytes(unsigned format) { return format == SOFTFILTER_FMT_RGB565 ? 2 : 4; }

// This unit's own instantiations of the band drawing (see band_drawing.h),
// with the baseline's hand-written rows.
struct Baseline {
    static constexpr const BlockRowSets *kRows = kBaselineBlockRows;
};

struct Filter {
    size_t pixelBytes;
    Settings settings;
    unsigned maxWidth, maxHeight;
    BandDrawer draw, drawStreamed; // bands that stream go to drawStreamed
    BandDrawer baseline;           // and bands off their pixels' alignment here
    unsigned bands;
    Band band[kMaxBands];
};

// The baseline drawer for `format`, which every build has: cached or
// streamed, as each band says.
BandDrawer BaselineDrawer(unsigned format) {
    return format == SOFTFILTER_FMT_RGB565 ? DrawBand<Rgb565, Baseline>
                                           : DrawBand<Xrgb8888, Baseline>;
}

// The band drawer for `format` on a CPU with the features in `simd`: the
// first set built for features that `simd` has, else the baseline drawer.
BandDrawer PickDrawer(unsigned format, softfilter_simd_mask_t simd) {
    for (const FeatureDrawers *drawers : kFeatureDrawers)
        if (drawers != nullptr && (simd & drawers->feature) == drawers->feature)
            return format == SOFTFILTER_FMT_RGB565 ? drawers->rgb565 : drawers->xrgb8888;
    return BaselineDrawer(format);
}

// The band drawer for frames past the caches: the baseline's, whose SSE2 rows
// stream, as memory sets the pace there and no feature's wider stores gain;
// in a build without them, `cached`, the drawer for every frame.
BandDrawer PickStreamingDrawer([[maybe_unused]] unsigned format,
                               [[maybe_unused]] BandDrawer cached) {
#ifdef HAS_SSE2_ROWS
    return BaselineDrawer(format);
#else
    return cached;
#endif
}

// How a frame is drawn: clipped to the largest frame announced at create,
// its top-left part, as RetroArch sizes its buffer from that and checks no
// later frame; with tall_frames = paired, a frame of more than half a
// maximum of 400 lines or more is line-doubled, each source line N / 2
// output rows, so that it keeps the line pitch and output height of the
// frames of half its height.
struct Geometry {
    unsigned width, lines;
    RowPattern pattern;
    unsigned outWidth, outHeight;
};

Geometry GeometryOf(const Filter &filter, unsigned width, unsigned height) {
    Geometry g;
    g.width = width < filter.maxWidth ? width : filter.maxWidth;
    g.lines = height < filter.maxHeight ? height : filter.maxHeight;
    const Look &look = filter.settings.look;
    const bool paired =
        filter.settings.paired && filter.maxHeight >= 400 && 2 * size_t(g.lines) > filter.maxHeight;
    const int rowsPerLine = paired ? look.scale / 2 : look.scale;
    g.pattern = {rowsPerLine, look.scale, look.vertical ? 0 : look.dimmed};
    g.outWidth = unsigned(look.scale) * g.width;
    g.outHeight = unsigned(rowsPerLine) * g.lines;
    return g;
}

void Work(void *data, void *threadData) {
    const Filter &filter = *static_cast<const Filter *>(data);
    const Band &band = *static_cast<const Band *>(threadData);
    if (RowsOffPixels(band, filter.pixelBytes)) return filter.baseline(band);
    (band.streams ? filter.drawStreamed : filter.draw)(band);
}

unsigned QueryInputFormats() { return kFormats; }

// Each format is drawn in itself.
unsigned QueryOutputFormats(unsigned inputFormat) {
    return inputFormat == SOFTFILTER_FMT_RGB565 || inputFormat == SOFTFILTER_FMT_XRGB8888
               ? inputFormat
               : 0;
}

void *Create(const softfilter_config *config, unsigned inFormat, unsigned outFormat,
             unsigned maxWidth, unsigned maxHeight, unsigned threads, softfilter_simd_mask_t simd,
             void *userdata) {
    if (QueryOutputFormats(inFormat) == 0 || outFormat != inFormat) return nullptr;
    Settings settings;
    if (!ReadSettings(config, userdata, &settings)) return nullptr;

    auto *filter = static_cast<Filter *>(calloc(1, sizeof(Filter)));
    if (filter == nullptr) return nullptr;
    filter->pixelBytes = PixelBytes(inFormat);
    filter->settings = settings;
    filter->maxWidth = maxWidth;
    filter->maxHeight = maxHeight;
    filter->draw = PickDrawer(inFormat, simd);
    filter->drawStreamed = PickStreamingDrawer(inFormat, filter->draw);
    filter->baseline = BaselineDrawer(inFormat);
    const Geometry largest = GeometryOf(*filter, maxWidth, maxHeight);
    filter->bands =
        BandCount(threads, size_t(largest.outWidth) * largest.outHeight * filter->pixelBytes);
    return filter;
}

void Destroy(void *data) { free(data); }

unsigned QueryNumThreads(void *data) { return static_cast<Filter *>(data)->bands; }

void QueryOutputSize(void *data, unsigned *outWidth, unsigned *outHeight, unsigned width,
                     unsigned height) {
    const Geometry g = GeometryOf(*static_cast<const Filter *>(data), width, height);
    *outWidth = g.outWidth;
    *outHeight = g.outHeight;
}

void GetWorkPackets(void *data, softfilter_work_packet *packets, void *output, size_t outputStride,
                    const void *input, unsigned width, unsigned height, size_t inputStride) {
    Filter &filter = *static_cast<Filter *>(data);
    const Geometry g = GeometryOf(filter, width, height);
    const size_t rowBytes = size_t(g.outWidth) * filter.pixelBytes;
    const bool streams =
        BandsStream(uint64_t(g.outHeight) * rowBytes, filter.bands, rowBytes, outputStride);
    const int rowsPerLine = g.pattern.rowsPerLine;
    // RetroArch runs every packet: those past the drawing bands draw no row.
    const unsigned drawing = DrawingBands(filter.bands, rowBytes, outputStride);
    for (unsigned i = 0; i < filter.bands; ++i) {
        const unsigned first = i < drawing ? BandStart(i, drawing, g.lines) : 0;
        const unsigned end = i < drawing ? BandStart(i + 1, drawing, g.lines) : 0;
        Band &band = filter.band[i];
        band.src = static_cast<const unsigned char *>(input) + first * inputStride;
        band.dst =
            static_cast<unsigned char *>(output) + size_t(rowsPerLine) * first * outputStride;
        band.srcStride = inputStride;
        band.dstStride = outputStride;
        band.width = g.width;
        band.firstRow = rowsPerLine * int(first);
        band.rows = rowsPerLine * int(end - first);
        band.pattern = g.pattern;
        band.look = filter.settings.look;
        band.streams = streams;
        packets[i].work = Work;
        packets[i].thread_data = &band;
    }
}

const softfilter_implementation kImplementation = {
    QueryInputFormats, QueryOutputFormats, Create,         Destroy,
    QueryNumThreads,   QueryOutputSize,    GetWorkPackets, SOFTFILTER_API_VERSION,
    "Scanline50",      kFilterName,
};

} // namespace

extern "C" const softfilter_implementation *softfilter_get_implementation(softfilter_simd_mask_t) {
    return &kImplementation;
}
