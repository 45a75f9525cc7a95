// The .filt file's settings, read as text and held to exactly the words
// each takes: a fraction, a number in another base or a word misspelt is
// refused rather than drawn as something else, and RetroArch then runs
// unfiltered.  Each refusal says why on standard error (refusal.h).
#pragma once

#include <string.h>

#include "band.h"
#include "refusal.h"
#include "softfilter.h"

struct Settings {
    Look look;
    bool paired; // tall_frames = paired
};

namespace settings_text {

// The word `key` is set to among the first `count` of `words` (blanks
// around it allowed), its index in *choice; `fallback` when the key is
// missing.  False for any other text, and the refusal's line written, with
// `where` after the words taken.
inline bool ReadWord(const softfilter_config *config, void *userdata, const char *key,
                     const char *const *words, size_t count, size_t fallback, size_t *choice,
                     const char *where = "") {
    char *text = nullptr;
    // RetroArch copies the default when the key is missing, so it must be a
    // string; whether the key was there is in the result.
    const bool found = config->get_string(userdata, key, &text, "") != 0;
    bool known = !found;
    *choice = fallback;
    if (found && text != nullptr) {
        const char *begin = text, *end = text + strlen(text);
        while (*begin == ' ' || *begin == '\t')
            ++begin;
        while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
            --end;
        for (size_t i = 0; i < count; ++i)
            if (strlen(words[i]) == size_t(end - begin) &&
                strncmp(begin, words[i], size_t(end - begin)) == 0) {
                *choice = i;
                known = true;
            }
    }
    if (!known) {
        RefusalLine line;
        line.AddSetting(key, text != nullptr ? text : "").Add(": takes ");
        for (size_t i = 0; i < count; ++i)
            line.Add(i == 0 ? "" : i + 1 < count ? ", " : " or ").Add(words[i]);
        line.Add(where).Write();
    }
    if (text != nullptr) config->free(text);
    return known;
}

template <size_t Count>
bool ReadWord(const softfilter_config *config, void *userdata, const char *key,
              const char *const (&words)[Count], size_t fallback, size_t *choice) {
    return ReadWord(config, userdata, key, words, Count, fallback, choice);
}

// Refuses a pair of settings that each take the other's word but not
// together: false, and the line that names both and why written.
inline bool RefusePair(const char *key, const char *word, const char *otherKey,
                       const char *otherWord, const char *why) {
    RefusalLine()
        .AddSetting(key, word)
        .Add(" with ")
        .AddSetting(otherKey, otherWord)
        .Add(": ")
        .Add(why)
        .Write();
    return false;
}

} // namespace settings_text

// Reads every setting; false if any is refused, alone or in combination.
inline bool ReadSettings(const softfilter_config *config, void *userdata, Settings *settings) {
    // The brightness in percent, in eighths: index i is i eighths.
    static const char *const kBrightness[] = {"0",    "12.5", "25",   "37.5", "50",
                                              "62.5", "75",   "87.5", "100"};
    static const char *const kScale[] = {"2", "3", "4"};
    static const char *const kDimmedRows[] = {"1", "2", "3"};
    static const char *const kLines[] = {"horizontal", "vertical"};
    static const char *const kTallFrames[] = {"full", "paired"};
    static const char *const kHybrid[] = {"off", "on"};
    size_t brightness, scale, lines, tallFrames, hybrid;
    using settings_text::ReadWord;
    using settings_text::RefusePair;
    if (!ReadWord(config, userdata, "brightness", kBrightness, 4, &brightness) ||
        !ReadWord(config, userdata, "scale", kScale, 0, &scale) ||
        !ReadWord(config, userdata, "lines", kLines, 0, &lines) ||
        !ReadWord(config, userdata, "tall_frames", kTallFrames, 0, &tallFrames) ||
        !ReadWord(config, userdata, "hybrid", kHybrid, 0, &hybrid))
        return false;
    // Of an N-row block 1 to N - 1 rows, N / 2 when not given.
    static const char *const kAtScale[] = {" at scale 2", " at scale 3", " at scale 4"};
    const int n = int(scale) + 2;
    size_t dimmedRows;
    if (!ReadWord(config, userdata, "dimmed_rows", kDimmedRows, size_t(n - 1), size_t(n / 2 - 1),
                  &dimmedRows, kAtScale[scale]))
        return false;
    settings->look = {int(brightness), hybrid == 1, n, int(dimmedRows) + 1, lines == 1};
    settings->paired = tallFrames == 1;
    if (settings->paired && settings->look.scale == 3)
        return RefusePair("tall_frames", "paired", "scale", "3",
                          "a block of 3 rows does not split into pairs; paired takes scale 2 or 4");
    if (settings->paired && settings->look.vertical)
        return RefusePair(
            "tall_frames", "paired", "lines", "vertical",
            "vertical lines dim columns, not rows in pairs; paired takes horizontal lines");
    return true;
}
