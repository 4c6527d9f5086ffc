// The main window's side of the optional volume-control library: binding it at start, its three
// notifications, and releasing it at the end.
#include "KIVMainForm.h"

#include <QAction>

#include "app/MixerLevels.h"
#include "app/QxSettingsForm.h"
#include "skins/ProControls.h"
#include "skins/VolumeGauge.h"

void TKIVForm::InitVolumeLibrary(const std::string &path)
{
    // The "Mixer" items open the programs' own volumes, which only the library offers: they are
    // shown exactly while it is in use, however binding it ends.
    struct MixerItems {
        TKIVForm &form;
        ~MixerItems()
        {
            for (const char *name : {"Mixer1", "Mixer2"})
                if (auto *item = form.findChild<QAction *>(QLatin1String(name)))
                    item->setVisible(form.Volume.FUseVVol);
        }
    } mixerItems{*this};
    std::fill(std::begin(Volume.FVVolContext), std::end(Volume.FVVolContext), 0);
    Volume.FUseVVol = false;
    bool loaded = false;
    if (!path.empty())
        loaded = Volume.FVVolLib.Load(path);
    else
        loaded = (FileExists(FProgramFolder + "libMvVVol.so") && Volume.FVVolLib.Load(FProgramFolder + "libMvVVol.so")) ||
                 Volume.FVVolLib.Load("libMvVVol.so");
    if (!loaded || !Volume.FVVolLib.FInitVVol)
        return;
    const uint64_t window = StrToInt64Def(HandleText(), 0);
    try {
        Volume.FUseVVol = Volume.FVVolLib.FInitVVol(window, Volume.FVVolContext, WM_VOLUMECHANGED, WM_OUTDEVICECHANGED, WM_INDEVICECHANGED) != 0;
    } catch (...) {
        Volume.FUseVVol = false;
    }
    if (!Volume.FUseVVol)
        return;
    // The output volume arrives with the library's first notification; the input volume is
    // asked for once now (a negative level leaves it unknown).
    Volume.FOutVolume = 0;
    if (Volume.FVVolLib.FGetDeviceInVolume)
        Volume.FInVolume = LevelToVolume(Volume.FVVolLib.FGetDeviceInVolume());
}

void TKIVForm::ReleaseVolumeLibrary()
{
    if (Volume.FVVolContext[0] != 0 && Volume.FVVolLib.FKillVVol)
        Volume.FVVolLib.FKillVVol(Volume.FVVolContext);
    Volume.FVVolLib.Unload();
    Volume.FUseVVol = false;
}

void TKIVForm::WMVolumeChanged()
{
    if (!Volume.FUseVVol || Settings.FVolumeMaster || !Volume.FVVolLib.FGetVolume)
        return;
    Volume.FOutVolume = LevelToVolume(Volume.FVVolLib.FGetVolume());
    ShowOutVolume();
}

void TKIVForm::WMOutDeviceChanged()
{
    if (!Volume.FUseVVol || !Settings.FVolumeMaster)
        return;
    if (Volume.FVVolLib.FGetDeviceOutVolume) {
        Volume.FOutVolume = LevelToVolume(Volume.FVVolLib.FGetDeviceOutVolume());
        ShowOutVolume();
    }
    Volume.FOutDeviceName = TVVolLibrary::DeviceText(Volume.FVVolLib.FGetSelectedOutDevName);
    if (QxSettingsForm)
        QxSettingsForm->ShowOutDeviceName(Volume.FOutDeviceName);
}

void TKIVForm::WMInDeviceChanged(int64_t level)
{
    if (!Volume.FUseVVol)
        return;
    Volume.FInVolume = InputLevelToVolume(level);
    Volume.FInDeviceName = TVVolLibrary::DeviceText(Volume.FVVolLib.FGetSelectedInDevName);
    if (QxSettingsForm) {
        QxSettingsForm->ShowMicLevel(Volume.FInVolume, -1);
        QxSettingsForm->ShowInDeviceName(Volume.FInDeviceName);
    }
}

// Shows FOutVolume on the volume gauge.
void TKIVForm::ShowOutVolume()
{
    if (auto *gauge = dynamic_cast<VolumeGauge *>(findChild<QWidget *>(QStringLiteral("CGauge1"))))
        gauge->SetProgress(Volume.FOutVolume);
}

// Sends FOutVolume to the volume-control library: its device volume for "Master", else its
// wave volume. Without the library there is nothing to send it to.
void TKIVForm::ApplyOutVolume()
{
    if (Volume.FOutVolume < 0)
        return;
    if (!Volume.FUseVVol) {
        if (Volume.FMixerLevels)
            Volume.FMixerLevels->ApplyOut(Volume.FOutVolume, Settings.FVolumeMaster);
        return;
    }
    const TSetLevel set = Settings.FVolumeMaster ? Volume.FVVolLib.FSetDeviceOutVolume : Volume.FVVolLib.FSetVolume;
    if (set)
        set(float(Volume.FOutVolume) / 65535.0f);
}

void TKIVForm::ApplyVolumeHints(bool typeChanged)
{
    // Which volume the two buttons change: the library's master or wave-out volume, or the
    // mixer's device or wave line.
    const char *what = Volume.FUseVVol || typeChanged ? (Settings.FVolumeMaster ? "Master" : "WaveOut")
                                                      : (Settings.FVolumeMaster ? "Device" : "MMR");
    if (Panel.VolPlusButton)
        Panel.VolPlusButton->setToolTip(QStringLiteral("Increase %1 Volume").arg(QLatin1String(what)));
    if (Panel.VolMinusButton)
        Panel.VolMinusButton->setToolTip(QStringLiteral("Decrease %1 Volume").arg(QLatin1String(what)));
}
