#include "recorder/PlaybackEngine.h"
#include "recorder/TransportButtons.h"

#include "base/Classes.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"

#include <gtest/gtest.h>

namespace {

class Host : public IPlaybackHost {
public:
    void ShowPlaybackError(int result) override { errors.push_back(result); }
    void ShowPlaybackCounter(int64_t length, int64_t position) override { counter = {length, position}; }
    void PlaybackEnded(bool ranOut) override { ends.push_back(ranOut); }
    void ShowPlaybackLevel(const uint8_t *data, size_t size, int) override { level.insert(level.end(), data, data + size); }
    std::vector<uint8_t> level;
    std::vector<int> errors;
    std::vector<bool> ends;
    std::pair<int64_t, int64_t> counter{-1, -1};
};

class PlaybackEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card.Reset();
        // A cassette of three sections; section 2 runs from 100000 to 900000 (16-bit stereo).
        auto &d = cassette.Data();
        d.resize(1000000);
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        engine.Format = {2, 44100, 16};
        engine.Stream = &cassette;
        Section(100000, 900000);
    }
    void TearDown() override
    {
        Audio::DeliverPending();
        card.Reset();
    }
    void Section(int64_t start, int64_t end)
    {
        engine.MessageStart = start;
        engine.MessageEnd = end;
        engine.SetCurrentPos(start);
    }
    std::vector<uint8_t> Bytes(int64_t from, int64_t to)
    {
        return {cassette.Data().begin() + from, cassette.Data().begin() + to};
    }
    // Runs the card with the 50 ms timer ticking, as the window would.
    void Play(int64_t ms)
    {
        for (int64_t t = 0; t < ms; t += 50) {
            card.RunFor(50);
            if (engine.TimerEnabled)
                engine.Timer2Timer();
        }
    }

    VirtualSoundCard &card = VirtualSoundCard::Instance();
    TMemoryStream cassette;
    Host host;
    PlaybackEngine engine{host};
    // The button states the engine sets.
    const TSkinButtonState &PlayButtonState = engine.Buttons.PlayButtonState, &RecButtonState = engine.Buttons.RecButtonState,
                           &PauseButtonState = engine.Buttons.PauseButtonState, &StopButtonState = engine.Buttons.StopButtonState,
                           &ForwButtonState = engine.Buttons.ForwButtonState, &RewButtonState = engine.Buttons.RewButtonState,
                           &ForwEButtonState = engine.Buttons.ForwEButtonState, &RewSButtonState = engine.Buttons.RewSButtonState,
                           &ExitButtonState = engine.Buttons.ExitButtonState, &MoreButtonState = engine.Buttons.MoreButtonState,
                           &NextSectionState = engine.Buttons.NextSectionState, &PrevSectionState = engine.Buttons.PrevSectionState;
};

} // namespace

TEST_F(PlaybackEngineTest, ASectionPlaysExactlyAndRewindsOrStaysAtTheEnd)
{
    for (bool rewind : {true, false}) {
        SCOPED_TRACE(rewind);
        card.Output.clear();
        host.ends.clear();
        engine.AutoRewindOnStop = rewind;
        Section(100000, 900000);
        ASSERT_TRUE(engine.StartPlayback());
        EXPECT_EQ(engine.QueuedBlocks(), 2);
        const TSkinButtonState started[] = {PlayButtonState, RecButtonState, PauseButtonState, StopButtonState,
                                            ForwButtonState, RewButtonState, ForwEButtonState, RewSButtonState,
                                            ExitButtonState, MoreButtonState, NextSectionState, PrevSectionState};
        const TSkinButtonState startedRow[] = {sbsRunning, sbsDisabled, sbsEnabled,  sbsEnabled,
                                               sbsDisabled, sbsDisabled, sbsEnabled, sbsEnabled,
                                               sbsEnabled, sbsDisabled, sbsDisabled, sbsDisabled};
        EXPECT_TRUE(std::equal(std::begin(started), std::end(started), std::begin(startedRow)));
        Play(1600); // the first block has come back and a third is queued
        EXPECT_EQ(ForwButtonState, sbsEnabled);
        EXPECT_EQ(RewButtonState, sbsEnabled);
        EXPECT_EQ(PlayButtonState, sbsRunning);
        Play(4400); // 800000 bytes at 176400 a second
        EXPECT_EQ(host.ends, std::vector<bool>{true});
        EXPECT_FALSE(engine.Playing);
        EXPECT_EQ(card.Output, Bytes(100000, 900000));
        EXPECT_EQ(engine.CurrentPos(), rewind ? 100000 : 900000);
        EXPECT_EQ(PlayButtonState, sbsEnabled);
        EXPECT_EQ(StopButtonState, sbsDisabled);
    }
}

TEST_F(PlaybackEngineTest, AShortSectionIsOneBlockAndTheEndPlaysNothingWithoutLoop)
{
    Section(0, 50000);
    ASSERT_TRUE(engine.StartPlayback());
    EXPECT_EQ(engine.QueuedBlocks(), 1);
    EXPECT_EQ(engine.PlayFeedState, 1);
    Play(1000);
    EXPECT_EQ(card.Output, Bytes(0, 50000));

    engine.AutoRewindOnStop = false;
    engine.SetCurrentPos(50000);
    EXPECT_FALSE(engine.StartPlayback());
    EXPECT_EQ(card.OutputOpens.size(), 1u);
    engine.LoopMessage = true;
    card.Output.clear();
    ASSERT_TRUE(engine.StartPlayback());
    Play(450); // the section once (about 283 ms) and part of it again from its start
    engine.Stop();
    Audio::DeliverPending();
    EXPECT_FALSE(engine.Playing);
    ASSERT_GT(card.Output.size(), 50000u);
    const auto once = Bytes(0, 50000);
    EXPECT_TRUE(std::equal(once.begin(), once.end(), card.Output.begin()));
    EXPECT_TRUE(std::equal(card.Output.begin() + 50000, card.Output.end(), once.begin()))
        << "the loop starts again at the section start";
}

TEST_F(PlaybackEngineTest, SpeedStepsGoOnFromWhatWasHeardAndLoseNothing)
{
    // With an output latency the card still plays what it was handed before each step: the new
    // rate must go on from where that ends.
    for (int latency : {0, 300}) {
        SCOPED_TRACE(latency);
        card.OutputLatencyMs = latency;
        card.Output.clear();
        card.OutputOpens.clear();
        Section(100000, 900000);
        ASSERT_TRUE(engine.StartPlayback());
        Play(500);
        int accepted = 0;
        for (int i = 0; i < 5; ++i) {
            accepted += engine.PlayFaster() ? 1 : 0;
            Play(100);
        }
        EXPECT_EQ(accepted, 4);
        EXPECT_EQ(card.OutputOpens.back().SampleRate, 60484);
        EXPECT_EQ(card.OutputOpens.size(), 5u) << "one reopen per accepted step";
        engine.NormalSpeed();
        Play(100);
        EXPECT_EQ(card.OutputOpens.back().SampleRate, 44100);
        for (int i = 0; i < 8; ++i)
            engine.PlaySlower();
        Audio::DeliverPending();
        EXPECT_EQ(card.OutputOpens.back().SampleRate, 27716);
        Play(8000);
        EXPECT_FALSE(engine.Playing);
        EXPECT_EQ(card.Output, Bytes(100000, 900000)) << "every byte of the section once, in order";
        EXPECT_EQ(engine.PlayRate, 0) << "the end of playback returns to the normal rate";
    }

    // At 11025 Hz the step is 1024 Hz.
    engine.Format = {1, 11025, 8};
    Section(0, 200000);
    ASSERT_TRUE(engine.StartPlayback());
    EXPECT_TRUE(engine.PlaySlower());
    Audio::DeliverPending();
    EXPECT_EQ(card.OutputOpens.back().SampleRate, 10001);
    engine.Stop();
}

TEST_F(PlaybackEngineTest, TheLevelDisplayFollowsWhatWasPlayed)
{
    ASSERT_TRUE(engine.StartPlayback());
    // A tick shows as many bytes as were played since the tick before, from the position reached.
    Play(50);
    EXPECT_EQ(engine.CurrentPos(), 100000 + 8820);
    EXPECT_EQ(host.level, Bytes(100000 + 8820, 100000 + 2 * 8820));
    host.level.clear();
    Play(50);
    EXPECT_EQ(host.level, Bytes(100000 + 2 * 8820, 100000 + 3 * 8820));
    engine.Stop();
    Audio::DeliverPending();
}

TEST_F(PlaybackEngineTest, AJumpWhilePlayingReopensOnceOnAWholeFrame)
{
    ASSERT_TRUE(engine.StartPlayback());
    Play(200);
    const size_t opens = card.OutputOpens.size();
    card.Output.clear();
    engine.Jump(500003, true); // one byte off... three bytes off a 4-byte frame
    EXPECT_EQ(engine.CurrentPos(), 500000);
    Audio::DeliverPending();
    EXPECT_EQ(card.OutputOpens.size(), opens + 1) << "exactly one reopen";
    Play(200);
    const auto expected = Bytes(500000, 500000 + static_cast<int64_t>(card.Output.size()));
    EXPECT_EQ(card.Output, expected);
    EXPECT_EQ(engine.CurrentPos() % 4, 0);
    engine.Stop();
    Audio::DeliverPending();
}

TEST_F(PlaybackEngineTest, StopLeavesThePositionOrRewinds)
{
    for (bool rewind : {true, false}) {
        engine.AutoRewindOnStop = rewind;
        Section(100000, 900000);
        ASSERT_TRUE(engine.StartPlayback());
        Play(1000);
        engine.PauseResume();
        const int64_t paused = engine.CurrentPos();
        card.RunFor(1000);
        engine.Stop();
        Audio::DeliverPending();
        EXPECT_FALSE(engine.Playing);
        EXPECT_EQ(host.ends.back(), false);
        EXPECT_EQ(engine.CurrentPos(), rewind ? 100000 : paused);
        EXPECT_EQ(paused, 100000 + 176400) << "a second played, nothing while paused";
    }
}

TEST_F(PlaybackEngineTest, DeviceErrorsGiveTheirBoxes)
{
    card.OutputOpenError = WaveResult::Sync;
    EXPECT_FALSE(engine.StartPlayback());
    EXPECT_EQ(host.errors, std::vector<int>{WaveResult::Sync});
    EXPECT_EQ(PlaybackErrorFor(WaveResult::Sync).Caption, "Quorvel - Error #06");
    card.OutputOpenError = 0;
    card.NoDevice = true;
    EXPECT_FALSE(engine.StartPlayback());
    EXPECT_EQ(PlaybackErrorFor(host.errors.back()).Caption, "Quorvel - Error #03");
    EXPECT_EQ(PlaybackErrorFor(WaveResult::Allocated).Caption, "Quorvel - Error #01");
    EXPECT_EQ(PlaybackErrorFor(99).Caption, "");
    EXPECT_FALSE(engine.Playing);
}

TEST_F(PlaybackEngineTest, ARefusedBlockWithNothingQueuedEndsPlayback)
{
    Section(0, 600000);
    ASSERT_TRUE(engine.StartPlayback());
    card.OutputWriteError = WaveResult::Error;
    Play(4000);
    EXPECT_FALSE(engine.Playing) << "playback does not hang waiting for a block that never comes";
    EXPECT_EQ(host.ends.size(), 1u);
}
