#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// The element count of a picture buffer of `a` × `b` elements of
// `elementBytes` each, or std::bad_alloc when its bytes would not fit in the
// address space: on a 32-bit build a large picture's size wraps around
// size_t, and a vector that large throws length_error rather than bad_alloc.
inline size_t PictureElements(size_t a, size_t b, size_t elementBytes) {
    const size_t limit = static_cast<size_t>(PTRDIFF_MAX) / elementBytes;
    if (b != 0 && a > limit / b) throw std::bad_alloc();
    return a * b;
}
