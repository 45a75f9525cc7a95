// One contestant of the counted benchmark, drawing the same frame FRAMES
// times in a process of its own, for qemu-user to run with the
// instruction-counting plugin (insn_count.c):
//   count_frames fill16|fill16-unrolled FORMAT OUT_WIDTH OUT_HEIGHT FRAMES
//   count_frames filter MODULE SIMD FORMAT WIDTH HEIGHT FRAMES [KEY=VALUE...]
// FORMAT is rgb565 or xrgb8888; SIMD neon or none, the mask offered to
// create; each KEY=VALUE a setting of the .filt file.  Everything but the
// frames is the same whatever FRAMES is, so the difference of two counts is
// the frames' work alone (count_frames.py).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fill16.h"
#include "softfilter_host.h"

namespace {

[[noreturn]] void Usage() {
    fprintf(stderr,
            "usage: count_frames fill16|fill16-unrolled FORMAT OUT_WIDTH OUT_HEIGHT FRAMES\n"
            "       count_frames filter MODULE SIMD FORMAT WIDTH HEIGHT FRAMES "
            "[KEY=VALUE...]\n");
    exit(2);
}

unsigned Number(const char *text) {
    char *end = nullptr;
    const unsigned long value = strtoul(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value > 1u << 16) Usage();
    return unsigned(value);
}

unsigned Format(const char *text) {
    if (strcmp(text, "rgb565") == 0) return SOFTFILTER_FMT_RGB565;
    if (strcmp(text, "xrgb8888") == 0) return SOFTFILTER_FMT_XRGB8888;
    Usage();
}

size_t PixelBytes(unsigned format) { return format == SOFTFILTER_FMT_RGB565 ? 2 : 4; }

// A buffer of `bytes`, every byte written, so that no frame is the first to
// touch a page.
unsigned char *Buffer(size_t bytes) {
    auto *buffer = static_cast<unsigned char *>(aligned_alloc(64, (bytes + 63) / 64 * 64));
    if (buffer == nullptr) abort();
    for (size_t i = 0; i < bytes; ++i)
        buffer[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    return buffer;
}

// The stores of a frame stay, as a host reads them.
void Keep(unsigned char *frame) { asm volatile("" : : "r"(frame) : "memory"); }

int Fill(char **argv, void (*fill)(unsigned char *, size_t, size_t, size_t)) {
    const unsigned format = Format(argv[0]);
    const unsigned width = Number(argv[1]), height = Number(argv[2]), frames = Number(argv[3]);
    const size_t rowBytes = width * PixelBytes(format);
    if (rowBytes < 16) Usage();
    unsigned char *output = Buffer(rowBytes * height);
    for (unsigned i = 0; i < frames; ++i) {
        fill(output, rowBytes, rowBytes, height);
        Keep(output);
    }
    free(output);
    return 0;
}

int Filter(int argc, char **argv) {
    const SoftfilterModule module(argv[0]);
    const bool neon = strcmp(argv[1], "neon") == 0;
    if (!neon && strcmp(argv[1], "none") != 0) Usage();
    const unsigned format = Format(argv[2]);
    const unsigned width = Number(argv[3]), height = Number(argv[4]), frames = Number(argv[5]);
    SoftfilterSettings settings;
    for (int i = 6; i < argc; ++i) {
        const char *equals = strchr(argv[i], '=');
        if (equals == nullptr) Usage();
        settings.texts[std::string(argv[i], size_t(equals - argv[i]))] = equals + 1;
    }
    // One thread, as RetroArch runs a filter on frames this small: the
    // packet runs inline, and the count is of one thread.
    SoftfilterInstance filter(module, format, width, height, 1, settings,
                              neon ? SOFTFILTER_SIMD_NEON : 0);
    unsigned outWidth = 0, outHeight = 0;
    filter.OutputSize(width, height, &outWidth, &outHeight);
    const size_t pixel = PixelBytes(format);
    unsigned char *input = Buffer(width * height * pixel);
    unsigned char *output = Buffer(size_t(outWidth) * outHeight * pixel);
    for (unsigned i = 0; i < frames; ++i) {
        filter.Process(output, outWidth * pixel, input, width, height, width * pixel);
        Keep(output);
    }
    free(output);
    free(input);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 6 && strcmp(argv[1], "fill16") == 0) return Fill(argv + 2, Fill16);
    if (argc == 6 && strcmp(argv[1], "fill16-unrolled") == 0) return Fill(argv + 2, Fill16Unrolled);
    if (argc >= 8 && strcmp(argv[1], "filter") == 0) return Filter(argc - 2, argv + 2);
    Usage();
}
