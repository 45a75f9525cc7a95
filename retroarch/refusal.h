// Why create refused a preset, as one line on standard error, which RetroArch
// shows among its own messages when run from a terminal:
//   scanline50: scanline50_scale = 5: takes 2, 3 or 4
// Each setting is named as a .filt file spells it, with the filter's name
// before it: RetroArch looks up filter_KEY, then scanline50_KEY.
#pragma once

#include <stdio.h>
#include <string.h>

// The filter's name: its short_ident, which a .filt file's `filter` names.
constexpr const char *kFilterName = "scanline50";

// The line, built a piece at a time; a piece that does not fit is cut.
class RefusalLine {
  public:
    RefusalLine() { Add(kFilterName).Add(": "); }

    RefusalLine &Add(const char *text) {
        for (; *text != '\0'; ++text)
            AddChar(*text);
        return *this;
    }

    // "scanline50_KEY = VALUE": the value bare when it is one word of
    // printable characters, as it may be written; else quoted, with tabs and
    // other control characters escaped so that the line stays one line.
    // Past its first 40 bytes "..." stands for the rest, so that the line
    // always ends with what the setting takes.
    RefusalLine &AddSetting(const char *key, const char *value) {
        constexpr size_t kMostShown = 40;
        Add(kFilterName).Add("_").Add(key).Add(" = ");
        const size_t length = strlen(value);
        bool bare = length != 0;
        for (size_t i = 0; i < length; ++i)
            bare = bare && IsPrintable(value[i]) && value[i] != ' ' && value[i] != '"';
        if (!bare) AddChar('"');
        for (size_t i = 0; i < length && i < kMostShown; ++i) {
            if (bare)
                AddChar(value[i]);
            else
                AddQuoted(value[i]);
        }
        if (length > kMostShown) Add("...");
        if (!bare) AddChar('"');
        return *this;
    }

    // Ends the line and writes it at once.
    void Write() {
        text_[length_] = '\n';
        text_[length_ + 1] = '\0';
        fputs(text_, stderr);
        fflush(stderr);
    }

  private:
    // Printable ASCII, and any byte of UTF-8 past it, which a terminal shows.
    static bool IsPrintable(char c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7F;
    }

    // One byte of a quoted value: a quote or backslash escaped, a tab as \t,
    // any other control character as \xHH.
    void AddQuoted(char c) {
        if (c == '"' || c == '\\') {
            AddChar('\\');
            AddChar(c);
        } else if (c == '\t') {
            Add("\\t");
        } else if (IsPrintable(c)) {
            AddChar(c);
        } else {
            static const char kHex[] = "0123456789abcdef";
            const unsigned char byte = static_cast<unsigned char>(c);
            const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15], '\0'};
            Add(escape);
        }
    }

    void AddChar(char c) {
        if (length_ + 2 < sizeof text_) text_[length_++] = c;
    }

    char text_[256];
    size_t length_ = 0;
};
