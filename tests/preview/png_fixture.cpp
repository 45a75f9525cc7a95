/*
 * Builds PNG streams in memory, takes them apart and reads finished files back, partly through
 * libpng and partly by handling the chunk bytes directly. EncodePng packs samples into rows and
 * lets libpng append to a vector, while ReadRgbPng lets libpng read from an open file; each keeps
 * an ErrorState in its own frame, and a libpng error jumps back into Encode or Decode, which then
 * return false. SplitChunks and JoinChunks work as a pair, so that a chunk can be changed between
 * them and still get a matching length and CRC. Encoding and splitting problems become GoogleTest
 * failures, whereas reading problems go to the caller.
 */
#include "png_fixture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

const std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

namespace {

// libpng reports through these; the message outlives the longjmp because it
// is kept in the caller's frame, not in the one that called setjmp.
struct ErrorState {
    char message[256] = {};
};

// libpng requires that an error handler does not return. The text is copied first, cut to 255
// characters if longer, and the jump then lands in the setjmp of Encode or Decode.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto *state = static_cast<ErrorState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The io pointer is the vector that Encode registered. libpng calls this many times, so each piece
// goes after what is already there.
void AppendToVector(png_structp png, png_bytep data, size_t length) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given a null flush function, libpng falls back on one that treats the io pointer as a FILE,
// which a vector is not.
void FlushNothing(png_structp) {}

// Each row as stored: 16-bit samples big-endian, low depths packed from the
// most significant bit.
std::vector<std::vector<uint8_t>> PackRows(const SourceImage &image) {
    const size_t perRow = size_t(image.width) * size_t(Channels(image.colorType));
    const size_t depth = size_t(image.bitDepth);
    std::vector<std::vector<uint8_t>> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        std::vector<uint8_t> &row = rows[y];
        // Partial bytes round up: 13 one-bit samples take (13 + 7) / 8 = 2 bytes. The zero fill
        // matters because low depths are ORed in below.
        row.assign((perRow * depth + 7) / 8, 0);
        for (size_t i = 0; i < perRow; ++i) {
            const uint16_t v = image.samples[y * perRow + i];
            if (depth == 16) {
                row[2 * i] = uint8_t(v >> 8);
                row[2 * i + 1] = uint8_t(v);
            } else if (depth == 8) {
                row[i] = uint8_t(v);
            } else {
                // With depth 2, sample 5 starts at bit 10, so it goes into byte 1 shifted left by
                // 8 - 2 - 2 = 4. A sample must fit its depth, or it would spill into its
                // neighbours.
                const size_t bit = i * depth;
                row[bit / 8] = uint8_t(row[bit / 8] | (v << (8 - depth - bit % 8)));
            }
        }
    }
    return rows;
}

// The vectors and both libpng structs belong to the caller, so a jump back here skips no
// destructor and the caller can still free everything.
bool Encode(png_structp png, png_infop info, const SourceImage &image,
            const std::vector<png_color> &colors, const std::vector<png_bytep> &rows,
            std::vector<uint8_t> &out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    // The header has to be set first, since libpng checks the palette and transparency against its
    // colour type.
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.gamma > 0) png_set_gAMA(png, info, image.gamma);
    if (!colors.empty()) png_set_PLTE(png, info, colors.data(), int(colors.size()));
    if (!image.paletteAlpha.empty()) {
        png_set_tRNS(png, info, image.paletteAlpha.data(), int(image.paletteAlpha.size()), nullptr);
    }
    png_write_info(png, info);
    // Takes pointers to all rows at once, because for an interlaced image libpng goes over them
    // once for each Adam7 pass.
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    return true;
}

bool Decode(png_structp png, png_infop info, FILE *file, Picture &picture, ErrorState &state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // Other formats are refused, not converted, so a picture that passes was stored in exactly
    // this form.
    if (colorType != PNG_COLOR_TYPE_RGB || bitDepth != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        std::snprintf(state.message, sizeof state.message,
                      "colour type %d, bit depth %d: not plain 8-bit RGB", colorType, bitDepth);
        return false;
    }
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    const size_t stride = size_t(picture.width) * 3;
    picture.rgb.assign(stride * picture.height, 0);
    for (size_t y = 0; y < picture.height; ++y)
        png_read_row(png, &picture.rgb[y * stride], nullptr);
    // Reading on to the end chunk makes a file that breaks off after its last row fail too.
    png_read_end(png, nullptr);
    return true;
}

void PutWord(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// The caller must make sure that four bytes are there from `at` on.
uint32_t GetWord(const std::vector<uint8_t> &in, size_t at) {
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 |
           uint32_t(in[at + 3]);
}

} // namespace

int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    // Grey samples and palette indices, one value a pixel.
    default:
        return 1;
    }
}

std::vector<uint8_t> EncodePng(const SourceImage &image) {
    std::vector<std::vector<uint8_t>> packed = PackRows(image);
    // These point into `packed`, which must stay alive and unchanged until Encode returns.
    std::vector<png_bytep> rows;
    for (auto &row : packed)
        rows.push_back(row.data());
    std::vector<png_color> colors;
    for (const auto &c : image.palette)
        colors.push_back(png_color{c[0], c[1], c[2]});
    std::vector<uint8_t> out;
    ErrorState state;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && Encode(png, info, image, colors, rows, out);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        ADD_FAILURE() << "cannot encode fixture: " << state.message;
        // An error can strike after part of the stream was appended, and a partial file must not
        // pass for a fixture.
        out.clear();
    }
    return out;
}

bool ReadRgbPng(const std::string &path, Picture &picture, std::string &error) {
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    ErrorState state;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && Decode(png, info, file, picture, state);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!ok) error = state.message;
    return ok;
}

std::vector<Chunk> SplitChunks(const std::vector<uint8_t> &png) {
    std::vector<Chunk> chunks;
    if (png.size() < kPngSignature.size() ||
        !std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin())) {
        ADD_FAILURE() << "fixture does not start with the PNG signature";
        return chunks;
    }
    size_t at = kPngSignature.size();
    // A chunk takes 12 bytes besides its data: length, type and CRC, four each. The stored CRC is
    // skipped unchecked, since JoinChunks works out a new one.
    while (at + 12 <= png.size()) {
        const size_t length = GetWord(png, at);
        // A length that runs past the end stops the walk with `at` short of the size, which is
        // reported below.
        if (at + 12 + length > png.size()) break;
        Chunk chunk;
        chunk.type.assign(png.begin() + long(at + 4), png.begin() + long(at + 8));
        chunk.data.assign(png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        chunks.push_back(chunk);
        at += 12 + length;
    }
    if (at != png.size()) ADD_FAILURE() << "fixture has stray bytes at offset " << at;
    return chunks;
}

std::vector<uint8_t> JoinChunks(const std::vector<Chunk> &chunks) {
    std::vector<uint8_t> out(kPngSignature.begin(), kPngSignature.end());
    for (const Chunk &chunk : chunks) {
        PutWord(out, uint32_t(chunk.data.size()));
        // The CRC covers the type and the data but not the length, so it starts here.
        const size_t typeAt = out.size();
        out.insert(out.end(), chunk.type.begin(), chunk.type.end());
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        uLong crc = crc32(0L, out.data() + typeAt, uInt(out.size() - typeAt));
        // One flipped bit is enough to make the CRC differ from the right one for certain.
        if (chunk.badCrc) crc ^= 1;
        PutWord(out, uint32_t(crc));
    }
    return out;
}

size_t ChunkOffset(const std::vector<uint8_t> &png, const std::string &type) {
    size_t at = kPngSignature.size();
    while (at + 12 <= png.size()) {
        if (std::string(png.begin() + long(at + 4), png.begin() + long(at + 8)) == type) return at;
        // Widened before adding, so that a huge length cannot wrap in 32 bits; it just ends the
        // loop.
        at += 12 + size_t(GetWord(png, at));
    }
    ADD_FAILURE() << "fixture has no " << type << " chunk";
    return png.size();
}

std::vector<uint8_t> IhdrData(uint32_t width, uint32_t height, int bitDepth, int colorType) {
    std::vector<uint8_t> data;
    PutWord(data, width);
    PutWord(data, height);
    data.push_back(uint8_t(bitDepth));
    data.push_back(uint8_t(colorType));
    data.insert(data.end(), {0, 0, 0}); // deflate, adaptive filtering, not interlaced
    return data;
}

std::vector<uint8_t> HeaderOnlyPng(uint32_t width, uint32_t height) {
    const std::vector<uint8_t> firstRowStart(64, 0);
    std::vector<uint8_t> deflated(compressBound(uLong(firstRowStart.size())));
    // compress takes the room available in `size` and puts the length used there, to which the
    // buffer is then cut.
    uLongf size = uLongf(deflated.size());
    if (compress(deflated.data(), &size, firstRowStart.data(), uLong(firstRowStart.size())) !=
        Z_OK) {
        ADD_FAILURE() << "zlib refused 64 bytes";
    }
    deflated.resize(size);
    return JoinChunks({{"IHDR", IhdrData(width, height, 8, PNG_COLOR_TYPE_RGB)},
                       {"IDAT", deflated},
                       {"IEND", {}}});
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write fixture " << path;
}

void WriteFile(const std::string &path, const std::string &text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
