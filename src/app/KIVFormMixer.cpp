// The main window's side of the sound card's mixer: opened at start, the playback level applied and
// read back, the card's change notifications, and the commands that open the desktop's volume
// windows.
#include "KIVMainForm.h"

#include "app/MixerLevels.h"
#include "app/ModalBoxes.h"
#include "app/QxSettingsForm.h"
#include "app/VolumeApplets.h"
#include "platform/Dialogs.h"
#include "platform/Mixer.h"

namespace {
// Opens a desktop volume window; when none can be started the user is told why.
void OpenVolumeWindow(TKIVForm &form, VolumeApplet applet)
{
    // An empty text means a window was started; otherwise the text itself is what the box shows.
    const QString failure = StartVolumeApplet(applet);
    if (!failure.isEmpty())
        RunModalBox(form, [&] {
            return Dialogs::MessageBox(&form, failure, QStringLiteral("Volume Control"), mbOK, TMsgDlgType::mtWarning);
        });
}
} // namespace

// InitMixer calls this once per run of its own, so a replacement counts only if set before then.
// An empty function is allowed and gives TMixerLevels a null mixer.
std::function<std::unique_ptr<Mixer>()> TKIVForm::MixerFactory = [] { return OpenAlsaMixer(); };

void TKIVForm::InitMixer()
{
    Volume.FMixerLevels = std::make_unique<TMixerLevels>(MixerFactory ? MixerFactory() : nullptr);
    Volume.FMixerLevels->FVolumeMaster = Settings.FVolumeMaster;
    // The three reported levels are dropped: MixerControlChange reads them again under the
    // playback type set at that moment.
    Volume.FMixerLevels->OnLevelsChanged = [this](int32_t, int32_t, int32_t) { MixerControlChange(); };
    if (!Volume.FUseVVol)
        Volume.FOutVolume = Volume.FMixerLevels->ReadOut(Settings.FVolumeMaster);
    // With FUseVVol set, a microphone level already held is kept, and the card is read only while
    // it is negative.
    if (!Volume.FUseVVol || Volume.FInVolume < 0)
        Volume.FInVolume = Volume.FMixerLevels->ReadMic();
}

void TKIVForm::MixerControlChange()
{
    if (!Volume.FMixerLevels)
        return;
    Volume.FMixerLevels->FVolumeMaster = Settings.FVolumeMaster;
    const int32_t out = Volume.FMixerLevels->ReadOut(Settings.FVolumeMaster);
    // -1 means no level was read, so the last known one stays on show.
    if (out != -1)
        Volume.FOutVolume = out;
    // Stays -1 for ShowMicLevel when ReadMic leaves it unset.
    int32_t mute = -1;
    const int32_t in = Volume.FMixerLevels->ReadMic(&mute);
    if (in != -1)
        Volume.FInVolume = in;
    ShowOutVolume();
    if (QxSettingsForm)
        QxSettingsForm->ShowMicLevel(Volume.FInVolume, mute);
}

// Stores the new type in the settings and the mixer before reading, so the level shown belongs to
// that type. Nothing is written to the settings store here.
void TKIVForm::ChangeVolumeType(bool master)
{
    Settings.FVolumeMaster = master;
    if (Volume.FMixerLevels)
        Volume.FMixerLevels->FVolumeMaster = master;
    ApplyVolumeHints(true);
    if (Volume.FUseVVol) {
        const TGetLevel get = master ? Volume.FVVolLib.FGetDeviceOutVolume : Volume.FVVolLib.FGetVolume;
        // The library's function pointer may be null; FOutVolume then keeps its value.
        if (get) {
            const int32_t level = LevelToVolume(get());
            if (level >= 0)
                Volume.FOutVolume = level;
        }
    } else if (Volume.FMixerLevels) {
        const int32_t level = Volume.FMixerLevels->ReadOut(master);
        if (level != -1)
            Volume.FOutVolume = level;
    }
    ShowOutVolume();
}

// The level is always remembered, but reaches the device or mixer only when fromDialog is true.
void TKIVForm::ApplyMicVolume(int32_t level, bool fromDialog)
{
    Volume.FInVolume = level;
    if (Volume.FUseVVol) {
        // Scales 0..65535 to 0..1: 13107 becomes 0.2, 65535 becomes 1.0.
        if (fromDialog && Volume.FVVolLib.FSetDeviceInVolume)
            Volume.FVVolLib.FSetDeviceInVolume(float(level) / 65535.0f);
    } else if (Volume.FMixerLevels && fromDialog) {
        Volume.FMixerLevels->ApplyMic(level);
    }
}

void TKIVForm::Playback1Click() { OpenVolumeWindow(*this, VolumeApplet::Playback); }

void TKIVForm::Recording1Click() { OpenVolumeWindow(*this, VolumeApplet::Recording); }

void TKIVForm::Mixer1Click()
{
    // The programs' own volumes exist only with the volume-control library.
    if (Volume.FUseVVol)
        OpenVolumeWindow(*this, VolumeApplet::Mixer);
}
