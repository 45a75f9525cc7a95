// The preview tool's PNG reading path on arbitrary bytes: header, size check,
// pixels, packing.  Each input is read twice, as it comes and with every
// chunk's CRC made right, so that mutations inside chunks reach the parsing
// instead of stopping at the checksum.  A failure must say why; a success
// must give exactly the picture the header announced.
#include "frame16.h"
#include "png_reader.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Small enough that every input reads in milliseconds.
constexpr uint32_t kMaxSide = 2048;
constexpr uint64_t kMaxPixels = 1 << 18;

void Check(bool condition, const char *what) {
    if (condition) return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::abort();
}

void Read(const uint8_t *data, size_t size) {
    std::FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    Check(file != nullptr, "fmemopen");
    PngReader reader(file);
    std::string error;
    RgbImage image;
    bool read = reader.ReadHeader(error);
    if (read && (reader.width() > kMaxSide || reader.height() > kMaxSide ||
                 uint64_t{reader.width()} * reader.height() > kMaxPixels)) {
        std::fclose(file);
        return;
    }
    read = read && reader.ReadPixels(image, {0, 0, 0}, error);
    std::fclose(file);
    if (!read) {
        Check(!error.empty(), "a failure gives a reason");
        return;
    }
    Check(image.width == reader.width() && image.height == reader.height(), "header size kept");
    Check(image.rgb.size() == size_t{image.width} * image.height * 3, "three bytes a pixel");
    for (const PixelLayout &layout : kPixelLayouts) {
        const Frame16 frame = PackImage(image, layout);
        Check(frame.pixels.size() == size_t{image.width} * image.height, "one pixel each");
        const uint16_t unused = static_cast<uint16_t>(
            ~layout.Pixel(layout.fields[0].Max(), layout.fields[1].Max(), layout.fields[2].Max()));
        for (uint16_t pixel : frame.pixels)
            Check((pixel & unused) == 0, "no bits outside the layout's fields");
    }
}

uint32_t BigEndian32(const uint8_t *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The chunks after the signature, each given the CRC of its type and data.
std::vector<uint8_t> WithRightCrcs(const uint8_t *data, size_t size) {
    std::vector<uint8_t> fixed(data, data + size);
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = BigEndian32(&fixed[at]);
        if (length > size - at - 12) break;
        const uLong crc = crc32(0, &fixed[at + 4], length + 4);
        for (int i = 0; i < 4; ++i)
            fixed[at + 8 + length + static_cast<size_t>(i)] =
                static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + size_t{length};
    }
    return fixed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Read(data, size);
    const std::vector<uint8_t> fixed = WithRightCrcs(data, size);
    if (size > 0 && std::memcmp(fixed.data(), data, size) != 0) Read(fixed.data(), fixed.size());
    return 0;
}
