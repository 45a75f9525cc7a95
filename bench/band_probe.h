// The RetroArch module's band drawing at its default brightness, with the
// choice between cached and streamed stores taken away from it: a filter of
// the benchmark's own, so that the band sweep can time both kinds of store at
// every band count and frame size.
#pragma once

#include "softfilter.h"

// Every instance draws in as many bands as it is offered threads.
const softfilter_implementation &BandProbe(bool streams);
