// The band drawing of band_drawing.h with cached stores, every row of it,
// built with -mavx2 for x86 CPUs that have AVX2: the compiler vectorises the
// scalar rows into 32-byte loads, permutes and stores here, which drew frames
// in the caches in 0.81-0.88 of the time of the baseline's 16-byte rows
// (docs/speed.md).  Frames past the caches are drawn by the baseline, whose
// SSE2 rows stream: there memory sets the pace, not the width of a store,
// and an AVX2 build of them tied with it.  Everything this unit instantiates
// is on its own tag of internal linkage, so none of its AVX2 code can stand
// in for the baseline's (see band_drawing.h); its one external symbol is
// kAvx2Drawers.
#include "band_drawing.h"
#include "feature_drawers.h"

namespace {
struct Avx2 {
    static constexpr const BlockRowSets *kRows = &kBlockRowsAvx2;
};
} // namespace

const FeatureDrawers kAvx2Drawers = {SOFTFILTER_SIMD_AVX2, DrawCachedBand<Rgb565, Avx2>,
                                     DrawCachedBand<Xrgb8888, Avx2>};
