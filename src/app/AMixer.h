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
    // The mixer device number mixerId of the system (0 the default one).
    explicit TAudioMixer(std::unique_ptr<Mixer> device, int mixerId = 0);

    bool IsOpen() const { return FDevice && FDevice->IsOpen(); }
    Mixer *Device() const { return FDevice.get(); }

    // What the open mixer tells about its card (empty texts and 0 while closed).
    int NumberOfLine() const { return IsOpen() ? FDevice->DestinationCount() : 0; }
    std::string ProductName() const { return IsOpen() ? FDevice->Caps().ProductName : std::string(); }
    // The driver's maker; "Unknown" when the card does not say.
    std::string Manufacturer() const;
    uint32_t DriverVersion() const { return IsOpen() ? FDevice->Caps().DriverVersion : 0; }
    int ProductId() const { return IsOpen() ? FDevice->Caps().ProductId : 0; }
    // The device number of the open mixer; -1 while closed.
    int MixerId() const { return IsOpen() ? FMixerId : -1; }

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
    // Called when a line came, went or changed what it offers: its destination and connection
    // (-1 the destination line; dest -1 for a line that went).
    std::function<void(int dest, int conn)> OnLineChange;

private:
    bool HasLine(int dest, int conn, MixerLineInfo &line) const;
    // The destination's first selector (mixer or multiplexer) control, or -1.
    int Selector(int dest, MixerControlInfo &info) const;
    std::unique_ptr<Mixer> FDevice;
    int FMixerId = 0;
};
