// An output file that appears at its path only when complete: it is written
// to a temporary file in the same folder and renamed over the path, so a
// failure never leaves a partial file there and never harms the file that
// was there before.  A fatal signal removes the temporary file too, unless
// it was ignored when the program started, in which case it stays ignored.
// The file replaced keeps its permissions; anything at the path that is not
// a regular file (a device, a FIFO, a folder) is refused.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
  public:
    explicit AtomicFile(std::string path) : path_(std::move(path)) {}
    ~AtomicFile(); // removes the temporary file unless committed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file; false with `error` set on failure.
    bool Open(std::string &error);
    std::FILE *file() const { return file_; }

    // Writes the data out and renames the file into place.
    bool Commit(std::string &error);

  private:
    void Discard();

    std::string path_;
    std::string temporary_;
    std::FILE *file_ = nullptr;
};
