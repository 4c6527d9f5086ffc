/*
 * Carries the dialog's choice into the main settings through the host's callbacks, saving once
 * before the first change and once after the last. The title image and link are written to the
 * store and read back, and the values read decide what is shown. The host functions it calls must
 * be set, since calling an empty std::function throws.
 */
#include "app/SettingsOk.h"

#include "app/MainSettings.h"
#include "skins/SkinFiles.h"

TTempFolderMode KeptTempFolderSelection(TTempFolderMode chosen, bool exists, bool readOnly)
{
    // This test comes first and applies whatever was chosen; a missing folder matters only to
    // tfmCustom.
    if (exists && readOnly)
        return tfmCurrent;
    if (!exists && chosen == tfmCustom)
        return tfmCurrent;
    return chosen;
}

void RunSettingsOk(TSettingsChoice &choice, TMainSettings &settings, const TSettingsOkHost &host)
{
    host.SaveSettings();

    // The title image and its link.
    if (!host.FileExists(choice.Logo))
        choice.Logo = MakerShortName;
    settings.FLogo = choice.Logo;
    settings.FUserURL = choice.UserURL;
    host.WriteSetting("Logo", settings.FLogo);
    host.WriteSetting("UserURL", settings.FUserURL);

    const std::string logo = host.ReadSetting("Logo");
    if (logo.empty() || logo == MakerShortName) {
        host.ShowSkinLogo();
    } else if (settings.FSkinUserLogo) {
        // With FSkinUserLogo off, neither branch runs: the title image is left alone and FLogo
        // keeps the choice.
        settings.FLogo = logo;
        // ShowTitlePicture runs only for an existing file; if either step fails, the skin's logo
        // is shown instead.
        if (!host.FileExists(logo) || !host.ShowTitlePicture(logo)) {
            settings.FLogo = MakerShortName;
            host.ShowSkinLogo();
        }
    }
    const std::string url = host.ReadSetting("UserURL");
    // An empty or default link shows the maker's name as the hint instead of the address.
    if (url.empty() || url == DefaultUserURL) {
        settings.FUserURL = DefaultUserURL;
        host.SetTitleHint(MakerShortName);
    } else {
        settings.FUserURL = url;
        host.SetTitleHint(url);
    }

    settings.FVolumeMaster = choice.VolumeMaster;
    settings.FOpenQxForm = choice.OpenQxForm;
    settings.FPackCassette = choice.PackTape ? "YES" : "NO";
    host.SetNoTray(choice.NoTray);
    settings.FMicSense = choice.MicSense;
    settings.FAutoRewindOnStop = choice.AutoRewindOnStop;
    settings.FInstantRewindInterval = choice.InstantRewindInterval;

    StoreEditedFont(choice.Font, settings);
    // The call passes no font, so the new one has to be in the settings first.
    host.ApplyNotesFont();

    settings.FTempFolderSelection = choice.TempFolderSelection == tfmSystem   ? tfmSystem
                                    : choice.TempFolderSelection == tfmCustom ? tfmCustom
                                                                              : tfmCurrent;
    // The folder's path is kept even when the selection falls back to tfmCurrent below.
    settings.FTempFolderCustom = choice.TempFolder;
    const bool exists = host.DirectoryExists(choice.TempFolder);
    // The read-only question is asked only about a folder that exists.
    settings.FTempFolderSelection = KeptTempFolderSelection(settings.FTempFolderSelection, exists,
                                                            exists && host.IsReadOnlyFolder(choice.TempFolder));

    settings.FMoveTempFiles = true;
    host.MoveWorkingFiles();

    host.SaveSettings();
}
