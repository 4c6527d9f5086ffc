// Saving and opening a one-hour 44.1 kHz 16-bit stereo PCM document (about 635 MB), timed
// against `cp` of the same bytes in the same run, with the peak memory of the process.
//
// Counters: seconds of our operation, seconds of cp (and of cp followed by sync of the copy,
// since a save forces its file to disk), the ratios, and the peak resident set in MB after
// each step. The peak should not grow with the document: copies run through a fixed buffer.
// Save and open are timed as the window does them, with the version of the lecture file that
// the change check keeps (taken after a save, before an open). `checked_inline_s` is the time
// that check costs when its checksum is waited for, as it was before it moved off the window's
// thread; `save+inline/cp+sync` and `open+inline/cp` are the ratios the window had then.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <vector>

#include "BenchTiming.h"
#include "platform/FileVersion.h"
#include "recorder/LectureContainer.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

constexpr int64_t OneHourBytes = int64_t(44100) * 2 * 2 * 3600; // 635 040 000

using bench::peakRssMB;
using bench::run;
using bench::secondsOf;

// A working folder holding a PCM cassette of `bytes` audio bytes with one section and notes.
struct Document {
    explicit Document(int64_t bytes)
    {
        folder = dir.path().toStdString() + "/work/";
        QDir().mkpath(QString::fromStdString(folder));
        cassette = WorkingFiles::Cassette(folder);
        std::ofstream out(cassette, std::ios::binary);
        std::vector<char> block(4 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 7919u) & 0x7F);
        for (int64_t left = bytes; left > 0;) {
            const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(block.size()));
            out.write(block.data(), n);
            left -= n;
        }
        SectionDirectory directory;
        directory.FormatWord = MakePcmFormatWord(2, 16, 44100);
        TSectionEntry entry;
        entry.Number = 1;
        entry.End = static_cast<uint32_t>(bytes);
        const std::string title = MakeSectionTitle("1%01.01.2026|2%10:00:00");
        std::copy(title.begin(), title.end(), entry.Title);
        directory.Entries.push_back(entry);
        const std::string tail = directory.Bytes();
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
        out.close();
        parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        for (const auto &part : parts)
            std::ofstream(part) << "{\\rtf1 notes}";
        target = dir.path().toStdString() + "/lecture.kiv";
        copy = dir.path().toStdString() + "/copy.cas";
        openFolder = dir.path().toStdString() + "/open/";
        QDir().mkpath(QString::fromStdString(openFolder));
    }
    QTemporaryDir dir{QDir::currentPath() + "/bench-XXXXXX"};
    std::string folder, cassette, target, copy, openFolder;
    std::array<std::string, 3> parts;
};

void saveAndOpen(benchmark::State &state)
{
    const int64_t bytes = state.range(0);
    Document doc(bytes);
    TContainerSource source;
    source.Cassette = doc.cassette;
    source.TextParts = doc.parts;
    const auto openParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(doc.openFolder));
    double save = 0, open = 0, cp = 0, cpSync = 0, inlineCheck = 0, peakAfterSave = 0, peakAfterOpen = 0;
    for (auto _ : state) {
        cp = secondsOf([&] { run("cp '" + doc.cassette + "' '" + doc.copy + "'"); });
        std::remove(doc.copy.c_str());
        cpSync = secondsOf([&] { run("cp '" + doc.cassette + "' '" + doc.copy + "' && sync '" + doc.copy + "'"); });
        std::remove(doc.copy.c_str());
        save = secondsOf([&] {
            if (LectureContainer::Write(source, doc.target, smFull, nullptr) != wrCopied)
                state.SkipWithError("save failed");
            benchmark::DoNotOptimize(FileVersion::Of(doc.target));
        });
        peakAfterSave = peakRssMB();
        inlineCheck = secondsOf([&] { benchmark::DoNotOptimize(FileVersion::Of(doc.target)->Checksum()); });
        open = secondsOf([&] {
            benchmark::DoNotOptimize(FileVersion::Of(doc.target));
            if (LectureContainer::Read(doc.target, doc.openFolder, openParts, nullptr, nullptr) != rrDone)
                state.SkipWithError("open failed");
        });
        peakAfterOpen = peakRssMB();
        state.SetIterationTime(save + open);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["cp_s"] = cp;
    state.counters["cp_sync_s"] = cpSync;
    state.counters["save_s"] = save;
    state.counters["open_s"] = open;
    state.counters["save/cp"] = save / cp;
    state.counters["save/cp+sync"] = save / cpSync;
    state.counters["open/cp"] = open / cp;
    state.counters["checked_inline_s"] = inlineCheck;
    state.counters["save+inline/cp+sync"] = (save + inlineCheck) / cpSync;
    state.counters["open+inline/cp"] = (open + inlineCheck) / cp;
    state.counters["peakRSS_MB_save"] = peakAfterSave;
    state.counters["peakRSS_MB_open"] = peakAfterOpen;
}

} // namespace

// A tenth of the document first: the peak memory must be the same for both sizes.
BENCHMARK(saveAndOpen)->Arg(OneHourBytes / 10)->Arg(OneHourBytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
