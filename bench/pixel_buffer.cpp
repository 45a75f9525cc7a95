/*
 * Allocates buffers of seeded noise, freed with std::free to match aligned_alloc.
 */
#include "pixel_buffer.h"

#include <cstdlib>
#include <random>

void FreeDeleter::operator()(void *p) const { std::free(p); }

PixelBuffer AllocatePixels(size_t bytes, uint32_t seed) {
    // The size is rounded up to a multiple of the alignment: 100 bytes become 128.
    auto *p = static_cast<unsigned char *>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    if (p == nullptr) std::abort();
    std::mt19937 random(seed);
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(random());
    return PixelBuffer(p);
}
