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
#include "app/AudioEditForm.h"
#include "app/AudioEditMainHost.h"
#include "skins/LevelDisplay.h"
#include "skins/Marquee.h"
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
#include "OnceShown.h"

namespace {

class Transcription : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        card.Reset();
        if (signal)
            card.SetInput(signal);
        WindowInTestFolders::SetUp();
        form->Settings.FAutoRewindOnStop = false;
        // A 20-second section of a tone.
        form->recButtonClick();
        card.RunFor(20000);
        form->stopButtonClick();
        // The position timer also runs while the take's last sync settles; the tests begin once
        // the disk has it, so that the timer's state is playback's alone.
        form->TheTransport().Session.WaitForTheDisk();
        form->Timer2Timer();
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
    VirtualSoundCard::InputSource signal; // what the section is recorded from; unset: the card's sine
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
        // The settings are written first, with the window's events going on: the dialog is
        // looked for until it shows.
        const OnceShown<TTransSettingsForm> answering([&](TTransSettingsForm &dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Transcription Settings");
            sawModeOn = form->Settings.FTranscription; // the dialog switches the mode on while shown
            dialog.seTransLength->SetValue(7);
            dialog.seTransRewind->SetValue(0.7L);
            dialog.findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        });
        form->TranscriptionSettings1Click();
        EXPECT_TRUE(answering.Shown());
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

namespace {
// Noise recorded instead of the sine, whose stretches repeat every millisecond: no stretch of
// noise is found anywhere else in the section, so what is heard shows where it came from.
class ResumedPlayback : public PausedPlayback {
protected:
    ResumedPlayback()
    {
        signal = [](const TWaveFormat &format, int64_t first, int64_t count, uint8_t *out) {
            const int64_t align = format.BlockAlign();
            for (int64_t i = 0; i < count * align; ++i) {
                uint64_t x = static_cast<uint64_t>(first * align + i) + 0x9E3779B97F4A7C15ull;
                x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
                x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
                out[i] = static_cast<uint8_t>(x >> 56);
            }
        };
    }
    std::vector<uint8_t> Section()
    {
        TMemoryStream cassette;
        cassette.LoadFromFile(WorkingFiles::Cassette(work.path() + "/"));
        return cassette.Data();
    }
    // What is heard from index from on is the section from position at on, for half a second;
    // otherwise fails, telling how much of the audio after from was heard first.
    ::testing::AssertionResult HeardFrom(const std::vector<uint8_t> &audio, size_t from, int64_t at)
    {
        const auto half = static_cast<size_t>(second / 2);
        if (card.Output.size() < from + half)
            return ::testing::AssertionFailure() << "too little heard";
        if (std::equal(card.Output.begin() + static_cast<std::ptrdiff_t>(from), card.Output.begin() + static_cast<std::ptrdiff_t>(from + half),
                       audio.begin() + at))
            return ::testing::AssertionSuccess();
        size_t old = 0;
        while (from + old < card.Output.size() && card.Output[from + old] == audio[from + old])
            ++old;
        return ::testing::AssertionFailure() << old * 1000 / static_cast<size_t>(second)
                                             << " ms of the audio after the pause heard first";
    }
};
} // namespace

// After a pause, what is heard first is the audio from where playback resumes (the pause position
// less the instant rewind, or where the command moved it), also where the card still plays the
// audio it was handed (an output latency): nothing of the audio after the pause comes before it.
TEST_F(ResumedPlayback, WhatIsHeardAfterAPauseBeginsWhereItResumes)
{
    const int64_t rewind = 3 * second / 10 / frame * frame;
    struct Resume {
        const char *name;
        std::function<void(TKIVForm &)> run;
        int64_t back; // from the end of what was heard before the pause
    };
    const std::vector<Resume> resumes = {
        {"Pause", [](TKIVForm &f) { f.pauseButtonClick(); }, rewind},
        {"Play", [](TKIVForm &f) { f.playButtonClick(); }, rewind},
        {"pre-rewind hot key", [](TKIVForm &f) { f.HKPreRewHotKey(); }, rewind},
        {"wheel back", [](TKIVForm &f) { f.TheTransport().MouseWheel(-120, false); }, 2 * second}, // a tenth of 20 s
    };
    const std::vector<uint8_t> audio = Section();
    ASSERT_GE(audio.size(), static_cast<size_t>(20 * second)); // the audio, then the directory
    for (const int latency : {0, 300}) {
        card.OutputLatencyMs = latency;
        for (const Resume &resume : resumes) {
            SCOPED_TRACE(std::string(resume.name) + ", " + std::to_string(latency) + " ms latency");
            form->GoToSection(1);
            card.Output.clear();
            form->playButtonClick();
            PlayFor(2000);
            form->pauseButtonClick();
            PlayFor(1000); // the card plays out what it was handed, then nothing
            const size_t heard = card.Output.size();
            ASSERT_TRUE(std::equal(card.Output.begin(), card.Output.end(), audio.begin()));
            resume.run(*form);
            EXPECT_FALSE(form->TheTransport().Player.PlayPaused);
            EXPECT_EQ(Position(), static_cast<int64_t>(heard) - resume.back);
            PlayFor(1000);
            EXPECT_TRUE(HeardFrom(audio, heard, static_cast<int64_t>(heard) - resume.back));
            form->stopButtonClick();
            Audio::DeliverPending();
            ASSERT_FALSE(form->FPlaying);
        }
    }

    // The end of an automatic pause of transcription mode steps back by its own rewind.
    form->SetTranscription(true);
    form->GoToSection(1);
    card.Output.clear();
    form->playButtonClick();
    while (!form->View.FTranscriptionPausing && card.Output.size() < audio.size())
        PlayFor(50);
    PlayFor(1000);
    const size_t heard = card.Output.size();
    form->TranscriptionTimerTimer();
    const int64_t at = Position();
    EXPECT_LT(at, static_cast<int64_t>(heard) - second / 2);
    PlayFor(1000);
    EXPECT_TRUE(HeardFrom(audio, heard, at)) << "transcription";
    form->stopButtonClick();
}

// The level display goes back to rest at a pause and at a jump, instead of keeping the last
// picture of the audio: in the playback colour, and in the recording colour at a recording pause.
TEST_F(PausedPlayback, APauseOrAJumpLeavesTheLevelDisplayAtRest)
{
    int64_t now = 1000;
    form->View.FFrameClock = [&now] { return now; };
    form->show();
    auto *levels = dynamic_cast<LevelDisplay *>(form->findChild<QWidget *>(QStringLiteral("PaintBox1")));
    ASSERT_NE(levels, nullptr);
    levels->setVisible(true);
    levels->setGeometry(10, 10, 120, 40);
    form->Panel.mname->SetActive(false); // no ticker step for a picture to wait for
    LevelDisplay recordingRest;
    recordingRest.resize(levels->size());
    recordingRest.Clear(form->Panel.FGraphicAnalyserBGColor, form->Panel.FGraphicAnalyserRecFGColor);
    const QImage atRest = levels->grab().toImage(), recordingAtRest = recordingRest.grab().toImage();
    ASSERT_NE(atRest, recordingAtRest);
    const auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 50) {
            now += 100; // a new picture may come at every tick
            card.RunFor(50);
            if (form->View.Timer2->isActive())
                form->Timer2Timer();
        }
    };

    form->GoToSection(1);
    form->playButtonClick();
    run(500);
    ASSERT_NE(levels->grab().toImage(), atRest) << "playing shows the levels";
    form->pauseButtonClick();
    EXPECT_EQ(levels->grab().toImage(), atRest) << "paused";
    form->pauseButtonClick();
    run(500);
    ASSERT_NE(levels->grab().toImage(), atRest);
    form->TheTransport().MouseWheel(120, false);
    EXPECT_EQ(levels->grab().toImage(), atRest) << "a jump";
    run(500);
    ASSERT_NE(levels->grab().toImage(), atRest);
    form->stopButtonClick();
    Audio::DeliverPending();

    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    now += 100;
    card.RunFor(300, 5);
    ASSERT_NE(levels->grab().toImage(), recordingAtRest) << "recording shows the levels";
    form->pauseButtonClick();
    EXPECT_EQ(levels->grab().toImage(), recordingAtRest) << "a recording pause";
    form->stopButtonClick();
}

// The transport's error boxes belong to the audio editor while it is open (it plays through
// the transport), else to the main window.
TEST_F(PausedPlayback, ThePlaybackErrorBoxBelongsToTheAudioEditorWhileItIsOpen)
{
    card.OutputOpenError = WaveResult::Allocated;
    {
        TAudioEditMainHost host(*form);
        TAudioEditForm editor(host, form.get());
        form->FAudioEditForm = &editor;
        host.Play();
        form->FAudioEditForm = nullptr;
        ASSERT_FALSE(boxes->shown.empty());
        EXPECT_EQ(boxes->shown.back().caption, "Quorvel - Error #01");
        EXPECT_EQ(boxes->owners.back(), &editor);
    }
    form->playButtonClick();
    EXPECT_EQ(boxes->shown.back().caption, "Quorvel - Error #01");
    EXPECT_EQ(boxes->owners.back(), form.get());
    EXPECT_FALSE(form->FPlaying);
}
