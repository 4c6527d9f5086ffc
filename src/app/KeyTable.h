#pragma once
// The main window's keyboard: which key with which modifiers runs which command, on key-down and
// on key-up. Plain rules over plain inputs, so the tables are checked without a window; the
// window's key handlers run the commands these functions return, in the order returned.
#include <vector>

enum class KeyCommand {
    // Holds of the control panel's buttons.
    RewindPress, ForwardPress, FastBackwardPress, FastForwardPress,
    RewindRelease, ForwardRelease, FastBackwardRelease, FastForwardRelease,
    VolumeUpHoldStart, VolumeDownHoldStart, VolumeUpHoldEnd, VolumeDownHoldEnd,
    // Commands.
    ExactTimePositioner, Bold, Underline, Help, Play, Record, SetInsertRecording, ExitButton, PlaybackVolume,
    GoToSection, Shortcuts, Exit, Stop, Pause, DeleteSection, DeleteAllSections, SettingsMenu,
    ToggleTranscription, TranscriptionBack, TranscriptionForward,
};

// One key event: a Qt::Key value and the modifiers held with it.
struct KeyStroke {
    int key = 0;
    bool shift = false, ctrl = false, alt = false;
};

// What the rows look at besides the key.
struct KeyContext {
    bool playing = false, recording = false, busy = false;
    int sectionCount = 0;
    bool senderIsRichEdit = false;
    bool volPlusVisible = true, volMinusVisible = true;
    // The transcription hot keys hold Ctrl+Alt+Left/Right on the desktop (registered, exactly
    // Ctrl+Alt): the system then takes the combination and the window's own rows stay quiet.
    bool transRewHoldsCtrlAlt = false, transFwdHoldsCtrlAlt = false;
    // Holds in force; their key-up ends them whatever modifiers are still held.
    bool rewindHeld = false, forwardHeld = false, fastBackwardHeld = false, fastForwardHeld = false;
    bool volumeUpHeld = false, volumeDownHeld = false;
};

class QKeyEvent;
// The key and modifiers of a Qt key event.
KeyStroke KeyStrokeOf(const QKeyEvent &event);

std::vector<KeyCommand> KeyDownCommands(const KeyStroke &stroke, const KeyContext &context);
std::vector<KeyCommand> KeyUpCommands(const KeyStroke &stroke, const KeyContext &context);

// Decides whether a key event reaches the tables. Qt reports a held key as release/press pairs
// marked auto-repeat; those releases are not key-ups (a held key has exactly one key-up, at its
// real release), while repeated presses are key-downs. While `skipNextKey` is set (the key that
// closed a dialog, a menu or a message box) that key's repeats and its key-up are swallowed, and
// the key-up clears it; the press of a key lapses it instead and is taken, as the key-up it
// waited for never comes then. The window lapses it as well at a mouse press or when it loses the
// focus (app/BoxKeyGuard.h).
bool TakeKeyEvent(bool &skipNextKey, bool release, bool autoRepeat);
