/*
 * Loads the module on the first call and keeps it for the whole run.
 */
#include "filter_module.h"

#include <cstdio>
#include <cstdlib>

#include "module_loader.h"

const FilterInterface &FilterModule() {
    // Static like the record, which points into the module and needs it to stay loaded.
    static LoadedModule module(SCANLINE50_MODULE_PATH);
    static const FilterInterface *record = [] {
        if (!module.loaded()) {
            std::fprintf(stderr, "cannot load %s\n", SCANLINE50_MODULE_PATH);
            std::exit(1);
        }
        const auto getInterface =
            reinterpret_cast<GetInterfaceFn>(module.symbol(FILTER_GET_INTERFACE_NAME));
        return getInterface();
    }();
    return *record;
}
