#pragma once
// The maker's optional volume-control library ("libMvVVol.so" beside the executable or on the
// library path). Every entry point is optional: a missing one stays null and is never called.
// Levels cross the boundary as floats 0.0..1.0; the program keeps them as 0..65535.
#include <cstdint>
#include <string>

#include "platform/DynamicLibrary.h"

// The library's calling interface. Device names and identifiers are filled into a buffer of 260
// UTF-16 code units, zero-terminated.
extern "C" {
using TInitVVol = int32_t (*)(uint64_t window, int32_t *context, int32_t volumeMessage, int32_t outDeviceMessage,
                              int32_t inDeviceMessage);
using TKillVVol = void (*)(int32_t *context);
using TSetLevel = void (*)(float level);
using TGetLevel = float (*)();
using TSetMute = void (*)(int32_t mute);
using TGetMute = int32_t (*)();
using TGetDeviceText = void (*)(char16_t *buffer);
}

inline constexpr int VVolContextWords = 9;
inline constexpr int VVolTextLength = 260;

class TVVolLibrary {
public:
    // Loads the library and looks up its entry points; false when it does not load.
    bool Load(const std::string &nameOrPath);
    void Unload();
    bool Loaded() const { return FLibrary.Loaded(); }

    TInitVVol FInitVVol = nullptr;
    TKillVVol FKillVVol = nullptr;
    TSetLevel FSetVolume = nullptr;
    TGetLevel FGetVolume = nullptr;
    TSetMute FSetMute = nullptr;
    TGetMute FGetMute = nullptr;
    TGetDeviceText FGetSelectedInDevName = nullptr;
    TGetDeviceText FGetSelectedOutDevName = nullptr;
    TGetDeviceText FGetSelectedInDevID = nullptr;
    TGetDeviceText FGetSelectedOutDevID = nullptr;
    TSetLevel FSetDeviceOutVolume = nullptr;
    TSetLevel FSetDeviceInVolume = nullptr;
    TGetLevel FGetDeviceOutVolume = nullptr;
    TGetLevel FGetDeviceInVolume = nullptr;

    // A device text from one of the four text entry points (empty when it is missing).
    static std::u16string DeviceText(TGetDeviceText entry);

private:
    DynamicLibrary FLibrary;
};

// A library level 0.0..1.0 as the program's 0..65535: NaN and negative levels give -1 (unknown),
// levels above 1.0 give 65535.
int32_t LevelToVolume(float level);
// The input level a notification carries (0..1000) as 0..65535; negative gives -1.
int32_t InputLevelToVolume(int64_t level);
