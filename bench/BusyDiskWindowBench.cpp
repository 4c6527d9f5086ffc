// The moments a person clicks in the main window while another program fills the same disk
// ("dd if=/dev/zero bs=1M count=3000 conv=fsync", started again whenever it ends): Save As, Save,
// Open, Record, Pause, Stop, the notes autosave and Close of a PCM and of a compressed document,
// and the start of Compress of a PCM one (up to its progress showing). Reported for each: the
// longest time the window's thread ran no event while the moment ran (a 5 ms timer of the window
// notes every turn of its loop), the longest of QUORVEL_BENCH_ROUNDS rounds (3 when unset), and
// how long the moment took. Goal: every moment answers within 100 ms. The documents hold
// QUORVEL_BENCH_MB megabytes of audio (32 when unset); the recording runs two seconds of the
// virtual sound card, paced on the wall clock, around its pause. Build the same file in an older
// tree to compare the two in one run.
#include "app/KIVMainForm.h"
#include "base/SysUtils.h"
#include "notes/NotesPanel.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "platform/UserInterface.h"
#include "recorder/LectureFile.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

int EnvOr(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// dd writing 3000 MB into folder and forcing them to the disk, started again whenever it ends
// (looked at by the window's timer, so it goes on during a moment too).
class BusyDisk {
public:
    explicit BusyDisk(const std::string &folder) : FTarget(folder + "busy-disk") { Start(); }
    ~BusyDisk()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        ::unlink(FTarget.c_str());
    }
    void KeepBusy()
    {
        if (FPid > 0 && ::waitpid(FPid, nullptr, WNOHANG) == FPid)
            Start();
    }

private:
    void Start()
    {
        const std::string of = "of=" + FTarget;
        const char *argv[] = {"dd", "if=/dev/zero", of.c_str(), "bs=1M", "count=3000", "conv=fsync", "status=none",
                              nullptr};
        if (::posix_spawnp(&FPid, "dd", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            FPid = -1;
    }
    std::string FTarget;
    pid_t FPid = -1;
};

// The longest time between two turns of the window's loop while run runs, in ms.
struct Watch {
    explicit Watch(BusyDisk &disk)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, &disk] {
            // Turns after the moment's end (a wait of the call that goes on) are not the moment's.
            if (!cut)
                longest = std::max(longest, since.nsecsElapsed() / 1e6);
            since.restart();
            disk.KeepBusy();
        });
    }
    double Run(const std::function<void()> &run)
    {
        longest = 0;
        cut = false;
        timer.start();
        since.start();
        run();
        // The time from the last turn to the moment's end counts too.
        Cut();
        timer.stop();
        return longest;
    }
    // The moment ends here for the figure (a progress that shows), though the call goes on.
    void Cut()
    {
        if (!cut)
            longest = std::max(longest, since.nsecsElapsed() / 1e6);
        cut = true;
    }
    QTimer timer;
    QElapsedTimer since;
    double longest = 0;
    bool cut = false;
};

// Shows nothing; its first Begin, when asked, ends the moment for the figure.
class NoProgress : public IProgress {
public:
    explicit NoProgress(std::function<void()> begun) : FBegun(std::move(begun)) {}
    void Begin(const std::string &, int64_t) override
    {
        if (FBegun)
            FBegun();
    }
    void Advance(int64_t) override {}
    void End() override {}

private:
    std::function<void()> FBegun;
};

// File dialogs answered with the name the moment names; no box waits for a person.
class Answers : public UserInterfaceServices {
public:
    std::string Name;
    std::function<void()> Begun; // runs at a progress's Begin
    int ShowMessage(const MessageRequest &, QWidget *) override { return mrYes; }
    std::unique_ptr<IProgress> MakeProgress(QWidget *) override { return std::make_unique<NoProgress>(Begun); }
    bool OpenDocumentFile(QWidget *, const std::string &, std::string &fileName) override
    {
        fileName = Name;
        return true;
    }
    bool SaveDocumentFile(QWidget *, std::string &fileName) override
    {
        fileName = Name;
        return true;
    }
    TSaveErrorChoice SaveErrorChoice(QWidget *, const std::string &, const std::string &) override { return secClose; }
    bool NewDocumentChoice(QWidget *) override { return true; }
};

// A lecture file of bytes of audio in two sections (PCM 16-bit stereo 44.1 kHz, or compressed
// at quality 3 with section files that start as Ogg pages do), with empty text parts.
std::string Lecture(bool ogg, int64_t bytes)
{
    const int64_t half = bytes / 2 / 4 * 4;
    std::string audio(static_cast<size_t>(2 * half), '\0');
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<char>((i * 7919) >> 5);
    if (ogg) {
        audio.replace(0, 4, "OggS");
        audio.replace(static_cast<size_t>(half), 4, "OggS");
    }
    SectionDirectory directory;
    directory.FormatWord = ogg ? MakeOggFormatWord(3, 44100) : MakePcmFormatWord(2, 16, 44100);
    for (int n = 1; n <= 2; ++n) {
        TSectionEntry entry{};
        entry.Number = n;
        entry.Start = static_cast<uint32_t>((n - 1) * half);
        entry.End = static_cast<uint32_t>(n * half);
        directory.Entries.push_back(entry);
    }
    std::string file = audio + directory.Bytes();
    // The three text parts are empty, at the audio part's end.
    TLectureFileTrailer trailer;
    trailer.StringsOffset = trailer.DigestOffset = trailer.NotesOffset = static_cast<uint32_t>(file.size());
    uint8_t encoded[TRAILER_SIZE];
    EncodeTrailer(trailer, encoded);
    return file.append(reinterpret_cast<const char *>(encoded), TRAILER_SIZE);
}

// The sound card's time paced on the wall clock, the window's events going on, for ms.
void RecordFor(VirtualSoundCard &card, BusyDisk &disk, int ms)
{
    constexpr int step = 23; // about one buffer of 1024 frames at 44.1 kHz
    QElapsedTimer clock;
    clock.start();
    for (int at = 0; at < ms; at += step) {
        while (clock.elapsed() < at + step)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        card.Advance(step);
        Audio::DeliverPending();
        disk.KeepBusy();
    }
}

void BM_WindowMomentsOnABusyDisk(benchmark::State &state)
{
    const int64_t bytes = int64_t(EnvOr("QUORVEL_BENCH_MB", 32)) << 20;
    const std::vector<std::string> moments = {"save_as", "save",          "open",  "record", "pause",
                                              "stop",    "notes_autosave", "close", "compress_start"};
    const size_t count = moments.size();
    std::vector<double> longest(2 * count, -1), took(2 * count, -1);
    for (auto _ : state) {
        for (int round = 0; round < EnvOr("QUORVEL_BENCH_ROUNDS", 3); ++round) {
            for (const bool ogg : {false, true}) {
                QTemporaryDir docs, work;
                const std::string folder = docs.path().toStdString() + "/";
                auto answers = std::make_shared<Answers>();
                auto previous = UserInterface::Install(answers);
                auto &card = VirtualSoundCard::Instance();
                card.Reset();
                card.SetInput(VirtualSoundCard::Sine(440, 0.5));
                TKIVForm form;
                form.FDefaultFolder = folder;
                form.Settings.FTempFolderSelection = tfmCustom;
                form.Settings.FTempFolderCustom = work.path().toStdString();
                form.SetTempFolder(docs.path().toStdString());
                const std::string first = folder + "first.kiv", second = folder + "second.kiv";
                const std::string small = folder + "small.kiv";
                std::ofstream(first, std::ios::binary) << Lecture(ogg, bytes);
                std::ofstream(small, std::ios::binary) << Lecture(false, 4 << 20);
                answers->Name = first;
                form.Open2Click();
                if (form.Doc().CurrentKIVFile != first) {
                    state.SkipWithError("the document did not open");
                    UserInterface::Install(previous);
                    return;
                }
                form.show();
                QCoreApplication::processEvents();
                BusyDisk disk(folder);
                // The disk's cache fills before the moments, as with a copy already running.
                std::this_thread::sleep_for(std::chrono::seconds(2));
                Watch watch(disk);
                // The moment the moment is over for the figure; the rest of the call is not counted.
                std::function<void()> after;
                const std::function<void()> runs[] = {
                    [&] {
                        answers->Name = second;
                        form.SaveAsDocument();
                    },
                    [&] {
                        form.Doc().FModified = true;
                        form.SaveDocument();
                    },
                    [&] {
                        form.Doc().FModified = false;
                        answers->Name = first;
                        form.Open2Click();
                    },
                    [&] {
                        form.recButtonClick();
                        after = [&] { RecordFor(card, disk, 1000); };
                    },
                    [&] {
                        form.pauseButtonClick();
                        after = [&] {
                            RecordFor(card, disk, 300);
                            form.pauseButtonClick();
                            RecordFor(card, disk, 1000);
                        };
                    },
                    [&] { form.stopButtonClick(); },
                    [&] {
                        form.Notes.edClass->setText(QStringLiteral("Physics %1").arg(round));
                        form.AutosaveNotes();
                    },
                    [&] {
                        form.Doc().FModified = false;
                        form.Close1Click();
                        // The compress of a small PCM document comes next.
                        after = [&] {
                            answers->Name = small;
                            form.Open2Click();
                        };
                    },
                    [&] {
                        if (ogg)
                            return;
                        answers->Begun = [&] { watch.Cut(); };
                        form.CompressCassette(22050, 3);
                        answers->Begun = nullptr;
                    },
                };
                for (size_t m = 0; m < count; ++m) {
                    if (ogg && moments[m] == "compress_start")
                        continue;
                    QElapsedTimer all;
                    all.start();
                    const size_t at = (ogg ? count : 0) + m;
                    longest[at] = std::max(longest[at], watch.Run(runs[m]));
                    took[at] = std::max(took[at], all.nsecsElapsed() / 1e6);
                    if (after)
                        std::exchange(after, nullptr)();
                }
                form.Doc().FModified = false;
                form.Doc().CloseCassetteStream();
                UserInterface::Install(previous);
            }
        }
    }
    for (size_t at = 0; at < 2 * count; ++at) {
        if (longest[at] < 0)
            continue;
        const std::string name = std::string(at < count ? "pcm_" : "ogg_") + moments[at % count];
        state.counters[name + "_window_ms"] = longest[at];
        state.counters[name + "_took_ms"] = took[at];
        std::printf("%-20s busy disk: the window stood still at most %7.1f ms (the moment took %7.1f ms)\n",
                    name.c_str(), longest[at], took[at]);
    }
}
BENCHMARK(BM_WindowMomentsOnABusyDisk)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QUORVEL_AUDIO", "virtual");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and documents of the run stay in a folder of its own (on the disk the moments use:
    // QUORVEL_BENCH_DIR, else the system's temporary folder).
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
