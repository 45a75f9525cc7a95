// The built module as a host sees it: loaded by path, resolved by name (and,
// for the DLL, by ordinal), its record read byte by byte, its entries called
// through the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_settings.h"
#include "filter_interface.h"
#include "module_loader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

// Every test here drives the filter as an outside caller would: the fixture loads the library
// whose path `main` stored, looks up the getter and keeps the record it returns, and the tests
// then call through that record's pointers. The module holds one piece of state that outlives a
// call, the layout chosen by `SetFormat`, so tests either set it themselves or depend on a fresh
// load. Expected pixels follow one rule: output row 2n is source line n halved and masked, row
// 2n+1 is the line unchanged. The test that changes layout in mid-frame also shares globals with a
// fault handler, which must be set before its `Blit`.
extern "C" size_t FilterInterfaceSizeInC(void);

namespace {

// Must be set before RUN_ALL_TESTS, because the fixture's `module_` reads it while it is being
// constructed.
std::string gModulePath;

// GoogleTest constructs a new fixture object for each test, so the library is loaded by path again
// each time rather than once for the run.
class Module : public testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests use `getInterface_`
    // and `record_` without checking them again.
    void SetUp() override {
        ASSERT_TRUE(module_.loaded()) << "cannot load " << gModulePath;
        getInterface_ = reinterpret_cast<GetInterfaceFn>(module_.symbol(FILTER_GET_INTERFACE_NAME));
        ASSERT_NE(getInterface_, nullptr);
        record_ = getInterface_();
        ASSERT_NE(record_, nullptr);
    }

    // The two output rows of a one-line frame of `pixel`, through the record.
    std::vector<uint16_t> BlitOnePixel(uint16_t pixel) const {
        // The fill differs from any value the callers expect, so a pixel left unwritten cannot
        // pass for a black one. The pitch of 4 bytes is two 16-bit pixels: dst[0] and dst[1] are
        // the half row, dst[2] and dst[3] the full row.
        uint16_t dst[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
        record_->Blit(1, 1, &pixel, 1, dst, 4);
        return {dst, dst + 4};
    }

    // Declared before the pointers, which lead into this module and are good only while it stays
    // loaded.
    LoadedModule module_{gModulePath};
    GetInterfaceFn getInterface_ = nullptr;
    FilterInterface *record_ = nullptr;
};

std::vector<unsigned char> Bytes(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    return {b, b + n};
}

// Lowest byte first, as the record's words lie in memory: Word(1) is 01 00 00 00.
std::vector<unsigned char> Word(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST_F(Module, RecordHoldsTheConstantWordsAndZeroSlots) {
    // The right-hand size was computed in a C translation unit, so this catches a header that the
    // two languages lay out differently.
    EXPECT_EQ(sizeof(FilterInterface), FilterInterfaceSizeInC());
    if (sizeof(void *) == 4) EXPECT_EQ(sizeof(FilterInterface), 64u);
    // Reads raw bytes at an offset instead of the typed field, so the byte order in memory is
    // checked too.
    const auto at = [&](size_t offset) {
        return Bytes(reinterpret_cast<char *>(record_) + offset, 4);
    };
    EXPECT_EQ(at(offsetof(FilterInterface, InterfaceWord)),
              (std::vector<unsigned char>{0x00, 0x01, 0x01, 0x00}));
    EXPECT_EQ(at(offsetof(FilterInterface, ValueA)), Word(1));
    EXPECT_EQ(at(offsetof(FilterInterface, ValueB)), Word(1));
    for (size_t offset :
         {offsetof(FilterInterface, Reserved1), offsetof(FilterInterface, Reserved2),
          offsetof(FilterInterface, Reserved3), offsetof(FilterInterface, Reserved4),
          offsetof(FilterInterface, Reserved5)}) {
        EXPECT_EQ(at(offset), Word(0)) << "slot at offset " << offset;
    }
    // These addresses depend on where the module was loaded, so all that can be asked of them is
    // that they are set.
    for (const void *slot :
         {static_cast<const void *>(record_->Name), static_cast<const void *>(record_->Author),
          static_cast<const void *>(record_->Url),
          reinterpret_cast<const void *>(record_->SetFormat),
          reinterpret_cast<const void *>(record_->OutputWidth),
          reinterpret_cast<const void *>(record_->OutputHeight),
          reinterpret_cast<const void *>(record_->Blit),
          reinterpret_cast<const void *>(record_->Close)}) {
        EXPECT_NE(slot, nullptr);
    }
}

TEST_F(Module, RecordIsExactlyTheDocumentedBytes) {
    if (sizeof(void *) != 4) GTEST_SKIP() << "the 64-byte layout is the 32-bit one";
    std::vector<unsigned char> expected;
    // Appends one slot after another, so the order of the calls below is the order of the record:
    // sixteen words of 4 bytes make the 64.
    const auto add = [&](std::vector<unsigned char> w) {
        expected.insert(expected.end(), w.begin(), w.end());
    };
    const auto address = [](const void *p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); };
    add({0x00, 0x01, 0x01, 0x00});
    add(Word(address(record_->Name)));
    add(Word(address(record_->Author)));
    add(Word(address(record_->Url)));
    add(Word(1));
    add(Word(1));
    add(Word(address(reinterpret_cast<const void *>(record_->SetFormat))));
    add(Word(address(reinterpret_cast<const void *>(record_->OutputWidth))));
    add(Word(address(reinterpret_cast<const void *>(record_->OutputHeight))));
    add(Word(address(reinterpret_cast<const void *>(record_->Blit))));
    add(Word(0));
    add(Word(address(reinterpret_cast<const void *>(record_->Close))));
    for (int i = 0; i < 4; ++i)
        add(Word(0));
    // Checks the expectation itself first; a slot forgotten above would otherwise look like a
    // fault in the module.
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(Bytes(record_, 64), expected);
}

TEST_F(Module, NameIsTheNineteenGb2312Bytes) {
    const std::vector<unsigned char> name = {0x35, 0x30, 0x25, 0x20, 0xB2, 0xBB, 0xB9,
                                             0xFD, 0xC2, 0xCB, 0xB8, 0xF4, 0xD0, 0xD0,
                                             0xC9, 0xA8, 0xC3, 0xE8, 0x00};
    // strlen stops at the first zero, so 18 also shows that no zero comes early; the comparison
    // below then includes the terminator as the nineteenth byte.
    EXPECT_EQ(std::strlen(record_->Name), 18u);
    EXPECT_EQ(Bytes(record_->Name, name.size()), name);
}

TEST_F(Module, AuthorAndUrlAreTheBuildSettings) {
    EXPECT_STREQ(record_->Author, SCANLINE50_AUTHOR);
    EXPECT_STREQ(record_->Url, SCANLINE50_URL);
}

TEST_F(Module, GetInterfaceReturnsTheSameRecordEveryTime) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(getInterface_(), record_);
#ifdef _WIN32
    const auto byOrdinal =
        reinterpret_cast<GetInterfaceFn>(module_.symbolByOrdinal(FILTER_GET_INTERFACE_ORDINAL));
    // Equal addresses mean that the name and the ordinal export one function, not two that behave
    // alike.
    ASSERT_EQ(byOrdinal, getInterface_);
    EXPECT_EQ(byOrdinal(), record_);
#endif
}

TEST_F(Module, HalfRowsAreBlackUntilTheFirstSetFormat) {
    // Neither call may choose a layout. The test needs a module in which `SetFormat` has not run
    // since loading, as the mask is still 0 only then.
    record_->Close();
    getInterface_();
    EXPECT_EQ(BlitOnePixel(0xFFFF), (std::vector<uint16_t>{0, 0, 0xFFFF, 0xFFFF}));
    record_->SetFormat(0, FILTER_FORMAT_565);
    // 0xFFFF >> 1 is 0x7FFF, and masking with 0x7BEF leaves 0x7BEF.
    EXPECT_EQ(BlitOnePixel(0xFFFF), (std::vector<uint16_t>{0x7BEF, 0x7BEF, 0xFFFF, 0xFFFF}));
}

TEST_F(Module, CloseAndGetInterfaceChangeNothing) {
    // Other tests pass 0 as the first argument; all ones here must give the same 555 result,
    // 0x7FFF & 0x3DEF = 0x3DEF.
    record_->SetFormat(0xFFFFFFFFu, FILTER_FORMAT_555);
    for (int i = 0; i < 3; ++i) {
        record_->Close();
        EXPECT_EQ(getInterface_(), record_);
    }
    EXPECT_EQ(BlitOnePixel(0xFFFF), (std::vector<uint16_t>{0x3DEF, 0x3DEF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(record_->OutputWidth(0xFFFF), 0x1FFFEu);
    // Only the low 16 bits of a size count, so 0x10001 is 1 and doubles to 2. The doubled size
    // itself may need 17 bits, as 0x1FFFE above does.
    EXPECT_EQ(record_->OutputHeight(0x10001), 2u);
}

// Six arguments of distinct values through the record: a wider source pitch
// and an odd destination pitch show that each lands in its own slot.
TEST_F(Module, BlitTakesItsArgumentsInOrder) {
    // With a pitch of 3 pixels the second line is src[3]. The two 0xFFFF between are never drawn,
    // and would show up if the width or the pitch were misread.
    const uint16_t src[] = {0x1084, 0xFFFF, 0xFFFF, 0x0001};
    uint16_t dst[4 * 5 + 4];
    std::memset(dst, 0xAA, sizeof dst);
    record_->SetFormat(0, FILTER_FORMAT_565);
    // The odd pitch 11 is rounded down to 10 bytes, or 5 pixels: each row has 2 drawn pixels and a
    // gap of 3 that must keep its 0xAAAA.
    record_->Blit(0x10001, 0x20002, src, 3, dst, 11); // 1 x 2, rows 10 bytes apart
    const std::vector<uint16_t> expected = {0x0842, 0x0842, 0xAAAA, 0xAAAA, 0xAAAA, 0x1084, 0x1084,
                                            0xAAAA, 0xAAAA, 0xAAAA, 0x0000, 0x0000, 0xAAAA, 0xAAAA,
                                            0xAAAA, 0x0001, 0x0001, 0xAAAA, 0xAAAA, 0xAAAA};
    EXPECT_EQ(std::vector<uint16_t>(dst, dst + 20), expected);
}

TEST_F(Module, UnloadingDropsTheModuleAndReloadingStartsAfresh) {
    record_->SetFormat(0, FILTER_FORMAT_555);
    // From here on `record_` and `getInterface_` point into unmapped memory, so the rest of the
    // test uses only what it gets from the second load.
    module_.unload();
    EXPECT_FALSE(LoadedModule::IsMapped(gModulePath));

    LoadedModule again(gModulePath);
    ASSERT_TRUE(again.loaded());
    auto *record = reinterpret_cast<GetInterfaceFn>(again.symbol(FILTER_GET_INTERFACE_NAME))();
    uint16_t pixel = 0xFFFF;
    uint16_t dst[4];
    record->Blit(1, 1, &pixel, 1, dst, 4);
    // Had the 555 layout survived the reload, this pixel would be 0x3DEF.
    EXPECT_EQ(dst[0], 0);
}

// SetFormat called while row 0 is being drawn, from the handler of a fault
// that row 0 itself raises halfway: row 0 keeps the layout it started with,
// and the next half row, row 2, follows the new one.  A Blit that read the
// mask once a frame would draw row 2 in the old layout.
FilterInterface *gRecordForHandler = nullptr;
// Null while no test has a page set up, which makes `InFaultPage` turn every address away. These
// are globals because a fault handler is given no pointer of the test's own.
unsigned char *gFaultPage = nullptr;
size_t gPageSize = 0;
int gFaults = 0;

bool InFaultPage(const void *address) {
    const auto *p = static_cast<const unsigned char *>(address);
    return gFaultPage != nullptr && p >= gFaultPage && p < gFaultPage + gPageSize;
}

// Opening the page is what lets the interrupted store succeed when it is retried; without it the
// same store would fault for ever. The layout changes before drawing resumes, so the rest of row 0
// is drawn with the new one already in force.
void SwitchLayoutAndOpenPage() {
    ++gFaults;
    gRecordForHandler->SetFormat(0, FILTER_FORMAT_555);
#ifdef _WIN32
    DWORD old;
    VirtualProtect(gFaultPage, gPageSize, PAGE_READWRITE, &old);
#else
    mprotect(gFaultPage, gPageSize, PROT_READ | PROT_WRITE);
#endif
}

#ifdef _WIN32
LONG CALLBACK OnFault(EXCEPTION_POINTERS *info) {
    const EXCEPTION_RECORD &e = *info->ExceptionRecord;
    // The code is tested first because ExceptionInformation[1] holds the faulting address only for
    // certain exceptions, access violations among them.
    if (e.ExceptionCode != EXCEPTION_ACCESS_VIOLATION ||
        !InFaultPage(reinterpret_cast<void *>(e.ExceptionInformation[1])))
        return EXCEPTION_CONTINUE_SEARCH;
    SwitchLayoutAndOpenPage();
    // Resumes at the faulting instruction, which now finds the page writable.
    return EXCEPTION_CONTINUE_EXECUTION;
}
#else
struct sigaction gPreviousAction;

void OnFault(int signal, siginfo_t *info, void *context) {
    if (!InFaultPage(info->si_addr)) {
        // For a fault elsewhere, the earlier action is put back and the instruction runs again, so
        // a real crash is reported as it would be without this test.
        sigaction(signal, &gPreviousAction, nullptr);
        return;
    }
    static_cast<void>(context);
    SwitchLayoutAndOpenPage();
}
#endif

TEST_F(Module, BlitReadsTheLayoutAfreshForEveryHalfRow) {
    constexpr size_t w = 64, rowBytes = 4 * w; // wide enough for the vector rows
    uint16_t src[2 * w];
    // 517 is odd, so all 128 pixels differ even where the subtraction wraps: i = 127 gives 65535 -
    // 65659, stored as 65412.
    for (size_t i = 0; i < 2 * w; ++i)
        src[i] = uint16_t(0xFFFF - i * 517);
#ifdef _WIN32
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    gPageSize = system.dwPageSize;
    // Two adjacent pages: the first stays writable, the second is made read-only so that the first
    // store into it faults.
    auto *pages = static_cast<unsigned char *>(
        VirtualAlloc(nullptr, 2 * gPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    gFaultPage = pages + gPageSize;
    DWORD old;
    ASSERT_TRUE(VirtualProtect(gFaultPage, gPageSize, PAGE_READONLY, &old));
    // The non-zero first argument puts this handler ahead of those already registered.
    void *handler = AddVectoredExceptionHandler(1, OnFault);
    ASSERT_NE(handler, nullptr);
#else
    gPageSize = size_t(sysconf(_SC_PAGESIZE));
    auto *pages = static_cast<unsigned char *>(
        mmap(nullptr, 2 * gPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    gFaultPage = pages + gPageSize;
    ASSERT_EQ(mprotect(gFaultPage, gPageSize, PROT_READ), 0);
    struct sigaction action = {};
    action.sa_sigaction = OnFault;
    // Without SA_SIGINFO the handler would not be given the siginfo_t that carries the fault's
    // address.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGSEGV, &action, &gPreviousAction), 0);
#endif
    // Row 0 runs from half a row before the read-only page into it.
    auto *dst = reinterpret_cast<uint16_t *>(gFaultPage - rowBytes / 2);
    gRecordForHandler = record_;
    gFaults = 0;
    record_->SetFormat(0, FILTER_FORMAT_565);
    // Rows are 256 bytes apart with no gap. Row 0 has 128 bytes on each side of the boundary, and
    // rows 1 to 3 lie wholly in the second page, ending 896 bytes into it.
    record_->Blit(w, 2, src, w, dst, rowBytes);
#ifdef _WIN32
    RemoveVectoredExceptionHandler(handler);
#else
    sigaction(SIGSEGV, &gPreviousAction, nullptr);
#endif
    // No fault would mean that the layout never changed during the frame, and the checks below
    // would prove nothing about it.
    EXPECT_EQ(gFaults, 1);
    for (size_t j = 0; j < 2 * w; ++j) {
        const uint16_t top = src[j / 2], bottom = src[w + j / 2];
        ASSERT_EQ(dst[j], uint16_t((top >> 1) & 0x7BEF)) << "row 0, pixel " << j;
        ASSERT_EQ(dst[2 * w + j], top) << "row 1, pixel " << j;
        ASSERT_EQ(dst[4 * w + j], uint16_t((bottom >> 1) & 0x3DEF)) << "row 2, pixel " << j;
        ASSERT_EQ(dst[6 * w + j], bottom) << "row 3, pixel " << j;
    }
#ifdef _WIN32
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    munmap(pages, 2 * gPageSize);
#endif
    gFaultPage = nullptr;
}

#ifdef _WIN32
DWORD WINAPI ThreadThatCallsTheFilter(LPVOID parameter) {
    // The result becomes the thread's exit code, 14 for a width of 7, which the test reads back.
    return static_cast<FilterInterface *>(parameter)->OutputWidth(7);
}

TEST_F(Module, EntryPointAnswersEveryNotificationWithSuccess) {
    for (DWORD reason :
         {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
        // These are direct calls, so the module stays mapped even after the process-detach reason,
        // and the thread below still calls into it.
        EXPECT_TRUE(module_.callEntryPoint(reason)) << "reason " << reason;
    }
    // A thread started and ended while the module is loaded sends it the
    // thread notifications through the loader.
    HANDLE thread = CreateThread(nullptr, 0, ThreadThatCallsTheFilter, record_, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 14u);
}
#endif

#if defined(__i386__)
#ifdef __SSE__
// A cdecl callee may overwrite all of these, so the compiler must not keep a value in them across
// the call. The list is empty when the build does not use SSE.
#define XMM_CLOBBERS , "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"
#else
#define XMM_CLOBBERS
#endif

// Calls a cdecl function with eight 32-bit argument slots while the stack
// pointer sits `skew` bytes below a 16-byte boundary, as a host built for
// Windows' 4-byte stack alignment may call it.
uint32_t CallWithSkewedStack(const void *fn, const uint32_t (&args)[8], uint32_t skew) {
    uint32_t result;
    // The old stack pointer waits in esi, which a cdecl callee preserves, and putting it back also
    // drops the arguments. Every operand is in a register, since one addressed through esp would
    // be lost once esp moves. With a skew of 4, esp at the call is 12 above a multiple of 16. ecx
    // and edx are marked as read and written because the callee may change them.
    asm volatile("mov %%esp, %%esi\n\t"
                 "and $-16, %%esp\n\t"
                 "sub $32, %%esp\n\t"
                 "sub %%edx, %%esp\n\t"
                 "mov 0(%%edi), %%eax\n\t mov %%eax, 0(%%esp)\n\t"
                 "mov 4(%%edi), %%eax\n\t mov %%eax, 4(%%esp)\n\t"
                 "mov 8(%%edi), %%eax\n\t mov %%eax, 8(%%esp)\n\t"
                 "mov 12(%%edi), %%eax\n\t mov %%eax, 12(%%esp)\n\t"
                 "mov 16(%%edi), %%eax\n\t mov %%eax, 16(%%esp)\n\t"
                 "mov 20(%%edi), %%eax\n\t mov %%eax, 20(%%esp)\n\t"
                 "mov 24(%%edi), %%eax\n\t mov %%eax, 24(%%esp)\n\t"
                 "mov 28(%%edi), %%eax\n\t mov %%eax, 28(%%esp)\n\t"
                 "call *%%ecx\n\t"
                 "mov %%esi, %%esp"
                 : "=a"(result), "+c"(fn), "+d"(skew)
                 : "D"(args)
                 : "esi", "memory", "cc" XMM_CLOBBERS);
    return result;
}

uint32_t Arg(const void *p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

TEST_F(Module, EntriesWorkOnAStackAlignedToOnlyFourBytes) {
    constexpr int w = 67, h = 3; // wide enough for the vector rows and their tails
    std::vector<uint16_t> src(w * h);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint16_t(i * 2654435761u >> 7);
    std::vector<uint16_t> expected(4 * w * h), dst(4 * w * h);
    record_->SetFormat(0, FILTER_FORMAT_555);
    // An ordinary call draws the reference picture that each skewed call must reproduce.
    record_->Blit(w, h, src.data(), w, expected.data(), 4 * w);

    for (const uint32_t skew : {0u, 4u, 8u, 12u}) {
        SCOPED_TRACE(skew);
        const auto call = [&](const void *fn, std::initializer_list<uint32_t> list) {
            // Slots without an argument stay 0. Passing more than the function takes does no harm
            // in cdecl, where the caller removes the arguments.
            uint32_t args[8] = {};
            std::copy(list.begin(), list.end(), args);
            return CallWithSkewedStack(fn, args, skew);
        };
        EXPECT_EQ(call(reinterpret_cast<const void *>(getInterface_), {}), Arg(record_));
        call(reinterpret_cast<const void *>(record_->Close), {});
        call(reinterpret_cast<const void *>(record_->SetFormat), {0, 0});
        // Restores the layout in which `expected` was drawn, whatever the call before it selected.
        call(reinterpret_cast<const void *>(record_->SetFormat), {0, FILTER_FORMAT_555});
        EXPECT_EQ(call(reinterpret_cast<const void *>(record_->OutputWidth), {w}), 2u * w);
        EXPECT_EQ(call(reinterpret_cast<const void *>(record_->OutputHeight), {h}), 2u * h);
        // Clears the picture left by the previous skew, which would otherwise hide a `Blit` that
        // wrote nothing.
        std::fill(dst.begin(), dst.end(), 0);
        call(reinterpret_cast<const void *>(record_->Blit),
             {w, h, Arg(src.data()), w, Arg(dst.data()), 4 * w});
        EXPECT_EQ(dst, expected);
    }
}
#endif

} // namespace

int main(int argc, char **argv) {
    // Removes GoogleTest's own flags from argv, so exactly the program name and the module path
    // must remain.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    gModulePath = argv[1];
    return RUN_ALL_TESTS();
}
