/*
 * softfilter.h - the video filter ("softfilter") interface of RetroArch,
 * version 2, as this module implements it, declared from its documented
 * layout.  RetroArch loads every dynamic library in the folder of the chosen
 * .filt file, calls softfilter_get_implementation and uses the filter whose
 * short_ident matches the file's `filter` setting.
 *
 * Every function uses the platform's default C calling convention.  All sizes
 * are in pixels and all strides in bytes.
 */
#ifndef SCANLINE50_SOFTFILTER_H
#define SCANLINE50_SOFTFILTER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SOFTFILTER_API_VERSION 2

/* Pixel formats, as bits of a set. */
#define SOFTFILTER_FMT_RGB565 (1u << 0)   /* 16-bit words, 5-6-5 */
#define SOFTFILTER_FMT_XRGB8888 (1u << 1) /* 32-bit words, 8 bits a channel */

/* Bits of the CPU's SIMD features, as RetroArch detects them at run time and
 * offers them to softfilter_get_implementation and create. */
typedef unsigned softfilter_simd_mask_t;
#define SOFTFILTER_SIMD_NEON (1u << 5)  /* ARM's Advanced SIMD */
#define SOFTFILTER_SIMD_SSSE3 (1u << 7) /* x86's SSSE3 */
#define SOFTFILTER_SIMD_AVX2 (1u << 12) /* x86's AVX2 */

/*
 * The .filt file's settings, offered to create().  A key is looked up as
 * "filter_KEY", then as "SHORTIDENT_KEY".  Each getter returns non-zero if it
 * found the key, and otherwise stores the default.  Arrays and strings are
 * allocated by RetroArch and released with `free`.
 */
struct softfilter_config {
    int (*get_float)(void *userdata, const char *key, float *value, float default_value);
    int (*get_int)(void *userdata, const char *key, int *value, int default_value);
    int (*get_hex)(void *userdata, const char *key, unsigned *value, unsigned default_value);
    int (*get_float_array)(void *userdata, const char *key, float **values,
                           unsigned *out_num_values, const float *default_values,
                           unsigned num_default_values);
    int (*get_int_array)(void *userdata, const char *key, int **values, unsigned *out_num_values,
                         const int *default_values, unsigned num_default_values);
    int (*get_string)(void *userdata, const char *key, char **output, const char *default_output);
    void (*free)(void *ptr);
};

/* One unit of a frame's work: RetroArch calls work(instance, thread_data). */
typedef void (*softfilter_work_t)(void *data, void *thread_data);
struct softfilter_work_packet {
    softfilter_work_t work;
    void *thread_data;
};

/* The formats the filter accepts, as a set of SOFTFILTER_FMT_ bits. */
typedef unsigned (*softfilter_query_input_formats_t)(void);

/* The formats the filter can write for `input_format`. */
typedef unsigned (*softfilter_query_output_formats_t)(unsigned input_format);

/*
 * Makes an instance for frames of at most max_width x max_height in in_fmt,
 * drawn in out_fmt.  `config` and `userdata` are valid only during the call.
 * `threads` is the most work packets RetroArch will run at once.  Returns
 * NULL to refuse, and RetroArch then runs without the filter.
 */
typedef void *(*softfilter_create_t)(const struct softfilter_config *config, unsigned in_fmt,
                                     unsigned out_fmt, unsigned max_width, unsigned max_height,
                                     unsigned threads, softfilter_simd_mask_t simd, void *userdata);

/* Releases an instance that create() returned. */
typedef void (*softfilter_destroy_t)(void *data);

/* The number of work packets the instance fills each frame, 1 to `threads`. */
typedef unsigned (*softfilter_query_num_threads_t)(void *data);

/* The output size for an input of width x height. */
typedef void (*softfilter_query_output_size_t)(void *data, unsigned *out_width,
                                               unsigned *out_height, unsigned width,
                                               unsigned height);

/*
 * Fills `packets` (query_num_threads() of them) for one frame.  RetroArch
 * then runs each packet, on worker threads when there are several, and waits
 * for all of them before it uses `output`.  Both buffers belong to RetroArch.
 */
typedef void (*softfilter_get_work_packets_t)(void *data, struct softfilter_work_packet *packets,
                                              void *output, size_t output_stride, const void *input,
                                              unsigned width, unsigned height, size_t input_stride);

/* The filter's record, static in the module. */
struct softfilter_implementation {
    softfilter_query_input_formats_t query_input_formats;
    softfilter_query_output_formats_t query_output_formats;
    softfilter_create_t create;
    softfilter_destroy_t destroy;
    softfilter_query_num_threads_t query_num_threads;
    softfilter_query_output_size_t query_output_size;
    softfilter_get_work_packets_t get_work_packets;
    unsigned api_version;    /* SOFTFILTER_API_VERSION */
    const char *ident;       /* shown to the user */
    const char *short_ident; /* what a .filt file's `filter` names */
};

/* The module's one export. */
typedef const struct softfilter_implementation *(*softfilter_get_implementation_t)(
    softfilter_simd_mask_t simd);
#define SOFTFILTER_GET_IMPLEMENTATION_NAME "softfilter_get_implementation"

#ifdef __cplusplus
}
#define SOFTFILTER_STATIC_ASSERT(cond) static_assert(cond, #cond)
#else
#define SOFTFILTER_STATIC_ASSERT(cond) _Static_assert(cond, #cond)
#endif

#define SOFTFILTER_SLOT (sizeof(void *))
SOFTFILTER_STATIC_ASSERT(sizeof(struct softfilter_config) == 7 * SOFTFILTER_SLOT);
SOFTFILTER_STATIC_ASSERT(offsetof(struct softfilter_config, get_hex) == 2 * SOFTFILTER_SLOT);
SOFTFILTER_STATIC_ASSERT(offsetof(struct softfilter_config, free) == 6 * SOFTFILTER_SLOT);
SOFTFILTER_STATIC_ASSERT(sizeof(struct softfilter_work_packet) == 2 * SOFTFILTER_SLOT);
SOFTFILTER_STATIC_ASSERT(offsetof(struct softfilter_implementation, get_work_packets) ==
                         6 * SOFTFILTER_SLOT);
SOFTFILTER_STATIC_ASSERT(offsetof(struct softfilter_implementation, api_version) ==
                         7 * SOFTFILTER_SLOT);
SOFTFILTER_STATIC_ASSERT(offsetof(struct softfilter_implementation, ident) == 8 * SOFTFILTER_SLOT);
SOFTFILTER_STATIC_ASSERT(offsetof(struct softfilter_implementation, short_ident) ==
                         9 * SOFTFILTER_SLOT);
SOFTFILTER_STATIC_ASSERT(sizeof(struct softfilter_implementation) == 10 * SOFTFILTER_SLOT);
#undef SOFTFILTER_SLOT
#undef SOFTFILTER_STATIC_ASSERT

#endif /* SCANLINE50_SOFTFILTER_H */
