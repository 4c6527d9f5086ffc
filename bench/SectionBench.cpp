// Packing and rearranging a one-hour 44.1 kHz 16-bit stereo PCM document (about 635 MB) of
// four sections, timed against `cp` of the whole cassette in the same run, with the peak
// memory of the process.
//
// pack: sections 1 and 3 deleted, then the cassette packed in place (half the audio moves).
// rearrange: the order 3, 1, 4, 2 with 1 and 3 merged, rebuilt beside the old cassette, forced
// to disk and renamed over it (all the audio is copied), so it is compared with cp + sync too.
// The peak resident set should be the same for a tenth of the document and for all of it.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "BenchTiming.h"
#include "recorder/PcmCassette.h"
#include "recorder/RearrangeModel.h"
#include "recorder/RearrangeSave.h"
#include "recorder/SectionEditing.h"
#include "recorder/WorkingFiles.h"

namespace {

constexpr int64_t OneHourBytes = int64_t(44100) * 2 * 2 * 3600; // 635 040 000
constexpr int32_t OneSecond = 44100 * 2 * 2;

// A working folder on the disk beside the benchmark (not a memory file system) with a cassette
// of four equal sections.
struct FourSections {
    explicit FourSections(int64_t bytes)
    {
        folder = dir.path().toStdString() + "/";
        cassette = WorkingFiles::Cassette(folder);
        copy = dir.path().toStdString() + "/copy.cas";
        const int64_t quarter = bytes / 4 / 4 * 4;
        std::ofstream out(cassette, std::ios::binary);
        std::vector<char> block(4 << 20);
        SectionDirectory directory;
        directory.FormatWord = MakePcmFormatWord(2, 16, 44100);
        for (int n = 1; n <= 4; ++n) {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 7919u + static_cast<unsigned>(n)) & 0x7F);
            for (int64_t left = quarter; left > 0;) {
                const int64_t chunk = std::min<int64_t>(left, static_cast<int64_t>(block.size()));
                out.write(block.data(), chunk);
                left -= chunk;
            }
            TSectionEntry entry;
            entry.Number = n;
            entry.Start = static_cast<uint32_t>(quarter * (n - 1));
            entry.End = static_cast<uint32_t>(quarter * n);
            const std::string title = MakeSectionTitle("1%01.01.2026|2%10:00:0" + std::to_string(n));
            std::copy(title.begin(), title.end(), entry.Title);
            directory.Entries.push_back(entry);
        }
        const std::string tail = directory.Bytes();
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    QTemporaryDir dir {QDir::currentPath() + "/bench-XXXXXX"};
    std::string folder, cassette, copy;
};

void packAndRearrange(benchmark::State &state)
{
    const int64_t bytes = state.range(0);
    double cp = 0, cpSync = 0, pack = 0, rearrange = 0, peakPack = 0, peakRearrange = 0;
    for (auto _ : state) {
        FourSections packDoc(bytes), rearrangeDoc(bytes);
        // Each step starts with no dirty pages of an earlier one still being written back.
        ::sync();
        cp = bench::secondsOf([&] { bench::run("cp '" + packDoc.cassette + "' '" + packDoc.copy + "'"); });
        std::remove(packDoc.copy.c_str());
        ::sync();
        cpSync = bench::secondsOf(
            [&] { bench::run("cp '" + packDoc.cassette + "' '" + packDoc.copy + "' && sync '" + packDoc.copy + "'"); });
        std::remove(packDoc.copy.c_str());
        ::sync();

        pack = bench::secondsOf([&] {
            auto d = PcmCassette::ReadDirectory(packDoc.cassette);
            if (!d) {
                state.SkipWithError("no directory");
                return;
            }
            const auto first = SectionEditing::DeleteSection(d->Directory, 1, 4);
            SectionEditing::DeleteSection(d->Directory, 2, first.NewCount);
            PcmCassette::WriteDirectory(packDoc.cassette, *d);
            if (!PcmCassette::Pack(packDoc.cassette, 1, nullptr).Packed)
                state.SkipWithError("pack failed");
        });
        peakPack = bench::peakRssMB();
        ::sync();

        rearrange = bench::secondsOf([&] {
            auto d = PcmCassette::ReadDirectory(rearrangeDoc.cassette);
            if (!d) {
                state.SkipWithError("no directory");
                return;
            }
            auto model = RearrangeModel::FromPcmDirectory(d->Directory, OneSecond, d->Offset);
            std::swap(model.Items[0], model.Items[2]); // 3, 2, 1, 4
            std::swap(model.Items[1], model.Items[2]); // 3, 1, 2, 4
            std::swap(model.Items[2], model.Items[3]); // 3, 1, 4, 2
            std::vector<bool> selected {true, true, false, false};
            model.Merge(selected, "", "1%", "2%", 46023.5);
            if (RearrangeSave::SavePcm(rearrangeDoc.folder, model.Items, nullptr) != RearrangeSave::roSaved)
                state.SkipWithError("rearrange failed");
        });
        peakRearrange = bench::peakRssMB();
        state.SetIterationTime(pack + rearrange);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["cp_s"] = cp;
    state.counters["cp_sync_s"] = cpSync;
    state.counters["pack_s"] = pack;
    state.counters["rearrange_s"] = rearrange;
    state.counters["pack/cp"] = pack / cp;
    state.counters["rearrange/cp"] = rearrange / cp;
    state.counters["rearrange/cp+sync"] = rearrange / cpSync;
    state.counters["peakRSS_MB_pack"] = peakPack;
    state.counters["peakRSS_MB_rearrange"] = peakRearrange;
}

} // namespace

// A tenth of the document first: the peak memory must be the same for both sizes.
BENCHMARK(packAndRearrange)->Arg(OneHourBytes / 10)->Arg(OneHourBytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
