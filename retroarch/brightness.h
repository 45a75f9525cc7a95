// The brightness of the dimmed rows, in percent of the pixel's.
#pragma once

enum class Dimming { Black, Quarter, Half, ThreeQuarters, None };
