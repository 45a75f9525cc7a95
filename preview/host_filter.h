// Draws a frame through a loaded plug-in's record, as a host does.
#pragma once

#include "filter_interface.h"
#include "frame16.h"

#include <string>

// Sets the layout, asks the record for the output size and has Blit draw the
// whole frame.  False with `error` set if the record's sizes are not the
// doubled ones, which Blit writes.  Throws std::bad_alloc if the output does
// not fit in memory.
bool FilterFrame(const FilterInterface &filter, const PixelLayout &layout, const Frame16 &source,
                 Frame16 &output, std::string &error);
