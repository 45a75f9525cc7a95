// How a frame is shared out between RetroArch's worker threads: in bands of
// whole source lines, one band a work packet, so that no two packets write
// the same output byte.
#pragma once

#include <stddef.h>

// The most bands a frame is cut into.  Measured with the benchmark's
// RetroArch-style workers: from 1920 x 1080 up, 8 bands take 0.26-0.36 of one
// thread's time and 4 bands 0.29-0.44; past 8 the memory bus, not the
// threads, sets the pace.
constexpr unsigned kMaxBands = 8;

// Output bytes a band must have before another thread pays for waking it.
// Measured: a 640 x 480 XRGB8888 frame (4.9 MB of output) in 2 bands took
// from 0.79 to 1.14 times one thread's time, run to run, and 640 x 480
// RGB565 in 2 bands from 0.90 to 1.45; 1280 x 720 RGB565 (7.4 MB) in 2 bands
// took 0.46, and every larger frame, in bands of 3 MB and up, at most 0.6.
constexpr size_t kMinBandBytes = size_t(3) << 20;

// The number of bands for frames of at most `outputBytes` of output, when
// RetroArch offers `threads`: 1 to min(threads, kMaxBands).  Decided once, at
// create, as RetroArch asks only then.
inline unsigned BandCount(unsigned threads, size_t outputBytes) {
    size_t bands = outputBytes / kMinBandBytes;
    if (bands > threads) bands = threads;
    if (bands > kMaxBands) bands = kMaxBands;
    return bands > 1 ? unsigned(bands) : 1;
}

// The first source line of band `band` of `bands` in a frame of `height`
// lines; band b covers lines BandStart(b) up to BandStart(b + 1).
inline unsigned BandStart(unsigned band, unsigned bands, unsigned height) {
    return unsigned(size_t(height) * band / bands);
}
