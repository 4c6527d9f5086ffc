/*
 * Keeps one dlopen handle, null while nothing is loaded.
 */
#include "DynamicLibrary.h"

#include <dlfcn.h>

bool DynamicLibrary::Load(const std::string &nameOrPath)
{
    // The old library goes first, so its addresses become invalid even if the new load fails.
    Unload();
    FHandle = ::dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char *error = ::dlerror();
        FError = error ? error : "cannot load " + nameOrPath;
    }
    return FHandle != nullptr;
}

void DynamicLibrary::Unload()
{
    if (FHandle)
        ::dlclose(FHandle);
    FHandle = nullptr;
}

void *DynamicLibrary::Symbol(const char *name) const
{
    return FHandle ? ::dlsym(FHandle, name) : nullptr;
}
