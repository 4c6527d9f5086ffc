// Cutting 10 s out of the middle of a one-hour section. PCM (44.1 kHz 16-bit stereo, about
// 635 MB): the audio after the cut moves down in place; timed against `cp` of a file as large as
// that moved tail (and `cp` + `sync`, since the cut forces the cassette to disk), with the peak
// memory of the process for a tenth of the hour and for all of it. Ogg Vorbis (a one-hour
// section joined from one-minute pieces, 22.05 kHz mono at quality 0.1 (about 15 MB) and 1.0
// (about 39 MB)): two splits and a join, without re-encoding, written out to disk, timed against
// `cp` + `sync` of the section file, with the section cached and not, as medians of several
// rounds with processor time and bytes read and written besides.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "BenchTiming.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "recorder/AudioEditModel.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

constexpr int64_t OneSecond = 44100 * 2 * 2;
constexpr int64_t OneHourBytes = OneSecond * 3600;

void writeBytes(const std::string &file, int64_t bytes, const std::string &tail = {})
{
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(4 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 7919u) & 0x7F);
    for (int64_t left = bytes; left > 0;) {
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(block.size()));
        out.write(block.data(), n);
        left -= n;
    }
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

void pcmCut(benchmark::State &state)
{
    const int64_t bytes = state.range(0) / 4 * 4;
    double cp = 0, cpSync = 0, cut = 0, peak = 0;
    for (auto _ : state) {
        QTemporaryDir dir {QDir::currentPath() + "/bench-XXXXXX"};
        const std::string folder = dir.path().toStdString() + "/";
        const std::string cassette = WorkingFiles::Cassette(folder);
        SectionDirectory directory;
        directory.FormatWord = MakePcmFormatWord(2, 16, 44100);
        TSectionEntry entry;
        entry.Number = 1;
        entry.End = static_cast<uint32_t>(bytes);
        const std::string title = MakeSectionTitle("1%01.01.2026|2%10:00:00");
        std::copy(title.begin(), title.end(), entry.Title);
        directory.Entries.push_back(entry);
        writeBytes(cassette, bytes, directory.Bytes());
        const double seconds = static_cast<double>(bytes) / OneSecond;
        const auto range =
            AudioEditBytes::PcmCutRange(0, bytes, seconds / 2, seconds / 2 + 10, 44100, 2, 16);
        const std::string tail = folder + "tail.bin", copy = folder + "copy.bin";
        writeBytes(tail, bytes - range.End);
        ::sync();
        cp = bench::secondsOf([&] { bench::run("cp '" + tail + "' '" + copy + "'"); });
        std::remove(copy.c_str());
        ::sync();
        cpSync = bench::secondsOf([&] { bench::run("cp '" + tail + "' '" + copy + "' && sync '" + copy + "'"); });
        std::remove(copy.c_str());
        std::remove(tail.c_str());
        ::sync();
        AudioEditPcmCut editor(folder, cassette);
        cut = bench::secondsOf([&] {
            if (editor.Cut(range.Start, range.End, nullptr) != TEditResult::Done)
                state.SkipWithError("cut failed");
        });
        peak = bench::peakRssMB();
        state.SetIterationTime(cut);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["cp_s"] = cp;
    state.counters["cp_sync_s"] = cpSync;
    state.counters["cut_s"] = cut;
    state.counters["cut/cp"] = cut / cp;
    state.counters["cut/cp+sync"] = cut / cpSync;
    state.counters["peakRSS_MB"] = peak;
}

// Forgets the cached pages of a file whose bytes are all on the disk, so that the next reader
// fetches them from the device; only this file's pages go, the rest of the machine's cache stays.
void dropCachedPages(const std::string &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Brings a file's pages into the cache.
void readWhole(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    }
}

// range(0): the quality x 10; range(1): 0 with the section's pages in the cache for both the cut
// and the reference, 1 with them dropped for both. Each round times `cp` + `sync` and the cut
// (then undone), in turn first and second; the counters are medians over the rounds.
void oggCut(benchmark::State &state)
{
    constexpr int Rounds = 9;
    const bool cold = state.range(1) != 0;
    std::vector<bench::Cost> cuts, references, copies;
    std::vector<double> undos;
    int64_t size = 0;
    for (auto _ : state) {
        QTemporaryDir dir {QDir::currentPath() + "/bench-XXXXXX"};
        const std::string folder = dir.path().toStdString() + "/";
        // One minute of noise, encoded once, joined sixty times into an hour.
        const std::string minute = folder + "minute.ogg";
        {
            TMvOggVorbis encoder;
            encoder.SampleRate = 22050;
            encoder.Channels = 1;
            encoder.SetBits(16);
            encoder.Compression = static_cast<float>(state.range(0)) / 10;
            encoder.SetEncOffset(0);
            if (!encoder.PrepareEncode(minute)) {
                state.SkipWithError("encoder");
                return;
            }
            std::vector<int16_t> pcm(22050);
            uint32_t x = 1;
            for (int s = 0; s < 60; ++s) {
                for (auto &v : pcm) {
                    x = x * 1103515245u + 12345u;
                    v = static_cast<int16_t>((x >> 16) % 16000) - 8000;
                }
                encoder.Encode(pcm.data(), static_cast<int32_t>(pcm.size() * 2));
            }
            encoder.Encode(nullptr, 0);
            encoder.FinishEncode();
        }
        const std::string section = WorkingFiles::SectionFile(folder, 1);
        {
            TStringList list;
            for (int i = 0; i < 60; ++i)
                list.Add(minute);
            TMvOggVorbis joiner;
            if (!joiner.Merge(list, section)) {
                state.SkipWithError("join");
                return;
            }
        }
        std::remove(minute.c_str());
        size = FileSizeOf(section);
        const uint32_t word = MakeOggFormatWord(1, 22050);
        WriteFooterFileEntry(WorkingFiles::Footer(folder), 1, 0, size, word, "1%a");
        const std::string copy = folder + "copy.ogg";
        AudioEditOggCut editor(folder, WorkingFiles::Footer(folder), 1, word);
        TMvOggVorbis cutter;
        // Nothing of earlier work waits to be written, and the section is cached or not alike.
        auto settle = [&] {
            ::sync();
            if (cold)
                dropCachedPages(section);
            else
                readWhole(section);
        };
        auto reference = [&] {
            settle();
            copies.push_back(bench::costOf([&] { bench::run("cp '" + section + "' '" + copy + "'"); }));
            std::remove(copy.c_str());
            settle();
            references.push_back(bench::costOf(
                [&] { bench::run("cp '" + section + "' '" + copy + "' && sync '" + copy + "'"); }));
            std::remove(copy.c_str());
        };
        // The cut forces its result and the folder to the disk itself.
        auto cut = [&] {
            settle();
            cuts.push_back(bench::costOf([&] {
                if (editor.Cut(1800, 1810, cutter) != TEditResult::Done)
                    state.SkipWithError("cut failed");
            }));
            undos.push_back(bench::secondsOf([&] {
                if (editor.Undo() != TEditResult::Done)
                    state.SkipWithError("undo failed");
            }));
        };
        for (int round = 0; round < Rounds; ++round) {
            if (round % 2) {
                cut();
                reference();
            } else {
                reference();
                cut();
            }
        }
        state.SetIterationTime(bench::median(cuts, &bench::Cost::Wall));
    }
    using bench::Cost;
    auto put = [&](const char *name, const std::vector<Cost> &costs, double Cost::*field, double scale) {
        state.counters[name] = bench::median(costs, field) * scale;
    };
    const double cutWall = bench::median(cuts, &Cost::Wall), refWall = bench::median(references, &Cost::Wall);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    put("cp_s", copies, &Cost::Wall, 1);
    put("cp_sync_s", references, &Cost::Wall, 1);
    put("cut_s", cuts, &Cost::Wall, 1);
    state.counters["cut/cp+sync"] = refWall > 0 ? cutWall / refWall : 0;
    state.counters["undo_s"] = bench::median(undos);
    put("cut_user_s", cuts, &Cost::User, 1);
    put("cut_sys_s", cuts, &Cost::System, 1);
    put("ref_user_s", references, &Cost::User, 1);
    put("ref_sys_s", references, &Cost::System, 1);
    put("cut_rd_MB", cuts, &Cost::ReadCalls, 1e-6);
    put("cut_wr_MB", cuts, &Cost::WriteCalls, 1e-6);
    put("cut_disk_rd_MB", cuts, &Cost::ReadDisk, 1e-6);
    put("cut_disk_wr_MB", cuts, &Cost::WriteDisk, 1e-6);
    put("ref_rd_MB", references, &Cost::ReadCalls, 1e-6);
    put("ref_wr_MB", references, &Cost::WriteCalls, 1e-6);
    put("ref_disk_rd_MB", references, &Cost::ReadDisk, 1e-6);
    put("ref_disk_wr_MB", references, &Cost::WriteDisk, 1e-6);
}

} // namespace

BENCHMARK(pcmCut)->Arg(OneHourBytes / 10)->Arg(OneHourBytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(oggCut)->ArgsProduct({{1, 10}, {0, 1}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
