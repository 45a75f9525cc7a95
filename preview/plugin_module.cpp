/*
 * Opens a plug-in, asks its exported function for the interface record and checks that record
 * before publishing it. Load sets record_ only once every check has passed, so record() may be
 * called only after Load returns true. The object owns the handle, and the record must not be used
 * after it is destroyed.
 */
#include "plugin_module.h"

#include <dlfcn.h>

#include <cstdio>

PluginModule::~PluginModule() {
    if (handle_) dlclose(handle_);
}

bool PluginModule::Load(const std::string &path, std::string &error) {
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here, with a reason from dlerror, instead of at
    // its first call.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error = std::string("not a loadable module: ") + dlerror();
        return false;
    }
    auto getInterface = reinterpret_cast<GetInterfaceFn>(dlsym(handle_, FILTER_GET_INTERFACE_NAME));
    if (!getInterface) {
        error = "no " FILTER_GET_INTERFACE_NAME " export";
        return false;
    }
    const FilterInterface *record = getInterface();
    if (!record) {
        error = FILTER_GET_INTERFACE_NAME " returned no record";
        return false;
    }
    // Checked before the entries are read, since they mean something only in the expected
    // interface.
    if (record->InterfaceWord != FILTER_INTERFACE_WORD) {
        char text[64];
        std::snprintf(text, sizeof text, "interface word 0x%08X, expected 0x%08X",
                      record->InterfaceWord, FILTER_INTERFACE_WORD);
        error = text;
        return false;
    }
    const char *missing = !record->SetFormat      ? "SetFormat"
                          : !record->OutputWidth  ? "OutputWidth"
                          : !record->OutputHeight ? "OutputHeight"
                          : !record->Blit         ? "Blit"
                                                  : nullptr;
    if (missing) {
        error = std::string("record has no ") + missing + " entry";
        return false;
    }
    record_ = record;
    return true;
}
