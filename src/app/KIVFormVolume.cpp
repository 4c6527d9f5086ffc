// The main window's side of the optional volume-control library: binding it at start, its three
// notifications, and releasing it at the end.
#include "KIVMainForm.h"

#include "app/MixerLevels.h"
#include "skins/ProControls.h"
#include "skins/VolumeGauge.h"

void TKIVForm::InitVolumeLibrary(const std::string &path)
{
    std::fill(std::begin(FVVolContext), std::end(FVVolContext), 0);
    FUseVVol = false;
    bool loaded = false;
    if (!path.empty())
        loaded = FVVolLib.Load(path);
    else
        loaded = (FileExists(FProgramFolder + "libMvVVol.so") && FVVolLib.Load(FProgramFolder + "libMvVVol.so")) ||
                 FVVolLib.Load("libMvVVol.so");
    if (!loaded || !FVVolLib.FInitVVol)
        return;
    const uint64_t window = StrToInt64Def(HandleText(), 0);
    try {
        FUseVVol = FVVolLib.FInitVVol(window, FVVolContext, WM_VOLUMECHANGED, WM_OUTDEVICECHANGED, WM_INDEVICECHANGED) != 0;
    } catch (...) {
        FUseVVol = false;
    }
    if (!FUseVVol)
        return;
    // The output volume arrives with the library's first notification; the input volume is
    // asked for once now (a negative level leaves it unknown).
    FOutVolume = 0;
    if (FVVolLib.FGetDeviceInVolume)
        FInVolume = LevelToVolume(FVVolLib.FGetDeviceInVolume());
}

void TKIVForm::ReleaseVolumeLibrary()
{
    if (FVVolContext[0] != 0 && FVVolLib.FKillVVol)
        FVVolLib.FKillVVol(FVVolContext);
    FVVolLib.Unload();
    FUseVVol = false;
}

void TKIVForm::WMVolumeChanged()
{
    if (!FUseVVol || FVolumeMaster || !FVVolLib.FGetVolume)
        return;
    FOutVolume = LevelToVolume(FVVolLib.FGetVolume());
    ShowOutVolume();
}

void TKIVForm::WMOutDeviceChanged()
{
    if (!FUseVVol || !FVolumeMaster)
        return;
    if (FVVolLib.FGetDeviceOutVolume) {
        FOutVolume = LevelToVolume(FVVolLib.FGetDeviceOutVolume());
        ShowOutVolume();
    }
    FOutDeviceName = TVVolLibrary::DeviceText(FVVolLib.FGetSelectedOutDevName);
}

void TKIVForm::WMInDeviceChanged(int64_t level)
{
    if (!FUseVVol)
        return;
    FInVolume = InputLevelToVolume(level);
    FInDeviceName = TVVolLibrary::DeviceText(FVVolLib.FGetSelectedInDevName);
}

void TKIVForm::ShowOutVolume()
{
    if (auto *gauge = dynamic_cast<VolumeGauge *>(findChild<QWidget *>(QStringLiteral("CGauge1"))))
        gauge->SetProgress(FOutVolume);
}

void TKIVForm::ApplyOutVolume()
{
    if (FOutVolume < 0)
        return;
    if (!FUseVVol) {
        if (FMixerLevels)
            FMixerLevels->ApplyOut(FOutVolume, FVolumeMaster);
        return;
    }
    const TSetLevel set = FVolumeMaster ? FVVolLib.FSetDeviceOutVolume : FVVolLib.FSetVolume;
    if (set)
        set(float(FOutVolume) / 65535.0f);
}

void TKIVForm::ApplyVolumeHints()
{
    // Which volume the two buttons change: the library's master or wave-out volume, or the
    // mixer's device or wave line.
    const char *what = FUseVVol ? (FVolumeMaster ? "Master" : "WaveOut") : (FVolumeMaster ? "Device" : "MMR");
    if (VolPlusButton)
        VolPlusButton->setToolTip(QStringLiteral("Increase %1 Volume").arg(QLatin1String(what)));
    if (VolMinusButton)
        VolMinusButton->setToolTip(QStringLiteral("Decrease %1 Volume").arg(QLatin1String(what)));
}
