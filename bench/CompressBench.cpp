// Compressing a one-hour PCM document of ten sections (44.1 kHz mono speech-like audio) through the
// compress controller at quality 3, against "oggenc -q 3" over a WAV of the same audio in the same
// run. Processor time of this process for the controller and of the child for oggenc, and the
// wall time of both; the ratios are reported as counters.
#include "ProcessStats.h"
#include "SpeechWav.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/CompressController.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Measures one large compression job against a command-line encoder fed the same samples.
// WriteDocument puts the audio on disk twice, as a cassette and as a WAV. The benchmark then fills
// in a LectureDocument by hand to match that cassette, runs the controller on it, and starts
// oggenc through the shell. The two runs follow one another, each between its own clock readings,
// so neither is counted in the other's figures.
constexpr int Rate = 44100;
constexpr int Seconds = 3600;
constexpr int Sections = 10;

// Lets the controller run without a window: section changes are ignored and dialogs get no parent.
class QuietHost : public ICompressHost {
public:
    void GoToSection(int32_t) override {}
    QWidget *DialogParent() override { return nullptr; }
};

// The hour as a PCM working cassette (the sections back to back, then the directory) and as a WAV.
void WriteDocument(const std::string &folder, const std::string &wav)
{
    // Both files must get the same Rate and Seconds, or the two encoders would be compared on
    // different audio.
    bench::WriteSpeechWav(wav, Rate, Seconds);
    std::ofstream cassette(WorkingFiles::Cassette(folder), std::ios::binary);
    bench::SpeechSeconds(Rate, Seconds, [&](const std::vector<int16_t> &block) {
        // The size is in samples and write takes bytes, hence two per 16-bit sample.
        cassette.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    });
    SectionDirectory directory;
    directory.FormatWord = MakePcmFormatWord(1, 16, Rate);
    // Rate * 2 is the bytes per second of 16-bit mono, so a section of 3600 / 10 = 360 s takes
    // 31,752,000 bytes. Seconds must divide evenly by Sections, or the last entry would end before
    // the audio does.
    const uint32_t sectionBytes = static_cast<uint32_t>(Rate) * 2 * (Seconds / Sections);
    for (int n = 1; n <= Sections; ++n) {
        TSectionEntry entry;
        entry.Number = n;
        // Offsets count from the start of the audio, and each End equals the next Start: section 2
        // runs from 31,752,000 to 63,504,000. The last End, 317,520,000, fits in 32 bits.
        entry.Start = sectionBytes * static_cast<uint32_t>(n - 1);
        entry.End = entry.Start + sectionBytes;
        const std::string title = MakeSectionTitle("Section " + std::to_string(n));
        // Copies a fixed SECTION_TITLE_SIZE bytes, so the title must be at least that long.
        std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
        directory.Entries.push_back(entry);
    }
    const std::string bytes = directory.Bytes();
    cassette.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CompressHourAgainstOggenc(benchmark::State &state)
{
    QTemporaryDir dir;
    // The closing slash matters, because file names are appended directly to this string.
    const std::string folder = dir.path().toStdString() + "/";
    const std::string wav = folder + "hour.wav";
    WriteDocument(folder, wav);
    for (auto _ : state) {
        LectureDocument doc;
        doc.FTempFolder = folder;
        doc.NameWorkingFiles();
        doc.FCassetteIn = true;
        doc.FCassType = ctPCM;
        doc.FCassTypeIsVorbis = false;
        // The format and section count set here repeat what WriteDocument wrote; change both
        // together.
        doc.FSampleRate = doc.FPlayRate = Rate;
        doc.CassChannels = 1;
        doc.CassBits = 16;
        doc.FSectionCount = Sections;
        doc.FMessageNumber = 1;
        if (!doc.OpenCassetteStream(WorkingFiles::Cassette(folder), fmOpenReadWrite | fmShareDenyWrite)) {
            state.SkipWithError("cannot open the document");
            return;
        }
        TMvOggVorbis ogg;
        QuietHost host;
        CompressController controller(doc, ogg, host);
        const double before = bench::cpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        const bool compressed = controller.CompressCassette(Rate, 3);
        const double oursWall = Since(wallStart);
        const double ours = bench::cpuSeconds() - before;
        if (!compressed) {
            state.SkipWithError("compress failed");
            return;
        }
        // Output sizes are summed after the clocks are read, so file lookups don't add to the
        // measured time.
        int64_t oursBytes = 0;
        for (int n = 1; n <= Sections; ++n)
            oursBytes += TMvOggVorbis::GetFileLength(doc.SectionTempFileName(n));
        const double childBefore = bench::childCpuSeconds();
        const auto refStart = std::chrono::steady_clock::now();
        // std::system returns only when the command has ended, so the readings below cover the
        // whole run.
        if (std::system(("oggenc -Q -q 3 -o '" + folder + "ref.ogg' '" + wav + "'").c_str()) != 0) {
            state.SkipWithError("oggenc failed");
            return;
        }
        const double theirsWall = Since(refStart);
        const double theirs = bench::childCpuSeconds() - childBefore;
        state.counters["ours_cpu_s"] = ours;
        state.counters["oggenc_cpu_s"] = theirs;
        // Above 1 means the controller used more processor time than oggenc.
        state.counters["cpu_ratio"] = ours / theirs;
        state.counters["ours_wall_s"] = oursWall;
        state.counters["oggenc_wall_s"] = theirsWall;
        state.counters["wall_ratio"] = oursWall / theirsWall;
        state.counters["ours_MB"] = static_cast<double>(oursBytes) / 1e6;
        state.counters["oggenc_MB"] = static_cast<double>(TMvOggVorbis::GetFileLength(folder + "ref.ogg")) / 1e6;
    }
}
// The benchmark's own time spans the whole loop body, both encoders included; the counters hold
// the separate figures.
BENCHMARK(BM_CompressHourAgainstOggenc)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
