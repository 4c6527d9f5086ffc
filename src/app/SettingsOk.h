#pragma once
// What Ok of the settings dialog does to the main window, in its order: the settings are stored,
// the title image and its link are settled (a missing picture file means the skin's own logo,
// an empty link the maker's), the dialog's values are copied, the working files follow the
// chosen folder, and everything is stored again. The dialog has checked every value before.
#include <functional>
#include <string>

#include "app/SettingsChoice.h"

struct TMainSettings;

// What the steps need of the main window.
struct TSettingsOkHost {
    std::function<void()> SaveSettings;
    std::function<std::string(const std::string &name)> ReadSetting;
    std::function<void(const std::string &name, const std::string &value)> WriteSetting;
    std::function<bool(const std::string &path)> FileExists;
    std::function<bool(const std::string &path)> DirectoryExists;
    // A folder on a location that cannot be written to (the program's "CD-ROM").
    std::function<bool(const std::string &path)> IsReadOnlyFolder;
    // The title image shows this picture file; false when it could not be shown.
    std::function<bool(const std::string &path)> ShowTitlePicture;
    // The title image shows the skin's own logo.
    std::function<void()> ShowSkinLogo;
    std::function<void(const std::string &hint)> SetTitleHint;
    std::function<void(bool noTray)> SetNoTray;
    // The default font goes to the notes fields and the formatting toolbar.
    std::function<void()> ApplyNotesFont;
    // The working files move to the folder the temporary-folder choice names.
    std::function<void()> MoveWorkingFiles;
};

// Runs the steps from the first store to the last; choice.Logo may become the skin's own logo.
void RunSettingsOk(TSettingsChoice &choice, TMainSettings &settings, const TSettingsOkHost &host);

// The folder choice as it is kept: a custom folder that is missing, or one that cannot be written
// to, means the document's own folder.
TTempFolderMode KeptTempFolderSelection(TTempFolderMode chosen, bool exists, bool readOnly);
