// Speed steps while playing through a real sound server: the transport plays a tone through
// PortAudio on ALSA's default device, which goes to a private sound server, and steps the speed
// up; what the server's speakers played is recorded from their monitor. The tone must go on at
// the new pitch without a pause longer than the output's latency, single steps and quick
// successive ones alike. And each step goes on from what was heard: a sweep played with steps up
// and down shows, at every change of pitch, whether a part of it was heard twice or skipped.
#include "PulseServer.h"
#include "SignalMeasure.h"
#include "TransportHarness.h"

#include "fakes/TempDir.h"

#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <iostream>
#include <gtest/gtest.h>

namespace {

constexpr int kDocumentRate = 22050;
constexpr int kRecordRate = 44100;
// The buffering the program asks of a device: a speed step is heard at most this late, and the
// sound never stops for longer.
constexpr double kOutputLatencyMs = 250.0;

std::vector<uint8_t> Tone(int rate, double hertz, double seconds)
{
    const auto frames = static_cast<size_t>(rate * seconds);
    std::vector<uint8_t> bytes(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        WritePcmSample(static_cast<int16_t>(10000.0 * std::sin(2.0 * M_PI * hertz * double(i) / rate)), false,
                       bytes.data() + 2 * i);
    return bytes;
}

// The pitch of the 100 ms of samples from at: half-cycles counted, in Hz.
double PitchAt(const std::vector<int16_t> &samples, size_t at)
{
    const size_t window = kRecordRate / 10;
    int crossings = 0;
    for (size_t i = at + 1; i < at + window && i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings * 5.0;
}

// Seconds from the first sample heard to where the pitch stays above hertz for a quarter of a
// second (a click of the server does not count), or -1.
double HeardAbove(const std::vector<int16_t> &samples, size_t first, double hertz)
{
    const size_t step = kRecordRate / 100;
    int above = 0;
    for (size_t at = first; at + kRecordRate / 10 < samples.size(); at += step) {
        above = PitchAt(samples, at) > hertz ? above + 1 : 0;
        if (above == 25)
            return double(at - 24 * step - first) / kRecordRate;
    }
    return -1;
}

} // namespace

using PulseSpeedStep = OnPulseServer;

TEST_P(PulseSpeedStep, TheToneGoesOnAtTheNewPitchWithinTheOutputLatency)
{
    ASSERT_TRUE(SpeakersFullVolume());
    TempDir dir;
    SilentHost host;
    LectureDocument doc;
    Transport t{host, doc};
    OpenDocumentWith(t, dir.path() + "/", {1, kDocumentRate, 16}, Tone(kDocumentRate, 440.0, 12.0));

    PulseServer::Recorder speakers("speakers.monitor", kRecordRate);
    ASSERT_TRUE(speakers.Started());
    QElapsedTimer wall;
    wall.start();
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    auto playFor = [&](int ms) { RunWhile(t, [&] { return t.Playing(); }, ms); };
    // One step (440 Hz to 481 Hz), then two quick ones (to 563 Hz).
    playFor(2500);
    const double firstStep = double(wall.elapsed()) / 1000.0;
    t.PlayFaster();
    playFor(2500);
    const double secondStep = double(wall.elapsed()) / 1000.0;
    t.PlayFaster();
    playFor(100);
    t.PlayFaster();
    playFor(2500);
    t.stopButtonClick();
    playFor(500);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    QThread::msleep(2000); // PipeWire's monitor hands on the last samples late
    const std::vector<int16_t> samples = speakers.Samples();

    const TPlayedSignal played = MeasurePlayed(samples, 1000, kRecordRate / 100);
    ASSERT_TRUE(played.Heard) << "nothing reached the speakers";
    const double longestGapMs = 1000.0 * double(played.LongestGap) / kRecordRate;
    const double firstHeard = HeardAbove(samples, played.First, 460.0);
    const double secondHeard = HeardAbove(samples, played.First, 540.0);
    std::cout << "pauses of 10 ms or more: " << played.Gaps << ", longest " << longestGapMs << " ms; step at "
              << firstStep << " s heard at " << firstHeard << " s, steps at " << secondStep << " s heard at "
              << secondHeard << " s (from the first sound)\n";
    EXPECT_NEAR(PitchAt(samples, played.First + kRecordRate), 440.0, 15.0);
    EXPECT_NEAR(PitchAt(samples, played.Last - kRecordRate), 440.0 * (kDocumentRate + 3 * 2048.0) / kDocumentRate, 15.0);
    EXPECT_LE(longestGapMs, kOutputLatencyMs) << played.Gaps << " pauses of 10 ms or more";
    // Each step is heard at most an output latency after it was made (the start of playback
    // may take the server longer, so the steps are timed against each other).
    ASSERT_GT(firstHeard, 0) << "the first step was not heard";
    EXPECT_NEAR(secondHeard - firstHeard, secondStep - firstStep, kOutputLatencyMs / 1000.0 + 0.1);
}

TEST_P(PulseSpeedStep, EachStepGoesOnFromWhatWasHeard)
{
    ASSERT_TRUE(SpeakersFullVolume());
    constexpr double kSweepSeconds = 14.0;
    const std::vector<uint8_t> bytes = SweepSection(kDocumentRate, kSweepSeconds);
    TempDir dir;
    SilentHost host;
    LectureDocument doc;
    Transport t{host, doc};
    OpenDocumentWith(t, dir.path() + "/", {1, kDocumentRate, 16}, bytes);

    PulseServer::Recorder speakers("speakers.monitor", kRecordRate);
    ASSERT_TRUE(speakers.Started());
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    auto playFor = [&](int ms) { RunWhile(t, [&] { return t.Playing(); }, ms); };
    // Up two steps, one down and back to normal speed with Play, 1.5 s apart.
    const int step = 2048;
    const std::vector<int> rates{kDocumentRate, kDocumentRate + step, kDocumentRate + 2 * step, kDocumentRate + step,
                                 kDocumentRate};
    for (size_t i = 1; i < rates.size(); ++i) {
        playFor(1500);
        if (rates[i] > rates[i - 1])
            t.PlayFaster();
        else if (rates[i] > kDocumentRate)
            t.PlaySlower();
        else
            t.playButtonClick();
    }
    playFor(1500);
    t.stopButtonClick();
    playFor(500);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    QThread::msleep(2000); // PipeWire's monitor hands on the last samples late
    const std::vector<int16_t> samples = speakers.Samples();

    const std::vector<TSweepSplice> splices = SweepSplices(samples, kRecordRate, kDocumentRate, kSweepSeconds, rates);
    for (size_t i = 0; i < splices.size(); ++i)
        std::cout << "step " << i + 1 << " (" << rates[i] << " to " << rates[i + 1] << " Hz) heard at "
                  << splices[i].At << " s of the recording: " << std::abs(1000.0 * splices[i].Overlap) << " ms "
                  << (splices[i].Overlap >= 0 ? "heard twice" : "skipped") << "\n";
    ASSERT_EQ(splices.size(), rates.size() - 1) << "every step is heard as a change of pitch";
    for (size_t i = 0; i < splices.size(); ++i)
        EXPECT_LE(std::abs(splices[i].Overlap), 0.05) << "step " << i + 1;
}
INSTANTIATE_ON_SOUND_SERVERS(PulseSpeedStep);
