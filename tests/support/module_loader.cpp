/*
 * Holds one load reference per object, taken in the constructor and given back by unload() or the
 * destructor; a failed load leaves the handle null, so check loaded() before looking up symbols.
 */
#include "module_loader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32

LoadedModule::LoadedModule(const std::string &path) : handle_(LoadLibraryA(path.c_str())) {}

void *LoadedModule::symbol(const char *name) const {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void *LoadedModule::symbolByOrdinal(unsigned ordinal) const {
    return reinterpret_cast<void *>(
        GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

bool LoadedModule::callEntryPoint(unsigned long reason) const {
    // The handle is the module's base address, so its headers are read in place, and the entry
    // point is an offset from that base.
    auto *base = static_cast<unsigned char *>(handle_);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    using Entry = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);
    const auto entry = reinterpret_cast<Entry>(base + nt->OptionalHeader.AddressOfEntryPoint);
    return entry(static_cast<HINSTANCE>(handle_), reason, nullptr) == TRUE;
}

void LoadedModule::unload() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

bool LoadedModule::IsMapped(const std::string &path) {
    return GetModuleHandleA(path.c_str()) != nullptr;
}

#else

LoadedModule::LoadedModule(const std::string &path)
    : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

void *LoadedModule::symbol(const char *name) const { return dlsym(handle_, name); }

void LoadedModule::unload() {
    if (handle_ != nullptr) dlclose(handle_);
    // Cleared so that a second call or the destructor doesn't release the reference again.
    handle_ = nullptr;
}

bool LoadedModule::IsMapped(const std::string &path) {
    // RTLD_NOLOAD loads nothing, but a hit adds a reference, which must be closed or the module
    // would stay mapped.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

#endif

LoadedModule::~LoadedModule() { unload(); }
