#pragma once
// The mixer component: volume, mute and peak of a playback or recording line, as the window and
// the settings dialog use them, over the platform's mixer. Dest is a destination (0 playback,
// 1 recording), Conn one of its source lines or -1 for the destination line itself. A level of
// -1 means "unknown" when read and "leave alone" when written.
#include "platform/Mixer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TAudioMixer {
public:
    explicit TAudioMixer(std::unique_ptr<Mixer> device);

    bool IsOpen() const { return FDevice && FDevice->IsOpen(); }
    int NumberOfLine() const { return IsOpen() ? FDevice->DestinationCount() : 0; }
    std::string ProductName() const { return IsOpen() ? FDevice->ProductName() : std::string(); }
    Mixer *Device() const { return FDevice.get(); }

    struct Volume {
        int32_t L = -1, R = -1, M = -1;
        bool Stereo = false, VolDisabled = false, MuteDisabled = false;
        int32_t MuteIsSelect = -1; // 1: M is a mute switch (1 muted), 2: M is the source's selection (1 chosen)
    };
    bool GetVolume(int dest, int conn, Volume &out) const;
    bool SetVolume(int dest, int conn, int32_t L, int32_t R, int32_t M);
    bool GetMute(int dest, int conn, bool &mute) const;
    bool SetMute(int dest, int conn, bool mute);
    bool GetPeak(int dest, int conn, int32_t &L, int32_t &R) const;

    // Index of the first connection of dest whose upper-cased name contains word, else fallback.
    int FindConnection(int dest, const std::string &word, int fallback) const;

    // Called when any control changed.
    std::function<void()> OnControlChange;

private:
    bool HasLine(int dest, int conn, MixerLineInfo &line) const;
    // The destination's first selector (mixer or multiplexer) control, or -1.
    int Selector(int dest, MixerControlInfo &info) const;
    std::unique_ptr<Mixer> FDevice;
};
