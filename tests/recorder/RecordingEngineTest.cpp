/*
 * Drives the recording engine against a simulated sound card and checks, byte by byte where it
 * matters, what reaches the recording's owner. A test sets the card's input, opens and starts the
 * engine through the fixture, then moves simulated time forward; captured buffers come back
 * through the host's callbacks, which store the audio and log states, messages and stop reasons.
 * Stopping closes the input first, so audio still waiting in a partly filled buffer is stored
 * before the checks run. The card is one shared object, so the fixture resets it around each test.
 */
#include "recorder/RecordingEngine.h"

#include "base/Classes.h"
#include "fakes/FakeDisk.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The window side of a recording: audio goes into a memory stream; a limit stops the recording
// the way the Stop command does.
class MemoryHost : public IRecordingHost {
public:
    // Refusing comes before the stream is touched, so a failed write leaves the audio as it was.
    // The false return is what the engine reports back as TRecordAbort::WriteError.
    bool WriteRecordedAudio(const uint8_t *data, size_t size) override
    {
        if (failWrites)
            return false;
        audio.Write(data, static_cast<int64_t>(size));
        return true;
    }
    // extraSize counts as audio already in the document, which lets a test stand near the size
    // limit without storing gigabytes.
    int64_t DocumentSize() override { return audio.GetSize() + extraSize; }
    std::string WorkingFolder() override { return "/tmp"; }
    void ShowRecordingState(const std::string &text) override { states.push_back(text); }
    void ShowRecordingCounter(int64_t seconds) override { counter = seconds; }
    void ShowRecordingLevel(const uint8_t *, size_t, int) override { ++levels; }
    // Calls back into the engine that is reporting the stop, closing the input before clearing
    // Recording, the same order as the fixture's Stop(). The reason is logged first, so tests can
    // check that one stop is reported once even if the card runs on.
    void RecordingMustStop(TRecordAbort reason) override
    {
        aborts.push_back(reason);
        if (engine) {
            engine->CloseWaveIn();
            engine->Recording = false;
        }
    }
    void ShowDeviceMessage(const std::string &text) override { messages.push_back(text); }

    TMemoryStream audio;
    int64_t extraSize = 0;
    bool failWrites = false;
    std::vector<std::string> states, messages;
    std::vector<TRecordAbort> aborts;
    // Starts at -1 so that a counter never shown differs from one shown as 0 seconds.
    int64_t counter = -1;
    int levels = 0;
    // Set by the fixture's SetUp(), since the engine is built after its host; while null, a stop
    // is only logged.
    RecordingEngine *engine = nullptr;
};

class RecordingEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card.Reset();
        host.engine = &engine;
    }
    void TearDown() override
    {
        // The input is closed and its pending notifications delivered while engine and host still
        // exist; both are destroyed only after TearDown() returns.
        engine.CloseWaveIn();
        Audio::DeliverPending();
        card.Reset();
    }
    // Format and mode are set before the device opens, and Recording turns true only once the open
    // has succeeded, so a refused device leaves it as it was. The input set on the card beforehand
    // is what gets recorded.
    bool Start(const TWaveFormat &format, bool vor = false)
    {
        engine.Format = format;
        engine.VoiceOperated = vor;
        if (!engine.OpenWaveIn())
            return false;
        engine.Recording = true;
        return engine.StartWaveIn();
    }
    void Stop()
    {
        engine.CloseWaveIn();
        engine.Recording = false;
    }
    // Asks the signal itself for the frames from 0 on, so it matches a recording only if the card
    // was given this same signal and the comparison starts at the recording's first frame.
    std::vector<uint8_t> Expected(const TWaveFormat &format, int64_t frames)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(frames * format.BlockAlign()));
        signal(format, 0, frames, bytes.data());
        return bytes;
    }

    VirtualSoundCard &card = VirtualSoundCard::Instance();
    ScopedFakeDisk disk;
    // Must stay declared before engine: the engine's constructor takes it, and members are
    // destroyed in reverse order, so the host outlives the engine.
    MemoryHost host;
    RecordingEngine engine{host};
    VirtualSoundCard::InputSource signal = VirtualSoundCard::Sine(440.0, 0.6);
};

} // namespace

TEST_F(RecordingEngineTest, TenSecondsInEveryFormatStoreExactlyTheDeliveredSamples)
{
    for (int rate : {11025, 22050, 32000, 44100, 48000})
        for (int bits : {8, 16})
            for (int channels : {1, 2}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz " << bits << " bit " << channels << " ch");
                host.audio.Clear();
                card.SetInput(signal);
                const TWaveFormat format{channels, rate, bits};
                ASSERT_TRUE(Start(format));
                card.RunFor(10000);
                Stop();
                // Ten seconds rarely fill whole buffers: at 44100 Hz, 16-bit mono, 441000 frames
                // are 861 buffers of 512 and 168 frames more, which are stored only because the
                // stop hands over the unfinished buffer.
                const auto expected = Expected(format, int64_t(10) * rate);
                ASSERT_EQ(host.audio.Data().size(), expected.size()) << "the last partial buffer counts, no more";
                EXPECT_TRUE(host.audio.Data() == expected);
                EXPECT_EQ(engine.CurrentPos, static_cast<int64_t>(expected.size()));
                EXPECT_EQ(host.counter, 10 - (expected.size() % format.BytesPerSecond() == 0 ? 0 : 1));
                EXPECT_EQ(engine.OverrunFrames(), 0);
                EXPECT_EQ(engine.QueuedBuffers(), 0);
                EXPECT_EQ(host.states.back(), "rec (pcm)");
            }
}

TEST_F(RecordingEngineTest, PeakThresholdsOfTheVoiceOperatedMode)
{
    const TWaveFormat mono16{1, 44100, 16}, stereo16{2, 44100, 16}, mono8{1, 11025, 8}, stereo8{2, 11025, 8};
    // Silence except for one sample in the first frame, low byte first: -51 is stored as CD FF. A
    // single peak must be enough to count as sound.
    auto make16 = [](size_t frames, int channels, int channel, int16_t value) {
        std::vector<uint8_t> b(frames * channels * 2, 0);
        b[channel * 2] = static_cast<uint8_t>(value & 0xFF);
        b[channel * 2 + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
        return b;
    };
    // Here quiet is 127, and the one differing sample sits in the first frame of the chosen
    // channel.
    auto make8 = [](size_t frames, int channels, int channel, uint8_t value) {
        std::vector<uint8_t> b(frames * channels, 127);
        b[channel] = value;
        return b;
    };
    // The peak must exceed the threshold, not just reach it. For 16 bits that is 50 times
    // micSense: 50 is quiet and 51 is sound at 1, and 100 is still quiet at 2. For 8 bits at 1, a
    // distance of 1 from 127 (128) is quiet and a distance of 2 either way (125, 129) is sound.
    struct Case {
        std::vector<uint8_t> data;
        TWaveFormat format;
        int micSense;
        bool sound;
    } cases[] = {
        {make16(512, 1, 0, 50), mono16, 1, false},   {make16(512, 1, 0, 51), mono16, 1, true},
        {make16(512, 1, 0, -51), mono16, 1, true},   {make16(512, 1, 0, 100), mono16, 2, false},
        {make8(1024, 1, 0, 128), mono8, 1, false},   {make8(1024, 1, 0, 129), mono8, 1, true},
        {make8(1024, 1, 0, 125), mono8, 1, true},
        // The right channel is listened to as well.
        {make16(256, 2, 1, 51), stereo16, 1, true},  {make8(512, 2, 1, 129), stereo8, 1, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordingEngine::BufferHasSound(c.data.data(), c.data.size(), c.format, c.micSense), c.sound);
}

TEST_F(RecordingEngineTest, VoiceOperatedKeepsHalfASecondOfQuietThenLeavesSilenceOut)
{
    // 44100 Hz 16-bit mono: a buffer is 512 frames; half a second is 43 buffers.
    int64_t soundUntil = 512;
    // Captures soundUntil by reference, so changing it between runs switches the sound of an open
    // input. It writes two bytes per frame and therefore fits 16-bit mono only.
    card.SetInput([&](const TWaveFormat &, int64_t first, int64_t count, uint8_t *out) {
        for (int64_t i = 0; i < count; ++i) {
            const int16_t v = (first + i) < soundUntil ? 1000 : 0;
            out[2 * i] = static_cast<uint8_t>(v & 0xFF);
            out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    });
    ASSERT_TRUE(Start({1, 44100, 16}, true));
    card.RunFor(2000);
    EXPECT_EQ(host.audio.GetSize(), 43 * 1024) << "the sound buffer and 42 quiet ones are stored";
    EXPECT_EQ(host.states.back(), "pssst");
    soundUntil = 1000000000; // sound again
    card.RunFor(1000);
    Stop();
    EXPECT_EQ(host.states.back(), "rec (pcm)");
    // Stored and dropped bytes together must make up the whole three seconds, 264600 bytes, so
    // nothing is lost or counted twice when sound returns.
    EXPECT_EQ(host.audio.GetSize() + engine.DroppedSilence, int64_t(3) * 88200);

    // Normal mode never leaves anything out.
    host.audio.Clear();
    // The first half showed "pssst"; without clearing, the count below would find it.
    host.states.clear();
    soundUntil = 0;
    ASSERT_TRUE(Start({1, 44100, 16}, false));
    card.RunFor(2000);
    Stop();
    EXPECT_EQ(host.audio.GetSize(), 2 * 88200);
    EXPECT_EQ(std::count(host.states.begin(), host.states.end(), "pssst"), 0);
}

TEST_F(RecordingEngineTest, FreeSpaceOfExactlyOneMegabyteIsEnough)
{
    disk->freeBytes = 1024 * 1024;
    ASSERT_TRUE(Start({1, 22050, 16}));
    card.RunFor(500);
    EXPECT_TRUE(host.aborts.empty());
    const int64_t stored = host.audio.GetSize();
    EXPECT_GT(stored, 0);
    // One byte below the limit, changed while the recording runs: free space has to be looked at
    // again during recording, not just at the start.
    disk->freeBytes = 1024 * 1024 - 1;
    card.RunFor(500);
    ASSERT_EQ(host.aborts.size(), 1u);
    EXPECT_EQ(host.aborts[0], TRecordAbort::LowDiskSpace);
    EXPECT_FALSE(engine.Recording);
    EXPECT_EQ(host.audio.GetSize(), stored) << "the buffer that hit the limit is not written";
}

TEST_F(RecordingEngineTest, SizeLimitAndWriteFailureStopBeforeWriting)
{
    host.extraSize = int64_t(2000) * 1024 * 1024 - 4096; // the document is almost at the limit
    ASSERT_TRUE(Start({1, 11025, 8}));
    card.RunFor(3000);
    ASSERT_EQ(host.aborts.size(), 1u);
    EXPECT_EQ(host.aborts[0], TRecordAbort::SizeLimit);
    // Four buffers of 1024 bytes bring the document to exactly 2000 MB, which is not yet over the
    // limit, so a fifth is stored; the next one meets a document that is over it and stops the
    // recording.
    EXPECT_EQ(host.audio.GetSize(), 5 * 1024) << "stored up to the limit, nothing beyond it";

    host.aborts.clear();
    // Back to 0, or the size limit would stop this recording before the failing write is tried.
    host.extraSize = 0;
    host.failWrites = true;
    ASSERT_TRUE(Start({1, 11025, 8}));
    card.RunFor(500);
    ASSERT_EQ(host.aborts.size(), 1u);
    EXPECT_EQ(host.aborts[0], TRecordAbort::WriteError);
    EXPECT_FALSE(engine.Recording);
}

TEST_F(RecordingEngineTest, PauseKeepsWhatCameBeforeItAndDropsThePause)
{
    card.SetInput(signal);
    const TWaveFormat format{1, 11025, 16};
    ASSERT_TRUE(Start(format));
    card.RunFor(1003);
    engine.RecordPaused = true;
    ASSERT_TRUE(engine.PauseWaveIn());
    // 1003 ms at 11025 Hz is 11058 whole frames, not a multiple of any full buffer of 512, so the
    // pause has to store the unfinished buffer too.
    EXPECT_EQ(host.audio.GetSize(), 11058 * 2) << "everything captured up to the pause is stored";
    card.RunFor(2000);
    EXPECT_EQ(host.audio.GetSize(), 11058 * 2);
    engine.RecordPaused = false;
    ASSERT_TRUE(engine.StartWaveIn());
    card.RunFor(1000);
    Stop();
    // The 2000 ms of the pause add nothing: 11058 frames before it and 11025 after it give 22083
    // frames of 2 bytes.
    EXPECT_EQ(host.audio.GetSize(), (11058 + 11025) * 2);
    const auto expected = Expected(format, 11058);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), host.audio.Data().begin()));
}

// A device that takes one rate only (a USB microphone's 48 kHz, a sound card's 44.1 kHz) records
// at that rate without a word, and the audio is converted to the document's rate: ten seconds
// stay ten seconds and a 1 kHz tone stays a 1 kHz tone (repeating frames would halve the pitch,
// dropping them double it).
TEST_F(RecordingEngineTest, ADeviceAtAnotherRateIsConvertedWithoutAMessage)
{
    const struct {
        int deviceRate, documentRate;
    } rows[] = {{22050, 44100}, {48000, 44100}, {48000, 22050}, {44100, 22050}, {37800, 11025}};
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "device " << r.deviceRate << " Hz, document " << r.documentRate << " Hz");
        host.audio.Clear();
        host.messages.clear();
        card.OnlyInputRates = {r.deviceRate};
        card.SetInput(VirtualSoundCard::Sine(1000.0, 0.5));
        ASSERT_TRUE(Start({1, r.documentRate, 16}));
        // The streamed front() is evaluated only when the check fails, which is when a message
        // exists, so the empty vector is never read.
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        EXPECT_EQ(card.InputOpens.back().SampleRate, r.deviceRate);
        // The ratio is document rate over device rate: 22050 to 44100 gives 2, two frames out for
        // each one in.
        EXPECT_FLOAT_EQ(engine.ResampleRatio, float(r.documentRate) / float(r.deviceRate));
        card.RunFor(10000);
        Stop();
        const int64_t frames = host.audio.GetSize() / 2;
        EXPECT_NEAR(static_cast<double>(frames), 10.0 * r.documentRate, 64.0) << "ten seconds at the document's rate";
        const auto &d = host.audio.Data();
        int crossings = 0;
        int16_t previous = 0;
        // Counts sign changes over seconds 1 to 9, leaving out both ends of the recording. A 1000
        // Hz tone changes sign twice a period, so 8 seconds give 16000; the tolerance of 4 also
        // covers the first comparison, made against a made-up 0.
        for (int64_t i = r.documentRate; i < 9 * int64_t(r.documentRate); ++i) {
            const int16_t v = static_cast<int16_t>(d[2 * i] | (d[2 * i + 1] << 8));
            if ((v >= 0) != (previous >= 0))
                ++crossings;
            previous = v;
        }
        EXPECT_NEAR(crossings, 16000, 4);
    }
}

// Only a device that takes no rate at all is refused: its error, then the formats it takes (none
// of the classic ones here), and the open fails.
TEST_F(RecordingEngineTest, ADeviceThatTakesNoRateIsRefusedWithTheFormatsItTakes)
{
    card.OnlyInputRates = {48000};
    // Refusing the only rate the card would take leaves none, so falling back to another rate
    // cannot succeed either.
    card.RefusedInputRates = {48000};
    engine.Format = {1, 44100, 16};
    EXPECT_FALSE(engine.OpenWaveIn());
    EXPECT_EQ(host.messages, (std::vector<std::string>{"The sound device does not support the requested audio format.",
                                                       "Suported formats are:\r\n"}));
    // A failed open must not leave an input open on the card.
    EXPECT_EQ(card.OpenInputs(), 0);
}

TEST_F(RecordingEngineTest, NoDeviceMeansTheOpenFails)
{
    card.NoDevice = true;
    engine.Format = {1, 44100, 16};
    EXPECT_FALSE(engine.OpenWaveIn());
    // Unlike a device that refuses the format, a missing one fails without any message from the
    // engine.
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RecordingEngineTest, AStopAfterABusySpellStoresEverythingCaptured)
{
    card.SetInput(signal);
    const TWaveFormat format{2, 44100, 16};
    ASSERT_TRUE(Start(format));
    // Advance() lets time pass with no notification handled, where the other tests use RunFor().
    // The stop then has to collect all 132300 frames in order, and the overrun count of 0 shows
    // that the queue held the whole three seconds.
    card.Advance(3000); // three seconds pass without the event loop running
    Stop();
    const auto expected = Expected(format, 3 * 44100);
    EXPECT_EQ(host.audio.Data(), expected);
    EXPECT_EQ(engine.OverrunFrames(), 0);
}
