// The main window's recording and playback commands on the virtual sound card: a recording
// becomes a section of the open document and plays back unchanged; without a sound device the
// commands end in the device error boxes.
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "app/ChangeClothesUnit1.h"
#include "app/KIVMainForm.h"
#include "app/QtUserInterface.h"
#include "app/TrayIconEx.h"
#include "FormFolders.h"
#include "../recorder/DocumentFixtures.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/FakeDisk.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/Transport.h"
#include "recorder/TransportButtons.h"
#include "recorder/WorkingFiles.h"
#include "skins/Marquee.h"
#include "skins/Picture.h"
#include "skins/ProControls.h"

#include <QTimer>
#include <functional>

namespace {

// Notes the caption of every progress window that is shown.
class ProgressWindowsShown : public QObject {
public:
    // A filter on the application sees the events of its objects before they do, so a window made
    // deep inside a command is caught without a pointer to it. It must be created before the
    // command that is watched.
    ProgressWindowsShown() { qApp->installEventFilter(this); }
    ~ProgressWindowsShown() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *window = qobject_cast<TChangeClothes *>(watched))
                captions.push_back(window->Caption());
        // False lets the event go on to the window, which is shown as usual.
        return false;
    }
    std::vector<QString> captions;
};

class RecordingCommands : public ::testing::Test {
protected:
    // The card and the dialogs are made ready before the form exists, so that its constructor
    // already runs against them.
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("QUORVEL_TEST_HOME"))
            qputenv("HOME", qgetenv("QUORVEL_TEST_HOME"));
        card.Reset();
        // Long steps show the program's own progress window.
        boxes->makeProgress = [](QWidget *parent) { return QtUserInterface().MakeProgress(parent); };
        form = std::make_unique<TKIVForm>();
        OpenInTestFolders(*form, docs.path(), work.path());
        // Several tests rely on the position being back at the section start after a stop, for
        // playback and for the wheel.
        form->Settings.FAutoRewindOnStop = true;
    }
    void TearDown() override
    {
        // Pending audio messages are delivered while the form is still there to receive them; only
        // then is the stream closed and the form destroyed.
        Audio::DeliverPending();
        form->Doc().CloseCassetteStream();
        form.reset();
        card.Reset();
    }
    // Returns the whole working file. The audio stands at its start, so played samples can be
    // compared with the first bytes of the result.
    std::vector<uint8_t> Cassette()
    {
        TMemoryStream m;
        m.LoadFromFile(WorkingFiles::Cassette(work.path() + "/"));
        return m.Data();
    }
    // Starts recording a stereo document with the level display shown, on a frame clock that
    // moves only when the test moves now; the display is returned.
    QWidget *RecordWithLevelsShown(int64_t &now)
    {
        form->Doc().CassChannels = 2;
        form->Doc().CassBits = 16;
        form->NewDefaultCassette();
        form->show();
        QWidget *levels = form->findChild<QWidget *>(QStringLiteral("PaintBox1"));
        if (!levels)
            return nullptr;
        // A fixed size makes every grab() of the display the same size, so two pictures differ
        // only in what is painted.
        levels->setVisible(true);
        levels->setGeometry(10, 10, 120, 40);
        // The clock holds a reference to the caller's variable, which must live as long as the
        // form draws levels. The tests that use it stop the recording before they return.
        form->View.FFrameClock = [&now] { return now; };
        form->recButtonClick();
        return form->FRecording ? levels : nullptr;
    }

    // One card serves the whole process, hence the Reset at both ends of a test: a setting such as
    // NoDevice would otherwise carry over into the next one.
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    TempDir work, docs;
    // The panel's button states, as the open document keeps them.
    const TTransportButtons &Panel() const { return form->Doc().Buttons; }
    ScopedScriptedDialogs boxes;
    ScopedFakeDisk disk;
    // Declared last so that it is destroyed first, before the folders, the dialogs and the disk it
    // works with.
    std::unique_ptr<TKIVForm> form;
};

} // namespace

// Records two seconds, checks the section's limits against the format, then plays it and compares
// the card's output with the file.
TEST_F(RecordingCommands, ARecordingBecomesASectionAndPlaysBack)
{
    ASSERT_TRUE(form->GetCassetteIn());
    // Emptied first, so that the value found after Record can only have been written by Record.
    form->WriteSetting("CurrentKIVFile", "");
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    EXPECT_EQ(form->ReadSetting("CurrentKIVFile"), form->Doc().CurrentKIVFile) << "Record puts the document on top of the recent files";
    card.RunFor(2000);
    form->stopButtonClick();
    ASSERT_FALSE(form->FRecording);
    EXPECT_TRUE(boxes->shown.empty());
    // Two seconds in bytes: at 44100 Hz, stereo and 16 bits this would be 2 * 44100 * 2 * 16 / 8 =
    // 352800.
    const int64_t bytes = int64_t(2) * form->Doc().FSampleRate * form->Doc().CassChannels * form->Doc().CassBits / 8;
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    EXPECT_EQ(form->Doc().FMessageNumber, 1);
    EXPECT_EQ(form->Doc().GetMessageStart(), 0);
    EXPECT_EQ(form->Doc().GetMessageEnd(), bytes);
    EXPECT_TRUE(form->Doc().FModified);

    // Copied before playback, so the output is compared with what was recorded and not with a file
    // playback might have changed.
    const auto cassette = Cassette();
    card.Output.clear();
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    // Half a second longer than the section, so playback reaches the end and stops by itself.
    card.RunFor(2500);
    EXPECT_FALSE(form->FPlaying);
    // The comparison runs over the output only, as the file goes on after the audio. An empty or
    // short output would pass here; the size check that follows rules that out.
    EXPECT_TRUE(std::equal(card.Output.begin(), card.Output.end(), cassette.begin()));
    EXPECT_EQ(static_cast<int64_t>(card.Output.size()), bytes);
}

TEST_F(RecordingCommands, WithoutASoundDeviceTheCommandsShowTheDeviceErrors)
{
    card.NoDevice = true;
    form->recButtonClick();
    EXPECT_FALSE(form->FRecording);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Error #07");
    EXPECT_EQ(form->Doc().FSectionCount, 0);

    // A section to play, recorded while the card was there.
    card.NoDevice = false;
    form->recButtonClick();
    card.RunFor(1000);
    form->stopButtonClick();
    ASSERT_EQ(form->Doc().FSectionCount, 1);
    card.NoDevice = true;
    form->playButtonClick();
    EXPECT_FALSE(form->FPlaying);
    // The list is not cleared in between, so the box from the failed recording is still the first
    // and this one is the second.
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[1].caption.toStdString(), "Quorvel - Error #03");
}

// The take is filed before the question is asked, so cancelling keeps the window open with the
// recording already a section and not lost.
TEST_F(RecordingCommands, ClosingWhileRecordingFilesTheRecordingBeforeTheSaveQuestion)
{
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(1000);
    boxes->answers = {mrCancel};
    form->show();
    EXPECT_FALSE(form->close()); // the user cancels the save question
    EXPECT_FALSE(form->FRecording);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown.back().caption.toStdString(), "Save Changes");
    EXPECT_TRUE(form->isVisible());
}

// On a desktop without a tray, Esc and the minimize-to-tray button put the window on the task
// bar: a running take goes on, nothing is asked and the program keeps running. With the tray
// icon turned off by the user the button is "Close" and closes, asking about the take first.
TEST_F(RecordingCommands, WithoutATrayEscAndTheTrayButtonMinimizeAndTheTakeGoesOn)
{
    // Where there is a tray the same key and button may act otherwise, so the test has nothing to
    // check there.
    if (TTrayIconEx::Available())
        GTEST_SKIP() << "this desktop has a tray";
    form->SetNoTray(false);
    form->show();
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(500);
    // Both ways go through the same checks, and one take runs through the whole loop: 500 ms
    // before it and 300 ms after each way.
    const struct {
        const char *way;
        std::function<void()> press;
    } ways[] = {
        {"Esc", [&] { QTest::keyClick(form.get(), Qt::Key_Escape); }},
        {"the button", [&] { form->exitButtonClick(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        // Undoes the minimizing of the pass before; without it the second way would find the
        // window minimized already.
        form->showNormal();
        form->Keys.FSkipNextKey = false;
        ASSERT_EQ(form->Doc().Buttons.ExitButtonState, sbsEnabled);
        w.press();
        // The change of window state may arrive as an event, so the queue is emptied before the
        // state is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->isMinimized());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->FRecording);
        EXPECT_TRUE(boxes->shown.empty());
        card.RunFor(300);
    }
    // A running take is no section yet; it becomes one when it is stopped.
    EXPECT_EQ(form->Doc().FSectionCount, 0);

    form->SetNoTray(true);
    form->showNormal();
    boxes->answers = {mrCancel};
    form->exitButtonClick();
    EXPECT_FALSE(form->FRecording);
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown.back().caption.toStdString(), "Save Changes");
    EXPECT_TRUE(form->isVisible());
}

TEST_F(RecordingCommands, PanelButtonsDriveTheTransport)
{
    form->show();
    QTest::mouseClick(form->Panel.recButton, Qt::LeftButton);
    ASSERT_TRUE(form->FRecording);
    card.RunFor(500);
    QTest::mouseClick(form->Panel.stopButton, Qt::LeftButton);
    EXPECT_FALSE(form->FRecording);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    // A press without a release is enough for the mode buttons, while Record and Stop above are
    // clicked in full.
    QTest::mousePress(form->Panel.vorButton, Qt::LeftButton);
    EXPECT_EQ(RecordMode, rmVOR);
    EXPECT_EQ(form->ReadSetting("RecMode"), "VOR");
    // RecordMode lies outside the form and outlives it, so ending on this button also leaves rmNOR
    // for the tests that follow.
    QTest::mousePress(form->Panel.norButton, Qt::LeftButton);
    EXPECT_EQ(RecordMode, rmNOR);
}

TEST_F(RecordingCommands, TheStopPictureComesBackAfterAStop)
{
    auto picture = [&](const char *file) {
        TPicture p;
        p.LoadFromFile(form->SkinPicturePath(file));
        return p.Image();
    };
    const QImage pressed = picture("StopA.BMP"), normal = picture("StopM.BMP");
    // If the skin had the same picture for both states, the comparisons below would prove nothing.
    ASSERT_NE(pressed, normal);
    // Recording has to come first: it makes the section that the second pass plays.
    for (bool playback : {false, true}) {
        if (playback)
            form->playButtonClick();
        else
            form->recButtonClick();
        // Only 500 ms of the two-second section are played, so playback is still running when Stop
        // is pressed.
        card.RunFor(playback ? 500 : 2000);
        ASSERT_EQ(Panel().StopButtonState, sbsEnabled) << playback;
        form->stopButtonClick();
        EXPECT_EQ(form->Panel.stopButton->Picture().Image(), pressed) << playback;
        ASSERT_NE(form->View.Timer7, nullptr);
        EXPECT_TRUE(form->View.Timer7->isActive());
        EXPECT_EQ(form->View.Timer7->interval(), 150);
        // Waits in real time with the event loop running, as the timer needs it to fire. 400 ms
        // leaves 250 ms to spare after the interval of 150.
        QTest::qWait(400);
        EXPECT_FALSE(form->View.Timer7->isActive());
        EXPECT_EQ(form->Panel.stopButton->Picture().Image(), normal) << playback;
    }
}

TEST_F(RecordingCommands, TheSectionButtonsNameTheirActionWhilePlaying)
{
    // Joins the three tips into one string, so a single comparison shows all of them when it
    // fails.
    auto hints = [&] {
        return form->Panel.playButton->toolTip().toStdString() + "|" + form->Panel.rewSButton->toolTip().toStdString() + "|" +
               form->Panel.forwEButton->toolTip().toStdString();
    };
    EXPECT_EQ(hints(), "Play (Ctrl-Alt-Play for Go To Section)|Previous Section|Next Section");
    form->recButtonClick();
    card.RunFor(1000);
    form->stopButtonClick();
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    // While playing, the two section buttons change the speed, so their tips change with the
    // state; the tip of Play stays the same.
    EXPECT_EQ(hints(), "Play (Ctrl-Alt-Play for Go To Section)|Slow Play|Fast Play");
    form->stopButtonClick();
    card.RunFor(200);
    EXPECT_FALSE(form->FPlaying);
    EXPECT_EQ(hints(), "Play (Ctrl-Alt-Play for Go To Section)|Previous Section|Next Section");
}

TEST_F(RecordingCommands, TheWheelOverThePanelMovesTheStoppedPosition)
{
    form->recButtonClick();
    card.RunFor(2000);
    form->stopButtonClick();
    ASSERT_EQ(form->Doc().FSectionCount, 1);
    const int64_t length = form->Doc().GetMessageEnd() - form->Doc().GetMessageStart();
    ASSERT_EQ(form->Doc().GetCurrentPos(), form->Doc().GetMessageStart());
    // Sends the event straight to the form, with the point in the form's coordinates. A delta of
    // 120 is one notch of an ordinary wheel. The event must come back accepted even where it moves
    // nothing.
    auto wheel = [&](QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(at, form->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.get(), &event);
        EXPECT_TRUE(event.isAccepted());
    };
    // Positions are rounded down to whole frames, or playback would start in the middle of a
    // sample. With a frame of 4 bytes and a length of 352860, a tenth is 35286 and the position
    // becomes 35284.
    const int64_t frame = form->Doc().CassChannels * form->Doc().CassBits / 8;
    wheel({100, 100}, 120);
    EXPECT_EQ(form->Doc().GetCurrentPos(), length / 10 / frame * frame) << "a notch moves a tenth of the section";
    wheel({100, 100}, 60);
    // The two halves make one notch, and Shift on the half that completes it makes the whole notch
    // fine: a hundredth of the section, with nothing moved by the first half.
    wheel({100, 100}, 60, Qt::ShiftModifier);
    EXPECT_EQ(form->Doc().GetCurrentPos(), (length / 10 + length / 100) / frame * frame) << "half notches add up; Shift is fine";
    const int64_t here = form->Doc().GetCurrentPos();
    // The first point is too far left and the second too far down.
    wheel({10, 100}, 120);
    wheel({100, 300}, 120);
    EXPECT_EQ(form->Doc().GetCurrentPos(), here) << "outside the panel the wheel does nothing";
    // Three notches back are three tenths, more than the eleven hundredths covered so far, so the
    // position stops at the section start.
    wheel({100, 100}, -3 * 120);
    EXPECT_EQ(form->Doc().GetCurrentPos(), form->Doc().GetMessageStart());
}

// The subject is only typed into its field and never saved by the test, so finding it in the files
// shows that the switch wrote it there.
TEST_F(RecordingCommands, ASectionSwitchKeepsTheNotesInTheirWorkingFiles)
{
    for (int i = 0; i < 2; ++i) {
        form->recButtonClick();
        card.RunFor(500);
        form->stopButtonClick();
    }
    ASSERT_EQ(form->Doc().FSectionCount, 2);
    ASSERT_NE(form->Notes.edSubject, nullptr);
    form->Notes.edSubject->setText("Optics");
    form->GoToSection(1);
    EXPECT_EQ(form->Doc().FMessageNumber, 1);
    std::string parts;
    // The notes are spread over several files. They are read as one string, so the test does not
    // depend on which of them holds the subject; one that doesn't exist adds nothing.
    for (const auto &file : WorkingFiles::NotesPartFiles(form->Doc().FTmpRTFFileName)) {
        TMemoryStream m;
        if (FileExists(file))
            m.LoadFromFile(file);
        parts.append(m.Data().begin(), m.Data().end());
    }
    EXPECT_NE(parts.find("Optics"), std::string::npos);
}

TEST_F(RecordingCommands, TheSectionNameStandsStillForASecondThenScrolls)
{
    for (int i = 0; i < 2; ++i) {
        form->recButtonClick();
        card.RunFor(500);
        form->stopButtonClick();
    }
    form->WriteSetting("MDirection", "Right");
    // Writing the setting alone does not turn the ticker; it has to be loaded as well.
    form->LoadTickerDirection();
    ASSERT_EQ(form->Panel.mname->Direction, tdRight);
    form->GoToSection(1);
    EXPECT_EQ(form->Panel.mname->Direction, tdNone);
    ASSERT_TRUE(form->View.Timer3->isActive());
    EXPECT_EQ(form->View.Timer3->interval(), 1000);
    // The timer's handler is called by hand in place of the one-second wait, and the timer is
    // stopped first so that it cannot fire as well.
    form->View.Timer3->stop();
    form->Timer3Timer();
    EXPECT_EQ(form->Panel.mname->Direction, tdRight);
}

TEST_F(RecordingCommands, HidingStopsTheTickerAndShowingGivesBackFocusAndSelection)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    form->Notes.edSubject->setText(QStringLiteral("Optics and waves"));
    form->Notes.edSubject->setFocus();
    // Characters 7 to 9 of the text, the word "and".
    form->Notes.edSubject->setSelection(7, 3);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->focusWidget(), form->Notes.edSubject);
    form->Panel.mname->SetActive(true);

    form->hide();
    EXPECT_FALSE(form->Panel.mname->TimerRunning());
    EXPECT_TRUE(form->Window.FRestoreFocus);
    // Focus and selection are changed while the window is hidden, so they can only be right again
    // afterwards if the form had remembered them.
    form->Notes.edClass->setFocus();
    form->Notes.edSubject->setSelection(0, 0);

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Paints at once and then delivers what is queued, so the checks don't depend on when the
    // desktop chooses to paint.
    form->repaint();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->Panel.mname->TimerRunning());
    EXPECT_FALSE(form->Window.FRestoreFocus);
    EXPECT_EQ(form->focusWidget(), form->Notes.edSubject);
    EXPECT_EQ(form->Notes.edSubject->selectionStart(), 7);
    EXPECT_EQ(form->Notes.edSubject->selectedText(), "and");
}

// Compares grabbed pictures while the test moves the clock: 1000 for the first, 1089 for a try
// that is too early and 1090 for the next picture.
TEST_F(RecordingCommands, TheLevelDisplayTakesANewPictureAtMost10TimesASecond)
{
    // A clock that stands still: no frame is due after the first.
    int64_t now = 1000;
    QWidget *levels = RecordWithLevelsShown(now);
    ASSERT_NE(levels, nullptr);
    form->Panel.mname->SetActive(false); // no ticker step for a picture to wait for
    card.RunFor(100, 5);
    const QImage first = levels->grab().toImage();
    card.RunFor(500, 5); // about 85 buffers more, each with other samples
    // The samples have changed but the clock has not, so the same picture shows that new buffers
    // alone cause no repaint.
    EXPECT_EQ(levels->grab().toImage(), first);
    now += 89; // still too soon
    card.RunFor(10, 5);
    EXPECT_EQ(levels->grab().toImage(), first);
    now += 1; // 90 ms after the first picture: a tick a little early for the next
    card.RunFor(10, 5);
    EXPECT_NE(levels->grab().toImage(), first);
    form->stopButtonClick();
}

// With the ticker running, a picture that is due is held back and painted together with the next
// step. The steps are made by calling TimerFired, so the test decides when each one comes.
TEST_F(RecordingCommands, ALevelPictureDueJustBeforeATickerStepIsPaintedWithTheStep)
{
    int64_t now = 1000;
    QWidget *levels = RecordWithLevelsShown(now);
    ASSERT_NE(levels, nullptr);
    // At the fast speed the ticker's next step is never more than 30 ms away.
    TMarquee *ticker = form->Panel.mname;
    ticker->SetActive(true);
    ticker->SetSpeed(tsFast);
    // Taken before the card delivers a buffer, as the picture to compare with while the first one
    // is waiting.
    const QImage atRest = levels->grab().toImage();
    card.RunFor(100, 5);
    EXPECT_EQ(levels->grab().toImage(), atRest) << "the first picture waits for the step";
    ticker->TimerFired();
    const QImage first = levels->grab().toImage();
    EXPECT_NE(first, atRest);
    card.RunFor(100, 5);
    // The clock still stands at 1000, the time of the first picture, so this step has nothing new
    // to paint.
    ticker->TimerFired();
    EXPECT_EQ(levels->grab().toImage(), first) << "a step brings no picture sooner than 100 ms after the last";
    now += 100;
    // At 1100 a picture is due, but it is held until the step that follows.
    card.RunFor(10, 5);
    EXPECT_EQ(levels->grab().toImage(), first);
    ticker->TimerFired();
    EXPECT_NE(levels->grab().toImage(), first);
    form->stopButtonClick();
}

TEST_F(RecordingCommands, RecordWithCtrlInsertsIntoTheCurrentSection)
{
    form->show();
    QTest::mouseClick(form->Panel.recButton, Qt::LeftButton, Qt::ControlModifier);
    card.RunFor(1000);
    form->stopButtonClick();
    ASSERT_EQ(form->Doc().FSectionCount, 1) << "with no section yet Ctrl makes no difference";
    // The only section starts at 0, so its end is also its length.
    const int64_t first = form->Doc().GetMessageEnd();
    form->Doc().SetCurrentPos(first / 2);
    QTest::mouseClick(form->Panel.recButton, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(form->FRecording);
    EXPECT_EQ(form->Panel.message->Caption().toStdString(), "insert (pcm)");
    card.RunFor(1000);
    // Created just before the stop, so it notes only windows shown by the splice.
    ProgressWindowsShown shown;
    form->stopButtonClick();
    EXPECT_EQ(shown.captions, std::vector<QString>{QStringLiteral("Inserting...")}) << "the splice shows its progress";
    // The progress window is not only hidden but gone once the stop returns.
    EXPECT_EQ(LiveProgressWindows(), 0);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    // Both takes ran for 1000 ms, so the insert adds as many bytes as the section had.
    EXPECT_EQ(form->Doc().GetMessageEnd(), 2 * first) << "the section grew by the inserted second";
    QTest::mouseClick(form->Panel.recButton, Qt::LeftButton);
    card.RunFor(500);
    form->stopButtonClick();
    EXPECT_EQ(form->Doc().FSectionCount, 2) << "without Ctrl the recording is a new section";
}

// A directory holds at most 499 entries: the 499th section is recorded, a 500th is refused with
// a message and leaves the cassette as it was, while an insert (no new entry) still records. A
// cassette of 500 entries, as earlier versions wrote, opens with all its sections.
TEST_F(RecordingCommands, TheFiveHundredthSectionIsRefusedAndOldFilesWithMoreOpen)
{
    const std::string cassette = WorkingFiles::Cassette(work.path() + "/");
    // Writes a cassette of the given number of entries over the working file and has the form read
    // it. The stream is closed first, as the file is replaced underneath the document.
    const auto lay = [&](int entries) {
        form->Doc().CloseCassetteStream();
        // One frame of 16-bit stereo, 2 * 16 / 8 bytes, is a whole section here. Entry 3 thus
        // covers bytes 8 to 12, and 498 entries need only 1992 bytes of audio.
        const uint32_t frame = 4;
        std::string bytes = fixture::audio(static_cast<size_t>(entries) * frame) + fixture::header(fixture::pcmWord());
        for (int i = 0; i < entries; ++i)
            bytes += fixture::entry(i + 1, static_cast<uint32_t>(i) * frame, static_cast<uint32_t>(i + 1) * frame);
        fixture::write(cassette, bytes);
        form->Doc().FCassType = ctPCM;
        form->Doc().CassChannels = 2;
        form->Doc().CassBits = 16;
        return form->ReadCassetteFooter();
    };
    // Leaves room for exactly one more section, so the next recording reaches the limit and the
    // one after it is refused.
    ASSERT_TRUE(lay(498));
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(500);
    form->stopButtonClick();
    EXPECT_EQ(form->Doc().FSectionCount, 499);
    EXPECT_TRUE(boxes->shown.empty());

    form->Doc().CloseCassetteStream();
    // The whole file is kept, directory included, so the comparison after the refusal finds any
    // changed byte and not just a changed section count.
    const std::string full = fixture::read(cassette);
    form->recButtonClick();
    EXPECT_FALSE(form->FRecording);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text.toStdString(),
              "This Lecture file already holds the most sections it can (499).\r\nNo new section was recorded.");
    EXPECT_EQ(form->Doc().FSectionCount, 499);
    form->Doc().CloseCassetteStream();
    EXPECT_EQ(fixture::read(cassette), full);

    form->show();
    QTest::mouseClick(form->Panel.recButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(form->FRecording) << "an insert adds no entry";
    card.RunFor(500);
    form->stopButtonClick();
    EXPECT_EQ(form->Doc().FSectionCount, 499);

    // The refusal's message is still in the list and would fail the check that opening shows no
    // box.
    boxes->shown.clear();
    for (const int entries : {500, 528, 700}) {
        SCOPED_TRACE(entries);
        EXPECT_TRUE(lay(entries));
        // The text after << is only evaluated when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(boxes->shown.empty()) << boxes->shown.front().text.toStdString();
        EXPECT_EQ(form->Doc().FSectionCount, entries);
    }
}
