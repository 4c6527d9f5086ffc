// One hour of recording on the virtual sound card's clock, through the recording engine into a
// working cassette on disk: the memory the process holds after the first minute and after the
// whole hour, and the processor time one hour of audio costs.
#include "base/SysUtils.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/RecordingEngine.h"
#include "recorder/RecordingEngineSession.h"
#include "recorder/SectionDirectory.h"

#include "ProcessStats.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

namespace {

using bench::cpuSeconds;
using bench::statusKb;

class SessionHost : public IRecordingHost {
public:
    explicit SessionHost(RecordingSession &s) : session(s) {}
    bool WriteRecordedAudio(const uint8_t *d, size_t n) override { return session.Write(d, n); }
    int64_t DocumentSize() override { return session.TargetSize(); }
    std::string WorkingFolder() override { return folder; }
    void ShowRecordingState(const std::string &) override {}
    void ShowRecordingCounter(int64_t) override {}
    void ShowRecordingLevel(const uint8_t *, size_t, int) override {}
    void RecordingMustStop(TRecordAbort) override { stopped = true; }
    void ShowDeviceMessage(const std::string &) override {}
    RecordingSession &session;
    std::string folder;
    bool stopped = false;
};

void BM_RecordOneHour(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string cassette = dir.filePath("~$mvkiv.cas").toStdString();
        {
            std::ofstream empty(cassette, std::ios::binary);
            SectionDirectory d;
            d.FormatWord = MakePcmFormatWord(1, 16, 44100);
            const std::string bytes = d.Bytes();
            empty.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        auto &card = VirtualSoundCard::Instance();
        card.Reset();
        RecordingSession session;
        SessionHost host(session);
        host.folder = dir.path().toStdString();
        RecordingEngine engine(host);
        engine.Format = {1, 44100, 16};
        if (session.Begin(cassette, dir.filePath("~$mvkiv.ins").toStdString(), false, 0, 0, 0, 0, 2) !=
                RecordingSession::TStart::Ok ||
            !engine.OpenWaveIn()) {
            state.SkipWithError("cannot start the recording");
            return;
        }
        engine.Recording = true;
        engine.StartWaveIn();
        const double cpuStart = cpuSeconds();
        card.RunFor(60 * 1000, 20);
        const int64_t peakMinute = statusKb("VmHWM");
        const int64_t rssMinute = statusKb("VmRSS");
        for (int minute = 2; minute <= 60; ++minute) {
            card.RunFor(60 * 1000, 20);
            if (std::getenv("QUORVEL_BENCH_TRACE") && minute % 5 == 0)
                std::printf("minute %d: rss %lld kB\n", minute, static_cast<long long>(statusKb("VmRSS")));
        }
        const double cpu = cpuSeconds() - cpuStart;
        const int64_t peakHour = statusKb("VmHWM");
        const int64_t rssHour = statusKb("VmRSS");
        engine.CloseWaveIn();
        engine.Recording = false;
        session.Finish(std::string(128, ' '));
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
BENCHMARK(BM_RecordOneHour)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QUORVEL_AUDIO", "virtual");
    qputenv("QUORVEL_TEST_HOME", "bench");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
