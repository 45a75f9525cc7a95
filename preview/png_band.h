// One band of a PNG picture's rows, filtered and deflated on its own, so
// that bands can be encoded on threads and joined in order into the one zlib
// stream the image data must be: each band but the last ends on a full
// flush, byte-aligned and referring to nothing before it, and the last ends
// the stream.
#pragma once

#include "png_writer.h"

#include <cstdint>
#include <vector>

struct EncodedBand {
    std::vector<uint8_t> deflated; // raw deflate, no zlib header or trailer
    uint32_t adler = 1;            // Adler-32 of the filtered rows alone
    size_t filteredBytes = 0;      // for joining the Adler-32s
};

// The rows in a band: whole rows of at least kBandBytes filtered bytes.  It
// depends on the width alone, so the stream is the same whatever the
// number of threads.
uint32_t BandRows(uint32_t width);

// Rows [first, last) of a `width`-pixel picture, each with the Sub filter.
// Throws std::bad_alloc if the band does not fit in memory.
EncodedBand EncodeBand(uint32_t width, uint32_t first, uint32_t last, bool endsStream,
                       const FillRgbRow &fillRow);
