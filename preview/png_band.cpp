#include "png_band.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace {

// A full flush costs the next band its window; at 512 KiB a band, a
// 3840 x 2160 photo-like output is 0.4 % larger than as one stream, and
// even a 1280 x 960 one has 8 bands to share out (docs/speed.md).
constexpr size_t kBandBytes = 512 * 1024;

// Level 6 with the Sub filter on every row: of the five filters, libpng's
// adaptive choice and zlib's levels 1 to 7, the one within 1 % of libpng's
// defaults (level 6, adaptive filters) on photo-like pictures, and smaller
// on flat art; level 5 is 7 % larger, level 7 takes 1.6 times as long.
constexpr int kLevel = 6;
constexpr uint8_t kSubFilter = 1;
constexpr size_t kPixelBytes = 3;

// Each byte less the byte of the pixel to its left, modulo 256.
void SubFilter(const uint8_t *row, size_t bytes, uint8_t *out) {
    const size_t head = std::min(bytes, kPixelBytes);
    std::copy(row, row + head, out);
    for (size_t i = head; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(row[i] - row[i - kPixelBytes]);
}

class Deflater {
  public:
    Deflater() {
        // Raw deflate: the writer puts the one header and trailer round all
        // the bands.
        if (deflateInit2(&stream_, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Deflates all of `in` into `out`, growing it as needed.  Only a lack
    // of memory makes zlib fail on input it has been given whole.
    void Deflate(const std::vector<uint8_t> &in, int flush, std::vector<uint8_t> &out) {
        stream_.next_in = const_cast<uint8_t *>(in.data());
        stream_.avail_in = static_cast<uInt>(in.size());
        out.resize(deflateBound(&stream_, in.size()) + 16);
        size_t produced = 0;
        for (;;) {
            stream_.next_out = out.data() + produced;
            stream_.avail_out = static_cast<uInt>(out.size() - produced);
            const int status = deflate(&stream_, flush);
            produced = out.size() - stream_.avail_out;
            const bool done = flush == Z_FINISH ? status == Z_STREAM_END : stream_.avail_out != 0;
            if (done) break;
            if (status != Z_OK && status != Z_BUF_ERROR) throw std::bad_alloc();
            out.resize(out.size() * 2);
        }
        out.resize(produced);
    }

  private:
    z_stream stream_{};
};

} // namespace

uint32_t BandRows(uint32_t width) {
    const size_t filteredRow = 1 + kPixelBytes * width;
    return static_cast<uint32_t>(std::max<size_t>(1, kBandBytes / filteredRow));
}

EncodedBand EncodeBand(uint32_t width, uint32_t first, uint32_t last, bool endsStream,
                       const FillRgbRow &fillRow) {
    const size_t rowBytes = kPixelBytes * width;
    std::vector<uint8_t> row(rowBytes);
    std::vector<uint8_t> filtered((1 + rowBytes) * (last - first));
    uint8_t *out = filtered.data();
    for (uint32_t y = first; y < last; ++y) {
        fillRow(y, row.data());
        *out++ = kSubFilter;
        SubFilter(row.data(), rowBytes, out);
        out += rowBytes;
    }

    EncodedBand band;
    band.filteredBytes = filtered.size();
    band.adler = static_cast<uint32_t>(adler32_z(1, filtered.data(), filtered.size()));
    Deflater().Deflate(filtered, endsStream ? Z_FINISH : Z_FULL_FLUSH, band.deflated);
    return band;
}
