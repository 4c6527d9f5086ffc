// One hour of recording on the virtual sound card's clock, through the recording engine into a
// working cassette on disk: the memory the process holds after the first minute and after the
// whole hour, and the processor time one hour of audio costs.
#include "base/SysUtils.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "EngineRecording.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

namespace {

// Kilobytes of a /proc/self/status field (VmHWM: peak resident, VmRSS: resident now).
int64_t statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the name match only in full, and the search accepts it only at the start of
    // a line.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    // Reached when no line carries the field or the file cannot be opened, so a counter of -1
    // means no reading.
    return -1;
}

// User plus system time of all threads of the process since it started; only the difference of two
// calls tells what a stretch of work cost.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_RecordOneHour(benchmark::State &state)
{
    for (auto _ : state) {
        auto &card = VirtualSoundCard::Instance();
        card.Reset();
        EngineRecording rec;
        RecordingEngine &engine = rec.engine;
        if (!rec.Start(1)) {
            state.SkipWithError("cannot start the recording");
            return;
        }
        const double cpuStart = cpuSeconds();
        // The first of sixty equal runs; the loop below starts at 2 and adds the other 59.
        card.RunFor(60 * 1000, 20);
        // The peak never falls, so it must be read before the rest of the hour can raise it; equal
        // peaks after 1 and 60 minutes mean the later ones needed no more memory.
        const int64_t peakMinute = statusKb("VmHWM");
        const int64_t rssMinute = statusKb("VmRSS");
        for (int minute = 2; minute <= 60; ++minute) {
            card.RunFor(60 * 1000, 20);
            if (std::getenv("QUORVEL_BENCH_TRACE") && minute % 5 == 0)
                std::printf("minute %d: rss %lld kB\n", minute, static_cast<long long>(statusKb("VmRSS")));
        }
        // Taken before Finish, so closing the device and finishing the session are not counted.
        const double cpu = cpuSeconds() - cpuStart;
        const int64_t peakHour = statusKb("VmHWM");
        const int64_t rssHour = statusKb("VmRSS");
        rec.Finish();
        Audio::DeliverPending();
        state.counters["peak_kb_1min"] = static_cast<double>(peakMinute);
        state.counters["peak_kb_60min"] = static_cast<double>(peakHour);
        state.counters["rss_kb_1min"] = static_cast<double>(rssMinute);
        state.counters["rss_kb_60min"] = static_cast<double>(rssHour);
        state.counters["cpu_s_per_hour"] = cpu;
        state.counters["recorded_mb"] = static_cast<double>(engine.CurrentPos) / (1 << 20);
        state.counters["overrun_frames"] = static_cast<double>(engine.OverrunFrames());
        std::printf("peak %lld kB after 1 min, %lld kB after 60 min; cpu %.2f s per hour of audio\n",
                    static_cast<long long>(peakMinute), static_cast<long long>(peakHour), cpu);
    }
}
// One pass already covers the whole hour, and a second would begin with the peak the first one
// left.
BENCHMARK(BM_RecordOneHour)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Both variables are set before the application object exists and any benchmark touches the
    // card or the engine.
    qputenv("QUORVEL_AUDIO", "virtual");
    qputenv("QUORVEL_TEST_HOME", "bench");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
