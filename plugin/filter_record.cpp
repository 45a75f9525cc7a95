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

// Writable static storage, initialised by the loader; the module never writes it.
FilterInterface gInterface = {
    FILTER_INTERFACE_WORD,
    kName,
    kAuthor,
    kUrl,
    FILTER_VALUE_A,
    FILTER_VALUE_B,
    SetFormat,
    OutputWidth,
    OutputHeight,
    Blit,
    0,
    Close,
    0,
    0,
    0,
    0,
};

} // namespace

FilterInterface *FILTER_CALL GetInterface(void) { return &gInterface; }
