// Playback through a real sound server: the transport plays a section through PortAudio on
// ALSA's default device, which goes to a private PulseAudio server; what the server's speakers
// played is recorded from their monitor and must be the whole section, without pauses, in real
// time.
#include "PulseServer.h"
#include "SignalMeasure.h"
#include "TransportHarness.h"

#include "fakes/TempDir.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int kRate = 44100;

// A tone at a third of full scale that sweeps from 200 Hz to 2 kHz: it has no pauses of its
// own, so every quiet stretch in the recording is a pause of the playback, and no stretch of it
// repeats, so where a recorded piece lies in it is plain.
std::vector<uint8_t> Sweep(double seconds)
{
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<uint8_t> bytes(frames * 2);
    const double rise = (2000.0 - 200.0) / seconds;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double phase = 2.0 * M_PI * (200.0 * t + rise * t * t / 2.0);
        WritePcmSample(static_cast<int16_t>(std::lround(11000.0 * std::sin(phase))), false, bytes.data() + 2 * i);
    }
    return bytes;
}

// Keeps every processor of the machine busy while it lives, as a loaded machine is: the sound
// path must ride out the scheduling delays that come with that.
class BusyMachine {
public:
    BusyMachine()
    {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            FThreads.emplace_back([this] {
                while (!FStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyMachine()
    {
        FStop = true;
        for (auto &t : FThreads)
            t.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};

} // namespace

using PulsePlayback = OnPulseServer;

TEST_P(PulsePlayback, ATenSecondSectionPlaysInRealTimeWithoutPauses)
{
    TempDir dir;
    SilentHost host;
    LectureDocument doc;
    Transport t{host, doc};
    constexpr double kSeconds = 10.0;
    OpenDocumentWith(t, dir.path() + "/", {1, kRate, 16}, Sweep(kSeconds));

    PulseServer::Recorder speakers("speakers.monitor", kRate);
    ASSERT_TRUE(speakers.Started()) << "parec did not start";
    QElapsedTimer wall;
    wall.start();
    BusyMachine busy;
    t.playButtonClick();
    ASSERT_TRUE(t.Playing()) << (host.messages.empty() ? std::string() : host.messages.back());
    EXPECT_TRUE(RunWhile(t, [&] { return t.Playing(); }, 90000)) << "playback did not end";
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    // The monitor hands on the last samples later: PipeWire's holds about a second of them.
    QThread::msleep(2000);
    const std::vector<int16_t> heard = speakers.Samples();

    const TPlayedSignal played = MeasurePlayed(heard, 1000, kRate / 100);
    ASSERT_TRUE(played.Heard) << "nothing reached the speakers";
    const double span = double(played.Last - played.First + 1) / kRate;
    const double longestGapMs = 1000.0 * double(played.LongestGap) / kRate;
    std::cout << "played " << kSeconds << " s in " << span << " s (playback ended after " << wallSeconds
              << " s); pauses of 10 ms or more: " << played.Gaps << ", longest pause " << longestGapMs << " ms\n";
    // The sweep's pitch at the first and last sample heard tells whether its start or its end is missing.
    auto pitchAt = [&](size_t at) {
        const size_t from = std::min(at, heard.size() - kRate / 20);
        int crossings = 0;
        for (size_t i = from + 1; i < from + kRate / 20; ++i)
            crossings += (heard[i - 1] < 0) != (heard[i] < 0);
        return crossings * 10.0; // half-cycles in 50 ms
    };
    std::cout << "pitch heard first " << pitchAt(played.First) << " Hz, last " << pitchAt(played.Last - kRate / 20)
              << " Hz (the section sweeps from 200 to 2000 Hz)\n";
    EXPECT_GE(span, kSeconds - 0.05) << "the whole section is heard";
    EXPECT_LE(span, kSeconds + 1.0) << "the section is heard in real time";
    EXPECT_LE(longestGapMs, 50.0) << played.Gaps << " pauses of 10 ms or more";
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
}
INSTANTIATE_ON_SOUND_SERVERS(PulsePlayback);
