// The main window's key tables: each row's key, modifiers and condition, rows that act together,
// holds that end on their key's release, and the keys that never reach the tables.
#include "app/KeyTable.h"

#include <QKeyEvent>
#include <Qt>
#include <gtest/gtest.h>

using enum KeyCommand;
using Commands = std::vector<KeyCommand>;

namespace {
// Checks the key tables with plain values and no window. The helpers below build a stroke and a
// context, the tests hand both to KeyDownCommands or KeyUpCommands, and the returned list must
// equal the expected one in content and order. Hold state is passed in through the context's
// flags, so a release can be tested without a press before it. TakeKeyEvent is different: it
// changes the caller's skip flag, so its calls form a sequence that cannot be reordered. The last
// test turns real Qt events into strokes and sends one on to the key-up table.
KeyStroke Key(int key, const char *mods = "")
{
    KeyStroke s;
    s.key = key;
    // Each letter switches on one modifier and the order does not matter: "AC" gives Alt and Ctrl
    // with Shift off. Any other character is ignored, so a mistyped letter leaves the modifier
    // unset without an error.
    for (const char *m = mods; *m; ++m) {
        s.alt = s.alt || *m == 'A';
        s.ctrl = s.ctrl || *m == 'C';
        s.shift = s.shift || *m == 'S';
    }
    return s;
}
// Sets nothing but the section count; the other fields keep KeyContext's defaults. The default of
// two sections matters to the Alt+Delete and Ctrl+Alt+Insert rows, which expect other commands
// when 0 is passed.
KeyContext Stopped(int sections = 2)
{
    KeyContext c;
    c.sectionCount = sections;
    return c;
}
// Built on Stopped(), so it also has two sections, and a row that differs from its stopped twin
// does so because of the playing flag alone.
KeyContext Playing()
{
    KeyContext c = Stopped();
    c.playing = true;
    return c;
}
// Recording leaves the playing flag as Stopped() has it; the tables see two separate flags, and
// Alt+Backspace has to stop in either state.
KeyContext Recording()
{
    KeyContext c = Stopped();
    c.recording = true;
    return c;
}
} // namespace

TEST(KeyTable, KeyDownRows)
{
    // Ctrl+B gives Bold in this context and nothing in Stopped(), which ties the formatting keys
    // to a rich edit as the sender.
    KeyContext richEdit = Stopped();
    richEdit.senderIsRichEdit = true;
    // Hides both volume buttons. Alt+Up then starts no hold, while the same stroke in Stopped()
    // gives VolumeUpHoldStart.
    KeyContext noVolume = Stopped();
    noVolume.volPlusVisible = noVolume.volMinusVisible = false;
    // Each row names the complete result, so an empty list asserts that the stroke does nothing on
    // key-down. Near misses sit beside the hits: Alt+Left rewinds with or without Shift, but
    // adding Ctrl gives no command here, because Ctrl+Alt+Left belongs to the key-up table.
    const struct {
        KeyStroke stroke;
        KeyContext context;
        Commands expected;
    } rows[] = {
        {Key(Qt::Key_Left, "A"), Stopped(), {RewindPress}},
        {Key(Qt::Key_Left, "AS"), Stopped(), {RewindPress}},
        {Key(Qt::Key_Right, "A"), Playing(), {ForwardPress}},
        {Key(Qt::Key_Left, "AC"), Stopped(), {}},
        {Key(Qt::Key_Left), Stopped(), {}},
        {Key(Qt::Key_PageDown, "A"), Stopped(), {FastBackwardPress}},
        {Key(Qt::Key_PageUp, "AC"), Stopped(), {FastForwardPress}},
        {Key(Qt::Key_PageUp), Stopped(), {}},
        {Key(Qt::Key_Up, "A"), Stopped(), {VolumeUpHoldStart}},
        {Key(Qt::Key_Down, "A"), Stopped(), {VolumeDownHoldStart}},
        {Key(Qt::Key_Up, "A"), noVolume, {}},
        {Key(Qt::Key_Right, "C"), Stopped(), {ExactTimePositioner}},
        {Key(Qt::Key_Left, "CS"), Stopped(), {ExactTimePositioner}},
        {Key(Qt::Key_B, "C"), richEdit, {Bold}},
        {Key(Qt::Key_U, "C"), richEdit, {Underline}},
        {Key(Qt::Key_B, "C"), Stopped(), {}},
        {Key(Qt::Key_Return, "A"), Stopped(), {}}, // Play runs on the key-up
    };
    for (const auto &row : rows)
        EXPECT_EQ(KeyDownCommands(row.stroke, row.context), row.expected)
            << row.stroke.key << " alt " << row.stroke.alt << " ctrl " << row.stroke.ctrl;
}

TEST(KeyTable, KeyUpRows)
{
    // Used with Alt+S, which opens the settings menu in Stopped() and must give nothing while busy
    // is set.
    KeyContext busy = Stopped();
    busy.busy = true;
    // With these flags set, Ctrl+Alt+Left and Ctrl+Alt+Right give no command; without them the
    // same strokes step the transcription back and forward.
    KeyContext transKeysHeld = Stopped();
    transKeysHeld.transRewHoldsCtrlAlt = transKeysHeld.transFwdHoldsCtrlAlt = true;
    // The order inside a list counts. Ctrl+Alt+Insert with two sections gives SetInsertRecording
    // before Record, so the mode is set before recording is toggled; with 0 sections, or while
    // recording, Record stands alone.
    const struct {
        KeyStroke stroke;
        KeyContext context;
        Commands expected;
    } rows[] = {
        {Key(Qt::Key_F1), Stopped(), {Help}},
        {Key(Qt::Key_F11, "CS"), Stopped(), {Help}},
        {Key(Qt::Key_H, "A"), Stopped(), {Help}},
        {Key(Qt::Key_H), Stopped(), {}},
        {Key(Qt::Key_Return, "A"), Stopped(), {Play}},
        {Key(Qt::Key_Enter, "A"), Playing(), {Play}},
        {Key(Qt::Key_Return, "AS"), Stopped(), {}},
        {Key(Qt::Key_Return), Stopped(), {}},
        {Key(Qt::Key_Insert, "A"), Stopped(), {Record}},
        {Key(Qt::Key_Insert, "A"), Playing(), {}},
        {Key(Qt::Key_Insert, "AC"), Stopped(), {SetInsertRecording, Record}},
        {Key(Qt::Key_Insert, "AC"), Stopped(0), {Record}},
        {Key(Qt::Key_Insert, "AC"), Recording(), {Record}},
        {Key(Qt::Key_Insert, "ACS"), Stopped(), {}},
        {Key(Qt::Key_Left, "A"), Stopped(), {RewindRelease}},
        {Key(Qt::Key_Right, "AS"), Stopped(), {ForwardRelease}},
        {Key(Qt::Key_PageDown, "A"), Stopped(), {FastBackwardRelease}},
        {Key(Qt::Key_PageUp, "A"), Stopped(), {FastForwardRelease}},
        {Key(Qt::Key_Escape, "S"), Stopped(), {ExitButton}},
        {Key(Qt::Key_V, "A"), Stopped(), {PlaybackVolume}},
        {Key(Qt::Key_M, "A"), Stopped(), {GoToSection}},
        {Key(Qt::Key_F12, "A"), Stopped(), {Shortcuts}},
        {Key(Qt::Key_X, "A"), Stopped(), {Exit}},
        {Key(Qt::Key_Backspace, "A"), Playing(), {Stop}},
        {Key(Qt::Key_Backspace, "A"), Recording(), {Stop}},
        {Key(Qt::Key_Backspace, "A"), Stopped(), {}},
        {Key(Qt::Key_P, "A"), Playing(), {Pause}},
        {Key(Qt::Key_P, "AC"), Playing(), {}},
        {Key(Qt::Key_Delete, "A"), Stopped(), {DeleteSection}},
        {Key(Qt::Key_Delete, "A"), Stopped(0), {DeleteAllSections}},
        {Key(Qt::Key_Delete, "A"), Playing(), {}},
        {Key(Qt::Key_Delete, "A"), Recording(), {}},
        {Key(Qt::Key_Up, "A"), Stopped(), {VolumeUpHoldEnd}},
        {Key(Qt::Key_Down, "A"), Stopped(), {VolumeDownHoldEnd}},
        {Key(Qt::Key_E, "A"), Playing(), {ExactTimePositioner}},
        {Key(Qt::Key_S, "A"), Stopped(), {SettingsMenu}},
        {Key(Qt::Key_S, "A"), busy, {}},
        {Key(Qt::Key_T, "A"), Stopped(), {ToggleTranscription}},
        {Key(Qt::Key_Left, "AC"), Stopped(), {TranscriptionBack}},
        {Key(Qt::Key_Right, "AC"), Stopped(), {TranscriptionForward}},
        {Key(Qt::Key_Left, "AC"), transKeysHeld, {}},
        {Key(Qt::Key_Right, "AC"), transKeysHeld, {}},
        {Key(Qt::Key_A, "A"), Stopped(), {}},
    };
    // EXPECT lets the remaining rows run after a failure. The message prints Shift as well,
    // because some rows differ in nothing else: Alt+Return plays, Alt+Shift+Return does not.
    for (const auto &row : rows)
        EXPECT_EQ(KeyUpCommands(row.stroke, row.context), row.expected)
            << row.stroke.key << " alt " << row.stroke.alt << " ctrl " << row.stroke.ctrl << " shift "
            << row.stroke.shift;
}

// Alt+Left down starts the rewind hold, Alt+Left up ends it; when Alt goes up first, the arrow's
// own release still ends the hold instead of leaving the position running.
TEST(KeyTable, HoldsEndOnTheirKeysReleaseWhateverTheModifiers)
{
    EXPECT_EQ(KeyDownCommands(Key(Qt::Key_Left, "A"), Stopped()), Commands{RewindPress});
    KeyContext held = Stopped();
    // Without a held flag a bare Left release gives nothing, so the releases expected below come
    // from the context's flags and not from the key alone.
    EXPECT_EQ(KeyUpCommands(Key(Qt::Key_Left), held), Commands{});
    // All holds are set at once on purpose: each release must still return one command, the end of
    // its own key's hold, and leave the other five alone.
    held.rewindHeld = held.forwardHeld = held.fastBackwardHeld = held.fastForwardHeld = true;
    held.volumeUpHeld = held.volumeDownHeld = true;
    EXPECT_EQ(KeyUpCommands(Key(Qt::Key_Left), held), Commands{RewindRelease});
    EXPECT_EQ(KeyUpCommands(Key(Qt::Key_Right, "S"), held), Commands{ForwardRelease});
    EXPECT_EQ(KeyUpCommands(Key(Qt::Key_PageDown), held), Commands{FastBackwardRelease});
    EXPECT_EQ(KeyUpCommands(Key(Qt::Key_PageUp), held), Commands{FastForwardRelease});
    EXPECT_EQ(KeyUpCommands(Key(Qt::Key_Up), held), Commands{VolumeUpHoldEnd});
    held.volMinusVisible = false; // a hidden button's hold still ends
    EXPECT_EQ(KeyUpCommands(Key(Qt::Key_Down), held), Commands{VolumeDownHoldEnd});
    // Ctrl+Alt+Left up both ends the hold and steps the transcription back.
    EXPECT_EQ(KeyUpCommands(Key(Qt::Key_Left, "AC"), held), (Commands{RewindRelease, TranscriptionBack}));
}

TEST(KeyTable, AutoRepeatReleasesAndTheKeyAfterADialogDoNotReachTheTables)
{
    // One flag is passed by reference through all the blocks. The second argument tells a release
    // from a press, the third marks an auto-repeat.
    bool skip = false;
    // A held Alt+Enter: Qt reports press, (release, press) per repeat, release.
    EXPECT_TRUE(TakeKeyEvent(skip, false, false));
    // Adds each bool as 0 or 1: the five repeat releases add 0 and the final real release adds 1,
    // so the sum must be 1.
    int keyUps = 0;
    for (int repeat = 0; repeat < 5; ++repeat) {
        keyUps += TakeKeyEvent(skip, true, true);
        EXPECT_TRUE(TakeKeyEvent(skip, false, true)) << "repeated presses are key-downs";
    }
    keyUps += TakeKeyEvent(skip, true, false);
    EXPECT_EQ(keyUps, 1) << "Play would toggle with every repeat";

    // The Enter that closed a message box: its key-up is swallowed, the next key is not.
    skip = true;
    EXPECT_FALSE(TakeKeyEvent(skip, true, true)) << "an auto-repeat release does not use up the skip";
    // The flag must outlast the repeat release, or the real key-up that follows would be accepted
    // and act on the window.
    EXPECT_TRUE(skip);
    EXPECT_FALSE(TakeKeyEvent(skip, true, false));
    EXPECT_FALSE(skip);
    EXPECT_TRUE(TakeKeyEvent(skip, true, false));

    // The Esc that closed a box, held on: its repeats and its key-up are swallowed.
    skip = true;
    EXPECT_FALSE(TakeKeyEvent(skip, true, true));
    EXPECT_FALSE(TakeKeyEvent(skip, false, true)) << "a repeat of the closing key is not a new key";
    EXPECT_FALSE(TakeKeyEvent(skip, true, false));
    EXPECT_FALSE(skip);

    // Its key-up went elsewhere: the next key is taken whole, press and release.
    skip = true;
    // Differs from the refused repeat press above only in the auto-repeat argument. A fresh press
    // proves that the old key is no longer down, so it clears the flag and is accepted itself.
    EXPECT_TRUE(TakeKeyEvent(skip, false, false)) << "a fresh press lapses the skip";
    EXPECT_FALSE(skip);
    EXPECT_TRUE(TakeKeyEvent(skip, true, false));
}

TEST(KeyTable, StrokeOfAQtKeyEvent)
{
    const QKeyEvent altCtrlLeft(QEvent::KeyRelease, Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier);
    const KeyStroke s = KeyStrokeOf(altCtrlLeft);
    EXPECT_EQ(s.key, Qt::Key_Left);
    EXPECT_TRUE(s.alt && s.ctrl && !s.shift);
    // The keypad's Enter arrives as Key_Enter with KeypadModifier added. That extra modifier must
    // not spoil the match: the stroke has to count as plain Alt+Enter and give Play.
    const QKeyEvent keypadEnter(QEvent::KeyRelease, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(KeyUpCommands(KeyStrokeOf(keypadEnter), Stopped()), Commands{Play});
}
