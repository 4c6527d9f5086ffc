#pragma once
// The tray icon's picture and hint for the recorder's state, and what happens to the main window
// when there is no tray to hide it in.
#include <string>

struct TrayState {
    bool appActive = true; // the application has been active since the window was last shown
    bool playing = false, recording = false;
    bool playPaused = false, recordPaused = false;
    bool transcriptionPausing = false; // a pause made by the transcription mode, not by the user
    bool recordModeVor = false;        // recording in voice-operated mode
};

struct TrayPicture {
    std::string iconFile; // in the program folder
    std::string hint;
    bool operator==(const TrayPicture &) const = default;
};

namespace TrayRules {

TrayPicture PictureFor(const TrayState &state);

// The tray is in use only when the user has not turned it off and the desktop has one; without
// it the window must never be hidden, or nothing could bring it back.
bool TrayInUse(bool noTraySetting, bool trayAvailable);

// What the "show or hide" hot key does with the main window.
enum class ShowHideAction { HideToTray, Minimize, ShowAndRaise };
ShowHideAction ShowHideFor(bool windowVisible, bool windowMinimized, bool trayInUse);

} // namespace TrayRules
