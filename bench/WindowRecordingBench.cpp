// Recording through the main window on the virtual sound card, 44.1 kHz 16-bit stereo: the
// processor time the whole program spends per hour of audio, as a share of one core. The audio
// arrives in steps of 5 ms of the card's clock, and after each step the window's events run
// (counter, state label and level display are painted), as they would between two buffers of a
// live recording. The same run records through the engine alone as the reference.
#include "app/KIVMainForm.h"
#include "base/SysUtils.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "EngineRecording.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>

namespace {

// Minutes of audio per run (QUORVEL_BENCH_MINUTES; 10 when unset); the figures are scaled to an hour.
const int kMinutes = qEnvironmentVariableIntValue("QUORVEL_BENCH_MINUTES") > 0
                         ? qEnvironmentVariableIntValue("QUORVEL_BENCH_MINUTES")
                         : 10;
constexpr int kStepMs = 5;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the card for the given minutes in small steps, letting the window's events run after each.
double runMinutes(VirtualSoundCard &card, int minutes, bool events)
{
    const double start = cpuSeconds();
    for (int64_t ms = 0; ms < int64_t(minutes) * 60000; ms += kStepMs) {
        card.Advance(kStepMs);
        Audio::DeliverPending();
        if (events)
            QCoreApplication::processEvents();
    }
    return cpuSeconds() - start;
}

void report(benchmark::State &state, double cpu)
{
    const double perHour = cpu * 60.0 / kMinutes;
    state.counters["cpu_s_per_hour"] = perHour;
    state.counters["core_percent"] = perHour / 3600.0 * 100.0;
}

void BM_WindowRecording(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir docs, work;
        auto &card = VirtualSoundCard::Instance();
        card.Reset();
        card.SetInput(VirtualSoundCard::Sine(440, 0.5));
        TKIVForm form;
        form.FDefaultFolder = docs.path().toStdString() + "/";
        form.Settings.FTempFolderSelection = tfmCustom;
        form.Settings.FTempFolderCustom = work.path().toStdString();
        form.SetTempFolder(docs.path().toStdString());
        form.Doc().FSampleRate = form.Doc().FPlayRate = 44100;
        form.Doc().CassChannels = 2;
        form.Doc().CassBits = 16;
        form.NewDefaultCassette();
        form.show();
        QCoreApplication::processEvents();
        // The window's frames follow the card's clock, which stands for the real time of a live
        // recording.
        form.View.FFrameClock = [&card] { return card.NowMicros() / 1000; };
        form.recButtonClick();
        if (!form.FRecording) {
            state.SkipWithError("cannot start the recording");
            return;
        }
        const double cpu = runMinutes(card, kMinutes, true);
        form.stopButtonClick();
        Audio::DeliverPending();
        report(state, cpu);
        state.counters["sections"] = form.Doc().FSectionCount;
        form.Doc().CloseCassetteStream();
    }
}
BENCHMARK(BM_WindowRecording)->Iterations(1)->Unit(benchmark::kSecond);

// The reference: the recording engine into a working cassette, without a window.
void BM_EngineRecording(benchmark::State &state)
{
    for (auto _ : state) {
        auto &card = VirtualSoundCard::Instance();
        card.Reset();
        card.SetInput(VirtualSoundCard::Sine(440, 0.5));
        EngineRecording rec;
        if (!rec.Start(2)) {
            state.SkipWithError("cannot start the recording");
            return;
        }
        const double cpu = runMinutes(card, kMinutes, false);
        rec.Finish();
        Audio::DeliverPending();
        report(state, cpu);
    }
}
BENCHMARK(BM_EngineRecording)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QUORVEL_AUDIO", "virtual");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and documents of the run stay in a folder of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
