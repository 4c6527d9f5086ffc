// Section commands that move the playback, through the main window and its transport on the
// virtual sound card: transcription mode (segments of 5 s, automatic pauses of 12 s, a step back
// of 1.0 s before each new segment, the segment keys, its settings) and the exact time
// positioner.
#include <QApplication>
#include <functional>
#include "controls/LrSpinEdit.h"
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "FormFolders.h"
#include "app/KIVMainForm.h"
#include "app/TransSettingsUnit.h"
#include "controls/LrSpinEdit.h"
#include "app/ETPUnit1.h"
#include "skins/ProControls.h"
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include "fakes/FakeDisk.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "base/Classes.h"

namespace {

class Transcription : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        card.Reset();
        WindowInTestFolders::SetUp();
        form->Settings.FAutoRewindOnStop = false;
        // A 20-second section of a tone.
        form->recButtonClick();
        card.RunFor(20000);
        form->stopButtonClick();
        second = form->Doc().OneSecondBytes();
        frame = form->Doc().CassChannels * form->Doc().CassBits / 8;
        ASSERT_EQ(form->Doc().GetMessageEnd(), 20 * second);
        form->GoToSection(1); // back to its start
        ASSERT_EQ(Position(), 0);
        form->SetTranscription(true);
        // The values the settings start with.
        form->Settings.FTranscriptionLength = 5;
        form->Settings.FTranscriptionPause = 12;
        form->Settings.FTranscriptionRewind = 1.0f;
    }
    void TearDown() override
    {
        Audio::DeliverPending();
        WindowInTestFolders::TearDown();
        card.Reset();
    }
    // Runs the card with the window's 50 ms position timer until the automatic pause begins;
    // returns the milliseconds played.
    int64_t PlayUntilPause()
    {
        int64_t ms = 0;
        while (!form->View.FTranscriptionPausing && ms < 30000) {
            card.RunFor(50);
            ms += 50;
            if (form->View.Timer2->isActive())
                form->Timer2Timer();
        }
        return ms;
    }
    int64_t Position() { return form->Doc().GetCurrentPos(); }

    VirtualSoundCard &card = VirtualSoundCard::Instance();
    ScopedFakeDisk disk;
    int64_t second = 0, frame = 1;
};

} // namespace

TEST_F(Transcription, PlaysPausesAndStepsBackAtTheSetPositions)
{
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    // Segment 1: 0 .. 5 s, then the automatic pause of 12 s.
    const int64_t first = PlayUntilPause();
    EXPECT_GE(first, 5000);
    EXPECT_LE(first, 5100);
    EXPECT_NEAR(static_cast<double>(Position()) / second, 5.0, 0.1);
    ASSERT_TRUE(form->View.TranscriptionTimer && form->View.TranscriptionTimer->isActive());
    EXPECT_EQ(form->View.TranscriptionTimer->interval(), 12000);
    EXPECT_TRUE(form->TheTransport().Player.PlayPaused);
    const int64_t paused = Position();
    const size_t heard = card.Output.size();
    card.RunFor(12000);
    EXPECT_EQ(Position(), paused);
    EXPECT_EQ(card.Output.size(), heard); // silence while paused

    // The pause ends: one second back, and the next segment lasts 5 s again.
    form->TranscriptionTimerTimer();
    EXPECT_FALSE(form->View.FTranscriptionPausing);
    EXPECT_FALSE(form->TheTransport().Player.PlayPaused);
    const int64_t resumed = Position();
    EXPECT_EQ(resumed, paused / frame * frame - second);
    EXPECT_EQ(form->View.FTransCycle.SegmentStart(), resumed);
    const int64_t next = PlayUntilPause();
    EXPECT_GE(next, 5000);
    EXPECT_LE(next, 5200);
    EXPECT_NEAR(static_cast<double>(Position() - resumed) / second, 5.0, 0.15);
    // What followed the pause is the audio from the rewound position.
    const std::vector<uint8_t> tail(card.Output.begin() + static_cast<std::ptrdiff_t>(heard), card.Output.end());
    ASSERT_GE(tail.size(), static_cast<size_t>(second));
    TMemoryStream cassette;
    cassette.LoadFromFile(WorkingFiles::Cassette(work.path() + "/"));
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + second, cassette.Data().begin() + resumed));

    // Forward during an automatic pause only ends it (with the step back).
    const int64_t pausedAgain = Position();
    form->TranscriptionStepForward();
    EXPECT_FALSE(form->View.FTranscriptionPausing);
    EXPECT_EQ(Position(), pausedAgain / frame * frame - second);

    // More than a second into the segment, back returns to its start; within its first second,
    // one step of 4 s (5 - 1) further back.
    card.RunFor(1500);
    form->Timer2Timer();
    const int64_t segment = form->View.FTransCycle.SegmentStart();
    form->TranscriptionStepBack();
    EXPECT_EQ(Position(), segment);
    form->TranscriptionStepBack();
    EXPECT_EQ(Position(), segment - 4 * second);
    EXPECT_TRUE(form->FPlaying);

    // A Pause during an automatic pause makes it an ordinary one that the timer does not end.
    PlayUntilPause();
    form->pauseButtonClick();
    EXPECT_FALSE(form->View.FTranscriptionPausing);
    EXPECT_FALSE(form->View.TranscriptionTimer->isActive());
    EXPECT_TRUE(form->TheTransport().Player.PlayPaused);
    form->stopButtonClick();
}

// The instant-rewind key in an automatic pause goes back by the mode's step back (here 1.5 s, not
// the instant rewind's 0.3 s) and ends the pause: playback resumes there, a new segment begins
// and the pause timer no longer runs.
// Transcription ends its segments on the position timer's ticks, so it ticks twice as often
// there as in plain playback; switching the mode while playing switches the ticks at once.
TEST_F(Transcription, ThePositionTimerTicksTwiceAsOftenInTranscription)
{
    form->playButtonClick();
    ASSERT_TRUE(form->View.Timer2->isActive());
    EXPECT_EQ(form->View.Timer2->interval(), 50);
    form->SetTranscription(false);
    EXPECT_TRUE(form->View.Timer2->isActive());
    EXPECT_EQ(form->View.Timer2->interval(), 100);
    form->SetTranscription(true);
    EXPECT_EQ(form->View.Timer2->interval(), 50);
    form->stopButtonClick();
    Audio::DeliverPending();
    EXPECT_FALSE(form->View.Timer2->isActive());
}

TEST_F(Transcription, InstantRewindInAnAutomaticPauseStepsBackByTheTranscriptionRewind)
{
    form->Settings.FTranscriptionRewind = 1.5f;
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    PlayUntilPause();
    ASSERT_TRUE(form->View.FTranscriptionPausing);
    const int64_t paused = Position();
    form->HKPreRewHotKey();
    const int64_t back = (second * 3 / 2) / frame * frame;
    EXPECT_EQ(Position(), paused / frame * frame - back);
    EXPECT_FALSE(form->View.FTranscriptionPausing);
    EXPECT_FALSE(form->View.TranscriptionTimer->isActive());
    EXPECT_FALSE(form->TheTransport().Player.PlayPaused);
    EXPECT_EQ(form->View.FTransCycle.SegmentStart(), Position());
    // Outside a pause the key goes back by the instant rewind.
    card.RunFor(1000);
    form->Timer2Timer();
    const int64_t playing = Position();
    form->HKPreRewHotKey();
    EXPECT_EQ(Position(), playing - (second * 3 / 10) / frame * frame);
    form->stopButtonClick();
}

// With an output latency of 375 ms the audio handed to the device before the pause is heard
// after it: the segment ends early by that much, so that 3 s are heard, not 3.375 s.
TEST_F(Transcription, SegmentsHeardAllowForTheOutputLatency)
{
    card.OutputLatencyMs = 375;
    form->Settings.FTranscriptionLength = 3;
    const size_t before = card.Output.size();
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    PlayUntilPause();
    card.RunFor(2000); // the pause: what was handed on is heard, then silence
    const double heard = static_cast<double>(card.Output.size() - before) / static_cast<double>(second);
    EXPECT_NEAR(heard, 3.0, 0.1);
}

TEST_F(Transcription, SegmentKeysWhileStoppedStayInTheSection)
{
    // Stopped: forward moves by whole segments and stays below the section end; back never
    // goes before the start; out of the mode the keys do nothing.
    form->TranscriptionStepForward();
    EXPECT_EQ(Position(), 4 * second);
    for (int i = 0; i < 10; ++i)
        form->TranscriptionStepForward();
    EXPECT_LT(Position(), 20 * second);
    EXPECT_EQ(Position(), 16 * second);
    for (int i = 0; i < 10; ++i)
        form->TranscriptionStepBack();
    EXPECT_EQ(Position(), 0);
    form->SetTranscription(false);
    form->TranscriptionStepForward();
    EXPECT_EQ(Position(), 0);
}

TEST_F(Transcription, SettingsOkStoresTheValuesAndCancelKeepsThoseSet)
{
    struct Case {
        const char *button;
        int length;
        const char *storedLength, *storedRewind;
        float rewind;
    } cases[] = {
        {"btnCancel", 5, "5", "10", 1.0f},
        {"btnOk", 7, "7", "7", 0.7f}, // 0.7 s is stored as 7 tenths
        {"btnCancel", 7, "7", "7", 0.7f},
    };
    form->SetTranscription(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        bool sawModeOn = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TTransSettingsForm *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Transcription Settings");
            sawModeOn = form->Settings.FTranscription; // the dialog switches the mode on while shown
            dialog->seTransLength->SetValue(7);
            dialog->seTransRewind->SetValue(0.7L);
            dialog->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        });
        form->TranscriptionSettings1Click();
        EXPECT_TRUE(sawModeOn);
        EXPECT_FALSE(form->Settings.FTranscription);
        EXPECT_EQ(form->Settings.FTranscriptionLength, c.length);
        EXPECT_FLOAT_EQ(form->Settings.FTranscriptionRewind, c.rewind);
        EXPECT_EQ(form->Settings.FTranscriptionPause, 12);
        EXPECT_EQ(form->ReadSetting("TranscriptionLength"), c.storedLength);
        EXPECT_EQ(form->ReadSetting("TranscriptionRewind"), c.storedRewind);
    }
    // The settings store outlives the window: the start values go back for the next tests.
    form->WriteSetting("TranscriptionLength", "5");
    form->WriteSetting("TranscriptionRewind", "10");
}

// While playing, a click in the middle of the positioner's gauge moves the playback there; a
// Ctrl+Right held in the main window opens the positioner and runs it forward.
TEST_F(Transcription, PositionerMovesThePlayback)
{
    form->SetTranscription(false);
    form->playButtonClick();
    card.RunFor(1000);
    form->Timer2Timer();
    QTimer::singleShot(0, [] {
        auto *etp = qobject_cast<TETPForm *>(QApplication::activeModalWidget());
        ASSERT_NE(etp, nullptr);
        EXPECT_TRUE(etp->windowFlags() & Qt::WindowStaysOnTopHint);
        const QPointF middle(etp->Label1->width() / 2.0, 5);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, middle, etp->Label1->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(etp->Label1, &event);
        }
    });
    // A click on the counter opens it.
    auto *count = form->findChild<TProLabel *>(QStringLiteral("Count"));
    ASSERT_NE(count, nullptr);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(5, 5), count->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(count, &event);
    }
    const int64_t at = Position();
    EXPECT_EQ(at % frame, 0);
    EXPECT_NEAR(static_cast<double>(at) / second, 10.0, 0.1);
    EXPECT_TRUE(form->FPlaying);
    const size_t heard = card.Output.size();
    card.RunFor(1000);
    TMemoryStream cassette;
    cassette.LoadFromFile(WorkingFiles::Cassette(work.path() + "/"));
    ASSERT_GE(card.Output.size(), heard + static_cast<size_t>(second) / 2);
    EXPECT_TRUE(std::equal(card.Output.begin() + static_cast<std::ptrdiff_t>(heard),
                           card.Output.begin() + static_cast<std::ptrdiff_t>(heard) + second / 2,
                           cassette.Data().begin() + at));

    // Ctrl+Right in the main window: the positioner opens, the held key's repeats start its
    // timer, each tick moves a tenth of the section (MouseWheelStep 10), releasing Ctrl closes.
    form->Timer2Timer();
    const int64_t before = Position();
    QTimer::singleShot(0, [] {
        auto *etp = qobject_cast<TETPForm *>(QApplication::activeModalWidget());
        ASSERT_NE(etp, nullptr);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, QString(), true);
        QCoreApplication::sendEvent(etp, &repeat);
        EXPECT_EQ(etp->ETPTimerTag, 1);
        etp->ETPTimerTimer();
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::sendEvent(etp, &release);
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    form->FormKeyDown(press);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Position(), before / frame * frame + 2 * second);
    form->stopButtonClick();
}

namespace {
// Plain playback of the 20-second section, transcription mode off.
class PausedPlayback : public Transcription {
protected:
    void SetUp() override
    {
        Transcription::SetUp();
        form->SetTranscription(false);
    }
    void PlayFor(int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            card.RunFor(50);
            if (form->View.Timer2->isActive())
                form->Timer2Timer();
        }
    }
};
} // namespace

// Whatever resumes a paused playback (Pause again, Play, the pre-rewind hot key) steps back by
// the instant rewind first (0.3 s by default, here also 1 s); the hot key while paused also
// ends the pause in the program's own state: the next Pause pauses again, the Pause picture and
// the tray show playing.
TEST_F(PausedPlayback, ResumingStepsBackByTheInstantRewind)
{
    using Resume = std::function<void(TKIVForm &)>;
    const std::vector<std::pair<const char *, Resume>> resumes = {
        {"Pause", [](TKIVForm &f) { f.pauseButtonClick(); }},
        {"Play", [](TKIVForm &f) { f.playButtonClick(); }},
        {"pre-rewind hot key", [](TKIVForm &f) { f.HKPreRewHotKey(); }},
    };
    for (const int tenths : {3, 10}) {
        form->Settings.FInstantRewindInterval = tenths;
        for (const auto &[name, resume] : resumes) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(tenths) + " tenths");
            form->GoToSection(1);
            form->playButtonClick();
            ASSERT_TRUE(form->FPlaying);
            PlayFor(2000);
            form->pauseButtonClick();
            ASSERT_TRUE(form->TheTransport().Player.PlayPaused);
            const int64_t paused = Position();
            ASSERT_GT(paused, second);
            resume(*form);
            EXPECT_FALSE(form->TheTransport().Player.PlayPaused);
            EXPECT_EQ(Position(), paused - tenths * second / 10 / frame * frame);
            EXPECT_TRUE(form->View.Timer2->isActive());
            const size_t heard = card.Output.size();
            PlayFor(500);
            EXPECT_GT(card.Output.size(), heard) << "plays again";
            EXPECT_GT(Position(), paused - tenths * second / 10);
            form->pauseButtonClick();
            EXPECT_TRUE(form->TheTransport().Player.PlayPaused) << "the next Pause pauses";
            form->stopButtonClick();
            Audio::DeliverPending();
            ASSERT_FALSE(form->FPlaying);
        }
    }
}
