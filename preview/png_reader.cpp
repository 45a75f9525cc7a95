#include "png_reader.h"

#include "checked_size.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kSignatureBytes = 8;
// The length (13) and type of the chunk that must come first.
constexpr uint8_t kHeaderChunkStart[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};

std::string CannotRead(int error) { return std::string("cannot read: ") + std::strerror(error); }

} // namespace

struct PngReadState {
    explicit PngReadState(std::FILE *f) : file(f) {}
    ~PngReadState() {
        if (png) png_destroy_read_struct(&png, &info, nullptr);
    }

    std::FILE *file;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    // The start of the first chunk, read ahead to check it, then given to
    // libpng before the rest of the file.
    uint8_t peeked[8] = {};
    size_t peekedBytes = 0;
    size_t peekedServed = 0;
    // What went wrong, filled in by the callbacks before libpng gives up.
    bool truncated = false;
    int readErrno = 0;
    char message[160] = "";
};

namespace {

void ReadBytes(png_structp png, png_bytep data, size_t length) {
    auto *state = static_cast<PngReadState *>(png_get_io_ptr(png));
    // First what ReadHeader has already taken from the file.
    const size_t early = std::min(length, state->peekedBytes - state->peekedServed);
    std::memcpy(data, state->peeked + state->peekedServed, early);
    state->peekedServed += early;
    data += early;
    length -= early;
    if (std::fread(data, 1, length, state->file) == length) return;
    if (std::ferror(state->file))
        state->readErrno = errno;
    else
        state->truncated = true;
    png_error(png, "short read");
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto *state = static_cast<PngReadState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Runs libpng calls that may give up by a long jump back here.  Only libpng's
// own frames lie between, so no destructor is skipped.
template <typename Step> bool Guarded(png_structp png, Step step) {
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

bool Fail(const PngReadState &state, std::string &error) {
    if (state.readErrno != 0)
        error = CannotRead(state.readErrno);
    else if (state.truncated)
        error = "truncated PNG file";
    else
        error = std::string("corrupt PNG file: ") + state.message;
    return false;
}

} // namespace

PngReader::PngReader(std::FILE *file) : state_(std::make_unique<PngReadState>(file)) {}

PngReader::~PngReader() = default;

uint32_t PngReader::width() const { return state_->width; }
uint32_t PngReader::height() const { return state_->height; }

bool PngReader::ReadHeader(std::string &error) {
    PngReadState &s = *state_;
    png_byte signature[kSignatureBytes];
    size_t got = std::fread(signature, 1, kSignatureBytes, s.file);
    if (got < kSignatureBytes && std::ferror(s.file)) {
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
    s.peekedBytes = std::fread(s.peeked, 1, sizeof s.peeked, s.file);
    if (s.peekedBytes < sizeof s.peeked) {
        error = std::ferror(s.file) ? CannotRead(errno) : "truncated PNG file";
        return false;
    }
    if (std::memcmp(s.peeked, kHeaderChunkStart, sizeof s.peeked) != 0) {
        error = "corrupt PNG file: IHDR does not follow the signature";
        return false;
    }

    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.info) {
        error = "not enough memory";
        return false;
    }
    png_set_read_fn(s.png, &s, ReadBytes);
    png_set_sig_bytes(s.png, kSignatureBytes);
    // The caller judges the size, with its own limits and its own words.
    png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Only the image chunks and tRNS count here; the others (text, colour
    // profiles, gamma) are skipped unread.  Read, a few bytes announcing a
    // 2 GiB text chunk would have libpng allocate 2 GiB for it.
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (!Guarded(s.png, [&] { png_read_info(s.png, s.info); })) return Fail(s, error);
    s.width = png_get_image_width(s.png, s.info);
    s.height = png_get_image_height(s.png, s.info);
    return true;
}

bool PngReader::ReadPixels(RgbImage &image, const std::array<uint8_t, 3> &background,
                           std::string &error) {
    PngReadState &s = *state_;
    if (!Guarded(s.png, [&] {
            png_set_expand(s.png); // palette to RGB, grey to 8 bits, tRNS to alpha
            png_set_scale_16(s.png);
            png_set_gray_to_rgb(s.png);
            png_set_interlace_handling(s.png);
            png_read_update_info(s.png, s.info);
        }))
        return Fail(s, error);

    const size_t channels = png_get_channels(s.png, s.info); // 3, or 4 with alpha
    const size_t rowBytes = size_t{s.width} * channels;
    std::vector<uint8_t> pixels(PictureElements(rowBytes, s.height, 1));
    std::vector<png_bytep> rows(s.height);
    for (size_t y = 0; y < s.height; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    if (!Guarded(s.png, [&] {
            png_read_image(s.png, rows.data());
            png_read_end(s.png, nullptr);
        }))
        return Fail(s, error);

    if (channels == 4) {
        // Over the background, in place: each RGB triple lands at or before
        // its RGBA.
        const size_t count = size_t{s.width} * s.height;
        for (size_t i = 0; i < count; ++i) {
            const unsigned alpha = pixels[4 * i + 3];
            for (size_t c = 0; c < 3; ++c)
                pixels[3 * i + c] = static_cast<uint8_t>(
                    (pixels[4 * i + c] * alpha + background[c] * (255 - alpha) + 127) / 255);
        }
        pixels.resize(3 * count);
    }
    image.width = s.width;
    image.height = s.height;
    image.rgb = std::move(pixels);
    return true;
}
