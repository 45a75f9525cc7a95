// The band drawing of band_drawing.h with cached stores, for x86 CPUs that
// have SSSE3 but not AVX2: the RGB565 3x rows with byte shuffles
// (filter/block_rows_ssse3.cpp, built with -mssse3), which SSE2 lacks, and
// the SSE2 rows for the other looks.  This unit itself is built with
// the baseline's flags: the compiler's rows built with -mssse3 took 1.2 to
// 1.3 times the baseline's time at 2x vertical and 4x vertical.  Frames past
// the caches are drawn by the baseline, as with AVX2.  Its instantiations
// are on a tag of its own, as every drawer's (see band_drawing.h); its one
// external symbol is kSsse3Drawers.
#include "band_drawing.h"
#include "feature_drawers.h"

namespace {
struct Ssse3 {
    static constexpr const BlockRowSets *kRows = &kBlockRowsSsse3;
};
} // namespace

const FeatureDrawers kSsse3Drawers = {SOFTFILTER_SIMD_SSSE3, DrawCachedBand<Rgb565, Ssse3>,
                                      DrawCachedBand<Xrgb8888, Ssse3>};
