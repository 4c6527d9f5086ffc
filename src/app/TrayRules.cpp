/*
 * Pure decisions on the tray's picture and the window's hiding, worked out from the arguments
 * alone.
 */
#include "app/TrayRules.h"

namespace TrayRules {

TrayPicture PictureFor(const TrayState &s)
{
    const std::string hint =
        s.recording ? (s.recordModeVor ? "Recording in Vor mode" : "Recording in Normal mode") : "Quorvel";
    const char *icon;
    // The order ranks the states: a pause outranks playing, and playing outranks recording. A
    // playback paused by the transcription mode falls through, so with playing set it still shows
    // the play picture.
    if (s.recordPaused || (s.playPaused && !s.transcriptionPausing))
        icon = s.appActive ? "pause.ico" : "idle7.ico";
    else if (s.playing)
        icon = s.appActive ? "play.ico" : "idle5.ico";
    else if (s.recording)
        icon = s.appActive ? "record.ico" : "idle8.ico";
    else
        icon = s.appActive ? "idle1.ico" : "idle4.ico";
    return {icon, hint};
}

bool TrayInUse(bool noTraySetting, bool trayAvailable) { return !noTraySetting && trayAvailable; }

ShowHideAction ShowHideFor(bool windowVisible, bool windowMinimized, bool trayInUse)
{
    if (!windowVisible || windowMinimized)
        return ShowHideAction::ShowAndRaise;
    return trayInUse ? ShowHideAction::HideToTray : ShowHideAction::Minimize;
}

} // namespace TrayRules
