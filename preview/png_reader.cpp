#include "png_reader.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

constexpr size_t kSignatureBytes = 8;
// The length (13) and type of the chunk that must come first.
constexpr uint8_t kHeaderChunkStart[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};

std::string CannotRead(int error) { return std::string("cannot read: ") + std::strerror(error); }

} // namespace

PngReader::~PngReader() {
    if (png_) png_destroy_read_struct(&png_, &info_, nullptr);
}

void PngReader::ReadBytes(png_structp png, png_bytep data, size_t length) {
    auto *reader = static_cast<PngReader *>(png_get_io_ptr(png));
    // First what ReadHeader has already taken from the file.
    const size_t early = std::min(length, reader->peekedBytes_ - reader->peekedServed_);
    std::memcpy(data, reader->peeked_ + reader->peekedServed_, early);
    reader->peekedServed_ += early;
    data += early;
    length -= early;
    if (std::fread(data, 1, length, reader->file_) == length) return;
    if (std::ferror(reader->file_))
        reader->readErrno_ = errno;
    else
        reader->truncated_ = true;
    png_error(png, "short read");
}

void PngReader::OnError(png_structp png, png_const_charp message) {
    auto *reader = static_cast<PngReader *>(png_get_error_ptr(png));
    std::snprintf(reader->message_, sizeof reader->message_, "%s", message);
    png_longjmp(png, 1);
}

// Runs libpng calls that may give up by a long jump back here.  Only libpng's
// own frames lie between, so no destructor is skipped.
template <typename Step> bool PngReader::Guarded(Step step) {
    if (setjmp(png_jmpbuf(png_))) return false;
    step();
    return true;
}

bool PngReader::Fail(std::string &error) const {
    if (readErrno_ != 0)
        error = CannotRead(readErrno_);
    else if (truncated_)
        error = "truncated PNG file";
    else
        error = std::string("corrupt PNG file: ") + message_;
    return false;
}

bool PngReader::ReadHeader(std::string &error) {
    png_byte signature[kSignatureBytes];
    size_t got = std::fread(signature, 1, kSignatureBytes, file_);
    if (got < kSignatureBytes && std::ferror(file_)) {
        error = CannotRead(errno);
        return false;
    }
    if (got == 0) {
        error = "empty file";
        return false;
    }
    if (png_sig_cmp(signature, 0, got) != 0) {
        error = "not a PNG file";
        return false;
    }
    if (got < kSignatureBytes) {
        error = "truncated PNG file";
        return false;
    }
    // libpng would take anything after the signature for a chunk, even text
    // announcing a chunk of a gigabyte, and only find the file too short for
    // it; the first chunk must be IHDR, of 13 bytes.
    peekedBytes_ = std::fread(peeked_, 1, sizeof peeked_, file_);
    if (peekedBytes_ < sizeof peeked_) {
        error = std::ferror(file_) ? CannotRead(errno) : "truncated PNG file";
        return false;
    }
    if (std::memcmp(peeked_, kHeaderChunkStart, sizeof peeked_) != 0) {
        error = "corrupt PNG file: IHDR does not follow the signature";
        return false;
    }

    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) {
        error = "not enough memory";
        return false;
    }
    png_set_read_fn(png_, this, ReadBytes);
    png_set_sig_bytes(png_, kSignatureBytes);
    // The caller judges the size, with its own limits and its own words.
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Only the image chunks and tRNS count here; the others (text, colour
    // profiles, gamma) are skipped unread.  Read, a few bytes announcing a
    // 2 GiB text chunk would have libpng allocate 2 GiB for it.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (!Guarded([this] { png_read_info(png_, info_); })) return Fail(error);
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    return true;
}

bool PngReader::ReadPixels(RgbImage &image, std::string &error) {
    if (!Guarded([this] {
            png_set_expand(png_); // palette to RGB, grey to 8 bits, tRNS to alpha
            png_set_scale_16(png_);
            png_set_gray_to_rgb(png_);
            png_set_interlace_handling(png_);
            png_read_update_info(png_, info_);
        }))
        return Fail(error);

    const size_t channels = png_get_channels(png_, info_); // 3, or 4 with alpha
    const size_t rowBytes = size_t{width_} * channels;
    std::vector<uint8_t> pixels(rowBytes * height_);
    std::vector<png_bytep> rows(height_);
    for (size_t y = 0; y < height_; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    if (!Guarded([&] {
            png_read_image(png_, rows.data());
            png_read_end(png_, nullptr);
        }))
        return Fail(error);

    if (channels == 4) {
        // Over black, in place: each RGB triple lands at or before its RGBA.
        const size_t count = size_t{width_} * height_;
        for (size_t i = 0; i < count; ++i) {
            const unsigned alpha = pixels[4 * i + 3];
            for (size_t c = 0; c < 3; ++c)
                pixels[3 * i + c] = static_cast<uint8_t>((pixels[4 * i + c] * alpha + 127) / 255);
        }
        pixels.resize(3 * count);
    }
    image.width = width_;
    image.height = height_;
    image.rgb = std::move(pixels);
    return true;
}
