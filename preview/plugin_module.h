// Loads a plug-in module by path, as any host does: dlopen, GetInterface,
// then only the record.
#pragma once

#include "filter_interface.h"

#include <string>

class PluginModule {
  public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule &) = delete;
    PluginModule &operator=(const PluginModule &) = delete;

    // On failure returns false with `error` set, such as "no GetInterface
    // export".  A path without a slash names a file in the current folder;
    // the library search path is never consulted.
    bool Load(const std::string &path, std::string &error);
    const FilterInterface &record() const { return *record_; }

  private:
    void *handle_ = nullptr;
    const FilterInterface *record_ = nullptr;
};
