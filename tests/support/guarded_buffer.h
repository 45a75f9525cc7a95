// A buffer of exactly the requested size that ends where a no-access page
// begins, with another such page in front, so that any access outside it
// crashes the test on the spot.
#pragma once

#include <stddef.h>
#include <stdint.h>

class GuardedBuffer {
  public:
    explicit GuardedBuffer(size_t bytes);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    unsigned char *data() const { return data_; }
    uint16_t *pixels() const { return reinterpret_cast<uint16_t *>(data_); }
    size_t size() const { return size_; }

    // An address inside the trailing guard page: any access to it faults.
    static unsigned char *NoAccess();

  private:
    unsigned char *base_;
    size_t mapped_;
    unsigned char *data_;
    size_t size_;
};
