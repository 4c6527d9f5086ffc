// The audio converter on one hour of 44.1 kHz mono speech-like audio, against the reference tools
// on the same input in the same run: MP3 export against the lame program (same bit rate, its
// default quality, no ReplayGain analysis, as the converter's encoder), MP3 import against
// "mpg123 -w", and WAV export against cp of the same bytes. Processor times are of this process
// for the converter and of the child for the tool; the peak memory of each export is measured on
// ten minutes and on the hour, to show that it does not grow with the length.
#include "base/SysUtils.h"
#include "conversion/MVAConv.h"
#include "conversion/codec/Mp3Formats.h"

#include "ProcessStats.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t Rate = 44100;
constexpr int Kbps = 64;

using bench::cpuSeconds;
using bench::seconds;
using bench::statusKb;

// Starts a new peak-memory measurement of this process.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs a program and returns the processor time it took; -1 when it fails.
double childCpu(const std::vector<std::string> &args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage u{};
    if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

void put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Speech-like audio: voiced syllables (a gliding pitch with a few formant-like harmonics under a
// syllable envelope), unvoiced noise bursts and pauses, with a little room noise throughout.
std::vector<uint8_t> speech(int64_t frames)
{
    std::vector<uint8_t> pcm;
    pcm.reserve(static_cast<size_t>(frames) * 2);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    double phase = 0;
    for (int64_t i = 0; i < frames;) {
        const int64_t length = static_cast<int64_t>(Rate * (0.12 + 0.25 * (random() % 100) / 100.0));
        const int kind = static_cast<int>(random() % 10); // 0-5 voiced, 6-7 unvoiced, 8-9 pause
        const double pitch = 90.0 + (random() % 120);
        for (int64_t j = 0; j < length && i < frames; ++j, ++i) {
            const double env = std::sin(M_PI * static_cast<double>(j) / static_cast<double>(length));
            double s = 30 * noise(random);
            if (kind <= 5) {
                phase += 2 * M_PI * pitch * (1.0 + 0.1 * j / length) / Rate;
                s += env * (6000 * std::sin(phase) + 2500 * std::sin(3 * phase) + 1200 * std::sin(7 * phase) +
                            500 * std::sin(13 * phase));
            } else if (kind <= 7) {
                s += env * 1500 * noise(random);
            }
            put16(pcm, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(s, -32000.0, 32000.0))));
        }
    }
    return pcm;
}

void writeFile(const std::string &path, const std::vector<uint8_t> &head, const std::vector<uint8_t> &body,
               const std::vector<uint8_t> &tail)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto *part : {&head, &body, &tail})
        out.write(reinterpret_cast<const char *>(part->data()), static_cast<std::streamsize>(part->size()));
}

std::vector<uint8_t> wavHeader(uint32_t dataBytes)
{
    std::vector<uint8_t> h;
    const auto put32 = [&h](uint32_t v) { put16(h, v & 0xFFFF), put16(h, v >> 16); };
    const auto tag = [&h](const char *id) {
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<uint8_t>(id[i]));
    };
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(h, 1), put16(h, 1), put32(Rate), put32(Rate * 2), put16(h, 2), put16(h, 16);
    tag("data");
    put32(dataBytes);
    return h;
}

// The same audio as a MAC cassette (the converter's source) and as a WAV file (the tools' source).
struct Sources {
    explicit Sources(int64_t minutes)
    {
        const std::vector<uint8_t> pcm = speech(minutes * 60 * Rate);
        Bytes = static_cast<int64_t>(pcm.size());
        std::vector<uint8_t> trailer;
        put16(trailer, 0xFEFE), put16(trailer, 0xFEFE), put16(trailer, Rate & 0xFFFF), put16(trailer, Rate >> 16);
        writeFile(Mac(), {}, pcm, trailer);
        writeFile(Wav(), wavHeader(static_cast<uint32_t>(pcm.size())), pcm, {});
    }
    std::string Mac() const { return Dir.filePath("talk.mac").toStdString(); }
    std::string Wav() const { return Dir.filePath("talk.wav").toStdString(); }
    std::string File(const char *name) const { return Dir.filePath(name).toStdString(); }
    QTemporaryDir Dir;
    int64_t Bytes = 0;
};

// The kernel's share of the last conversion's processor time.
double lastSys = 0;

// Exports the cassette's audio; returns the processor time and sets the peak memory (MiB).
double exportTo(const Sources &s, const std::string &target, const char *type, double &peakMb)
{
    TMVAConv c(s.Dir.path().toStdString());
    c.ChangeFrom = s.Mac();
    c.ChangeFromType = "MSG";
    c.ChangeFromFreq = Rate;
    c.SetFromBits(16);
    c.ChangeTo = target;
    c.ChangeToType = type;
    c.ChangeToFreq = Rate;
    c.SetToBits(16);
    c.ChangeToMessageEnd = s.Bytes;
    c.DoChooseMP3Format = false;
    c.Convertor().FormatOut() = Mp3Formats::Format(1, Rate, Kbps);
    resetPeak();
    const double start = cpuSeconds(), startSys = cpuSeconds(true);
    const bool ok = c.DoExport("", "", 0);
    const double cpu = cpuSeconds() - start;
    lastSys = cpuSeconds(true) - startSys;
    peakMb = static_cast<double>(statusKb("VmHWM")) / 1024.0;
    return ok ? cpu : -1;
}

double importFrom(const Sources &s, const std::string &source, double &peakMb)
{
    const std::string target = s.File("imported.mac");
    DeleteFile(target);
    TMVAConv c(s.Dir.path().toStdString());
    c.ChangeFrom = source;
    c.ChangeTo = target;
    c.ChangeToFreq = Rate;
    c.SetToBits(16);
    resetPeak();
    const double start = cpuSeconds(), startSys = cpuSeconds(true);
    const bool ok = c.DoImport();
    const double cpu = cpuSeconds() - start;
    lastSys = cpuSeconds(true) - startSys;
    peakMb = static_cast<double>(statusKb("VmHWM")) / 1024.0;
    return ok ? cpu : -1;
}

void report(benchmark::State &state, double ours, double tool, double peakShort, double peakHour)
{
    if (ours < 0 || tool < 0) {
        state.SkipWithError("a conversion or the reference tool failed");
        return;
    }
    state.counters["ours_cpu_s"] = ours;
    state.counters["ours_sys_s"] = lastSys;
    state.counters["tool_cpu_s"] = tool;
    state.counters["ratio"] = ours / tool;
    state.counters["peak_MiB_10min"] = peakShort;
    state.counters["peak_MiB_60min"] = peakHour;
    state.SetIterationTime(ours);
}

// The least processor time of rounds runs of ours and of the tool, taken in turns (the machine
// may be shared; the least time is the one least disturbed). clean runs before each run.
struct Best {
    double Ours = 1e300, OursSys = 0, Tool = 1e300;
    void Run(int rounds, const std::function<double()> &ours, const std::function<double()> &tool,
             const std::function<void()> &clean)
    {
        for (int i = 0; i < rounds; ++i) {
            clean();
            const double o = ours();
            if (o < 0 || o < Ours)
                Ours = o, OursSys = lastSys;
            clean();
            const double t = tool();
            if (t < 0 || t < Tool)
                Tool = t;
            if (Ours < 0 || Tool < 0)
                return;
        }
        lastSys = OursSys;
    }
};

// Exports ten minutes and then the hour to target (a file name) as type, and runs the tool (with
// the hour's WAV file and the tool's output appended to toolArgs) on the same audio.
void exportAgainst(benchmark::State &state, const char *target, const char *type, std::vector<std::string> toolArgs,
                   int rounds)
{
    for (auto _ : state) {
        double peakShort = 0, peakHour = 0;
        {
            Sources tenMinutes(10);
            exportTo(tenMinutes, tenMinutes.File(target), type, peakShort);
        }
        Sources hour(60);
        toolArgs.push_back(hour.Wav());
        toolArgs.push_back(hour.File("tool.out"));
        Best best;
        best.Run(
            rounds, [&] { return exportTo(hour, hour.File(target), type, peakHour); }, [&] { return childCpu(toolArgs); },
            [&] {
                DeleteFile(hour.File(target));
                DeleteFile(hour.File("tool.out"));
            });
        report(state, best.Ours, best.Tool, peakShort, peakHour);
    }
}

void BM_Mp3ExportVsLame(benchmark::State &state)
{
    exportAgainst(state, "talk.mp3", "MP3", {"lame", "--quiet", "-b", std::to_string(Kbps), "--noreplaygain"}, 2);
}

void BM_Mp3ImportVsMpg123(benchmark::State &state)
{
    for (auto _ : state) {
        double peakShort = 0, peakHour = 0, unused = 0;
        {
            Sources tenMinutes(10);
            exportTo(tenMinutes, tenMinutes.File("talk.mp3"), "MP3", unused);
            importFrom(tenMinutes, tenMinutes.File("talk.mp3"), peakShort);
        }
        Sources hour(60);
        exportTo(hour, hour.File("talk.mp3"), "MP3", unused);
        Best best;
        best.Run(
            3, [&] { return importFrom(hour, hour.File("talk.mp3"), peakHour); },
            [&] { return childCpu({"mpg123", "-q", "-w", hour.File("mpg123.wav"), hour.File("talk.mp3")}); },
            [&] {
                DeleteFile(hour.File("imported.mac"));
                DeleteFile(hour.File("mpg123.wav"));
            });
        report(state, best.Ours, best.Tool, peakShort, peakHour);
    }
}

void BM_WavExportVsCp(benchmark::State &state) { exportAgainst(state, "out.wav", "WAV", {"cp"}, 9); }

// Wall time of a program run; -1 when it fails.
double childWall(const std::vector<std::string> &args)
{
    const auto start = std::chrono::steady_clock::now();
    if (childCpu(args) < 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The import as a document takes it: an hour of MP3 appended to a working cassette that already
// holds a section and its directory, in wall time (reading, decoding, writing and finishing the
// cassette), against "mpg123 -w" writing the same audio as a WAV file. The least of three runs
// each, taken in turns.
void BM_Mp3ImportIntoCassetteWallVsMpg123(benchmark::State &state)
{
    for (auto _ : state) {
        Sources hour(60);
        double unused = 0;
        exportTo(hour, hour.File("talk.mp3"), "MP3", unused);
        // A working cassette of one second-long section, made by the converter itself.
        const std::string base = hour.File("base.cas"), cassette = hour.File("doc.cas");
        {
            writeFile(hour.File("short.wav"), wavHeader(Rate * 2), speech(Rate), {});
            TMVAConv c(hour.Dir.path().toStdString());
            c.ChangeFrom = hour.File("short.wav");
            c.ChangeTo = base;
            c.ChangeToFreq = Rate;
            c.SetToBits(16);
            if (!c.DoImport()) {
                state.SkipWithError("the working cassette could not be made");
                return;
            }
        }
        const auto ours = [&] {
            QFile::remove(QString::fromStdString(cassette));
            QFile::copy(QString::fromStdString(base), QString::fromStdString(cassette));
            TMVAConv c(hour.Dir.path().toStdString());
            c.ChangeFrom = hour.File("talk.mp3");
            c.ChangeTo = cassette;
            c.ChangeToFreq = Rate;
            c.SetToBits(16);
            const auto start = std::chrono::steady_clock::now();
            const bool ok = c.DoImport();
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return ok ? wall : -1;
        };
        const auto tool = [&] {
            QFile::remove(QString::fromStdString(hour.File("mpg123.wav")));
            return childWall({"mpg123", "-q", "-w", hour.File("mpg123.wav"), hour.File("talk.mp3")});
        };
        double bestOurs = 1e300, bestTool = 1e300;
        for (int i = 0; i < 3; ++i) {
            const double o = ours(), t = tool();
            if (o < 0 || t < 0) {
                state.SkipWithError("the import or mpg123 failed");
                return;
            }
            bestOurs = std::min(bestOurs, o);
            bestTool = std::min(bestTool, t);
        }
        state.counters["ours_wall_s"] = bestOurs;
        state.counters["mpg123_wall_s"] = bestTool;
        state.counters["ratio"] = bestOurs / bestTool;
        state.SetIterationTime(bestOurs);
    }
}

} // namespace

BENCHMARK(BM_Mp3ExportVsLame)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Mp3ImportVsMpg123)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Mp3ImportIntoCassetteWallVsMpg123)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WavExportVsCp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
