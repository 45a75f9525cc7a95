/*
 * Escapes text one byte at a time: printable ASCII passes through, a byte from 0x80 up is tried as
 * the start of a UTF-8 sequence, and whatever neither test accepts is written as an escape.
 */
#include "printable.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at `at` if it encodes a
// character from U+00A0 up, past the C1 controls; 0 otherwise.
size_t PrintableSequence(const std::string &text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    size_t length;
    uint32_t code;
    uint32_t lowest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        // The bytes C2 85 decode to 0x85, a C1 control below this limit, so they are refused.
        length = 2, code = lead & 0x1F, lowest = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    // The caller keeps `at` below the size, so the subtraction cannot wrap.
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Overlong forms fall below `lowest`: E0 80 AF decodes to 0x2F, under 0x800.
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

} // namespace

std::string Printable(const std::string &text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += text[at++];
        } else if (const size_t length = c >= 0x80 ? PrintableSequence(text, at) : 0) {
            shown.append(text, at, length);
            at += length;
        } else {
            const char *named = c == '\n'   ? "\\n"
                                : c == '\t' ? "\\t"
                                : c == '\r' ? "\\r"
                                : c == '\\' ? "\\\\"
                                            : nullptr;
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += named ? named : hex;
            // A refused sequence gives up just its first byte, so decoding can resume at the very
            // next one.
            ++at;
        }
    }
    return shown;
}
