/*
 * Stores two frontend callbacks in globals for a core's own code and fills in entry points that
 * need no state. The environment callback is stored and used at once; the video callback is only
 * stored. Every other function here does nothing or returns a constant.
 */
#include "core_entry_points.h"

#include <stddef.h>

retro_environment_t core_environment;
retro_video_refresh_t core_video_refresh;

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t callback) {
    core_environment = callback;
    /* Declares that retro_load_game may be called with a NULL game. The frontend calls this setter
       before retro_init, so it knows in time to start the core without content. */
    bool no_game = true;
    core_environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) {
    core_video_refresh = callback;
}
RETRO_API void retro_set_audio_sample(retro_audio_sample_t callback) { (void)callback; }
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t callback) { (void)callback; }
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) { (void)callback; }
RETRO_API void retro_set_input_state(retro_input_state_t callback) { (void)callback; }

RETRO_API void retro_deinit(void) {}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device) {
    (void)port;
    (void)device;
}

/* Zero tells the frontend that there are no save states, which agrees with the two calls below
   returning false. */
RETRO_API size_t retro_serialize_size(void) { return 0; }
RETRO_API bool retro_serialize(void *data, size_t size) {
    (void)data;
    (void)size;
    return false;
}
RETRO_API bool retro_unserialize(const void *data, size_t size) {
    (void)data;
    (void)size;
    return false;
}
RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char *code) {
    (void)index;
    (void)enabled;
    (void)code;
}

RETRO_API bool retro_load_game_special(unsigned type, const struct retro_game_info *info,
                                       size_t count) {
    (void)type;
    (void)info;
    (void)count;
    return false;
}
RETRO_API void retro_unload_game(void) {}
RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
/* NULL here pairs with the zero from retro_get_memory_size for every id. */
RETRO_API void *retro_get_memory_data(unsigned id) {
    (void)id;
    return NULL;
}
RETRO_API size_t retro_get_memory_size(unsigned id) {
    (void)id;
    return 0;
}
