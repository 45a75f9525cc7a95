/*
 * Implements a filter that doubles both dimensions, one band of source lines to each thread.
 * Create fixes the band count and picks the drawing function for the pixel format; GetWorkPackets
 * then rewrites the instance's band array for the frame, and each packet hands Work a pointer to
 * its own entry. The two records differ in one thing, the store flag that GetWorkPackets puts into
 * each band.
 */
#include "band_probe.h"

#include "band.h"
#include "band_drawing.h"
#include "bands.h"
#include "pixel_formats.h"

namespace {

// The probe's own instantiations of the band drawing (see band_drawing.h).
struct ProbeTag {
    static constexpr const BlockRowSets *kRows = kBaselineBlockRows;
};

struct Probe {
    BandDrawer draw;
    unsigned bands;
    Band band[64];
};

void Work(void *data, void *threadData) {
    static_cast<const Probe *>(data)->draw(*static_cast<const Band *>(threadData));
}

unsigned QueryInputFormats() { return SOFTFILTER_FMT_RGB565 | SOFTFILTER_FMT_XRGB8888; }
unsigned QueryOutputFormats(unsigned format) { return format; }

void *Create(const softfilter_config *, unsigned format, unsigned, unsigned, unsigned,
             unsigned threads, softfilter_simd_mask_t, void *) {
    // The band array has 64 entries, so a larger count would run past its end.
    if (threads < 1 || threads > 64) return nullptr;
    const BandDrawer draw =
        format == SOFTFILTER_FMT_RGB565 ? DrawBand<Rgb565, ProbeTag> : DrawBand<Xrgb8888, ProbeTag>;
    return new Probe{draw, threads, {}};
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
        // A band ends where the next begins, so neighbours neither overlap nor leave a gap. With
        // starts of 56 and 112, the band takes 56 source lines and draws output rows 112 to 223.
        const unsigned first = BandStart(i, probe.bands, height);
        const int lines = int(BandStart(i + 1, probe.bands, height) - first);
        probe.band[i] = {static_cast<const unsigned char *>(input) + first * inputStride,
                         static_cast<unsigned char *>(output) + 2 * first * outputStride,
                         inputStride,
                         outputStride,
                         width,
                         2 * int(first),
                         2 * lines,
                         RowPattern{2, 2, 1},
                         Look{4, false, 2, 1, false},
                         kStreams};
        // The packet points into the instance, so it must have run before the next call here or
        // Destroy.
        packets[i] = {Work, &probe.band[i]};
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
