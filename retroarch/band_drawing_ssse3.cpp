// The band drawing of band_drawing.h with cached stores, built with -mssse3
// for x86 CPUs that have SSSE3 but not AVX2: the 3x rows with byte shuffles
// (filter/block_rows_ssse3.cpp), which SSE2 lacks, and the compiler's rows
// built for SSSE3 for the other looks.  Frames past the caches are drawn by
// the baseline, as with AVX2.  Everything this unit instantiates is on its
// own tag of internal linkage, so none of its SSSE3 code can stand in for
// the baseline's (see band_drawing.h); its one external symbol is
// kSsse3Drawers.
#include "band_drawing.h"
#include "feature_drawers.h"

namespace {
struct Ssse3 {
    static const BlockRowSets *Rows() { return &kBlockRowsSsse3; }
};
} // namespace

const FeatureDrawers kSsse3Drawers = {SOFTFILTER_SIMD_SSSE3, DrawCachedBand<Rgb565, Ssse3>,
                                      DrawCachedBand<Xrgb8888, Ssse3>};
