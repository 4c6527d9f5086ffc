// Recording while another program fills the same disk ("dd if=/dev/zero bs=1M count=2000
// conv=fsync", started again whenever it ends): the longest gap between two turns of the loop
// that hands the recorded audio to the recording, as the window's loop does with every buffer of
// 1024 frames (23 ms at 44.1 kHz), paced on the wall clock. The recording forces what it wrote to
// the disk on a thread of its own; the reference is the same recording with that sync made on the
// loop's own thread, as recordings did before: the compressed one after every page it wrote
// (from a silent input every page is one the recording ended after a second), the PCM one (the
// cassette, then the journal that counts it) every JournalInterval. Reported: the longest gaps of
// both, their ratio (below 1: the loop waits less than the reference's), the longest time the loop
// spent handing a buffer over (the recording's own share of a gap), and the syncs made, in
// the median of QUORVEL_BENCH_ROUNDS rounds (3 when unset) of QUORVEL_BENCH_SECONDS seconds of
// audio each (15 when unset).
#include "BenchTiming.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "recorder/OggRecordingSession.h"
#include "recorder/RecordingEngineSession.h"
#include "recorder/RecordingJournal.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rate = 44100;
constexpr size_t FrameBytes = 4; // 16-bit stereo
constexpr size_t BufferFrames = 1024;

int EnvOr(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// dd writing 2000 MB into folder and forcing them to the disk, started again whenever it ends.
class BusyDisk {
public:
    explicit BusyDisk(const std::string &folder) : FTarget(folder + "busy-disk") { Start(); }
    ~BusyDisk()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        ::unlink(FTarget.c_str());
    }
    void KeepBusy()
    {
        if (FPid > 0 && ::waitpid(FPid, nullptr, WNOHANG) == FPid)
            Start();
    }

private:
    void Start()
    {
        const std::string of = "of=" + FTarget;
        const char *argv[] = {"dd", "if=/dev/zero", of.c_str(), "bs=1M", "count=2000", "conv=fsync", "status=none",
                              nullptr};
        if (::posix_spawnp(&FPid, "dd", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            FPid = -1;
    }
    std::string FTarget;
    pid_t FPid = -1;
};

// Seconds of stereo audio at 44.1 kHz from a silent input (a quiet room, a muted microphone): the
// pages fill slowly, so the recording ends one every second and forces it to the disk.
std::vector<uint8_t> Silence(int seconds) { return std::vector<uint8_t>(static_cast<size_t>(seconds) * Rate * FrameBytes); }

// The longest time from one turn of the loop to the next, and the longest the loop spent handing
// a buffer to the recording (its own share of a gap; the rest is the system's: the loop's thread
// woken late on a loaded machine), in ms.
struct Gaps {
    double turn = 0;
    double handOver = 0;
};

// Hands the audio to write a buffer at a time, one buffer's duration apart, while the disk is
// busy; after each write, afterWrite runs on the loop too. Zero gaps when a write failed.
Gaps LongestGapMs(const std::string &folder, const std::vector<uint8_t> &audio,
                  const std::function<bool(const uint8_t *, size_t)> &write, const std::function<void()> &afterWrite)
{
    BusyDisk disk(folder);
    // The disk's cache fills before the recording starts, as with a copy already running.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const size_t bytes = BufferFrames * FrameBytes;
    const auto period = std::chrono::microseconds(1000000LL * BufferFrames / Rate);
    auto due = Clock::now();
    auto last = due;
    Gaps longest;
    for (size_t at = 0; at + bytes <= audio.size(); at += bytes) {
        std::this_thread::sleep_until(due);
        due += period;
        const auto now = Clock::now();
        longest.turn = std::max(longest.turn, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (!write(audio.data() + at, bytes))
            return {};
        longest.handOver =
            std::max(longest.handOver, std::chrono::duration<double, std::milli>(Clock::now() - now).count());
        afterWrite();
        disk.KeepBusy();
    }
    return longest;
}

// One recording of the audio into a fresh folder, in the reference's way or ours: its longest
// loop gap and the syncs it made.
struct Round {
    Gaps gap;
    int syncs = 0;
};
using TRecordRound = std::function<Round(const std::string &folder, const std::vector<uint8_t> &audio, bool reference)>;

// Rounds of the reference and ours in turn; the medians and their ratio as counters.
void RunRounds(benchmark::State &state, const char *what, const TRecordRound &record)
{
    const std::vector<uint8_t> audio = Silence(EnvOr("QUORVEL_BENCH_SECONDS", 15));
    std::vector<double> gaps[2], handOvers[2], syncs[2];
    for (auto _ : state) {
        for (int round = 0; round < EnvOr("QUORVEL_BENCH_ROUNDS", 3); ++round) {
            for (const bool reference : {true, false}) {
                QTemporaryDir dir;
                const Round r = record(dir.path().toStdString() + "/", audio, reference);
                if (r.gap.turn <= 0) {
                    state.SkipWithError("the recording failed");
                    return;
                }
                gaps[reference].push_back(r.gap.turn);
                handOvers[reference].push_back(r.gap.handOver);
                syncs[reference].push_back(r.syncs);
            }
        }
    }
    const double ours = bench::median(gaps[0]), theirs = bench::median(gaps[1]);
    state.counters["longest_gap_ms"] = ours;
    state.counters["reference_longest_gap_ms"] = theirs;
    state.counters["gap_ratio"] = ours / theirs;
    state.counters["longest_hand_over_ms"] = bench::median(handOvers[0]);
    state.counters["reference_longest_hand_over_ms"] = bench::median(handOvers[1]);
    state.counters["syncs"] = bench::median(syncs[0]);
    state.counters["reference_syncs"] = bench::median(syncs[1]);
    std::printf("%s, busy disk: longest loop gap %.1f ms, %.1f ms with the sync on the loop (ratio %.3f); "
                "longest hand-over %.1f ms, %.1f ms with the sync on the loop\n",
                what, ours, theirs, ours / theirs, bench::median(handOvers[0]), bench::median(handOvers[1]));
}

// A sync function that counts its calls, then forces the file to the disk as the recording does.
BackgroundSync::TSyncFunction CountingSync(std::atomic<int> &count)
{
    return [&count](int handle) {
        ++count;
        return BackgroundSync::DataSync(handle);
    };
}

Round CompressedRound(const std::string &folder, const std::vector<uint8_t> &audio, bool reference)
{
    {
        const std::string footer = SectionDirectory{MakeOggFormatWord(3, Rate), {}}.Bytes();
        std::ofstream(WorkingFiles::Footer(folder), std::ios::binary) << footer;
    }
    OggRecordingSession session;
    std::atomic<int> syncs{0};
    // The reference forces nothing beside the loop: the loop forces every page written.
    if (reference)
        session.SyncPages = [](int) { return 0; };
    else
        session.SyncPages = CountingSync(syncs);
    OggRecordingSession::TSetup setup;
    setup.Folder = folder;
    setup.SampleRate = Rate;
    if (session.Begin(setup) != OggRecordingSession::TStart::Ok)
        return {};
    const int file = ::open(WorkingFiles::SectionFile(folder, 1).c_str(), O_RDONLY | O_CLOEXEC);
    int64_t written = session.TargetSize();
    const Gaps gap = LongestGapMs(
        folder, audio, [&](const uint8_t *d, size_t n) { return session.Write(d, n); },
        [&] {
            if (reference && session.TargetSize() != written) {
                written = session.TargetSize();
                ++syncs;
                ::fdatasync(file);
            }
        });
    session.Finish("1%title");
    ::close(file);
    return {gap, syncs.load()};
}

Round PcmRound(const std::string &folder, const std::vector<uint8_t> &audio, bool reference)
{
    const std::string cassette = WorkingFiles::Cassette(folder);
    {
        SectionDirectory d;
        d.FormatWord = MakePcmFormatWord(2, 16, Rate);
        std::ofstream(cassette, std::ios::binary) << d.Bytes();
    }
    RecordingSession session;
    std::atomic<int> syncs{0};
    const auto interval = session.JournalInterval;
    // The reference's session never syncs by itself: the loop forces the cassette and then
    // writes the journal, every interval.
    if (reference)
        session.JournalInterval = std::chrono::hours(24);
    else
        session.SyncAudio = CountingSync(syncs);
    if (session.Begin(cassette, WorkingFiles::Insert(folder), false, 0, 0, 0, 0, 4) != RecordingSession::TStart::Ok)
        return {};
    const int file = ::open(cassette.c_str(), O_RDONLY | O_CLOEXEC);
    TRecordingJournal counted = RecordingJournal::Read(WorkingFiles::Journal(folder)).value_or(TRecordingJournal{});
    auto synced = Clock::now();
    const Gaps gap = LongestGapMs(
        folder, audio, [&](const uint8_t *d, size_t n) { return session.Write(d, n); },
        [&] {
            if (reference && Clock::now() - synced >= interval) {
                synced = Clock::now();
                ++syncs;
                ::fdatasync(file);
                counted.Recorded = session.Recorded();
                RecordingJournal::Write(WorkingFiles::Journal(folder), counted);
            }
        });
    session.Finish(std::string(128, ' '));
    ::close(file);
    return {gap, syncs.load()};
}

// The moments a person waits for the window at, with the disk busy: Record (the start of a PCM
// recording), Stop (its filing) and Play (the cassette opened and the first second read, as the
// player does). The reference does at each moment what the window did before: the journal of the
// start written and forced on the window's thread, and at the stop the last sync and the removal of
// the journal waited for there. Reported: the longest of each moment over the rounds, ours and the
// reference's, and their ratios.
void BM_PcmMomentsOnABusyDisk(benchmark::State &state)
{
    const int seconds = 3;
    const std::vector<uint8_t> audio = Silence(seconds);
    const auto ms = [](Clock::time_point from) {
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    };
    double longest[2][3] = {};
    for (auto _ : state) {
        for (int round = 0; round < EnvOr("QUORVEL_BENCH_ROUNDS", 3); ++round) {
            for (const bool reference : {true, false}) {
                QTemporaryDir dir;
                const std::string folder = dir.path().toStdString() + "/";
                const std::string cassette = WorkingFiles::Cassette(folder);
                {
                    SectionDirectory d;
                    d.FormatWord = MakePcmFormatWord(2, 16, Rate);
                    std::ofstream(cassette, std::ios::binary) << d.Bytes();
                }
                BusyDisk disk(folder);
                std::this_thread::sleep_for(std::chrono::seconds(2));
                RecordingSession session;
                double *moment = longest[reference];
                auto at = Clock::now();
                if (session.Begin(cassette, WorkingFiles::Insert(folder), false, 0, 0, 0, 0, 4)
                    != RecordingSession::TStart::Ok) {
                    state.SkipWithError("the recording did not start");
                    return;
                }
                if (reference) {
                    TRecordingJournal journal;
                    journal.CassetteSize = static_cast<int64_t>(SectionDirectory{MakePcmFormatWord(2, 16, Rate), {}}.Bytes().size());
                    journal.Directory.assign(journal.CassetteSize, 0);
                    RecordingJournal::Write(WorkingFiles::Journal(folder) + ".reference", journal);
                }
                moment[0] = std::max(moment[0], ms(at));
                // The recording, paced as the sound card delivers it.
                const size_t bytes = BufferFrames * FrameBytes;
                auto due = Clock::now();
                for (size_t p = 0; p + bytes <= audio.size(); p += bytes) {
                    std::this_thread::sleep_until(due);
                    due += std::chrono::microseconds(1000000LL * BufferFrames / Rate);
                    session.Write(audio.data() + p, bytes);
                    disk.KeepBusy();
                }
                at = Clock::now();
                session.Finish(std::string(128, ' '));
                if (reference)
                    session.WaitForTheDisk();
                moment[1] = std::max(moment[1], ms(at));
                at = Clock::now();
                {
                    TFileStream play(cassette, fmOpenRead | fmShareDenyNone);
                    std::vector<uint8_t> block(static_cast<size_t>(Rate) * FrameBytes);
                    play.SetPosition(session.MessageStart);
                    play.Read(block.data(), static_cast<int64_t>(block.size()));
                }
                moment[2] = std::max(moment[2], ms(at));
            }
        }
    }
    const char *names[] = {"record", "stop", "play"};
    for (int m = 0; m < 3; ++m) {
        state.counters[std::string(names[m]) + "_ms"] = longest[0][m];
        state.counters[std::string(names[m]) + "_reference_ms"] = longest[1][m];
        state.counters[std::string(names[m]) + "_ratio"] = longest[0][m] / std::max(longest[1][m], 1e-3);
        std::printf("PCM %s, busy disk: longest wait %.1f ms, %.1f ms with the syncs on the window's thread (ratio %.3f)\n",
                    names[m], longest[0][m], longest[1][m], longest[0][m] / std::max(longest[1][m], 1e-3));
    }
}
BENCHMARK(BM_PcmMomentsOnABusyDisk)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CompressedRecordingOnABusyDisk(benchmark::State &state) { RunRounds(state, "compressed", CompressedRound); }
BENCHMARK(BM_CompressedRecordingOnABusyDisk)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PcmRecordingOnABusyDisk(benchmark::State &state) { RunRounds(state, "PCM", PcmRound); }
BENCHMARK(BM_PcmRecordingOnABusyDisk)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QUORVEL_TEST_HOME", "bench");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
