// Band drawers built for a CPU feature, each set in a translation unit of its
// own compiled with that feature's flags, and picked at create only when
// RetroArch's SIMD mask reports the feature: never by a guess at the CPU, as
// their code dies on a CPU without it.  They draw with cached stores; bands
// that stream go to the baseline's drawer.
#pragma once

#include "band.h"
#include "softfilter.h"

struct FeatureDrawers {
    softfilter_simd_mask_t feature; // the SIMD mask bits they need, all of them
    BandDrawer rgb565, xrgb8888;
};

#ifdef SCANLINE50_X86_DRAWERS
extern const FeatureDrawers kAvx2Drawers;  // band_drawing_avx2.cpp
extern const FeatureDrawers kSsse3Drawers; // band_drawing_ssse3.cpp
#endif
#ifdef SCANLINE50_NEON_DRAWERS
extern const FeatureDrawers kNeonDrawers; // band_drawing_neon.cpp
#endif

// The sets this build has, best first, ending in nullptr.
inline const FeatureDrawers *const kFeatureDrawers[] = {
#ifdef SCANLINE50_X86_DRAWERS
    &kAvx2Drawers,
    &kSsse3Drawers,
#endif
#ifdef SCANLINE50_NEON_DRAWERS
    &kNeonDrawers,
#endif
    nullptr,
};
