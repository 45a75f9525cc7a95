/*
 * Reserves whole pages without access, opens only the middle ones and pushes the data up against
 * the trailing closed page; a failed mapping or protection change aborts the process, so no caller
 * has to check for failure.
 */
#include "guarded_buffer.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include "sparse_mapping.h"

namespace {

// Maps `bytes` of no-access memory, then opens [start, start + open) for
// reading and writing.
unsigned char *MapNoAccess(size_t bytes) {
#ifdef _WIN32
    void *p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (p == nullptr) std::abort();
#else
    void *p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
#endif
    return static_cast<unsigned char *>(p);
}

void OpenReadWrite(unsigned char *start, size_t bytes) {
    if (bytes == 0) return;
#ifdef _WIN32
    DWORD old;
    if (!VirtualProtect(start, bytes, PAGE_READWRITE, &old)) std::abort();
#else
    if (mprotect(start, bytes, PROT_READ | PROT_WRITE) != 0) std::abort();
#endif
}

} // namespace

GuardedBuffer::GuardedBuffer(size_t bytes) : size_(bytes) {
    const size_t page = SparseMapping::PageSize();
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes open 8192, and data_ lands at
    // base_ + 7288, ending exactly where the trailing guard page starts.
    const size_t open = (bytes + page - 1) / page * page;
    mapped_ = open + 2 * page;
    base_ = MapNoAccess(mapped_);
    OpenReadWrite(base_ + page, open);
    data_ = base_ + page + open - bytes;
}

GuardedBuffer::~GuardedBuffer() {
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, mapped_);
#endif
}

unsigned char *GuardedBuffer::NoAccess() {
    // Mapped once, on the first call, and shared by later calls.
    static unsigned char *const page = MapNoAccess(SparseMapping::PageSize());
    return page;
}
