// Loads the built module by path the way a host does: dlopen on Linux,
// LoadLibrary on Windows.
#pragma once

#include <string>

class LoadedModule {
  public:
    explicit LoadedModule(const std::string &path);
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void *symbol(const char *name) const;
    void unload();

    // Whether the module at `path` is mapped into this process.
    static bool IsMapped(const std::string &path);

#ifdef _WIN32
    void *symbolByOrdinal(unsigned ordinal) const;
    // Calls the DLL's entry point directly, as the loader does, with `reason`.
    bool callEntryPoint(unsigned long reason) const;
#endif

  private:
    void *handle_;
};
