#include <emmintrin.h>
#include <stdint.h>

#include "pixel_format.h"
#include "scanline_rows.h"

namespace {

// What a row draws from each source pixel, in eight lanes and in one, and the
// scalar row that draws the pixels the vectors leave.
struct Halved {
    uint16_t mask;
    __m128i operator()(__m128i p) const {
        return _mm_and_si128(_mm_srli_epi16(p, 1), _mm_set1_epi16(static_cast<short>(mask)));
    }
    uint16_t operator()(uint16_t p) const { return Half(p, mask); }
    void rest(const uint16_t *src, uint16_t *dst, int width) const {
        HalfRow_C(src, dst, width, mask);
    }
};

struct Unchanged {
    __m128i operator()(__m128i p) const { return p; }
    uint16_t operator()(uint16_t p) const { return p; }
    void rest(const uint16_t *src, uint16_t *dst, int width) const { FullRow_C(src, dst, width); }
};

struct CachedStore {
    static void Put(uint16_t *dst, __m128i v) {
        _mm_store_si128(reinterpret_cast<__m128i *>(dst), v);
    }
};

// Past the caches: for a frame larger than they hold, cached stores would read
// every line in before overwriting it and push out what the host needs next.
struct StreamingStore {
    static void Put(uint16_t *dst, __m128i v) {
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst), v);
    }
};

__m128i Load(const uint16_t *src) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
}

// Pixel pairs up to the row's first 16-byte boundary, then aligned stores of
// sixteen output pixels (eight source pixels) a step, then the scalar row.
// The few pairs in front are drawn here: a call would cost more than them.
template <class Store, class Draw>
void DrawRow(const uint16_t *src, uint16_t *dst, int width, Draw draw) {
    if (width < 8) return draw.rest(src, dst, width);
    const int lead = static_cast<int>((0u - reinterpret_cast<uintptr_t>(dst)) & 15u) / 2;
    int x = 0;
    for (; 2 * x + 2 <= lead; ++x)
        dst[2 * x] = dst[2 * x + 1] = draw(src[x]);
    uint16_t *out = dst + lead;
    if (lead % 2 == 0) {
        for (; x + 8 <= width; x += 8, out += 16) {
            const __m128i p = draw(Load(src + x));
            Store::Put(out, _mm_unpacklo_epi16(p, p));
            Store::Put(out + 8, _mm_unpackhi_epi16(p, p));
        }
        return draw.rest(src + x, out, width - x);
    }
    // The boundary falls between the two copies of src[x], so each vector
    // holds the second copy of one pixel, three pairs and the first copy of
    // the next: the pixels and their right neighbours, interleaved.
    out[-1] = draw(src[x]);
    for (; x + 9 <= width; x += 8, out += 16) {
        const __m128i p = draw(Load(src + x));
        const __m128i next = draw(Load(src + x + 1));
        Store::Put(out, _mm_unpacklo_epi16(p, next));
        Store::Put(out + 8, _mm_unpackhi_epi16(p, next));
    }
    out[0] = draw(src[x]);
    draw.rest(src + x + 1, out + 1, width - x - 1);
}

} // namespace

void HalfRow_SSE2(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    DrawRow<CachedStore>(src, dst, width, Halved{mask});
}

void FullRow_SSE2(const uint16_t *src, uint16_t *dst, int width) {
    DrawRow<CachedStore>(src, dst, width, Unchanged{});
}

void HalfRow_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width, uint16_t mask) {
    DrawRow<StreamingStore>(src, dst, width, Halved{mask});
}

void FullRow_SSE2_Stream(const uint16_t *src, uint16_t *dst, int width) {
    DrawRow<StreamingStore>(src, dst, width, Unchanged{});
}
