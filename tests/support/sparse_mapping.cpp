/*
 * Reserves address space with no access, then makes chosen pages readable and writable, keeping
 * their offsets in open_. Failure to reserve or open, or a range past the end, aborts.
 */
#include "sparse_mapping.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

size_t SparseMapping::PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// Reserved only, in whole pages: no memory behind it until a page is opened.
SparseMapping::SparseMapping(size_t bytes)
    : size_((bytes + PageSize() - 1) / PageSize() * PageSize()) {
#ifdef _WIN32
    void *p = VirtualAlloc(nullptr, size_, MEM_RESERVE, PAGE_NOACCESS);
    if (p == nullptr) std::abort();
#else
    void *p = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) std::abort();
#endif
    base_ = static_cast<unsigned char *>(p);
}

SparseMapping::~SparseMapping() {
#ifdef _WIN32
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, size_);
#endif
}

void SparseMapping::open(size_t offset, size_t bytes) {
    // Without this, open(5000, 0) would open the page at 4096 when pages are 4096 bytes.
    if (bytes == 0) return;
    const size_t page = PageSize();
    // With 4096-byte pages, offset 5000 and 4000 bytes give first 4096 and end 12288: two pages.
    const size_t first = offset / page * page;
    const size_t end = (offset + bytes + page - 1) / page * page;
    if (end > size_) std::abort();
#ifdef _WIN32
    if (VirtualAlloc(base_ + first, end - first, MEM_COMMIT, PAGE_READWRITE) == nullptr)
        std::abort();
#else
    if (mprotect(base_ + first, end - first, PROT_READ | PROT_WRITE) != 0) std::abort();
#endif
    for (size_t p = first; p < end; p += page)
        open_.insert(p);
}
