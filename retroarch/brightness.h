// The brightness of the dimmed rows, the one setting of the filter.
#pragma once

enum class Dimming { Black, Quarter, Half, ThreeQuarters, None };

// The dimming for `percent`, the .filt file's `brightness`: 0, 25, 50, 75 or
// 100.  Any other value is refused (false).
inline bool DimmingForPercent(int percent, Dimming *dimming) {
    switch (percent) {
    case 0:
        *dimming = Dimming::Black;
        return true;
    case 25:
        *dimming = Dimming::Quarter;
        return true;
    case 50:
        *dimming = Dimming::Half;
        return true;
    case 75:
        *dimming = Dimming::ThreeQuarters;
        return true;
    case 100:
        *dimming = Dimming::None;
        return true;
    default:
        return false;
    }
}
