#include "band_probe.h"

#include <stdint.h>

#include <new>

#include "bands.h"
#include "pixel_formats.h"
#include "scanline_frame.h"
#include "streaming.h"

namespace {

struct Band {
    const unsigned char *src;
    unsigned char *dst;
    size_t srcStride, dstStride;
    unsigned width, lines;
};

struct Probe {
    unsigned format;
    unsigned bands;
    Band band[64];
};

template <class Format, class Rows> void Draw(const Band &b) {
    using Pixel = typename Format::Pixel;
    DrawScanlines(
        reinterpret_cast<const Pixel *>(b.src), ptrdiff_t(b.srcStride / sizeof(Pixel)),
        reinterpret_cast<Pixel *>(b.dst), b.dstStride, int(b.width), int(b.lines),
        [](const Pixel *s, Pixel *d, int w) { Rows::Half(s, d, w, Format::kHalf); }, Rows::Copy);
}

template <class Format, bool kStreams> void DrawBand(const Band &b) {
#ifdef HAS_SSE2_ROWS
    if (kStreams) {
        Draw<Format, typename Format::Streamed>(b);
        FinishStreaming();
        return;
    }
#endif
    Draw<Format, typename Format::Cached>(b);
}

template <bool kStreams> void Work(void *data, void *threadData) {
    const Band &band = *static_cast<const Band *>(threadData);
    if (static_cast<const Probe *>(data)->format == SOFTFILTER_FMT_RGB565)
        DrawBand<Rgb565, kStreams>(band);
    else
        DrawBand<Xrgb8888, kStreams>(band);
}

unsigned QueryInputFormats() { return SOFTFILTER_FMT_RGB565 | SOFTFILTER_FMT_XRGB8888; }
unsigned QueryOutputFormats(unsigned format) { return format; }

void *Create(const softfilter_config *, unsigned format, unsigned, unsigned, unsigned,
             unsigned threads, softfilter_simd_mask_t, void *) {
    if (threads < 1 || threads > 64) return nullptr;
    return new Probe{format, threads, {}};
}

void Destroy(void *data) { delete static_cast<Probe *>(data); }
unsigned QueryNumThreads(void *data) { return static_cast<Probe *>(data)->bands; }

void QueryOutputSize(void *, unsigned *outWidth, unsigned *outHeight, unsigned width,
                     unsigned height) {
    *outWidth = 2 * width;
    *outHeight = 2 * height;
}

template <bool kStreams>
void GetWorkPackets(void *data, softfilter_work_packet *packets, void *output, size_t outputStride,
                    const void *input, unsigned width, unsigned height, size_t inputStride) {
    Probe &probe = *static_cast<Probe *>(data);
    for (unsigned i = 0; i < probe.bands; ++i) {
        const unsigned first = BandStart(i, probe.bands, height);
        probe.band[i] = {static_cast<const unsigned char *>(input) + first * inputStride,
                         static_cast<unsigned char *>(output) + 2 * first * outputStride,
                         inputStride,
                         outputStride,
                         width,
                         BandStart(i + 1, probe.bands, height) - first};
        packets[i] = {Work<kStreams>, &probe.band[i]};
    }
}

template <bool kStreams>
const softfilter_implementation kProbe = {
    QueryInputFormats,
    QueryOutputFormats,
    Create,
    Destroy,
    QueryNumThreads,
    QueryOutputSize,
    GetWorkPackets<kStreams>,
    SOFTFILTER_API_VERSION,
    "Band probe",
    "band_probe",
};

} // namespace

const softfilter_implementation &BandProbe(bool streams) {
    return streams ? kProbe<true> : kProbe<false>;
}
