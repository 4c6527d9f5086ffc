/*
 * Reads and sets the volume, mute and peak of mixer lines by searching a line's control list for a
 * control of the wanted type. A source line without a mute switch is muted through the
 * destination's selector, whose value list has one entry per source. The line is fetched afresh on
 * each call, so nothing about it is cached between calls. HasLine guards the accessors, which
 * makes them fail quietly while the device is absent or closed.
 */
#include "AMixer.h"

#include <algorithm>
#include <cctype>

// A null device is accepted and leaves the mixer permanently closed.
TAudioMixer::TAudioMixer(std::unique_ptr<Mixer> device, int mixerId) : FDevice(std::move(device)), FMixerId(mixerId)
{
    if (!FDevice)
        return;
    // The callbacks are tested when an event arrives, so handlers can be set or replaced after
    // construction. The lambdas hold this pointer, so the object must stay at its address while
    // the device can call.
    FDevice->SetOnControlChange([this] {
        if (OnControlChange)
            OnControlChange();
    });
    FDevice->SetOnLineChange([this](int dest, int conn) {
        if (OnLineChange)
            OnLineChange(dest, conn);
    });
}

std::string TAudioMixer::Manufacturer() const
{
    if (!IsOpen())
        return {};
    const std::string maker = FDevice->Caps().Manufacturer;
    return maker.empty() ? std::string("Unknown") : maker;
}

bool TAudioMixer::HasLine(int dest, int conn, MixerLineInfo &line) const
{
    return IsOpen() && FDevice->Line(dest, conn, line);
}

// The result indexes the destination line's controls, so it is used in Read and Write together
// with connection -1. Without a selector, info is left untouched.
int TAudioMixer::Selector(int dest, MixerControlInfo &info) const
{
    MixerLineInfo line;
    if (!HasLine(dest, -1, line))
        return -1;
    for (size_t i = 0; i < line.controls.size(); ++i) {
        const MixerControlType t = line.controls[i].type;
        if (t == MixerControlType::Mixer || t == MixerControlType::Mux) {
            info = line.controls[i];
            return int(i);
        }
    }
    return -1;
}

// True means that the line exists; whether a level or mute was found shows in the -1 values and
// the disabled flags.
bool TAudioMixer::GetVolume(int dest, int conn, Volume &out) const
{
    if (!IsOpen())
        return false;
    out.Stereo = false;
    out.MuteIsSelect = -1;
    MixerLineInfo line;
    if (!HasLine(dest, conn, line))
        return false;
    out.L = out.R = out.M = -1;
    bool volumeSeen = false, muteSeen = false;
    for (size_t i = 0; i < line.controls.size() && (out.L == -1 || out.M == -1); ++i) {
        const MixerControlInfo &c = line.controls[i];
        if (c.multiple || (c.type != MixerControlType::Volume && c.type != MixerControlType::Mute))
            continue;
        // The first control of each type that can be read decides, even a disabled one. A disabled
        // one leaves its level at -1 and the loop running, so without the flags a later control
        // would replace it. A failed read sets no flag, and the next control gets its chance.
        if ((c.type == MixerControlType::Volume && volumeSeen) || (c.type == MixerControlType::Mute && muteSeen))
            continue;
        std::vector<int32_t> values;
        if (!FDevice->Read(dest, conn, int(i), values) || values.empty())
            continue;
        if (c.type == MixerControlType::Volume) {
            volumeSeen = true;
            out.VolDisabled = c.disabled;
            if (!c.disabled) {
                out.L = values[0];
                // A uniform control holds one value for all channels: the right channel is the left.
                out.R = values.size() > 1 ? values[1] : values[0];
                // Taken from the line, not from the number of values: a uniform control on a
                // two-channel line still reports stereo, with L equal to R.
                out.Stereo = line.channels > 1;
            }
        } else {
            muteSeen = true;
            out.MuteDisabled = c.disabled;
            if (!c.disabled) {
                out.MuteIsSelect = 1;
                out.M = values[0] != 0 ? 1 : 0;
            }
        }
    }
    // M now has the opposite sense: with selector values 0, 1, 0, connection 1 gives M = 1,
    // meaning chosen, and MuteIsSelect = 2 tells the caller so.
    if (out.M == -1 && conn != -1) {
        MixerControlInfo sel;
        const int index = Selector(dest, sel);
        std::vector<int32_t> values;
        if (index >= 0 && conn < sel.items && FDevice->Read(dest, -1, index, values) && size_t(conn) < values.size()) {
            out.MuteIsSelect = 2;
            out.M = values[size_t(conn)];
        }
    }
    if (out.L == -1)
        out.VolDisabled = true;
    if (out.M == -1)
        out.MuteDisabled = true;
    return true;
}

// M goes out in the sense GetVolume reported: 1 mutes on a switch but chooses the source on a
// selector.
bool TAudioMixer::SetVolume(int dest, int conn, int32_t L, int32_t R, int32_t M)
{
    MixerLineInfo line;
    if (!HasLine(dest, conn, line))
        return false;
    // A level of -1 counts as done from the start, so its control is never written.
    bool volumeDone = L == -1, muteDone = M == -1;
    for (size_t i = 0; i < line.controls.size() && (!volumeDone || !muteDone); ++i) {
        const MixerControlInfo &c = line.controls[i];
        if (c.multiple)
            continue;
        if (c.type == MixerControlType::Volume && !volumeDone) {
            // With L = 300 and R = -1, a two-channel control gets 300, 300; a uniform or mono one
            // gets the single value 300.
            std::vector<int32_t> values{L};
            if (!c.uniform && line.channels > 1)
                values.push_back(R == -1 ? L : R);
            FDevice->Write(dest, conn, int(i), values);
            volumeDone = true;
        } else if (c.type == MixerControlType::Mute && !muteDone) {
            FDevice->Write(dest, conn, int(i), std::vector<int32_t>(c.uniform ? 1 : size_t(line.channels), M));
            muteDone = true;
        }
    }
    if (!muteDone && conn != -1) {
        MixerControlInfo sel;
        const int index = Selector(dest, sel);
        std::vector<int32_t> values;
        // The source must be one of the selector's items.
        if (index >= 0 && conn < sel.items && FDevice->Read(dest, -1, index, values) && size_t(conn) < values.size()) {
            // A multiplexer has one source chosen at a time, so the old choice is cleared first.
            // Choosing source 2 turns 1, 0, 0 into 0, 0, 1; a mixer selector would become 1, 0, 1.
            if (sel.type == MixerControlType::Mux)
                std::fill(values.begin(), values.end(), 0);
            values[size_t(conn)] = M;
            FDevice->Write(dest, -1, index, values);
        }
    }
    return true;
}

// The output is false on failure too, so only the return value tells an audible line from an
// unknown one.
bool TAudioMixer::GetMute(int dest, int conn, bool &mute) const
{
    mute = false;
    MixerLineInfo line;
    if (!HasLine(dest, conn, line))
        return false;
    for (size_t i = 0; i < line.controls.size(); ++i)
        if (line.controls[i].type == MixerControlType::Mute) {
            std::vector<int32_t> values;
            if (!FDevice->Read(dest, conn, int(i), values) || values.empty())
                return false;
            mute = values[0] == 1;
            return true;
        }
    if (conn == -1)
        return false;
    MixerControlInfo sel;
    const int index = Selector(dest, sel);
    std::vector<int32_t> values;
    if (index < 0 || conn >= sel.items || !FDevice->Read(dest, -1, index, values) || size_t(conn) >= values.size())
        return false;
    // A source that is not selected is not heard: it counts as muted.
    mute = values[size_t(conn)] == 0;
    return true;
}

bool TAudioMixer::SetMute(int dest, int conn, bool mute)
{
    MixerLineInfo line;
    if (!HasLine(dest, conn, line))
        return false;
    for (size_t i = 0; i < line.controls.size(); ++i)
        if (line.controls[i].type == MixerControlType::Mute)
            return FDevice->Write(dest, conn, int(i),
                                  std::vector<int32_t>(line.controls[i].uniform ? 1 : size_t(line.channels), mute ? 1 : 0));
    if (conn == -1)
        return false;
    MixerControlInfo sel;
    const int index = Selector(dest, sel);
    std::vector<int32_t> values;
    if (index < 0 || conn >= sel.items || !FDevice->Read(dest, -1, index, values) || size_t(conn) >= values.size())
        return false;
    if (sel.type == MixerControlType::Mux) {
        // One source of a multiplexer is always chosen: unmuting chooses this one; muting the
        // chosen one cannot be done here.
        if (mute)
            return values[size_t(conn)] == 0;
        std::fill(values.begin(), values.end(), 0);
    }
    // Selector entries run opposite to mute: 0 silences the source and 1 lets it through. The
    // other entries of a mixer selector go back as they were read.
    values[size_t(conn)] = mute ? 0 : 1;
    return FDevice->Write(dest, -1, index, values);
}

bool TAudioMixer::GetPeak(int dest, int conn, int32_t &L, int32_t &R) const
{
    L = R = 0;
    MixerLineInfo line;
    if (!HasLine(dest, conn, line))
        return false;
    for (size_t i = 0; i < line.controls.size(); ++i)
        if (line.controls[i].type == MixerControlType::Meter) {
            std::vector<int32_t> values;
            if (!FDevice->Read(dest, conn, int(i), values) || values.empty())
                return false;
            L = values[0];
            // The right peak is separate only on a line with exactly two channels: values 40 and
            // 55 give L = 40, R = 55 there, but 40 for both on a six-channel line.
            R = line.channels == 2 && values.size() > 1 ? values[1] : values[0];
            return true;
        }
    return false;
}

// Only the line's name is upper-cased, so word must be given in capitals: MIC finds "Microphone",
// Mic does not. The lowest matching index wins, and a line that cannot be read ends the search
// with the fallback.
int TAudioMixer::FindConnection(int dest, const std::string &word, int fallback) const
{
    MixerLineInfo destLine;
    if (!HasLine(dest, -1, destLine))
        return fallback;
    for (int i = 0; i < destLine.connections; ++i) {
        MixerLineInfo line;
        if (!FDevice->Line(dest, i, line))
            return fallback;
        std::string upper = line.name;
        // The unsigned char parameter matters: toupper is undefined for negative values, which
        // plain char can give for non-ASCII letters.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (upper.find(word) != std::string::npos)
            return i;
    }
    return fallback;
}
