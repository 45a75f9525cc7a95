/* The least a host's file holds: one of the headers, and nothing it needs
   besides. */
#include "filter_interface.h"
#include "softfilter.h"

/* Again, as a host's own headers may include them: the guards make this
   empty. */
#include "filter_interface.h"
#include "softfilter.h"
