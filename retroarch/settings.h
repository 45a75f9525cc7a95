// The .filt file's settings, read as text and held to exactly the words
// each takes: a fraction, a number in another base or a word misspelt is
// refused rather than drawn as something else, and RetroArch then runs
// unfiltered.
#pragma once

#include <string.h>

#include "band.h"
#include "softfilter.h"

struct Settings {
    Look look;
    bool paired; // tall_frames = paired
};

namespace settings_text {

// The word `key` is set to among `words` (blanks around it allowed), its
// index in *choice; `fallback` when the key is missing.  False for any other
// text.
template <size_t Count>
bool ReadWord(const softfilter_config *config, void *userdata, const char *key,
              const char *const (&words)[Count], size_t fallback, size_t *choice) {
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
        for (size_t i = 0; i < Count; ++i)
            if (strlen(words[i]) == size_t(end - begin) &&
                strncmp(begin, words[i], size_t(end - begin)) == 0) {
                *choice = i;
                known = true;
            }
    }
    if (text != nullptr) config->free(text);
    return known;
}

} // namespace settings_text

// Reads every setting; false if any is refused, alone or in combination.
inline bool ReadSettings(const softfilter_config *config, void *userdata, Settings *settings) {
    static const char *const kBrightness[] = {"0", "25", "50", "75", "100"};
    static const Dimming kDimming[] = {Dimming::Black, Dimming::Quarter, Dimming::Half,
                                       Dimming::ThreeQuarters, Dimming::None};
    static const char *const kScale[] = {"2", "3", "4"};
    static const char *const kLines[] = {"horizontal", "vertical"};
    static const char *const kTallFrames[] = {"full", "paired"};
    size_t brightness, scale, lines, tallFrames;
    using settings_text::ReadWord;
    if (!ReadWord(config, userdata, "brightness", kBrightness, 2, &brightness) ||
        !ReadWord(config, userdata, "scale", kScale, 0, &scale) ||
        !ReadWord(config, userdata, "lines", kLines, 0, &lines) ||
        !ReadWord(config, userdata, "tall_frames", kTallFrames, 0, &tallFrames))
        return false;
    settings->look = {kDimming[brightness], int(scale) + 2, lines == 1};
    settings->paired = tallFrames == 1;
    // Paired lines need an even block, and rows, not columns, to pair.
    return !(settings->paired && (settings->look.scale == 3 || settings->look.vertical));
}
