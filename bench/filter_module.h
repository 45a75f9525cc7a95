// The built 16-bit module, loaded by path once, as a host loads it.
#pragma once

#include "filter_interface.h"

// Exits the program with a message if the module does not load.
const FilterInterface &FilterModule();
