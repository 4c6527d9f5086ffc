/*
 * Binds the volume library's functions to typed pointers and converts its levels to the program's
 * integers. Load drops the former binding first, and a failed load leaves the pointers null. Since
 * single functions may be missing even after a successful load, callers test the pointer they
 * need, not just Loaded.
 */
#include "VVolLibrary.h"

#include <cmath>

bool TVVolLibrary::Load(const std::string &nameOrPath)
{
    Unload();
    if (!FLibrary.Load(nameOrPath))
        return false;
    FInitVVol = FLibrary.Function<TInitVVol>("InitVVol");
    FKillVVol = FLibrary.Function<TKillVVol>("KillVVol");
    FSetVolume = FLibrary.Function<TSetLevel>("SetVolume");
    FGetVolume = FLibrary.Function<TGetLevel>("GetVolume");
    FSetMute = FLibrary.Function<TSetMute>("SetMute");
    FGetMute = FLibrary.Function<TGetMute>("GetMute");
    FGetSelectedInDevName = FLibrary.Function<TGetDeviceText>("GetSelectedInDevName");
    FGetSelectedOutDevName = FLibrary.Function<TGetDeviceText>("GetSelectedOutDevName");
    FGetSelectedInDevID = FLibrary.Function<TGetDeviceText>("GetSelectedInDevID");
    FGetSelectedOutDevID = FLibrary.Function<TGetDeviceText>("GetSelectedOutDevID");
    FSetDeviceOutVolume = FLibrary.Function<TSetLevel>("SetDeviceOutVolume");
    FSetDeviceInVolume = FLibrary.Function<TSetLevel>("SetDeviceInVolume");
    FGetDeviceOutVolume = FLibrary.Function<TGetLevel>("GetDeviceOutVolume");
    FGetDeviceInVolume = FLibrary.Function<TGetLevel>("GetDeviceInVolume");
    return true;
}

void TVVolLibrary::Unload()
{
    // The pointers lead into the library's code, so they are cleared before it is unloaded.
    FInitVVol = nullptr;
    FKillVVol = nullptr;
    FSetVolume = FSetDeviceOutVolume = FSetDeviceInVolume = nullptr;
    FGetVolume = FGetDeviceOutVolume = FGetDeviceInVolume = nullptr;
    FSetMute = nullptr;
    FGetMute = nullptr;
    FGetSelectedInDevName = FGetSelectedOutDevName = FGetSelectedInDevID = FGetSelectedOutDevID = nullptr;
    FLibrary.Unload();
}

std::u16string TVVolLibrary::DeviceText(TGetDeviceText entry)
{
    if (!entry)
        return {};
    // One unit longer than the text length, so index 260 is always there for the terminator.
    char16_t buffer[VVolTextLength + 1] = {};
    entry(buffer);
    buffer[VVolTextLength] = 0; // a library that forgets the terminator cannot run us off the end
    return std::u16string(buffer);
}

int32_t LevelToVolume(float level)
{
    // NaN would pass both range checks and reach the cast, which is undefined for it.
    if (std::isnan(level) || level < 0.0f)
        return -1;
    if (level >= 1.0f)
        return 65535;
    return static_cast<int32_t>(level * 65535.0f);
}

int32_t InputLevelToVolume(int64_t level)
{
    if (level < 0)
        return -1;
    if (level > 1000)
        level = 1000;
    // Multiplied before dividing to keep the fraction: 500 gives 32767500 / 1000 = 32767, while
    // 500 / 1000 first would give 0.
    return static_cast<int32_t>(level * 65535 / 1000);
}
