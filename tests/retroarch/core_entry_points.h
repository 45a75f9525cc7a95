/* The libretro entry points that the test cores have alike, in
 * core_entry_points.c: a core that needs no content, has no sound, input,
 * state or memory, and keeps the frontend's callbacks here for its own
 * entry points to use. */
#ifndef SCANLINE50_CORE_ENTRY_POINTS_H
#define SCANLINE50_CORE_ENTRY_POINTS_H

#include <libretro.h>

extern retro_environment_t core_environment;
extern retro_video_refresh_t core_video_refresh;

#endif
