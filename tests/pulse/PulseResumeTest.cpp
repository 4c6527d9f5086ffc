// A resume after a pause through a real sound server: the transport plays a sweep through
// PortAudio on ALSA's default device, which goes to a private sound server, pauses, and resumes
// as the main window does (the step back by the instant rewind taken while the output is still
// paused, then Pause again); what the server's speakers played is recorded from their monitor.
// The sweep's pitch tells which second of it is heard: after the pause, what is heard must begin
// the rewind before where the sound stopped and go on from there, with nothing of the audio after
// the pause first.
#include "PulseServer.h"
#include "SignalMeasure.h"
#include "TransportHarness.h"

#include "fakes/TempDir.h"

#include <QThread>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <gtest/gtest.h>

namespace {

constexpr int kDocumentRate = 22050;
constexpr int kRecordRate = 44100;
constexpr double kSweepSeconds = 14.0;
constexpr double kRewindSeconds = 0.3; // the instant rewind's default
constexpr int kQuiet = 1000;

// The second of the sweep heard in the 100 ms of samples from at, from its pitch (half-cycles
// counted): the middle of the window.
double SweepSecondAt(const std::vector<int16_t> &samples, size_t at)
{
    const size_t window = kRecordRate / 10;
    int crossings = 0;
    for (size_t i = at + 1; i < at + window && i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return (crossings * 5.0 - 200.0) * kSweepSeconds / (2000.0 - 200.0);
}

// The longest run of quiet samples after the first loud one: [begin, end).
std::pair<size_t, size_t> LongestQuiet(const std::vector<int16_t> &samples)
{
    size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) <= kQuiet)
        ++first;
    std::pair<size_t, size_t> best{0, 0};
    size_t begin = first;
    for (size_t i = first; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > kQuiet) {
            if (i - begin > best.second - best.first)
                best = {begin, i};
            begin = i + 1;
        }
    }
    return best;
}

} // namespace

using PulseResume = OnPulseServer;

TEST_P(PulseResume, WhatIsHeardAfterAPauseBeginsTheRewindBeforeWhereItStopped)
{
    ASSERT_TRUE(SpeakersFullVolume());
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
    playFor(3000);
    t.pauseButtonClick();
    ASSERT_TRUE(t.Player.PlayPaused);
    playFor(1500); // what the device was handed is heard, then silence
    // The resume of the main window: the position heard, the step back, then Pause again.
    t.Player.Timer2Timer();
    const int64_t back = static_cast<int64_t>(kRewindSeconds * kDocumentRate) * 2;
    t.Player.Jump(t.CurrentPos() - back, true);
    t.pauseButtonClick();
    ASSERT_FALSE(t.Player.PlayPaused);
    playFor(2000);
    t.stopButtonClick();
    playFor(500);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    QThread::msleep(2000); // PipeWire's monitor hands on the last samples late
    const std::vector<int16_t> samples = speakers.Samples();

    const auto [quietFrom, quietTo] = LongestQuiet(samples);
    ASSERT_GT(quietTo - quietFrom, static_cast<size_t>(kRecordRate)) << "the pause is not heard";
    ASSERT_GT(quietFrom, static_cast<size_t>(kRecordRate) / 10);
    const size_t window = kRecordRate / 10;
    const double stopped = SweepSecondAt(samples, quietFrom - window) + 0.05;
    const double resumed = SweepSecondAt(samples, quietTo) - 0.05;
    // The audio after the pause heard first: where what is heard stops going on from the start
    // of the resume (a jump back), as the sweep's seconds against the recording's.
    double firstJump = -1;
    for (size_t at = quietTo + window / 2; at + window < samples.size() && at < quietTo + kRecordRate; at += window / 2) {
        const double expected = resumed + double(at - quietTo) / kRecordRate;
        if (std::abs(SweepSecondAt(samples, at) - 0.05 - expected) > 0.1) {
            firstJump = double(at - quietTo) / kRecordRate;
            break;
        }
    }
    std::cout << "sound stopped at " << stopped << " s of the sweep, resumed at " << resumed << " s: "
              << 1000.0 * (stopped - resumed) << " ms heard again (rewind " << 1000.0 * kRewindSeconds << " ms)";
    if (firstJump >= 0)
        std::cout << "; a jump " << 1000.0 * firstJump << " ms after the resume";
    std::cout << "\n";
    EXPECT_NEAR(stopped - resumed, kRewindSeconds, 0.06);
    EXPECT_LT(firstJump, 0) << "what is heard after the resume jumps";
}
INSTANTIATE_ON_SOUND_SERVERS(PulseResume);
