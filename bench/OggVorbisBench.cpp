// One hour of 44.1 kHz mono speech-like audio through the Ogg Vorbis component, against the
// reference tools in the same run: encoding against "oggenc -q 3" on the same WAV (processor time,
// same quality, no bit-rate management), decoding to WAV against oggdec, and splitting and joining
// the hour without re-encoding (wall time from the page cache, and the peak memory the process
// adds while doing it). The ratios are reported as counters.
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

double CpuSeconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int64_t StatusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    return -1;
}

void Put32(std::ofstream &out, uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.write(b, 4);
}

// A voice-like signal: a gliding fundamental with falling harmonics, shaped into syllables of
// about a quarter second, with pauses between phrases and a little room noise.
void WriteSpeechWav(const std::string &name)
{
    std::ofstream out(name, std::ios::binary);
    const uint32_t data = static_cast<uint32_t>(Rate) * Seconds * 2;
    out.write("RIFF", 4);
    Put32(out, 36 + data);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put32(out, 1 | (1 << 16));
    Put32(out, Rate);
    Put32(out, Rate * 2);
    Put32(out, 2 | (16 << 16));
    out.write("data", 4);
    Put32(out, data);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.003);
    std::vector<int16_t> block(Rate);
    double phase = 0;
    for (int s = 0; s < Seconds; ++s) {
        for (int i = 0; i < Rate; ++i) {
            const double t = s + static_cast<double>(i) / Rate;
            const double f0 = 140 + 40 * std::sin(2 * M_PI * 0.7 * t) + 15 * std::sin(2 * M_PI * 3.1 * t);
            phase += 2 * M_PI * f0 / Rate;
            double v = 0;
            for (int h = 1; h <= 12; ++h)
                v += std::sin(h * phase) / h;
            const double syllable = std::pow(std::max(0.0, std::sin(2 * M_PI * 2.1 * t)), 2);
            const double phrase = std::fmod(t, 7.0) < 5.5 ? 1.0 : 0.0;
            v = 0.25 * v * syllable * phrase + noise(random);
            block[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        }
        out.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    }
}

struct HourFiles {
    QTemporaryDir dir;
    std::string Wav() const { return dir.filePath("hour.wav").toStdString(); }
    std::string Ogg() const { return dir.filePath("hour.ogg").toStdString(); }
    std::string File(const char *name) const { return dir.filePath(name).toStdString(); }
    HourFiles() { WriteSpeechWav(Wav()); }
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
        const double before = CpuSeconds(RUSAGE_SELF);
        TMvOggVorbis ogg;
        ogg.FileName = f.Ogg();
        if (!ogg.WavEncode(f.Wav(), 0.3f)) {
            state.SkipWithError("encode failed");
            return;
        }
        const double ours = CpuSeconds(RUSAGE_SELF) - before;
        const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
        if (Run("oggenc -Q -q 3 -o '" + f.File("ref.ogg") + "' '" + f.Wav() + "'") != 0) {
            state.SkipWithError("oggenc failed");
            return;
        }
        const double theirs = CpuSeconds(RUSAGE_CHILDREN) - childBefore;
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
        const double before = CpuSeconds(RUSAGE_SELF);
        TMvOggVorbis ogg;
        ogg.FileName = f.Ogg();
        ogg.ConvertPCMOnDecode = false;
        ogg.SetBits(16);
        ogg.DecodeToWav(f.File("ours.wav"));
        const double ours = CpuSeconds(RUSAGE_SELF) - before;
        const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
        if (Run("oggdec -Q -o '" + f.File("ref.wav") + "' '" + f.Ogg() + "'") != 0) {
            state.SkipWithError("oggdec failed");
            return;
        }
        const double theirs = CpuSeconds(RUSAGE_CHILDREN) - childBefore;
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
        const int64_t rssBefore = StatusKb("VmRSS");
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
        state.counters["added_peak_kB"] = static_cast<double>(StatusKb("VmHWM") - rssBefore);
        state.counters["MB"] = static_cast<double>(TMvOggVorbis::GetFileLength(f.Ogg())) / 1e6;
    }
}
BENCHMARK(BM_SplitAndJoinHour)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
