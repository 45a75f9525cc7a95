// The one descriptor record, the export that hands it out, and Close.
#include "filter_interface.h"

#include "blit.h"
#include "build_settings.h"
#include "pixel_format.h"

namespace {

void FILTER_CALL Close(void) {}

// "50% 不过滤隔行扫描" in GB2312: handed out as stored, never converted.
const char kName[] = "50% \xB2\xBB\xB9\xFD\xC2\xCB\xB8\xF4\xD0\xD0\xC9\xA8\xC3\xE8";
static_assert(sizeof(kName) == 19, "the display name is 18 bytes and a NUL");

const char kAuthor[] = SCANLINE50_AUTHOR;
const char kUrl[] = SCANLINE50_URL;

// Writable static storage, initialised by the loader; the module never writes
// it.  One slot a line, with its offset in the 32-bit layout.
FilterInterface gInterface = {
    FILTER_INTERFACE_WORD, // 0x00 InterfaceWord
    kName,                 // 0x04 Name
    kAuthor,               // 0x08 Author
    kUrl,                  // 0x0C Url
    FILTER_VALUE_A,        // 0x10 ValueA
    FILTER_VALUE_B,        // 0x14 ValueB
    SetFormat,             // 0x18 SetFormat
    OutputWidth,           // 0x1C OutputWidth
    OutputHeight,          // 0x20 OutputHeight
    Blit,                  // 0x24 Blit
    0,                     // 0x28 Reserved1
    Close,                 // 0x2C Close
    0,                     // 0x30 Reserved2
    0,                     // 0x34 Reserved3
    0,                     // 0x38 Reserved4
    0,                     // 0x3C Reserved5
};

} // namespace

FilterInterface *FILTER_CALL GetInterface(void) { return &gInterface; }
