#pragma once
// Which menu items are enabled, checked and how they read, as a function of the recorder's state.
// Each popup's rule returns its items by their object names; the window applies them to its
// actions when the popup opens.
#include <optional>
#include <string>
#include <vector>

struct TransportState {
    bool playing = false, recording = false;
    bool playPaused = false, recordPaused = false;
};

struct DocumentState {
    bool cassetteIn = false;         // a document is open
    int sectionCount = 0;
    bool hasAudio = false;           // open, with at least one section
    bool hasText = false;            // header fields or notes not empty
    bool vorbis = false;             // the audio is Ogg Vorbis
    bool currentSectionEmpty = true; // MessageStart = MessageEnd
};

struct MenuItemState {
    std::string name;
    std::optional<bool> enabled;        // unset: the enabled state stays
    std::optional<std::string> caption; // unset: the caption stays
    std::optional<bool> checked;        // unset: not a check item, or it stays
};
using MenuItemStates = std::vector<MenuItemState>;

namespace MenuRules {

// File menu (under the File button).
MenuItemStates FileMenu(const TransportState &transport, const DocumentState &document);
// Settings menu (under the settings button, and Alt+S).
MenuItemStates SettingsMenu(const TransportState &transport, const DocumentState &document);
// Options menu.
MenuItemStates OptionsMenu(const TransportState &transport, const DocumentState &document);
// Edit menu.
MenuItemStates EditMenu(const TransportState &transport, const DocumentState &document);
// Section menu (right click on the ticker).
MenuItemStates SectionMenu(const TransportState &transport, const DocumentState &document);
// E-mail menu (under the E-mail button); all off while "Send File by EMail" is off.
MenuItemStates EMailMenu(bool sendEmailEnabled, const DocumentState &document);
// Tray menu.
MenuItemStates TrayMenu(const TransportState &transport);

// The three "Always on Top" items show one check, the setting's.
MenuItemStates OnTopChecks(bool onTop);
// Toggling "Always on Top" is refused while playing or recording.
bool CanToggleOnTop(const TransportState &transport);
// The two "Loop Section" items show one check.
MenuItemStates LoopChecks(bool loop);

} // namespace MenuRules
