// A large range of no-access address space in which only the pages asked for
// are readable and writable, so that a frame gigabytes across costs only the
// pages its rows touch, and any access anywhere else crashes on the spot.
#pragma once

#include <stddef.h>

#include <set>

class SparseMapping {
  public:
    explicit SparseMapping(size_t bytes);
    ~SparseMapping();
    SparseMapping(const SparseMapping &) = delete;
    SparseMapping &operator=(const SparseMapping &) = delete;

    unsigned char *data() const { return base_; }
    // Opens every page that holds a byte of [offset, offset + bytes).
    void open(size_t offset, size_t bytes);
    // The offsets of the open pages, in order.
    const std::set<size_t> &openPages() const { return open_; }
    static size_t PageSize();

  private:
    unsigned char *base_;
    size_t size_;
    std::set<size_t> open_;
};
