#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

struct WriteState {
    std::FILE *file;
    int writeErrno = 0;
    char message[160] = "";
};

void WriteBytes(png_structp png, png_bytep data, size_t length) {
    auto *state = static_cast<WriteState *>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, state->file) == length) return;
    state->writeErrno = errno;
    png_error(png, "short write");
}

void Flush(png_structp png) {
    auto *state = static_cast<WriteState *>(png_get_io_ptr(png));
    if (std::fflush(state->file) == 0) return;
    state->writeErrno = errno;
    png_error(png, "flush failed");
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto *state = static_cast<WriteState *>(png_get_error_ptr(png));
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

} // namespace

bool WritePng(std::FILE *file, uint32_t width, uint32_t height, const FillRgbRow &fillRow,
              std::string &error) {
    WriteState state{file};
    std::vector<uint8_t> row(size_t{width} * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = info != nullptr;
    if (written) {
        png_set_write_fn(png, &state, WriteBytes, Flush);
        written = Guarded(png, [&] {
            png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
        });
        for (uint32_t y = 0; written && y < height; ++y) {
            fillRow(y, row.data());
            written = Guarded(png, [&] { png_write_row(png, row.data()); });
        }
        written = written && Guarded(png, [&] { png_write_end(png, nullptr); });
    }
    png_destroy_write_struct(&png, &info);

    if (written) return true;
    if (state.writeErrno != 0)
        error = std::string("cannot write: ") + std::strerror(state.writeErrno);
    else if (!info)
        error = "not enough memory";
    else
        error = std::string("cannot write: ") + state.message;
    return false;
}
