/* Preloaded into RetroArch so that a test decides how many threads it offers
 * a video filter. RetroArch 1.14 offers sysconf(_SC_NPROCESSORS_ONLN), the
 * machine's online CPU count, which an affinity mask (taskset) does not
 * change; with SCANLINE50_OFFERED_CPUS set, that query answers its value. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

long sysconf(int name) {
    const char *offered = getenv("SCANLINE50_OFFERED_CPUS");
    if (name == _SC_NPROCESSORS_ONLN && offered) return strtol(offered, NULL, 10);

    long (*next_sysconf)(int);
    void *symbol = dlsym(RTLD_NEXT, "sysconf");
    memcpy(&next_sysconf, &symbol, sizeof(next_sysconf));
    return next_sysconf(name);
}
