// Playback through a real sound server: the transport plays a section through PortAudio on
// ALSA's default device, which goes to a private sound server; what the server's speakers played
// is recorded from their monitor and must be the whole section in real time, with no longer
// pauses than the server's own player has on the same machine at the same time.
#include "PulseServer.h"
#include "SignalMeasure.h"
#include "TransportHarness.h"

#include "fakes/TempDir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>
#include <gtest/gtest.h>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 10.0;
// As much buffering as the program asks of a device, for the server's own player.
constexpr int kPlayerLatencyMs = 250;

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

// What the speakers' monitor heard of the sweep while play() ran on a busy machine.
struct Heard {
    std::vector<int16_t> Samples;
    TPlayedSignal Played;
    double Span = 0;         // seconds from the first sample heard to the last
    double LongestGapMs = 0; // the longest pause inside
};

Heard HearWhileBusy(const std::function<void()> &play)
{
    Heard heard;
    PulseServer::Recorder speakers("speakers.monitor", kRate);
    if (!speakers.Started())
        return heard;
    {
        BusyMachine busy;
        play();
    }
    // The monitor hands on the last samples later: PipeWire's holds about a second of them.
    QThread::msleep(2000);
    heard.Samples = speakers.Samples();
    heard.Played = MeasurePlayed(heard.Samples, 1000, kRate / 100);
    if (heard.Played.Heard) {
        heard.Span = double(heard.Played.Last - heard.Played.First + 1) / kRate;
        heard.LongestGapMs = 1000.0 * double(heard.Played.LongestGap) / kRate;
    }
    return heard;
}

std::vector<uint8_t> Bytes(const std::vector<int16_t> &samples)
{
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        WritePcmSample(samples[i], false, bytes.data() + 2 * i);
    return bytes;
}

} // namespace

using PulsePlayback = OnPulseServer;

TEST_P(PulsePlayback, ATenSecondSectionPlaysInRealTimeWithoutPauses)
{
    TempDir dir;
    const std::vector<int16_t> sweep = Sweep(kRate, kSeconds);
    // The speakers at full volume, whatever an earlier test left them at.
    ASSERT_EQ(QProcess::execute("pactl", {"set-sink-volume", "speakers", "100%"}), 0);
    ASSERT_EQ(QProcess::execute("pactl", {"set-sink-mute", "speakers", "0"}), 0);

    // The server's own player first, under the same load: a server that cannot run in time on
    // the busy machine drops a whole cycle of its graph for any client, however much it buffers.
    const std::string sweepFile = dir.file("sweep.wav");
    ASSERT_TRUE(WriteMonoWav(sweepFile, kRate, sweep));
    const Heard reference = HearWhileBusy([&] {
        QProcess player;
        player.start("paplay", {"--latency-msec=" + QString::number(kPlayerLatencyMs), "-d", "speakers",
                                QString::fromStdString(sweepFile)});
        player.waitForFinished(60000);
    });
    ASSERT_TRUE(reference.Played.Heard) << "nothing of paplay reached the speakers";

    SilentHost host;
    LectureDocument doc;
    Transport t{host, doc};
    OpenDocumentWith(t, dir.path() + "/", {1, kRate, 16}, Bytes(sweep));
    double wallSeconds = 0;
    bool ended = false;
    const Heard heard = HearWhileBusy([&] {
        QElapsedTimer wall;
        wall.start();
        t.playButtonClick();
        if (!t.Playing())
            return;
        ended = RunWhile(t, [&] { return t.Playing(); }, 90000);
        wallSeconds = double(wall.elapsed()) / 1000.0;
    });
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_TRUE(ended) << "playback did not end";
    ASSERT_TRUE(heard.Played.Heard) << "nothing reached the speakers";

    std::cout << "paplay: " << reference.Span << " s heard, pauses of 10 ms or more: " << reference.Played.Gaps
              << ", longest " << reference.LongestGapMs << " ms\n";
    std::cout << "played " << kSeconds << " s in " << heard.Span << " s (playback ended after " << wallSeconds
              << " s); pauses of 10 ms or more: " << heard.Played.Gaps << ", longest pause " << heard.LongestGapMs
              << " ms\n";
    // The sweep's pitch at the first and last sample heard tells whether its start or its end is missing.
    const std::vector<int16_t> &samples = heard.Samples;
    auto pitchAt = [&](size_t at) {
        const size_t from = std::min(at, samples.size() - kRate / 20);
        int crossings = 0;
        for (size_t i = from + 1; i < from + kRate / 20; ++i)
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        return crossings * 10.0; // half-cycles in 50 ms
    };
    std::cout << "pitch heard first " << pitchAt(heard.Played.First) << " Hz, last "
              << pitchAt(heard.Played.Last - kRate / 20) << " Hz (the section sweeps from 200 to 2000 Hz)\n";
    EXPECT_GE(heard.Span, kSeconds - 0.05) << "the whole section is heard";
    EXPECT_LE(heard.Span, kSeconds + 1.0) << "the section is heard in real time";
    // Pauses under 50 ms, or no longer than the server's own player had (and a few
    // milliseconds for where the quiet part of a cycle begins and ends).
    EXPECT_LE(heard.LongestGapMs, std::max(50.0, reference.LongestGapMs + 5.0))
        << heard.Played.Gaps << " pauses of 10 ms or more; paplay's longest " << reference.LongestGapMs << " ms";
}
INSTANTIATE_ON_SOUND_SERVERS(PulsePlayback);
