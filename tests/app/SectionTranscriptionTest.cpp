// Transcription mode through the main window and its transport on the virtual sound card:
// segments of 5 s, automatic pauses of 12 s, a step back of 1.0 s before each new segment, and
// the segment keys.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "FormFolders.h"
#include "app/KIVMainForm.h"
#include "app/TransSettingsUnit.h"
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
        form->FAutoRewindOnStop = false;
        // A 20-second section of a tone.
        form->recButtonClick();
        card.RunFor(20000);
        form->stopButtonClick();
        second = form->OneSecondBytes();
        frame = form->CassChannels * form->CassBits / 8;
        ASSERT_EQ(form->GetMessageEnd(), 20 * second);
        form->GoToSection(1); // back to its start
        ASSERT_EQ(Position(), 0);
        form->SetTranscription(true);
        ASSERT_EQ(form->FTranscriptionLength, 5);
        ASSERT_EQ(form->FTranscriptionPause, 12);
        ASSERT_FLOAT_EQ(form->FTranscriptionRewind, 1.0f);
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
        while (!form->FTranscriptionPausing && ms < 30000) {
            card.RunFor(50);
            ms += 50;
            if (form->Timer2->isActive())
                form->Timer2Timer();
        }
        return ms;
    }
    int64_t Position() { return form->GetCurrentPos(); }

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
    ASSERT_TRUE(form->TranscriptionTimer && form->TranscriptionTimer->isActive());
    EXPECT_EQ(form->TranscriptionTimer->interval(), 12000);
    EXPECT_TRUE(form->TheTransport().Player.PlayPaused);
    const int64_t paused = Position();
    const size_t heard = card.Output.size();
    card.RunFor(12000);
    EXPECT_EQ(Position(), paused);
    EXPECT_EQ(card.Output.size(), heard); // silence while paused

    // The pause ends: one second back, and the next segment lasts 5 s again.
    form->TranscriptionTimerTimer();
    EXPECT_FALSE(form->FTranscriptionPausing);
    EXPECT_FALSE(form->TheTransport().Player.PlayPaused);
    const int64_t resumed = Position();
    EXPECT_EQ(resumed, paused / frame * frame - second);
    EXPECT_EQ(form->FTransCycle.SegmentStart(), resumed);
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
    EXPECT_FALSE(form->FTranscriptionPausing);
    EXPECT_EQ(Position(), pausedAgain / frame * frame - second);

    // More than a second into the segment, back returns to its start; within its first second,
    // one step of 4 s (5 - 1) further back.
    card.RunFor(1500);
    form->Timer2Timer();
    const int64_t segment = form->FTransCycle.SegmentStart();
    form->TranscriptionStepBack();
    EXPECT_EQ(Position(), segment);
    form->TranscriptionStepBack();
    EXPECT_EQ(Position(), segment - 4 * second);
    EXPECT_TRUE(form->FPlaying);

    // A Pause during an automatic pause makes it an ordinary one that the timer does not end.
    PlayUntilPause();
    form->pauseButtonClick();
    EXPECT_FALSE(form->FTranscriptionPausing);
    EXPECT_FALSE(form->TranscriptionTimer->isActive());
    EXPECT_TRUE(form->TheTransport().Player.PlayPaused);
    form->stopButtonClick();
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
            sawModeOn = form->FTranscription; // the dialog switches the mode on while shown
            dialog->seTransLength->setValue(7);
            dialog->seTransRewind->setValue(0.7);
            dialog->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        });
        form->TranscriptionSettings1Click();
        EXPECT_TRUE(sawModeOn);
        EXPECT_FALSE(form->FTranscription);
        EXPECT_EQ(form->FTranscriptionLength, c.length);
        EXPECT_FLOAT_EQ(form->FTranscriptionRewind, c.rewind);
        EXPECT_EQ(form->FTranscriptionPause, 12);
        EXPECT_EQ(form->ReadSetting("TranscriptionLength"), c.storedLength);
        EXPECT_EQ(form->ReadSetting("TranscriptionRewind"), c.storedRewind);
    }
}
