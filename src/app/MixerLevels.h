#pragma once
// The recorder's two levels on the mixer: the playback level (master line or wave connection of
// destination 0) and the microphone level (its connection of destination 1), the lines found
// once by name, and the microphone slider kept in step with the card: a move by the user is
// written to the card, a change reported by the card only moves the slider.
#include "app/AMixer.h"

#include <QPointer>
#include <cstdint>
#include <functional>

class QAbstractSlider;

class TMixerLevels {
public:
    explicit TMixerLevels(std::unique_ptr<::Mixer> device);

    TAudioMixer Audio;
    int FMixerMasterLine = -1;
    int FMixerWaveLine = -1;
    int FMixerMicLine = 0;

    // The wave connection ("WAVE" anywhere in the name, any case; else -1, the line itself) and
    // the microphone connection ("MIC"; else 0).
    void FindLines();
    int OutLine(bool master) const { return master ? FMixerMasterLine : FMixerWaveLine; }
    // L of the playback or microphone line, -1 when unknown; mute gets the microphone's M.
    int32_t ReadOut(bool master) const;
    int32_t ReadMic(int32_t *mute = nullptr) const;
    // Both channels get the level; mute stays as it is.
    bool ApplyOut(int32_t level, bool master);
    bool ApplyMic(int32_t level);

    // The slider whose user moves set the microphone level, and which follows the card.
    void BindMicSlider(QAbstractSlider *slider);
    // Moves the bound slider to the level without writing it back.
    void ShowMic(int32_t level);
    // Called after any control changed, with the levels read back (-1 when unknown).
    std::function<void(int32_t out, int32_t in, int32_t micMute)> OnLevelsChanged;
    bool FVolumeMaster = false;

private:
    void ControlChange();
    QPointer<QAbstractSlider> FMicSlider;
};
