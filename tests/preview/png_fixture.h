// PNG files for the preview tests, written and read with libpng's low-level
// API so that neither side shares any code with the tool under test.
#ifndef SCANLINE50_TESTS_PREVIEW_PNG_FIXTURE_H
#define SCANLINE50_TESTS_PREVIEW_PNG_FIXTURE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A source image exactly as stored in the file: one value per sample, in the
// file's own bit depth (palette images hold indices).
struct SourceImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int colorType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    std::vector<uint16_t> samples; // width * height * Channels(colorType)
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> paletteAlpha; // the tRNS entries, if any
    bool interlaced = false;           // Adam7
    double gamma = 0;                  // a gAMA chunk with this value; 0: none
};

int Channels(int colorType);

// The whole file in memory; empty (with a test failure) if libpng refused.
std::vector<uint8_t> EncodePng(const SourceImage &image);

// An 8-bit RGB picture, rows top to bottom, 3 bytes a pixel.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

// Reads a file that must be 8-bit RGB, not interlaced; on failure returns
// false with libpng's message or the reason it is not that kind of file.
bool ReadRgbPng(const std::string &path, Picture &picture, std::string &error);

// One chunk of a PNG stream, for building damaged files by hand.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
    bool badCrc = false;
};

extern const std::array<uint8_t, 8> kPngSignature;

// The chunks after the signature; fails the test if the stream is malformed.
std::vector<Chunk> SplitChunks(const std::vector<uint8_t> &png);
// The signature followed by the chunks, each with its CRC (or a wrong one).
std::vector<uint8_t> JoinChunks(const std::vector<Chunk> &chunks);
// Byte offset of the first chunk of that type (its length field).
size_t ChunkOffset(const std::vector<uint8_t> &png, const std::string &type);

std::vector<uint8_t> IhdrData(uint32_t width, uint32_t height, int bitDepth, int colorType);
// A well-formed header for an 8-bit RGB image of any declared size, followed
// by a few bytes of image data: enough for a reader to reach the size check.
std::vector<uint8_t> HeaderOnlyPng(uint32_t width, uint32_t height);

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
void WriteFile(const std::string &path, const std::string &text);
std::vector<uint8_t> ReadFile(const std::string &path);

#endif
