// The main window's panel as a person meets it: the shortcut dialog's help keys, Ctrl on Play,
// the window position after a drag and after any close, the skin surface's and the ticker's
// mouse handling, the pressed pictures and hints of the panel's buttons, the level display at
// rest, the tray during an automatic transcription pause, a renamed section's name and other
// still texts on the ticker, and the section commands while a long job runs.
#include <gtest/gtest.h>

#include "FormFolders.h"
#include "app/AKSUnit.h"
#include "app/NoteMessageForm.h"
#include "app/TrayIconEx.h"
#include "fakes/FakeHotKeys.h"
#include "platform/Shell.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/LectureDocument.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "skins/LevelDisplay.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/SkinPictures.h"
#include "skins/Skin.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {

// Puts the panel into a chosen state, acts on it and compares what it shows or stores. Input takes
// two routes: mouse() sends Qt events through the widgets, while other steps call a button's
// handler, a form command or a timer handler directly, so no test waits for real time. Where a
// command may run its own event loop, a zero timer is queued beforehand to inspect and close the
// window that appears. Tests that need a recording call sections() first, and the picture tests
// compare against the skin's files loaded by picture().
class MainWindowPanel : public WindowInTestFolders {
protected:
    // Writes a small cassette of n sections and loads its table into the document. The file is all
    // the audio, then the header, then one entry per section holding its start and end offsets.
    // With n = 2 and 4000 bytes of audio each, the entries cover 0 to 4000 and 4000 to 8000. The
    // ASSERT inside leaves only this helper, so the calling test continues after a failed load.
    void sections(int n)
    {
        // The stream is closed before the file under it is replaced, and again after the footer is
        // read, so the document does not stay on an open cassette.
        form->Doc().CloseCassetteStream();
        std::string all, entries;
        for (int i = 1; i <= n; ++i) {
            const auto start = static_cast<uint32_t>(all.size());
            all += fixture::audio(4000, static_cast<unsigned>(i));
            entries += fixture::entry(i, start, static_cast<uint32_t>(all.size()), "1%Section " + std::to_string(i));
        }
        fixture::write(WorkingFiles::Cassette(work.path() + "/"), all + fixture::header(fixture::pcmWord()) + entries);
        form->Doc().FCassType = ctPCM;
        ASSERT_TRUE(form->ReadCassetteFooter());
        form->Doc().CloseCassetteStream();
    }
    // Sends one event at the widget's centre and returns after its handlers have run, since
    // sendEvent is synchronous. Each event has the same local position, so a move made here
    // carries no local displacement. The buttons argument says what is held during the event,
    // which is how a drag differs from hovering.
    static void mouse(QWidget *w, QEvent::Type type, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        // Qt expects a move to name no causing button; held buttons go in the separate set. Press,
        // release and double click all name the left one.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
    // Loads the skin's file for a control in its active or normal state. A file that cannot be
    // read gives a null image, not an error.
    QImage picture(const char *control, bool active) const
    {
        return QImage(QString::fromStdString(form->SkinPictures().PicturePath(control, active)));
    }
};

} // namespace

// The dialog runs modally inside Shortcuts1Click, so the key events come from a timer queued
// before that call. Closing the form at the end of the timer's work lets the call return.
TEST_F(MainWindowPanel, ShortcutDialogHelpKeysOpenTheHelpPage)
{
    FakeHotKeysInstalled desktop;
    std::vector<std::string> opened;
    // The opener keeps a reference to the local list, so it is removed again before the test ends.
    Shell::SetOpener([&](const std::string &target) {
        opened.push_back(target);
        return true;
    });
    QTimer::singleShot(0, [&] {
        ASSERT_NE(form->Keys.AKSForm, nullptr);
        for (auto [key, mods] : {std::pair{Qt::Key_F1, Qt::NoModifier}, std::pair{Qt::Key_F11, Qt::NoModifier},
                                 std::pair{Qt::Key_H, Qt::AltModifier}}) {
            // Only releases are sent, with no press before them, so the dialog has to act on the
            // release for the three pages to open.
            QKeyEvent release(QEvent::KeyRelease, key, mods);
            QCoreApplication::sendEvent(form->Keys.AKSForm, &release);
        }
        form->Keys.AKSForm->close();
    });
    form->Shortcuts1Click();
    Shell::SetOpener(nullptr);
    ASSERT_EQ(opened.size(), 3u);
    for (const std::string &target : opened)
        EXPECT_NE(target.find("Help/index.html"), std::string::npos) << target;
}

// OnClick receives no modifiers, so Ctrl has to be remembered from the mouse press until the
// click. The test checks that one press serves one Play only, and that a press without Ctrl shows
// no list.
TEST_F(MainWindowPanel, CtrlPlayOpensTheSectionListOnce)
{
    sections(3);
    int listsShown = 0;
    // Must be called before the Play it watches: the list blocks its caller, and the queued check
    // counts and closes it from within that wait. If no list opens, the check stays queued until
    // events are next processed.
    auto closeList = [&] {
        QTimer::singleShot(0, [&] {
            if (NoteMessage && NoteMessage->isVisible()) {
                ++listsShown;
                NoteMessage->close();
            }
        });
    };
    closeList();
    form->Panel.playButton->OnMouseDown(form->Panel.playButton, Qt::LeftButton, Qt::ControlModifier, 1, 1);
    form->Panel.playButton->OnClick(form->Panel.playButton);
    EXPECT_EQ(listsShown, 1);
    form->stopButtonClick();
    QApplication::processEvents();

    closeList();
    form->playButtonClick(); // the keyboard's Play afterwards
    EXPECT_EQ(listsShown, 1) << "the Ctrl press was used up";
    form->stopButtonClick();
    closeList();
    form->Panel.playButton->OnMouseDown(form->Panel.playButton, Qt::LeftButton, Qt::NoModifier, 1, 1);
    form->Panel.playButton->OnClick(form->Panel.playButton);
    EXPECT_EQ(listsShown, 1);
    form->stopButtonClick();
    // Runs any check still queued while the counter it refers to exists.
    QApplication::processEvents();
}

TEST_F(MainWindowPanel, PositionIsStoredAfterADragAndOnEveryClose)
{
    form->show();
    form->move(140, 90);
    // A drag on the skin surface: press, two moves with the button down, release.
    ASSERT_NE(form->Panel.RbShapedForm1, nullptr);
    mouse(form->Panel.RbShapedForm1, QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(form->Panel.RbShapedForm1, QEvent::MouseMove, Qt::LeftButton);
    form->move(170, 95); // where the window manager put it
    mouse(form->Panel.RbShapedForm1, QEvent::MouseMove, Qt::LeftButton);
    mouse(form->Panel.RbShapedForm1, QEvent::MouseButtonRelease);
    // Compared with the window's own position rather than 170 and 95, because the drag handling
    // may move the window as well.
    EXPECT_EQ(form->ReadSetting("KIVX"), IntToStr(form->x()));
    EXPECT_EQ(form->ReadSetting("KIVY"), IntToStr(form->y()));

    // Closed by the window manager, not through Exit.
    form->move(210, 130);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(form->ReadSetting("KIVX"), "210");
    EXPECT_EQ(form->ReadSetting("KIVY"), "130");
}

// Each step starts from the state the previous one left: running, stopped by the double click,
// started by the surface, held by the ticker.
TEST_F(MainWindowPanel, SkinSurfaceAndTickerMouseStopAndStartTheTicker)
{
    ASSERT_NE(form->Panel.mname, nullptr);
    form->Panel.mname->SetActive(true);
    mouse(form->Panel.RbShapedForm1, QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_FALSE(form->Panel.mname->Active()) << "a double click on the surface stops the ticker";
    mouse(form->Panel.RbShapedForm1, QEvent::MouseMove);
    EXPECT_TRUE(form->Panel.mname->Active()) << "moving over the surface starts it again";
    mouse(form->Panel.mname, QEvent::MouseMove);
    EXPECT_FALSE(form->Panel.mname->Active()) << "moving over the ticker holds it";
}

TEST_F(MainWindowPanel, AClickOnTheSkinSurfacePutsTheSettingsButtonAtRest)
{
    ASSERT_NE(form->Panel.moreButton, nullptr);
    // QImage equality also compares the pixel format, so both sides are brought to RGB32 before
    // any comparison.
    const QImage active = picture("moreButton", true).convertToFormat(QImage::Format_RGB32);
    const QImage normal = picture("moreButton", false).convertToFormat(QImage::Format_RGB32);
    // With identical pictures the later check for the normal one would pass even if the click
    // changed nothing.
    ASSERT_NE(active, normal);
    // Reads the button anew at each call, so the same helper serves before and after the click.
    auto shown = [&] { return form->Panel.moreButton->Picture().Image().convertToFormat(QImage::Format_RGB32); };
    // The hover picture stayed, as when the mouse left the button faster than its leave event.
    form->ShowButtonPicture(form->Panel.moreButton, true);
    // The flag is set along with the picture, so the click has both to reset.
    form->View.FMoreButtonHot = true;
    ASSERT_EQ(shown(), active);
    mouse(form->Panel.RbShapedForm1, QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(form->Panel.RbShapedForm1, QEvent::MouseButtonRelease);
    EXPECT_EQ(shown(), normal);
    EXPECT_FALSE(form->View.FMoreButtonHot);
}

// Clearing the level display (a pause, a jump, the end of playing) drops the levels it shows and
// any picture kept for the next frame: the skin's background with the line at half height.
TEST_F(MainWindowPanel, ClearingTheLevelDisplayDropsTheLevelsItShows)
{
    auto *levels = dynamic_cast<LevelDisplay *>(form->findChild<QWidget *>(QStringLiteral("PaintBox1")));
    ASSERT_NE(levels, nullptr);
    // Taken before any levels are drawn, as the reference for the cleared display.
    const QImage rest = levels->grab().toImage();
    // Loud 8-bit samples in other colours: a line along the bottom edge.
    const std::vector<uint8_t> loud(4096, 255);
    // 255 is the top of the unsigned 8-bit range, whose silence is 128, so the trace lies far from
    // the resting line.
    levels->ShowLevels(loud.data(), loud.size(), 8, true, 0x0000FF, 0x00FF00);
    ASSERT_NE(levels->grab().toImage(), rest);
    form->ClearScope();
    EXPECT_EQ(levels->grab().toImage(), rest);
    levels->KeepLevels(loud.data(), loud.size(), 8, true, 0x0000FF, 0x00FF00);
    form->ClearScope();
    // Had ClearScope left the kept levels in place, this call would draw the loud line again.
    levels->ShowKeptLevels();
    EXPECT_EQ(levels->grab().toImage(), rest);
}

TEST_F(MainWindowPanel, PressedPicturesAndHints)
{
    for (auto [button, name] : {std::pair{form->Panel.saveButton, "saveButton"}, std::pair{form->Panel.printButton, "printButton"},
                                std::pair{form->Panel.exitButton, "exitButton"}}) {
        ASSERT_NE(button, nullptr);
        const QImage active = picture(name, true), normal = picture(name, false);
        ASSERT_FALSE(active.isNull()) << name;
        mouse(button, QEvent::MouseButtonPress, Qt::LeftButton);
        EXPECT_EQ(button->Picture().Image().convertToFormat(QImage::Format_RGB32),
                  active.convertToFormat(QImage::Format_RGB32))
            << name;
        // The handler is called directly with a point inside the button, so this step checks its
        // picture change and not the delivery of a release event.
        button->OnMouseUp(button, Qt::LeftButton, Qt::NoModifier, 1, 1);
        EXPECT_EQ(button->Picture().Image().convertToFormat(QImage::Format_RGB32),
                  normal.convertToFormat(QImage::Format_RGB32))
            << name;
    }
    EXPECT_EQ(form->Panel.rewButton->toolTip(), QStringLiteral("Rewind"));
    EXPECT_EQ(form->Panel.forwButton->toolTip(), QStringLiteral("Forward"));
    EXPECT_EQ(form->Panel.saveButton->toolTip(), QStringLiteral("Save"));
    EXPECT_EQ(form->Panel.printButton->toolTip(), QStringLiteral("Print"));
    EXPECT_EQ(form->Panel.recButton->toolTip(), QStringLiteral("Record (Ctrl-Alt-Rec for Insert Recording)"));
}

// Playing, paused and transcription pausing are set by hand, with no sound running. All three
// together give the play icon; dropping only the last gives the pause icon.
TEST_F(MainWindowPanel, TrayShowsPlayingDuringAnAutomaticTranscriptionPause)
{
    form->TrayIcon();
    ASSERT_NE(form->Tray.SysTrayIcon, nullptr);
    const auto iconOf = [&](const char *file) {
        return QIcon(QString::fromStdString(form->FProgramFolder + file)).pixmap(16).toImage();
    };
    // Equal icons, or two that both failed to load, would make the checks below meaningless.
    ASSERT_NE(iconOf("play.ico"), iconOf("pause.ico"));
    form->Window.FAppActive = true;
    form->FPlaying = true;
    form->TheTransport().Player.PlayPaused = true;
    form->View.FTranscriptionPausing = true;
    form->UpdateTrayIcon();
    EXPECT_EQ(form->Tray.SysTrayIcon->Icon().pixmap(16).toImage(), iconOf("play.ico"));
    form->View.FTranscriptionPausing = false; // the user's own pause
    form->UpdateTrayIcon();
    EXPECT_EQ(form->Tray.SysTrayIcon->Icon().pixmap(16).toImage(), iconOf("pause.ico"));
    form->TheTransport().Player.PlayPaused = false;
    form->FPlaying = false;
}

TEST_F(MainWindowPanel, ARenamedSectionsNameStandsStillForItsSecond)
{
    sections(2);
    // A scrolling direction is set first, so that finding none afterwards shows the rename stopped
    // it.
    form->Panel.mname->Direction = tdLeft;
    form->SetSectionName(form->Doc().FMessageNumber, "Kinetics");
    EXPECT_TRUE(form->Panel.mname->Text().contains(QStringLiteral("Kinetics")));
    EXPECT_EQ(form->Panel.mname->Direction, tdNone) << "the name does not scroll";
    ASSERT_NE(form->View.Timer3, nullptr);
    EXPECT_TRUE(form->View.Timer3->isActive());
    // Stands in for the timer running out, which saves the wait.
    form->Timer3Timer();
    EXPECT_NE(form->Panel.mname->Direction, tdNone) << "then the full text scrolls again";
}

// Any text set on the ticker stands still, whichever way it scrolls; the next section title
// scrolls again the configured way.
TEST_F(MainWindowPanel, ATickerTextStandsStillUntilTheNextSectionTitle)
{
    // Both directions are tried because a title that always scrolled left would pass with the
    // first alone.
    for (const auto &[setting, direction] : {std::pair{"Left", tdLeft}, std::pair{"Right", tdRight}}) {
        SCOPED_TRACE(setting);
        form->WriteSetting("MDirection", setting);
        // Follows the write, so that the window takes up the new setting before a title is shown.
        form->LoadTickerDirection();
        form->SetTickerText("1%Kinetics");
        EXPECT_EQ(form->Panel.mname->Direction, tdNone);
        EXPECT_EQ(form->Panel.mname->Text(), QStringLiteral("1%Kinetics"));
        form->ShowSectionTitle("1%Optics");
        EXPECT_EQ(form->Panel.mname->Direction, direction);
    }
    form->WriteSetting("MDirection", "Left");
}

// The busy flag is set by hand and each section command is called in turn. None may open a dialog
// or message box, or change the section count.
TEST_F(MainWindowPanel, SectionCommandsRefuseWhileBusy)
{
    sections(3);
    const int before = form->Doc().FSectionCount;
    form->Doc().FBusy = true;
    bool dialogShown = false;
    // Queued before the commands: should one open a modal dialog, its event loop runs this check,
    // which records the dialog and closes it so the test cannot hang.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != form.get() && qobject_cast<QDialog *>(w)) {
                dialogShown = true;
                w->close();
            }
    });
    form->delMsgClick();
    form->EnterNote1Click();
    form->ListNotations1Click();
    form->RearrangeCassette1Click();
    // When no command ran an event loop, the check runs here, still under the busy flag and while
    // the locals it refers to exist.
    QApplication::processEvents();
    form->Doc().FBusy = false;
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(form->Doc().FSectionCount, before);
}
