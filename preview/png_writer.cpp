#include "png_writer.h"

#include "png_band.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate with a 32 KiB window, marked as level 6 (the default), as zlib
// itself writes it.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x9C};
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kColorTypeRgb = 2;

void PutBigEndian(uint32_t value, uint8_t *out) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

struct Piece {
    const uint8_t *data;
    size_t size;
};

// Writes the file's bytes and keeps the first failure's errno.
class ChunkWriter {
  public:
    explicit ChunkWriter(std::FILE *file) : file_(file) {}

    bool Bytes(const uint8_t *data, size_t size) {
        if (failure_ == 0 && std::fwrite(data, 1, size, file_) != size) failure_ = errno;
        return failure_ == 0;
    }

    // A chunk whose data is the pieces one after another.
    bool Chunk(const char *type, std::initializer_list<Piece> pieces) {
        size_t length = 0;
        for (const Piece &piece : pieces)
            length += piece.size;
        uint8_t head[8];
        PutBigEndian(static_cast<uint32_t>(length), head);
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32_z(0, head + 4, 4);
        Bytes(head, sizeof head);
        for (const Piece &piece : pieces) {
            crc = crc32_z(crc, piece.data, piece.size);
            Bytes(piece.data, piece.size);
        }
        uint8_t tail[4];
        PutBigEndian(static_cast<uint32_t>(crc), tail);
        return Bytes(tail, sizeof tail);
    }

    int failure() const { return failure_; }

  private:
    std::FILE *file_;
    int failure_ = 0;
};

// Bands from `first` on, encoded on worker threads, taken in order from a
// counter, and handed to the caller in order.  The destructor stops the
// workers after their current band and waits for them.
class BandWorkers {
  public:
    BandWorkers(uint32_t width, uint32_t height, const FillRgbRow &fillRow, unsigned threads,
                size_t first)
        : width_(width), height_(height), rows_(BandRows(width)),
          slots_((height + rows_ - 1) / rows_), fillRow_(fillRow), next_(first) {
        // On one thread, or for one band, the caller's thread encodes each
        // band itself; otherwise the workers do and the caller writes.
        const size_t wanted = threads > 1 && slots_.size() - first > 1
                                  ? std::min<size_t>(threads, slots_.size() - first)
                                  : 0;
        try {
            workers_.reserve(wanted);
            while (workers_.size() < wanted)
                workers_.emplace_back([this] { Work(); });
        } catch (const std::exception &) {
            // Fewer threads than asked for (std::system_error or
            // std::bad_alloc under an address-space limit, say); with none,
            // the caller's thread encodes every band itself.
        }
    }
    ~BandWorkers() {
        next_ = slots_.size();
        for (std::thread &worker : workers_)
            worker.join();
    }
    BandWorkers(const BandWorkers &) = delete;
    BandWorkers &operator=(const BandWorkers &) = delete;

    size_t count() const { return slots_.size(); }
    // Those started; with none, the caller's thread encodes.
    size_t workers() const { return workers_.size(); }

    // Band `index`, once encoded; the caller takes them in order.  Rethrows
    // what encoding it threw.
    EncodedBand Take(size_t index) {
        if (workers_.empty()) return Encode(index);
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return slots_[index].done; });
        Slot &slot = slots_[index];
        if (slot.failure) std::rethrow_exception(slot.failure);
        return std::move(slot.band);
    }

  private:
    struct Slot {
        EncodedBand band;
        std::exception_ptr failure;
        bool done = false;
    };

    EncodedBand Encode(size_t index) const {
        const uint32_t first = static_cast<uint32_t>(index * rows_);
        const uint32_t last = std::min<uint32_t>(height_, first + rows_);
        return EncodeBand(width_, first, last, index + 1 == slots_.size(), fillRow_);
    }

    void Work() {
        for (size_t index; (index = next_++) < slots_.size();) {
            EncodedBand band;
            std::exception_ptr failure;
            try {
                band = Encode(index);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slots_[index] = {std::move(band), failure, true};
            }
            ready_.notify_all();
        }
    }

    const uint32_t width_, height_, rows_;
    std::vector<Slot> slots_;
    const FillRgbRow &fillRow_;
    std::atomic<size_t> next_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::thread> workers_;
};

} // namespace

bool WritePng(std::FILE *file, uint32_t width, uint32_t height, const FillRgbRow &fillRow,
              unsigned threads, std::string &error) {
    ChunkWriter out(file);
    uint8_t header[13];
    PutBigEndian(width, header);
    PutBigEndian(height, header + 4);
    const uint8_t rest[5] = {kBitDepth, kColorTypeRgb, 0, 0, 0}; // deflate, adaptive, no interlace
    std::memcpy(header + 8, rest, sizeof rest);
    out.Bytes(kSignature, sizeof kSignature);
    out.Chunk("IHDR", {{header, sizeof header}});

    // Memory that runs short on many threads (each has its own stack and
    // buffers) may do for fewer: the bands not yet written are encoded
    // again on half as many, down to the caller's thread alone.  A band is
    // the same bytes on any thread, so the file is too.
    uLong adler = adler32_z(0, nullptr, 0);
    size_t written = 0;
    for (;;) {
        BandWorkers bands(width, height, fillRow, threads, written);
        try {
            for (; out.failure() == 0 && written < bands.count(); ++written) {
                const EncodedBand band = bands.Take(written);
                adler =
                    adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
                uint8_t trailer[4];
                PutBigEndian(static_cast<uint32_t>(adler), trailer);
                const bool first = written == 0, last = written + 1 == bands.count();
                out.Chunk("IDAT", {{kZlibHeader, first ? sizeof kZlibHeader : 0},
                                   {band.deflated.data(), band.deflated.size()},
                                   {trailer, last ? sizeof trailer : 0}});
            }
            break;
        } catch (const std::bad_alloc &) {
            if (bands.workers() == 0) throw;
            threads = static_cast<unsigned>(bands.workers() / 2);
        }
    }
    out.Chunk("IEND", {});

    if (out.failure() == 0) return true;
    error = std::string("cannot write: ") + std::strerror(out.failure());
    return false;
}
