// One hour of 44.1 kHz mono speech-like audio through the Ogg Vorbis component, against the
// reference tools in the same run: encoding against "oggenc -q 3" on the same WAV (processor time,
// same quality, no bit-rate management), decoding to WAV against oggdec, and splitting and joining
// the hour without re-encoding (wall time from the page cache, and the peak memory the process
// adds while doing it). The ratios are reported as counters.
#include "ProcessStats.h"
#include "SpeechWav.h"
#include "conversion/MvOggVorbis.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Seconds = 3600;

struct HourFiles {
    QTemporaryDir dir;
    std::string Wav() const { return dir.filePath("hour.wav").toStdString(); }
    std::string Ogg() const { return dir.filePath("hour.ogg").toStdString(); }
    std::string File(const char *name) const { return dir.filePath(name).toStdString(); }
    HourFiles() { bench::WriteSpeechWav(Wav(), Rate, Seconds); }
    // The hour encoded by the component, when no earlier benchmark of this run left it.
    void EnsureOgg() const
    {
        if (TMvOggVorbis::GetFileLength(Ogg()) > 0)
            return;
        TMvOggVorbis ogg;
        ogg.FileName = Ogg();
        ogg.WavEncode(Wav(), 0.3f);
    }
};

HourFiles &Files()
{
    static HourFiles files;
    return files;
}

int Run(const std::string &command)
{
    return std::system(command.c_str());
}

void BM_EncodeHourAgainstOggenc(benchmark::State &state)
{
    HourFiles &f = Files();
    for (auto _ : state) {
        const double before = bench::cpuSeconds();
        TMvOggVorbis ogg;
        ogg.FileName = f.Ogg();
        if (!ogg.WavEncode(f.Wav(), 0.3f)) {
            state.SkipWithError("encode failed");
            return;
        }
        const double ours = bench::cpuSeconds() - before;
        const double childBefore = bench::childCpuSeconds();
        if (Run("oggenc -Q -q 3 -o '" + f.File("ref.ogg") + "' '" + f.Wav() + "'") != 0) {
            state.SkipWithError("oggenc failed");
            return;
        }
        const double theirs = bench::childCpuSeconds() - childBefore;
        state.counters["ours_s"] = ours;
        state.counters["oggenc_s"] = theirs;
        state.counters["ratio"] = ours / theirs;
        state.counters["ours_MB"] = static_cast<double>(TMvOggVorbis::GetFileLength(f.Ogg())) / 1e6;
        state.counters["oggenc_MB"] = static_cast<double>(TMvOggVorbis::GetFileLength(f.File("ref.ogg"))) / 1e6;
    }
}
BENCHMARK(BM_EncodeHourAgainstOggenc)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DecodeHourAgainstOggdec(benchmark::State &state)
{
    HourFiles &f = Files();
    f.EnsureOgg();
    for (auto _ : state) {
        const double before = bench::cpuSeconds();
        TMvOggVorbis ogg;
        ogg.FileName = f.Ogg();
        ogg.ConvertPCMOnDecode = false;
        ogg.SetBits(16);
        ogg.DecodeToWav(f.File("ours.wav"));
        const double ours = bench::cpuSeconds() - before;
        const double childBefore = bench::childCpuSeconds();
        if (Run("oggdec -Q -o '" + f.File("ref.wav") + "' '" + f.Ogg() + "'") != 0) {
            state.SkipWithError("oggdec failed");
            return;
        }
        const double theirs = bench::childCpuSeconds() - childBefore;
        state.counters["ours_s"] = ours;
        state.counters["oggdec_s"] = theirs;
        state.counters["ratio"] = ours / theirs;
        state.counters["same_size"] = TMvOggVorbis::GetFileLength(f.File("ours.wav"))
                                      == TMvOggVorbis::GetFileLength(f.File("ref.wav"));
    }
}
BENCHMARK(BM_DecodeHourAgainstOggdec)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SplitAndJoinHour(benchmark::State &state)
{
    HourFiles &f = Files();
    f.EnsureOgg();
    for (auto _ : state) {
        // Read the file once so that both runs start from the page cache.
        Run("cat '" + f.Ogg() + "' > /dev/null");
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t rssBefore = bench::statusKb("VmRSS");
        TMvOggVorbis ogg;
        const auto t0 = std::chrono::steady_clock::now();
        const bool split = ogg.FileSplit(f.Ogg(), f.File("a.ogg"), f.File("b.ogg"),
                                         TMvOggVorbis::GetFileLength(f.Ogg()) / 2, cutRawBytes);
        const auto t1 = std::chrono::steady_clock::now();
        TStringList list;
        list.Add(f.File("a.ogg"));
        list.Add(f.File("b.ogg"));
        const bool merged = ogg.Merge(list, f.File("joined.ogg"));
        const auto t2 = std::chrono::steady_clock::now();
        if (!split || !merged) {
            state.SkipWithError("split or merge failed");
            return;
        }
        state.counters["split_s"] = std::chrono::duration<double>(t1 - t0).count();
        state.counters["join_s"] = std::chrono::duration<double>(t2 - t1).count();
        state.counters["added_peak_kB"] = static_cast<double>(bench::statusKb("VmHWM") - rssBefore);
        state.counters["MB"] = static_cast<double>(TMvOggVorbis::GetFileLength(f.Ogg())) / 1e6;
    }
}
BENCHMARK(BM_SplitAndJoinHour)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
