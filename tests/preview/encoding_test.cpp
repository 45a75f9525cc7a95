// The image data as written: bands on threads joined into one zlib stream.
// zlib's own inflate reads it a chunk at a time, so each band's rows must be
// whole at the end of its chunk and the stream must end, with its Adler-32,
// at the last; libpng reads the pixels; and the file is the same whatever
// the number of threads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "expected_picture.h"
#include "preview_fixture.h"
#include "source_images.h"

namespace preview_test {
namespace {

struct Inflated {
    std::vector<size_t> totals; // the bytes out after each IDAT chunk
    bool ended = false;         // the stream ended, its Adler-32 right, at the last
    std::string error;
};

Inflated InflateChunks(const std::vector<Chunk> &chunks) {
    Inflated result;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        result.error = "inflateInit";
        return result;
    }
    std::vector<uint8_t> out(1 << 16);
    size_t total = 0;
    for (const Chunk &chunk : chunks) {
        if (chunk.type != "IDAT") continue;
        if (result.ended) {
            result.error = "an IDAT chunk after the stream ended";
            break;
        }
        stream.next_in = const_cast<uint8_t *>(chunk.data.data());
        stream.avail_in = uInt(chunk.data.size());
        int status = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            status = inflate(&stream, Z_SYNC_FLUSH);
            total += out.size() - stream.avail_out;
        } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
        if (status == Z_STREAM_END) {
            result.ended = true;
            if (stream.avail_in != 0) result.error = "bytes after the stream's end";
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            result.error = std::string("inflate: ") + (stream.msg ? stream.msg : "failed");
            break;
        }
        result.totals.push_back(total);
    }
    inflateEnd(&stream);
    return result;
}

struct StreamCase {
    const char *name;
    SourceImage (*make)();
    bool sideBySide;
    size_t minChunks;
};

const StreamCase kStreams[] = {
    {"Small", [] { return Rgb8(17, 5, 91); }, false, 1},
    // 1000 output rows of 1201 filtered bytes: two whole bands and a short one.
    {"LastBandShort", [] { return Rgb8(200, 500, 92); }, false, 3},
    // Each output row is longer than a band: one row a band.
    {"RowsLongerThanABand", [] { return Rgb8(44000, 3, 93); }, true, 6},
};

void PrintTo(const StreamCase &entry, std::ostream *out) { *out << entry.name; }

class Stream : public Preview, public testing::WithParamInterface<StreamCase> {};

TEST_P(Stream, BandsJoinIntoOneStreamWhateverTheThreads) {
    const StreamCase &param = GetParam();
    const SourceImage image = param.make();
    const std::string in = WriteImage("in.png", image);
    const Picture expected = Expected(image, DefaultLayout(), param.sideBySide);
    const size_t filteredRow = 1 + size_t(expected.width) * 3;

    std::vector<uint8_t> first;
    for (const char *threads : {"1", "2", "3", "8", "64"}) {
        SCOPED_TRACE(std::string("--threads ") + threads);
        const std::string out = Path(std::string("out-") + threads + ".png");
        std::vector<std::string> args = {"--threads", threads, in, "-o", out};
        if (param.sideBySide) args.push_back("--side-by-side");
        const RunResult run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        const std::vector<uint8_t> bytes = ReadFile(out);
        if (first.empty()) {
            first = bytes;
            continue;
        }
        EXPECT_TRUE(bytes == first) << "differs from the file written on one thread";
    }

    EXPECT_TRUE(HoldsPicture(Path("out-1.png"), expected));
    const Inflated inflated = InflateChunks(SplitChunks(first));
    ASSERT_EQ(inflated.error, "");
    EXPECT_TRUE(inflated.ended);
    const std::vector<size_t> &totals = inflated.totals;
    ASSERT_GE(totals.size(), param.minChunks);
    EXPECT_EQ(totals.back(), filteredRow * expected.height);
    // Whole rows at the end of every chunk, the same number in each but the
    // last, which may have fewer.
    const size_t band = totals[0];
    for (size_t i = 0; i < totals.size(); ++i) {
        const size_t rows = totals[i] - (i == 0 ? 0 : totals[i - 1]);
        EXPECT_EQ(rows % filteredRow, 0u) << "chunk " << i;
        if (i + 1 < totals.size())
            EXPECT_EQ(rows, band) << "chunk " << i;
        else
            EXPECT_TRUE(rows > 0 && rows <= band) << "last chunk, " << rows << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(AllShapes, Stream, testing::ValuesIn(kStreams), ByName());

// One thread draws this picture in about 16 MiB of address space.  Its 17
// bands on as many threads take more than 96 MiB in stacks alone (8 MiB
// each, by default), and the threads that start leave too little for their
// buffers.  Short of memory, the tool draws on fewer threads and writes the
// same file.
TEST_F(Preview, ManyThreadsShortOfMemoryWriteWhatOneWrites) {
#ifdef SCANLINE50_SANITIZED
    GTEST_SKIP() << "AddressSanitizer needs far more address space than the limit";
#endif
    const std::string in = WriteImage("in.png", Rgb8(1000, 700, 94));
    RunSettings settings;
    settings.addressSpace = 96ul << 20;
    const RunResult one = Run({"--threads", "1", in, "-o", Path("out-1.png")}, settings);
    ASSERT_EQ(one.exitCode, 0) << "one thread must fit: " << Describe(one);
    const std::vector<uint8_t> expected = ReadFile(Path("out-1.png"));
    for (const char *threads : {"16", "64", "1024"}) {
        SCOPED_TRACE(std::string("--threads ") + threads);
        const std::string out = Path(std::string("out-") + threads + ".png");
        const RunResult run = Run({"--threads", threads, in, "-o", out}, settings);
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(ReadFile(out) == expected) << "differs from the file written on one thread";
    }
}

} // namespace
} // namespace preview_test
