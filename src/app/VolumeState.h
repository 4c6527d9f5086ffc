#pragma once
// The main window's link to the volume controls: the sound card's mixer levels, and the volume-control library: the library, its context, whether it is
// in use, and the volumes and device names it last reported.
#include <cstdint>
#include <memory>
#include <string>

#include "app/MixerLevels.h"
#include "app/VVolLibrary.h"

struct TVolumeState {
    std::unique_ptr<TMixerLevels> FMixerLevels; // the sound card's mixer lines, when one was found
    TVVolLibrary FVVolLib;
    int32_t FVVolContext[VVolContextWords] = {};
    bool FUseVVol = false;
    int32_t FOutVolume = -1; // 0..65535, -1 = not yet read
    int32_t FInVolume = -1;
    std::u16string FOutDeviceName, FInDeviceName;
};
