// Reads a PNG file of any colour type and bit depth into 8-bit RGB: palette
// and grey are expanded, 16-bit samples rounded to the nearest 8-bit value,
// and alpha composited over black.  Gamma chunks are ignored: samples are
// used as stored, as a screenshot's are.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An 8-bit RGB picture, rows top to bottom, three bytes a pixel.
struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

// Reads in two steps, so that the caller can refuse a size from the header
// before any pixel memory is allocated.  Each step returns false on failure
// and sets `error` to a short reason, such as "not a PNG file".
class PngReader {
  public:
    explicit PngReader(std::FILE *file) : file_(file) {}
    ~PngReader();
    PngReader(const PngReader &) = delete;
    PngReader &operator=(const PngReader &) = delete;

    // Reads from the file's current position up to the image data.
    bool ReadHeader(std::string &error);
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // Reads the image data and the chunks after it, to the end.  Throws
    // std::bad_alloc if the picture does not fit in memory.
    bool ReadPixels(RgbImage &image, std::string &error);

  private:
    static void ReadBytes(png_structp png, png_bytep data, size_t length);
    [[noreturn]] static void OnError(png_structp png, png_const_charp message);
    static void OnWarning(png_structp, png_const_charp) {}
    template <typename Step> bool Guarded(Step step);
    bool Fail(std::string &error) const;

    std::FILE *file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    // The start of the first chunk, read ahead to check it, then given to
    // libpng before the rest of the file.
    uint8_t peeked_[8] = {};
    size_t peekedBytes_ = 0;
    size_t peekedServed_ = 0;
    // What went wrong, filled in by the callbacks before libpng gives up.
    bool truncated_ = false;
    int readErrno_ = 0;
    char message_[160] = "";
};
