#pragma once
// A shared library loaded at run time; symbols are looked up by name. Unloaded on destruction.
#include <string>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Unload(); }
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;

    // Loads by path, or by bare name through the system's library search; false when it fails.
    bool Load(const std::string &nameOrPath);
    void Unload();
    bool Loaded() const { return FHandle != nullptr; }
    // The symbol's address, or nullptr when the library is not loaded or lacks it.
    void *Symbol(const char *name) const;
    // The loader's last error text.
    const std::string &Error() const { return FError; }

    template <typename F> F Function(const char *name) const { return reinterpret_cast<F>(Symbol(name)); }
    // Fills slot with the named function; false when the library lacks it. A program that loads
    // a library on first use takes every function it calls this way and uses none unless it
    // got them all.
    template <typename F> bool Take(F &slot, const char *name) const
    {
        slot = Function<F>(name);
        return slot != nullptr;
    }

private:
    void *FHandle = nullptr;
    std::string FError;
};
