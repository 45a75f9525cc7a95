/* The least a host's file holds: the public header, and nothing it needs
   besides. */
#include "filter_interface.h"

/* Again, as a host's own headers may include it: the guard makes this empty. */
#include "filter_interface.h"
