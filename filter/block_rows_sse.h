// The 128-bit lanes of the SSE2 and SSSE3 rows: loads, stores, a rule's
// arithmetic on a vector of 16-bit or 32-bit pixels, and the loop that draws
// a line's rows from the blocks of each source vector.  In an unnamed
// namespace, so that each file built with its own flags keeps its own copy,
// and none of the SSSE3 file's code can stand in for the baseline's.
#pragma once

#include <emmintrin.h>

#include "block_row_set.h"

namespace {

inline __m128i Load(const unsigned char *src) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
}
inline void Store(unsigned char *dst, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
}
// The 16-bit and 32-bit lanes' shifts and adds.
template <class Pixel> struct Lanes;
template <> struct Lanes<uint16_t> {
    static __m128i Fill(uint16_t v) { return _mm_set1_epi16(short(v)); }
    static __m128i Half(__m128i p) { return _mm_srli_epi16(p, 1); }
    static __m128i Quarter(__m128i p) { return _mm_srli_epi16(p, 2); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
};
template <> struct Lanes<uint32_t> {
    static __m128i Fill(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static __m128i Half(__m128i p) { return _mm_srli_epi32(p, 1); }
    static __m128i Quarter(__m128i p) { return _mm_srli_epi32(p, 2); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
};

// A rule on a vector, with the arithmetic of its shape.
template <class Pixel, RuleShape Shape> struct VectorRule {
    using L = Lanes<Pixel>;
    __m128i keep, half, quarter;
    explicit VectorRule(MaskRule<Pixel> r)
        : keep(L::Fill(r.keep)), half(L::Fill(r.half)), quarter(L::Fill(r.quarter)) {}
    __m128i operator()(__m128i p) const {
        if constexpr (Shape == RuleShape::Keep) return p;
        const __m128i halved = _mm_and_si128(L::Half(p), half);
        if constexpr (Shape == RuleShape::Half) return halved;
        return L::Add(L::Add(_mm_and_si128(p, keep), halved),
                      _mm_and_si128(L::Quarter(p), quarter));
    }
};

// Draws a line's rows 16 source bytes at a time: blocks(in, rule, out) puts
// the N output vectors of the source vector at `in` into out[], with the
// rule's pixels in their columns for vertical lines (Split); for horizontal
// lines the dimmed rows take the rule of each output vector.  Then the last
// pixels one at a time.
template <int N, bool Split, class Pixel, class Blocks>
void DrawLine(const unsigned char *src, Pixel *dst, int width, LineRows rows, MaskRule<Pixel> rule,
              Blocks blocks) {
    constexpr int kLanes = 16 / sizeof(Pixel);
    WithShape(rule, [&](auto shape) {
        WithRows<N, Split>(rows, [&](auto run) {
            const VectorRule<Pixel, decltype(shape)::value> vectorRule(rule);
            const unsigned char *in = src;
            auto *out = reinterpret_cast<unsigned char *>(dst);
            for (int n = width / kLanes; n > 0; --n, in += 16, out += 16 * N) {
                __m128i v[size_t(N)];
                blocks(in, vectorRule, v);
                unsigned char *row = out;
                int r = 0;
                if constexpr (!Split) {
                    if (run.dimmed > 0) {
                        __m128i d[size_t(N)];
                        for (int k = 0; k < N; ++k)
                            d[k] = vectorRule(v[k]);
                        for (; r < run.dimmed; ++r, row += run.step)
                            for (int k = 0; k < N; ++k)
                                Store(row + 16 * k, d[k]);
                    }
                }
                for (; r < run.count; ++r, row += run.step)
                    for (int k = 0; k < N; ++k)
                        Store(row + 16 * k, v[k]);
            }
        });
    });
    DrawLineTail<N, Split>(src, dst, width - width % kLanes, width, rows, rule);
}

} // namespace
