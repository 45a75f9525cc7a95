// The band drawing of band_drawing.h, every row of it, built with -mfpu=neon
// for 32-bit ARM CPUs that have NEON, which the baseline of Debian's armhf
// does not promise.  The compiler vectorises the scalar rows into NEON here;
// ARM builds have no streamed stores, so this draws every frame.
// Everything this unit instantiates is on its own tag of internal linkage, so
// none of its NEON code can stand in for the baseline's (see band_drawing.h);
// its one external symbol is kNeonDrawers.
#include "band_drawing.h"
#include "feature_drawers.h"

namespace {
struct Neon {
    static constexpr const BlockRowSets *kRows = &kBlockRowsNeon;
};
} // namespace

const FeatureDrawers kNeonDrawers = {SOFTFILTER_SIMD_NEON, DrawCachedBand<Rgb565, Neon>,
                                     DrawCachedBand<Xrgb8888, Neon>};
