/*
 * Runs one frame through the record in order: format, output size, buffer, then Blit.
 */
#include "host_filter.h"

#include "checked_size.h"

bool FilterFrame(const FilterInterface &filter, const PixelLayout &layout, const Frame16 &source,
                 Frame16 &output, std::string &error) {
    filter.SetFormat(0, layout.formatFlag);
    output.width = filter.OutputWidth(source.width);
    output.height = filter.OutputHeight(source.height);
    // Blit reports no errors, so sizes are checked first: a width of 70000 keeps only its low 16
    // bits, comes back as 8928 and is refused.
    if (output.width != 2 * source.width || output.height != 2 * source.height) {
        error = "the plug-in sizes a " + std::to_string(source.width) + " x " +
                std::to_string(source.height) + " frame as " + std::to_string(output.width) +
                " x " + std::to_string(output.height);
        return false;
    }
    output.pixels.resize(PictureElements(output.width, output.height, sizeof(uint16_t)));
    // The source pitch counts pixels, the destination pitch bytes, hence the doubling.
    filter.Blit(source.width, source.height, source.pixels.data(),
                static_cast<int32_t>(source.width), output.pixels.data(), output.width * 2);
    return true;
}
