#include "MixerLevels.h"

#include <QAbstractSlider>
#include <QSignalBlocker>

TMixerLevels::TMixerLevels(std::unique_ptr<::Mixer> device) : Audio(std::move(device))
{
    FindLines();
    Audio.OnControlChange = [this] { ControlChange(); };
}

void TMixerLevels::FindLines()
{
    FMixerMasterLine = -1;
    FMixerWaveLine = Audio.FindConnection(0, "WAVE", -1);
    // Without any recording source (a sound server's mixer has only its capture line) the
    // microphone level is the capture line's own.
    MixerLineInfo capture;
    const bool sources = Audio.Device() && Audio.IsOpen() && Audio.Device()->Line(1, -1, capture) && capture.connections > 0;
    FMixerMicLine = Audio.FindConnection(1, "MIC", sources ? 0 : -1);
}

int32_t TMixerLevels::ReadOut(bool master) const
{
    TAudioMixer::Volume v;
    return Audio.GetVolume(0, OutLine(master), v) ? v.L : -1;
}

int32_t TMixerLevels::ReadMic(int32_t *mute) const
{
    TAudioMixer::Volume v;
    const bool ok = Audio.GetVolume(1, FMixerMicLine, v);
    if (mute)
        *mute = ok ? v.M : -1;
    return ok ? v.L : -1;
}

bool TMixerLevels::ApplyOut(int32_t level, bool master) { return Audio.SetVolume(0, OutLine(master), level, -1, -1); }

bool TMixerLevels::ApplyMic(int32_t level) { return Audio.SetVolume(1, FMixerMicLine, level, -1, -1); }

void TMixerLevels::BindMicSlider(QAbstractSlider *slider)
{
    FMicSlider = slider;
    if (!slider)
        return;
    // Only changes by the user reach the card: ShowMic moves the slider with its signals blocked.
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [this](int value) { ApplyMic(value); });
}

void TMixerLevels::ShowMic(int32_t level)
{
    if (!FMicSlider || level < 0)
        return;
    const QSignalBlocker quiet(FMicSlider.data());
    FMicSlider->setValue(level);
}

void TMixerLevels::ControlChange()
{
    int32_t mute = -1;
    const int32_t out = ReadOut(FVolumeMaster);
    const int32_t in = ReadMic(&mute);
    ShowMic(in);
    if (OnLevelsChanged)
        OnLevelsChanged(out, in, mute);
}
