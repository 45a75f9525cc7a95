// How a frame is shared out between RetroArch's worker threads: in bands of
// whole source lines, one band a work packet, so that no two packets write
// the same output byte; and when a frame in bands streams its stores.  Fitted
// by bench/fit_bands.py to the benchmark's band sweep (`Bands/`,
// docs/speed.md): every band count from 1 to 16, cached and streamed, at
// every frame size from 256 x 224 to 3840 x 2160, on RetroArch-style workers
// with 15 threads offered.  Each constant below lies inside the range of
// values that fit the sweep best.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "streaming.h"

// The most bands a frame is cut into: the most the sweep measured.  From
// 1920 x 1080 XRGB8888 up the fastest counts were 13 to 16; at 8, the old
// limit, frames took 1.15-1.4 times as long.
constexpr unsigned kMaxBands = 16;

// Output bytes below which a frame stays on one thread: up to 640 x 480
// RGB565 (2.5 MB) any split cost 1.3 times one band's time or more, and at
// 640 x 480 XRGB8888 (4.9 MB) one band took 1.2-1.6 times the best split's.
// The sweep fits anything from 2.5 to 4.5 MiB.
constexpr size_t kMinSplitBytes = size_t(4) << 20;

// Output bytes each band of a split frame gets at least: 5 bands at 640 x 480
// XRGB8888, 8 at 1280 x 720 RGB565 (where 11, the old rule's, took 1.15-1.2
// times as long), and every thread offered from 1280 x 720 XRGB8888 up.  The
// sweep fits 832 to 896 KiB.
constexpr size_t kMinBandBytes = size_t(864) << 10;

// The number of bands for frames of at most `outputBytes` of output, when
// RetroArch offers `threads`: 1 to min(threads, kMaxBands).  Decided once, at
// create, as RetroArch asks only then.
inline unsigned BandCount(unsigned threads, size_t outputBytes) {
    if (outputBytes < kMinSplitBytes) return 1;
    size_t bands = outputBytes / kMinBandBytes;
    if (bands > threads) bands = threads;
    if (bands > kMaxBands) bands = kMaxBands;
    return bands > 1 ? unsigned(bands) : 1;
}

// The bands that draw a frame whose rows are `rowBytes` long and `rowStep`
// apart: all of them, or where rows overlap the first alone, as the later
// of two overlapping rows wins only where one thread draws both in order.
inline unsigned DrawingBands(unsigned bands, size_t rowBytes, size_t rowStep) {
    return rowStep >= rowBytes ? bands : 1;
}

// The first source line of band `band` of `bands` in a frame of `height`
// lines; band b covers lines BandStart(b) up to BandStart(b + 1).
inline unsigned BandStart(unsigned band, unsigned bands, unsigned height) {
    return unsigned(size_t(height) * band / bands);
}

// Output bytes from which a frame in bands streams; on one band it streams
// from kStreamBytes, as Blit does.  Cached stores from several cores keep up
// with the caches far longer than one core's: on 4 bands 1920 x 1080 and
// 2048 x 1152 XRGB8888 (33 and 38 MB) drew 1.3-1.45 times faster cached, and
// 2560 x 1440 RGB565 (29.5 MB) 1.35 times, as they did on 15 bands; from
// 2560 x 1440 XRGB8888 (59 MB) up streamed frames tied or won.  The sweep,
// on 4 and on 15 threads, fits 40 to 60 MiB.
constexpr uint64_t kSplitStreamBytes = uint64_t(48) << 20;

// Whether a frame of `frameBytes` of output in `bands` bands, its rows
// `rowBytes` long and `rowStep` apart, streams.
inline bool BandsStream(uint64_t frameBytes, unsigned bands, size_t rowBytes, size_t rowStep) {
    return StreamsPastCaches(frameBytes, rowBytes, rowStep,
                             bands == 1 ? kStreamBytes : kSplitStreamBytes);
}
