// Frame buffers for the benchmark: cache-line aligned, as a host's surfaces
// usually are, and filled with noise so that every page is mapped before the
// first timing.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

struct FreeDeleter {
    void operator()(void *p) const;
};

using PixelBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

PixelBuffer AllocatePixels(size_t bytes, uint32_t seed);

template <class Pixel> Pixel *As(const PixelBuffer &buffer) {
    return reinterpret_cast<Pixel *>(buffer.get());
}
