// When a frame's stores should stream past the caches.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "rows.h"
#include "scanline_frame.h"

// Output bytes from which a frame streams: those of 1280 x 720 XRGB8888,
// 14.7 MB, near the 16 MiB L3 of the machine measured, where streaming drew
// it in a third of the time of cached stores (and 1920 x 1080 16-bit frames,
// 16.6 MB, in half).  At 1280 x 720 16-bit (7.4 MB) the last frame's output
// is still cached when the next comes, and cached stores won or tied.
constexpr uint64_t kStreamBytes = uint64_t(1280) * 720 * 16;

// Whether a frame of `frameBytes` of output, in rows `rowBytes` long and
// `rowStep` apart, streams: from `streamBytes` on.  Overlapping rows stay
// cached, where the later row's stores plainly win.
inline bool StreamsPastCaches(uint64_t frameBytes, size_t rowBytes, size_t rowStep,
                              uint64_t streamBytes = kStreamBytes) {
    return frameBytes >= streamBytes && rowStep >= rowBytes;
}

#ifdef HAS_SSE2_ROWS
#include <emmintrin.h>
#endif

// In an unnamed namespace, as the rows that call these: each file built with
// its own instruction flags keeps its own copy (see retroarch/band_drawing.h).
namespace {

#ifdef HAS_SSE2_ROWS
// Orders the streamed stores before anything the caller does next.
inline void FinishStreaming() { _mm_sfence(); }

// `bytes` of a piece drawn in the L1 cache streamed out to `dst`, from its
// first 16-byte boundary to its last, with cached stores before and after.
template <class Pixel> inline void StreamPiece(const Pixel *piece, Pixel *dst, size_t bytes) {
    const auto *from = reinterpret_cast<const unsigned char *>(piece);
    auto *to = reinterpret_cast<unsigned char *>(dst);
    const size_t lead = (0u - reinterpret_cast<uintptr_t>(dst)) & 15u;
    size_t i = lead < bytes ? lead : bytes;
    memcpy(to, from, i);
    for (; i + 16 <= bytes; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
    memcpy(to + i, from + i, bytes - i);
}
#else
// Without SSE2 nothing streams, and a piece is copied out with cached
// stores: the pieces then serve rows that start at any byte (see
// retroarch/band_drawing.h), which the rows' own stores may not reach.
inline void FinishStreaming() {}

template <class Pixel> inline void StreamPiece(const Pixel *piece, Pixel *dst, size_t bytes) {
    auto *to = reinterpret_cast<unsigned char *>(dst); // any byte
    memcpy(to, piece, bytes);
}
#endif

// A source line's rows (LineRows, scanline_frame.h) drawn by draw(src, dst,
// width, rows) into the line's rows, streamed: drawn a piece of up to four
// rows at a time into a buffer that stays in the L1 cache, each row of the
// piece then streamed out from its first 16-byte boundary to its last, with
// cached stores before and after.  A piece of 256 source pixels is a whole
// number of 16-byte stores, so every piece starts as 16-byte aligned as its
// row does.  A template, as the rows are: see retroarch/band_drawing.h.
// `src` is a pointer to the pixels or a PixelLine, as the row takes.
template <int N, class Line, class Pixel, class DrawLine>
inline void StreamLineThrough(Line src, Pixel *dst, int width, LineRows rows, DrawLine draw) {
    constexpr int kPiece = 256, kRows = 4;
    alignas(16) Pixel piece[kRows][size_t(N) * kPiece];
    auto *first = reinterpret_cast<unsigned char *>(dst);
    for (int done = 0; done < rows.count; done += kRows) {
        const int count = rows.count - done < kRows ? rows.count - done : kRows;
        const int dimmed = rows.dimmed - done < 0 ? 0 : rows.dimmed - done;
        const LineRows pieceRows{sizeof piece[0], dimmed < count ? dimmed : count, count};
        for (int x = 0; x < width; x += kPiece) {
            const int n = width - x < kPiece ? width - x : kPiece;
            draw(src + x, piece[0], n, pieceRows);
            for (int r = 0; r < count; ++r)
                StreamPiece(piece[r],
                            reinterpret_cast<Pixel *>(first + size_t(done + r) * rows.step) + N * x,
                            size_t(N * n) * sizeof(Pixel));
        }
    }
}

// Any row that draws N output pixels a source pixel, row(src, dst, width),
// streamed: a line of one row.
template <int N, class Line, class Pixel, class Row>
inline void StreamThrough(Line src, Pixel *dst, int width, Row row) {
    StreamLineThrough<N>(src, dst, width, LineRows{0, 0, 1},
                         [row](Line s, Pixel *d, int n, LineRows) { row(s, d, n); });
}

} // namespace
