// The scanline filter as a RetroArch video filter: RGB565 and XRGB8888 in,
// the same format out at twice the size, the first row of each pair dimmed
// to the .filt file's `brightness`, drawn in bands on RetroArch's threads.
#include <stdint.h>
#include <stdlib.h>

#include "band.h"
#include "band_drawing.h"
#include "bands.h"
#include "brightness.h"
#include "feature_drawers.h"
#include "pixel_formats.h"
#include "softfilter.h"
#include "streaming.h"

namespace {

constexpr unsigned kFormats = SOFTFILTER_FMT_RGB565 | SOFTFILTER_FMT_XRGB8888;

size_t PixelBytes(unsigned format) { return format == SOFTFILTER_FMT_RGB565 ? 2 : 4; }

// This unit's own instantiations of the band drawing (see band_drawing.h).
struct Baseline {};

struct Filter {
    size_t pixelBytes;
    Dimming dimming;
    BandDrawer draw;
    unsigned bands;
    Band band[kMaxBands];
};

// The band drawer for `format` on a CPU with the features in `simd`: the
// first set built for features that `simd` has, else the baseline drawer,
// which every build has.
BandDrawer PickDrawer(unsigned format, softfilter_simd_mask_t simd) {
    const bool rgb565 = format == SOFTFILTER_FMT_RGB565;
    for (const FeatureDrawers *drawers : kFeatureDrawers)
        if (drawers != nullptr && (simd & drawers->feature) == drawers->feature)
            return rgb565 ? drawers->rgb565 : drawers->xrgb8888;
    return rgb565 ? DrawBand<Rgb565, Baseline> : DrawBand<Xrgb8888, Baseline>;
}

void Work(void *data, void *threadData) {
    static_cast<const Filter *>(data)->draw(*static_cast<const Band *>(threadData));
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
    int percent = 50;
    config->get_int(userdata, "brightness", &percent, 50);
    Dimming dimming;
    if (!DimmingForPercent(percent, &dimming)) return nullptr;

    auto *filter = static_cast<Filter *>(calloc(1, sizeof(Filter)));
    if (filter == nullptr) return nullptr;
    filter->pixelBytes = PixelBytes(inFormat);
    filter->dimming = dimming;
    filter->draw = PickDrawer(inFormat, simd);
    filter->bands = BandCount(threads, 4 * size_t(maxWidth) * maxHeight * PixelBytes(inFormat));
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
    const size_t rowBytes = 2 * size_t(width) * filter.pixelBytes;
    const bool streams =
        BandsStream(2 * uint64_t(height) * rowBytes, filter.bands, rowBytes, outputStride);
    for (unsigned i = 0; i < filter.bands; ++i) {
        const unsigned first = BandStart(i, filter.bands, height);
        Band &band = filter.band[i];
        band.src = static_cast<const unsigned char *>(input) + first * inputStride;
        band.dst = static_cast<unsigned char *>(output) + 2 * first * outputStride;
        band.srcStride = inputStride;
        band.dstStride = outputStride;
        band.width = width;
        band.lines = BandStart(i + 1, filter.bands, height) - first;
        band.dimming = filter.dimming;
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
