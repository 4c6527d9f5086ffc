// The main window's side of the sound card's mixer: opened at start, the playback level applied and
// read back, the card's change notifications, and the commands that open the desktop's volume
// windows.
#include "KIVMainForm.h"

#include "app/MixerLevels.h"
#include "app/VolumeApplets.h"
#include "platform/Mixer.h"

std::function<std::unique_ptr<Mixer>()> TKIVForm::MixerFactory = [] { return OpenAlsaMixer(); };

void TKIVForm::InitMixer()
{
    FMixerLevels = std::make_unique<TMixerLevels>(MixerFactory ? MixerFactory() : nullptr);
    FMixerLevels->FVolumeMaster = FVolumeMaster;
    FMixerLevels->OnLevelsChanged = [this](int32_t, int32_t, int32_t) { MixerControlChange(); };
    if (!FUseVVol)
        FOutVolume = FMixerLevels->ReadOut(FVolumeMaster);
    if (!FUseVVol || FInVolume < 0)
        FInVolume = FMixerLevels->ReadMic();
}

void TKIVForm::MixerControlChange()
{
    if (!FMixerLevels)
        return;
    FMixerLevels->FVolumeMaster = FVolumeMaster;
    const int32_t out = FMixerLevels->ReadOut(FVolumeMaster);
    if (out != -1)
        FOutVolume = out;
    const int32_t in = FMixerLevels->ReadMic();
    if (in != -1)
        FInVolume = in;
    ShowOutVolume();
}

void TKIVForm::ChangeVolumeType(bool master)
{
    FVolumeMaster = master;
    if (FMixerLevels)
        FMixerLevels->FVolumeMaster = master;
    ApplyVolumeHints();
    if (FUseVVol) {
        const TGetLevel get = master ? FVVolLib.FGetDeviceOutVolume : FVVolLib.FGetVolume;
        if (get) {
            const int32_t level = LevelToVolume(get());
            if (level >= 0)
                FOutVolume = level;
        }
    } else if (FMixerLevels) {
        const int32_t level = FMixerLevels->ReadOut(master);
        if (level != -1)
            FOutVolume = level;
    }
    ShowOutVolume();
}

void TKIVForm::ApplyMicVolume(int32_t level, bool fromDialog)
{
    FInVolume = level;
    if (FUseVVol) {
        if (fromDialog && FVVolLib.FSetDeviceInVolume)
            FVVolLib.FSetDeviceInVolume(float(level) / 65535.0f);
    } else if (FMixerLevels && fromDialog) {
        FMixerLevels->ApplyMic(level);
    }
}

void TKIVForm::Playback1Click() { StartVolumeApplet(VolumeApplet::Playback); }

void TKIVForm::Recording1Click() { StartVolumeApplet(VolumeApplet::Recording); }

void TKIVForm::Mixer1Click()
{
    // The programs' own volumes exist only with the volume-control library.
    if (FUseVVol)
        StartVolumeApplet(VolumeApplet::Mixer);
}
