/*
 * filter_interface.h - the complete interface between a host application and
 * the scanline50 display filter.  A host includes this header alone.
 *
 * The module exports one function, GetInterface, by name (and, in the Windows
 * DLL, at ordinal 1).  It returns the address of a static FilterInterface
 * record that stays valid, and unchanged, until the module is unloaded.  The
 * host reads the strings and constant words from the record and calls the
 * filter through its entry slots, in any order.
 *
 * Frames are made of 16-bit pixels (little-endian words) in the 5-5-5 or the
 * 5-6-5 layout.  Blit draws a w x h source frame as a 2w x 2h destination:
 * every source pixel becomes a 2 x 2 block, and the first row of each pair is
 * drawn at half brightness.  The host owns every pixel buffer; the module
 * keeps no pointer to one after a call returns.  No entry can fail, and none
 * reports anything.
 *
 * The entries are not synchronised: the host must not call SetFormat while a
 * Blit is running.  Everything else may be called from any thread.
 */
#ifndef SCANLINE50_FILTER_INTERFACE_H
#define SCANLINE50_FILTER_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

/*
 * Calling convention of GetInterface and of every entry: the platform's
 * default for plain C functions.  On 32-bit x86 that is cdecl: arguments are
 * pushed right to left, each in one 32-bit stack slot, and the caller removes
 * them.  The entries need only the 4-byte stack alignment that Windows
 * guarantees.
 */
#if defined(_MSC_VER) && defined(_M_IX86)
#define FILTER_CALL __cdecl
#elif defined(__i386__)
#define FILTER_CALL __attribute__((cdecl))
#else
#define FILTER_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The constant words of the record.  Their meaning is the host's. */
#define FILTER_INTERFACE_WORD 0x00010100u
#define FILTER_VALUE_A 1
#define FILTER_VALUE_B 1

/* SetFormat flags: only the low 8 bits of the slot count. */
#define FILTER_FORMAT_565 0
#define FILTER_FORMAT_555 1

/*
 * SetFormat(unused, flag): chooses the pixel layout for every later Blit.
 * `unused` is not read.  A flag whose low 8 bits are non-zero selects 5-5-5;
 * otherwise 5-6-5.  Until the first call, Blit draws its half-brightness rows
 * black.
 */
typedef void(FILTER_CALL *SetFormatFn)(uint32_t unused, uint32_t flag);

/*
 * OutputWidth(width), OutputHeight(height): the destination size in pixels
 * for a source of that size, twice the low 16 bits of the argument (0 to
 * 0x1FFFE).  Higher bits of the argument are ignored.
 */
typedef uint32_t(FILTER_CALL *OutputSizeFn)(uint32_t size);

/*
 * Blit(width, height, src, srcPitch, dst, dstPitch): draws one frame.
 *   width, height  source size in pixels; only the low 16 bits count.
 *   src            height lines of width pixels, only read.  Line k starts
 *                  k * srcPitch pixels (not bytes) after src; a negative
 *                  pitch walks a bottom-up frame.
 *   dst            2 * height rows of 2 * width pixels, only written, 2-byte
 *                  aligned.  Row r starts r * (dstPitch & ~1) bytes (not
 *                  pixels) after dst.  Rows are written top to bottom, so
 *                  where a pitch below 4 * width makes rows overlap, the later
 *                  row wins.
 * With a height of 0 nothing is read or written.  src and dst must not
 * overlap.
 */
typedef void(FILTER_CALL *BlitFn)(uint32_t width, uint32_t height, const uint16_t *src,
                                  int32_t srcPitch, uint16_t *dst, uint32_t dstPitch);

/* Close(): does nothing; may be called at any time, any number of times. */
typedef void(FILTER_CALL *CloseFn)(void);

/*
 * The descriptor record.  The host reads it by position.  On 32-bit
 * platforms every slot is 4 bytes and the record is 64 bytes with no gaps;
 * the offsets are pinned below.  On 64-bit platforms the slots keep their
 * order and their C types, so pointers and entries widen to 8 bytes, aligned
 * to 8, and the record is 104 bytes (offsets also pinned below).
 *
 * The strings are static NUL-terminated constants owned by the module.
 */
typedef struct FilterInterface {
    /* FILTER_INTERFACE_WORD, checked by the host if at all. */
    uint32_t InterfaceWord;
    /* Display name, owned by the module: the 19 GB2312 (code page 936) bytes
       of "50% " and seven characters, NUL included.  Never converted. */
    const char *Name;
    /* The author's name, ASCII, owned by the module. */
    const char *Author;
    /* The address of the author's web page, ASCII, owned by the module. */
    const char *Url;
    /* FILTER_VALUE_A and FILTER_VALUE_B; their meaning is the host's. */
    int32_t ValueA;
    int32_t ValueB;
    /* The host calls these; the module keeps no pointer it is given. */
    SetFormatFn SetFormat;
    OutputSizeFn OutputWidth;
    OutputSizeFn OutputHeight;
    BlitFn Blit;
    /* 0. */
    uint32_t Reserved1;
    /* The host may call it; it does nothing. */
    CloseFn Close;
    /* 0. */
    uint32_t Reserved2;
    uint32_t Reserved3;
    uint32_t Reserved4;
    uint32_t Reserved5;
} FilterInterface;

/*
 * GetInterface(): the module's only export.  Returns the same record on every
 * call and changes no state.  The module never writes the record; the host
 * must not either.
 */
typedef FilterInterface *(FILTER_CALL *GetInterfaceFn)(void);
FilterInterface *FILTER_CALL GetInterface(void);
#define FILTER_GET_INTERFACE_NAME "GetInterface"
#define FILTER_GET_INTERFACE_ORDINAL 1

#ifdef __cplusplus
}
#define FILTER_STATIC_ASSERT(cond) static_assert(cond, #cond)
#else
#define FILTER_STATIC_ASSERT(cond) _Static_assert(cond, #cond)
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
FILTER_STATIC_ASSERT(sizeof(FilterInterface) == 64);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, InterfaceWord) == 0x00);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Name) == 0x04);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Author) == 0x08);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Url) == 0x0C);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, ValueA) == 0x10);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, ValueB) == 0x14);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, SetFormat) == 0x18);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, OutputWidth) == 0x1C);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, OutputHeight) == 0x20);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Blit) == 0x24);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved1) == 0x28);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Close) == 0x2C);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved2) == 0x30);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved3) == 0x34);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved4) == 0x38);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved5) == 0x3C);
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
FILTER_STATIC_ASSERT(sizeof(FilterInterface) == 104);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, InterfaceWord) == 0x00);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Name) == 0x08);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Author) == 0x10);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Url) == 0x18);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, ValueA) == 0x20);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, ValueB) == 0x24);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, SetFormat) == 0x28);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, OutputWidth) == 0x30);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, OutputHeight) == 0x38);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Blit) == 0x40);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved1) == 0x48);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Close) == 0x50);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved2) == 0x58);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved3) == 0x5C);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved4) == 0x60);
FILTER_STATIC_ASSERT(offsetof(FilterInterface, Reserved5) == 0x64);
#endif

#undef FILTER_STATIC_ASSERT

#endif /* SCANLINE50_FILTER_INTERFACE_H */
