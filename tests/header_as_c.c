/* The public header must stand alone in a C translation unit. */
#include "filter_interface.h"

size_t FilterInterfaceSizeInC(void) { return sizeof(FilterInterface); }
