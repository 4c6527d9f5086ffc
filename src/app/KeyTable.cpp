/*
 * Turns Qt key events into lists of window commands by fixed rules. TakeKeyEvent is the gate in
 * front of the tables, KeyStrokeOf reduces an event to its key and three modifiers, and the two
 * table functions match that stroke against the state in KeyContext. Holds begin in the key-down
 * table and end in the key-up table, while most plain commands wait for key-up. Nothing is kept
 * between calls: the skip flag and the holds belong to the caller.
 */
#include "app/KeyTable.h"

#include <QKeyEvent>
#include <Qt>

namespace {

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter; both count.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

KeyStroke KeyStrokeOf(const QKeyEvent &event)
{
    // Other modifiers, such as Qt's keypad flag, are dropped here, so keypad arrows match the same
    // rows as the main ones.
    const Qt::KeyboardModifiers mods = event.modifiers();
    KeyStroke s;
    s.key = event.key();
    s.shift = mods & Qt::ShiftModifier;
    s.ctrl = mods & Qt::ControlModifier;
    s.alt = mods & Qt::AltModifier;
    return s;
}

std::vector<KeyCommand> KeyDownCommands(const KeyStroke &s, const KeyContext &c)
{
    std::vector<KeyCommand> out;
    // Ctrl+Alt+Left fits neither altOnly nor ctrlOnly, so it yields nothing on key-down and stays
    // free for TranscriptionBack on key-up. Shift is not looked at in this table.
    const bool altOnly = s.alt && !s.ctrl;
    const bool ctrlOnly = s.ctrl && !s.alt;
    if (s.key == Qt::Key_Left && altOnly)
        out.push_back(KeyCommand::RewindPress);
    if (s.key == Qt::Key_Right && altOnly)
        out.push_back(KeyCommand::ForwardPress);
    if (s.key == Qt::Key_PageDown && s.alt)
        out.push_back(KeyCommand::FastBackwardPress);
    if (s.key == Qt::Key_PageUp && s.alt)
        out.push_back(KeyCommand::FastForwardPress);
    if (s.key == Qt::Key_Up && s.alt && c.volPlusVisible)
        out.push_back(KeyCommand::VolumeUpHoldStart);
    if (s.key == Qt::Key_Down && s.alt && c.volMinusVisible)
        out.push_back(KeyCommand::VolumeDownHoldStart);
    if ((s.key == Qt::Key_Right || s.key == Qt::Key_Left) && ctrlOnly)
        out.push_back(KeyCommand::ExactTimePositioner);
    if (s.key == Qt::Key_B && s.ctrl && c.senderIsRichEdit)
        out.push_back(KeyCommand::Bold);
    if (s.key == Qt::Key_U && s.ctrl && c.senderIsRichEdit)
        out.push_back(KeyCommand::Underline);
    return out;
}

std::vector<KeyCommand> KeyUpCommands(const KeyStroke &s, const KeyContext &c)
{
    std::vector<KeyCommand> out;
    const bool altAlone = s.alt && !s.ctrl && !s.shift;
    const bool altNoCtrl = s.alt && !s.ctrl;
    const bool ctrlAlt = s.ctrl && s.alt;
    // Each row is tested on its own, so one stroke can yield several commands, and their order
    // here is the order they run in.
    if (s.key == Qt::Key_F1 || s.key == Qt::Key_F11 || (s.key == Qt::Key_H && s.alt))
        out.push_back(KeyCommand::Help);
    if (IsEnter(s.key) && altAlone)
        out.push_back(KeyCommand::Play);
    if (s.key == Qt::Key_Insert && altAlone && !c.playing)
        out.push_back(KeyCommand::Record);
    // The insert mode must be set before Record runs. With 3 sections and no recording the result
    // is SetInsertRecording, Record; with 0 sections, or while recording, it is Record alone.
    if (s.key == Qt::Key_Insert && ctrlAlt && !s.shift) {
        if (!c.recording && c.sectionCount > 0)
            out.push_back(KeyCommand::SetInsertRecording);
        out.push_back(KeyCommand::Record);
    }
    // A hold ends at its key's release even when the modifier went up first; otherwise the
    // position would keep running with no key held.
    if (s.key == Qt::Key_Left && (altNoCtrl || c.rewindHeld))
        out.push_back(KeyCommand::RewindRelease);
    if (s.key == Qt::Key_Right && (altNoCtrl || c.forwardHeld))
        out.push_back(KeyCommand::ForwardRelease);
    if (s.key == Qt::Key_PageDown && (s.alt || c.fastBackwardHeld))
        out.push_back(KeyCommand::FastBackwardRelease);
    if (s.key == Qt::Key_PageUp && (s.alt || c.fastForwardHeld))
        out.push_back(KeyCommand::FastForwardRelease);
    if (s.key == Qt::Key_Escape)
        out.push_back(KeyCommand::ExitButton);
    if (s.key == Qt::Key_V && s.alt)
        out.push_back(KeyCommand::PlaybackVolume);
    if (s.key == Qt::Key_M && s.alt)
        out.push_back(KeyCommand::GoToSection);
    if (s.key == Qt::Key_F12)
        out.push_back(KeyCommand::Shortcuts);
    if (s.key == Qt::Key_X && s.alt)
        out.push_back(KeyCommand::Exit);
    if (s.key == Qt::Key_Backspace && altAlone && (c.playing || c.recording))
        out.push_back(KeyCommand::Stop);
    if (s.key == Qt::Key_P && altAlone)
        out.push_back(KeyCommand::Pause);
    // Decided from the document as it is now: one section to delete while there are sections.
    if (s.key == Qt::Key_Delete && s.alt && !c.playing && !c.recording)
        out.push_back(c.sectionCount > 0 ? KeyCommand::DeleteSection : KeyCommand::DeleteAllSections);
    // A hold in force ends even if its button was hidden or Alt released meanwhile; without a
    // hold, Alt and a visible button are needed.
    if (s.key == Qt::Key_Up && ((s.alt && c.volPlusVisible) || c.volumeUpHeld))
        out.push_back(KeyCommand::VolumeUpHoldEnd);
    if (s.key == Qt::Key_Down && ((s.alt && c.volMinusVisible) || c.volumeDownHeld))
        out.push_back(KeyCommand::VolumeDownHoldEnd);
    if (s.key == Qt::Key_E && s.alt)
        out.push_back(KeyCommand::ExactTimePositioner);
    if (s.key == Qt::Key_S && s.alt) {
        // Returning early loses nothing else, since the rows below match only T, Left and Right.
        if (c.busy)
            return out;
        out.push_back(KeyCommand::SettingsMenu);
    }
    if (s.key == Qt::Key_T && s.alt)
        out.push_back(KeyCommand::ToggleTranscription);
    // This can follow RewindRelease in the same list: if Ctrl is added during an Alt+Left hold,
    // the key-up first ends the hold and then steps back.
    if (s.key == Qt::Key_Left && ctrlAlt && !c.transRewHoldsCtrlAlt)
        out.push_back(KeyCommand::TranscriptionBack);
    if (s.key == Qt::Key_Right && ctrlAlt && !c.transFwdHoldsCtrlAlt)
        out.push_back(KeyCommand::TranscriptionForward);
    return out;
}

bool TakeKeyEvent(bool &skipNextKey, bool release, bool autoRepeat)
{
    // Tested before the skip flag, so the release half of a repeat cannot clear it.
    if (release && autoRepeat)
        return false;
    if (skipNextKey) {
        // The closing key still held repeats: it stays swallowed until its key-up.
        if (!release && autoRepeat)
            return false;
        // Its key-up is swallowed. A fresh press means that key-up went elsewhere (the key went
        // up in another window, or the box closed on it): the skip lapses and the key is taken.
        skipNextKey = false;
        // The flag does not record which key it waits for, so the first real key-up ends the skip
        // and is itself swallowed (false), while a fresh press is taken (true).
        return !release;
    }
    return true;
}
