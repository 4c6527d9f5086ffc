#pragma once
// What the settings dialog holds when it is closed with Ok, the values its Default button puts
// back, the mouse-wheel step as its edit reads it, and the checks every value passes before any
// of them is stored.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/MainSettings.h"
#include "base/Graphics.h"
#include "skins/SkinFiles.h"

// The font the dialog edits: the notes' default font.
struct TEditedFont {
    std::string Name = "Arial";
    int32_t Size = 8;
    TFontStyles Style = 0;
    uint8_t Charset = 255;
    uint32_t Color = 0;
    bool operator==(const TEditedFont &) const = default;
};

// The notes' default font of the settings, and back.
TEditedFont EditedFontOf(const TMainSettings &settings);
void StoreEditedFont(const TEditedFont &font, TMainSettings &settings);

// The dialog's controls that Ok copies into the main window.
struct TSettingsChoice {
    std::string Logo;
    std::string UserURL;
    bool VolumeMaster = false;
    bool OpenQxForm = true;
    bool PackTape = true;
    bool NoTray = false;
    int32_t MicSense = 1;
    bool AutoRewindOnStop = true;
    int32_t InstantRewindInterval = 3;
    TEditedFont Font;
    TTempFolderMode TempFolderSelection = tfmCurrent;
    std::string TempFolder;
};

// What the Default button puts into the controls (the volume type and the recording level stay;
// the temporary folder and wheel step as listed).
struct TSettingsDefaults {
    bool OpenQxForm = true, AutoRun = true, PackTape = true, NoTray = false;
    int32_t MicSense = 1;
    const char *MouseWheelStep = "10";
    const char *Logo = MakerShortName;
    std::string UserURL;
    bool AutoRewindOnStop = true;
    int32_t InstantRewindInterval = 3;
    TEditedFont Font;
    TTempFolderMode TempFolderSelection = tfmSystem;
};
TSettingsDefaults SettingsDefaults();

// The mouse-wheel step typed into its edit: a number (10 when the text is none), at most 100,
// 0 taken as 10. Text is set when the edit must show something else than was typed.
struct TWheelStep {
    int32_t Step = 10;
    std::optional<std::string> Text;
};
TWheelStep WheelStepFromText(const std::string &text);

// A value the dialog does not take, with the message that says why.
struct TSettingsRefusal {
    enum Field { Logo, UserURL } field;
    std::string message;
};
// Whether the title image can be taken: empty, the skin's own logo, a file that does not exist
// (Ok then falls back to the skin's logo), or a picture that can be shown. isPicture tells the
// last.
std::optional<TSettingsRefusal> CheckLogo(const std::string &logo, const std::function<bool(const std::string &)> &fileExists,
                                          const std::function<bool(const std::string &)> &isPicture);
// The title link as typed, trimmed; an address without a scheme ("www.example.org/page") is
// taken as an https link.
std::string UserURLFromText(const std::string &text);
// Whether the title link can be taken: empty, or a web or mail link (http, https, mailto); an
// address without a scheme counts as https.
std::optional<TSettingsRefusal> CheckUserURL(const std::string &url);
// Every check, in the order of the dialog's controls; the first refusal.
std::optional<TSettingsRefusal> CheckSettingsChoice(const TSettingsChoice &choice,
                                                    const std::function<bool(const std::string &)> &fileExists,
                                                    const std::function<bool(const std::string &)> &isPicture);
