#include "recorder/Transport.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/FakeDisk.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioPortAudio.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "TransportDriving.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using Host = TransportTestHost;

// The virtual card with a tone at its input, the panel at rest, and the transport on an empty
// stereo 16-bit 22.05 kHz document in folder (ending in "/").
void StartOnAnEmptyDocument(Transport &t, const std::string &folder)
{
    auto &card = VirtualSoundCard::Instance();
    card.Reset();
    card.SetInput(VirtualSoundCard::Sine(500.0, 0.5));
    t.Doc.Buttons.RecordingStopped();
    t.Doc.Buttons.SetSectionStates(0, 0);
    t.Doc.FTempFolder = folder;
    t.Doc.CurrentKIVFile = "Physics.kiv";
    t.Doc.SetFormat({2, 22050, 16});
    SectionDirectory empty;
    empty.FormatWord = MakePcmFormatWord(2, 16, 22050);
    const std::string bytes = empty.Bytes();
    TFileStream s(t.CassetteFile(), fmCreate);
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartOnAnEmptyDocument(t, dir.path() + "/");
        t.Player.AutoRewindOnStop = false;
    }
    void TearDown() override
    {
        Audio::DeliverPending();
        card.Reset();
    }
    void Run(int64_t ms) { RunTransport(card, t, ms); }
    void Record(int64_t ms)
    {
        t.recButtonClick();
        ASSERT_TRUE(t.Recording());
        Run(ms);
        t.stopButtonClick();
        ASSERT_FALSE(t.Recording());
    }
    std::vector<uint8_t> Cassette()
    {
        TMemoryStream m;
        m.LoadFromFile(t.CassetteFile());
        return m.Data();
    }
    SectionDirectory Directory()
    {
        TFileStream s(t.CassetteFile(), fmOpenRead);
        return *SectionDirectory::ReadFrom(s, s.GetSize(), DIRECTORY_SCAN_LIMIT);
    }

    VirtualSoundCard &card = VirtualSoundCard::Instance();
    ScopedFakeDisk disk;
    TempDir dir;
    Host host;
    LectureDocument doc;
    Transport t{host, doc};
    // The panel's button states, as the document keeps them.
    TSkinButtonState &RecButtonState = doc.Buttons.RecButtonState;
    TSkinButtonState &NextSectionState = doc.Buttons.NextSectionState;
    TSkinButtonState &PrevSectionState = doc.Buttons.PrevSectionState;
};

constexpr int64_t kSecond = 22050 * 4;

} // namespace

TEST_F(TransportTest, RecordingsBecomeSectionsAndAnInsertLandsWhereSectionTwoStopped)
{
    Record(2000);
    Record(3000);
    Record(1000);
    EXPECT_EQ(t.Doc.FSectionCount, 3);
    EXPECT_EQ(host.label, "3/3");
    EXPECT_EQ(host.ticker, "0(Section: 3)|1%12.12.2026|2%11:00:00");
    auto d = Directory();
    ASSERT_EQ(d.Entries.size(), 3u);
    EXPECT_EQ(d.Entries[1].Start, uint32_t(2 * kSecond));
    EXPECT_EQ(d.Entries[1].End, uint32_t(5 * kSecond));
    EXPECT_EQ(NextSectionState, sbsDisabled);
    EXPECT_EQ(PrevSectionState, sbsEnabled);
    const auto before = Cassette();

    // Play section 2 for a second, then Ctrl+Record: playback stops and the insert starts there.
    ASSERT_TRUE(t.GoToSection(2));
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    Run(1000);
    t.InsertRecording = true;
    t.recButtonClick();
    Audio::DeliverPending();
    ASSERT_FALSE(t.Playing());
    ASSERT_TRUE(t.Recording());
    EXPECT_EQ(host.label, "insert (pcm)");
    const int64_t at = t.Session.RecordStartPos;
    EXPECT_EQ((at - 2 * kSecond) % 4, 0);
    EXPECT_NEAR(static_cast<double>(at - 2 * kSecond), static_cast<double>(kSecond), 4410.0);
    Run(2000);
    t.stopButtonClick();
    d = Directory();
    ASSERT_EQ(d.Entries.size(), 3u);
    EXPECT_EQ(d.Entries[1].End, uint32_t(7 * kSecond)) << "section 2 grew by the two seconds inserted";
    EXPECT_EQ(d.Entries[2].Start, uint32_t(7 * kSecond));
    EXPECT_EQ(d.Entries[2].End, uint32_t(8 * kSecond));
    EXPECT_EQ(t.Doc.FMessageNumber, 2);
    EXPECT_EQ(t.CurrentPos(), at + 2 * kSecond);
    const auto after = Cassette();
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + at, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + at, before.begin() + 6 * kSecond, after.begin() + at + 2 * kSecond))
        << "the old tail follows the inserted audio unchanged";
}

TEST_F(TransportTest, PlayPausesAndReturnsFromAnotherSpeed)
{
    Record(3000);
    t.SetCurrentPos(0);
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    Run(500);
    t.playButtonClick();
    EXPECT_TRUE(t.Player.PlayPaused) << "Play while playing at normal speed pauses";
    t.playButtonClick();
    EXPECT_FALSE(t.Player.PlayPaused);
    t.PlayFaster();
    Audio::DeliverPending();
    EXPECT_EQ(card.OutputOpens.back().SampleRate, 22050 + 2048);
    t.playButtonClick();
    Audio::DeliverPending();
    EXPECT_TRUE(t.Playing());
    EXPECT_FALSE(t.Player.PlayPaused) << "Play while fast returns to normal speed without pausing";
    EXPECT_EQ(card.OutputOpens.back().SampleRate, 22050);
    t.stopButtonClick();
    Audio::DeliverPending();
    EXPECT_FALSE(t.Playing());
}

TEST_F(TransportTest, CounterStepsAndWheel)
{
    EXPECT_EQ(Transport::CounterText(125, 65, true), "02:05 / 01:05");
    EXPECT_EQ(Transport::CounterText(0, 3725, false), "62:05");
    EXPECT_EQ(Transport::CounterText(6000, 6000, true), "100:00 / 100:00");

    t.Doc.SetFormat({1, 11025, 16}); // an odd step: 11025 bytes is not a whole number of frames
    t.Doc.FMessageStart = 1000;
    t.Doc.FMessageEnd = 1000 + 100000;
    t.SetCurrentPos(1000);
    t.StepForward();
    EXPECT_EQ(t.CurrentPos(), 1000 + 11024);
    t.SetCurrentPos(1000 + 100000 - 500);
    t.StepForward();
    EXPECT_EQ(t.CurrentPos(), 101000) << "a step near the end lands exactly on it";
    t.StepBackward();
    EXPECT_EQ(t.CurrentPos(), 101000 - 11026) << "rounded down to a whole frame";
    t.SetCurrentPos(1002);
    t.StepBackward();
    EXPECT_EQ(t.CurrentPos(), 1000);

    t.MouseWheel(120, false);
    EXPECT_EQ(t.CurrentPos(), 1000 + 10000);
    t.MouseWheel(120, true);
    EXPECT_EQ(t.CurrentPos(), 1000 + 11000);
    t.MouseWheel(-120, false);
    t.MouseWheel(-120, false);
    EXPECT_EQ(t.CurrentPos(), 1000) << "the wheel stops at the section start";
    for (int i = 0; i < 12; ++i)
        t.MouseWheel(120, false);
    EXPECT_EQ(t.CurrentPos(), 101000);
}

TEST_F(TransportTest, SectionNavigation)
{
    Record(1000);
    EXPECT_EQ(NextSectionState, sbsDisabled);
    EXPECT_EQ(PrevSectionState, sbsDisabled) << "a single section offers neither neighbour";
    Record(1000);
    Record(2000);
    ASSERT_TRUE(t.GoToSection(1));
    EXPECT_EQ(host.flashed, "0Unnamed Note");
    EXPECT_EQ(host.sectionText, "0(Section: 1)|1%12.12.2026|2%11:00:00");
    EXPECT_EQ(host.label, "1/3");
    EXPECT_EQ(host.counter, "00:01 / 00:00");
    EXPECT_EQ(NextSectionState, sbsEnabled);
    EXPECT_EQ(PrevSectionState, sbsDisabled);
    t.PlayFaster(); // while stopped: the next section
    EXPECT_EQ(t.Doc.FMessageNumber, 2);
    t.NextSection();
    EXPECT_EQ(host.label, "3/3");
    EXPECT_EQ(host.counter, "00:02 / 00:00");
    EXPECT_EQ(t.CurrentPos(), t.Doc.FMessageStart);
    EXPECT_FALSE(t.GoToSection(4));
    EXPECT_EQ(t.Doc.FMessageNumber, 3);
}

TEST_F(TransportTest, FailuresLeaveTheDocumentAsItWas)
{
    Record(1000);
    const auto before = Cassette();

    card.NoDevice = true;
    t.recButtonClick();
    EXPECT_FALSE(t.Recording());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].substr(0, 34), "Quorvel - Error #07: Quorvel can n");
    t.SetCurrentPos(t.Doc.FMessageStart);
    t.playButtonClick();
    EXPECT_FALSE(t.Playing());
    EXPECT_EQ(host.messages.back().substr(0, 19), "Quorvel - Error #03");
    card.NoDevice = false;
    EXPECT_EQ(Cassette(), before);
    EXPECT_EQ(RecButtonState, sbsEnabled);

    // A start that fails after the document was prepared leaves everything as it was.
    for (bool insert : {false, true}) {
        card.InputStartError = WaveResult::Error;
        host.messages.clear();
        t.InsertRecording = insert;
        t.recButtonClick();
        EXPECT_FALSE(t.Recording());
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(card.OpenInputs(), 0) << "the input device is closed again";
        EXPECT_FALSE(FileExists(WorkingFiles::Insert(t.Doc.WorkingFolder())));
        EXPECT_EQ(Cassette(), before);
        EXPECT_EQ(RecButtonState, sbsEnabled);
        card.InputStartError = 0;
    }

    // A recording that stored nothing files no section.
    Record(0);
    EXPECT_EQ(t.Doc.FSectionCount, 1);
    EXPECT_EQ(Cassette(), before);

    // A directory that cannot be found: the start is refused and the document locked.
    {
        TFileStream s(t.CassetteFile(), fmOpenReadWrite);
        s.SetSize(s.GetSize() - 3);
    }
    const auto damaged = Cassette();
    host.messages.clear();
    t.recButtonClick();
    EXPECT_FALSE(t.Recording());
    ASSERT_GE(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Quorvel: File Physics.kiv is corrupt. Select another Lecture file.");
    EXPECT_TRUE(t.Doc.FCassetteLocked);
    EXPECT_EQ(Cassette(), damaged);
    host.messages.clear();
    t.recButtonClick();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("locked\r\nfor recording"), std::string::npos);
}

// A start the working files refuse (here a folder stands where the file belongs) is told with the
// folder and the system's reason, not as a sound card that cannot record.
TEST_F(TransportTest, AStartTheWorkingFilesRefuseIsToldWithTheReason)
{
    Record(1000);
    const std::string cassette = t.CassetteFile();
    const std::string aside = cassette + ".aside";
    const struct {
        const char *name;
        bool insert;
        std::string blocked;
    } cases[] = {
        {"new section", false, cassette},
        {"insert", true, WorkingFiles::Insert(t.Doc.WorkingFolder())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::rename(cassette.c_str(), aside.c_str()), 0);
        ASSERT_EQ(::mkdir(c.blocked.c_str(), 0700), 0);
        if (c.blocked != cassette) {
            ASSERT_EQ(std::rename(aside.c_str(), cassette.c_str()), 0);
        }
        host.messages.clear();
        t.InsertRecording = c.insert;
        t.recButtonClick();
        EXPECT_FALSE(t.Recording());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].find("Error #07"), std::string::npos) << host.messages[0];
        EXPECT_NE(host.messages[0].find(t.Doc.WorkingFolder()), std::string::npos) << host.messages[0];
        EXPECT_NE(host.messages[0].find(std::strerror(EISDIR)), std::string::npos) << host.messages[0];
        EXPECT_EQ(card.OpenInputs(), 0);
        ASSERT_EQ(::rmdir(c.blocked.c_str()), 0);
        if (c.blocked == cassette) {
            ASSERT_EQ(std::rename(aside.c_str(), cassette.c_str()), 0);
        }
        EXPECT_FALSE(t.Doc.FCassetteLocked);
        EXPECT_EQ(t.Doc.FSectionCount, 1);
    }
}

TEST_F(TransportTest, TheSizeLimitStopsAndKeepsTheRecording)
{
    t.FileSizeLimitMB = 1; // 1 MiB: about 11.9 s of 22050 Hz 16-bit stereo
    t.recButtonClick();
    Run(20000);
    EXPECT_FALSE(t.Recording());
    EXPECT_EQ(host.limitSounds, 1);
    EXPECT_EQ(host.messages.back(), "Quorvel: File Limit Achieved. Recording Aborted.");
    ASSERT_EQ(t.Doc.FSectionCount, 1);
    EXPECT_LE(t.Doc.FMessageEnd, (1 << 20) + 1024) << "at most the buffer before the limit";
    EXPECT_GT(t.Doc.FMessageEnd, (1 << 20) - 8192);
    // The document is at its limit now: a new recording is refused before it starts.
    {
        TFileStream s(t.CassetteFile(), fmOpenReadWrite);
        s.SetSize((1 << 20) + 10);
    }
    host.messages.clear();
    t.recButtonClick();
    EXPECT_FALSE(t.Recording());
    EXPECT_EQ(host.messages.back(), "Quorvel: Cassette Limit Achieved. Recording Aborted.");
}

// The free-space stop of a recording on a disk with no room left says so in the system's words,
// after the program's own.
TEST_F(TransportTest, TheFreeSpaceStopSaysSoInTheSystemsWordsWhenTheDiskIsFull)
{
    const std::string prefix = "Quorvel: Low Hard Disk Resources on " + t.Doc.WorkingFolder();
    for (const int64_t freeBytes : {int64_t(0), int64_t(1) << 19}) {
        SCOPED_TRACE(freeBytes);
        host.messages.clear();
        disk->freeBytes = freeBytes;
        t.recButtonClick();
        Run(2000);
        EXPECT_FALSE(t.Recording());
        ASSERT_FALSE(host.messages.empty());
        const std::string &box = host.messages.back();
        EXPECT_EQ(box.rfind(prefix, 0), 0u) << box;
        EXPECT_NE(box.find("No space left on device"), std::string::npos) << box;
        disk->freeBytes = int64_t(1) << 40;
    }
}

TEST(TickerDisplay, ItemsAreRecolouredByPosition)
{
    const auto section = SectionTitleDisplay("9%Physics.kiv|8%(Section: 2)|7%12.12.2026|6%11:00:00|5%Waves", "a%",
                                             "b%", "c%", "d%");
    EXPECT_EQ(section.Text, "a%Physics.kiv|b%(Section: 2)|c%12.12.2026|d%11:00:00|a%Waves");
    EXPECT_EQ(section.Hint, "Physics.kiv (Section: 2) 12.12.2026 11:00:00 Waves");
    const auto empty = SectionTitleDisplay("9%Physics.kiv|1% (empty)", "a%", "b%", "c%", "d%");
    EXPECT_EQ(empty.Text, "a%Physics.kiv|b% (empty)");
    EXPECT_EQ(empty.Hint, "Physics.kiv     (empty)") << "the name, four blanks and \" (empty)\"";
    // More separators than items, and separators without a colour code, still end.
    const auto odd = SectionTitleDisplay("x|y|z|w|v|u|t", "1", "2", "3", "4");
    EXPECT_EQ(odd.Text, "1x|2y|3z|4w|1v|u|t");
}

TEST(LimitSound, PlaysTheWaveFileOnce)
{
    auto &card = VirtualSoundCard::Instance();
    card.Reset();
    SoundOnce sound;
    ASSERT_TRUE(sound.Play(std::string(QUORVEL_BIN_DIR) + "/limit.wav"));
    card.RunFor(5000);
    EXPECT_FALSE(card.Output.empty());
    EXPECT_FALSE(sound.Play("/no/such/limit.wav"));
    card.Reset();
}

// The real backend on a machine without a sound device: recording and playback end in the
// device error boxes, nothing crashes and the document is not touched.
TEST_F(TransportTest, WithoutASoundDeviceTheRealBackendGivesTheDeviceErrors)
{
    if (PortAudioBackend::Available())
        GTEST_SKIP() << "this machine has a sound device";
    Transport real(host, t.Doc, std::make_unique<PortAudioWaveIn>(), std::make_unique<PortAudioWaveOut>());
    const auto before = Cassette();
    real.recButtonClick();
    EXPECT_FALSE(real.Recording());
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().substr(0, 19), "Quorvel - Error #07");
    EXPECT_EQ(Cassette(), before);
    // A section to play, written as a recording on the virtual card would have left it.
    Record(1000);
    real.SetCurrentPos(real.Doc.FMessageStart);
    real.playButtonClick();
    EXPECT_FALSE(real.Playing());
    EXPECT_EQ(host.messages.back().substr(0, 19), "Quorvel - Error #03");
}

// On a real disk that runs full, an insert recording stops early enough for its splice to fit:
// the audio recorded up to the low-disk stop lands in the section instead of being refused.
TEST(TransportOnAFullDisk, AnInsertStopsInTimeForItsSplice)
{
    SmallDisk disk("4m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    auto &card = VirtualSoundCard::Instance();
    Host host;
    LectureDocument doc;
    Transport t{host, doc};
    StartOnAnEmptyDocument(t, disk.path() + "/");
    auto cassette = [&]() {
        TMemoryStream m;
        m.LoadFromFile(t.CassetteFile());
        return m.Data();
    };
    t.recButtonClick();
    card.RunFor(10000);
    t.stopButtonClick();
    ASSERT_EQ(t.Doc.FSectionCount, 1);
    const auto before = cassette();
    const int64_t audio = 10 * kSecond;

    t.SetCurrentPos(0);
    t.InsertRecording = true;
    t.recButtonClick();
    ASSERT_TRUE(t.Recording());
    card.RunFor(60000);
    EXPECT_FALSE(t.Recording()) << "the free-space limit stopped the recording";
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().rfind("Quorvel: Low Hard Disk Resources on ", 0), 0u);
    for (const auto &m : host.messages)
        EXPECT_EQ(m.find("not enough free disk space"), std::string::npos) << m;
    const int64_t inserted = t.Session.InsertedBytes;
    EXPECT_GT(inserted, 0);
    EXPECT_EQ(t.Doc.FMessageEnd, audio + inserted);
    const auto after = cassette();
    ASSERT_GE(after.size(), static_cast<size_t>(audio + inserted));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + audio, after.begin() + inserted))
        << "the old audio follows the inserted audio";
    EXPECT_FALSE(FileExists(WorkingFiles::Insert(t.Doc.WorkingFolder())));
    Audio::DeliverPending();
    card.Reset();
}

// The disk runs full while recording (the free-space watch told otherwise): the audio up to there
// is filed as the new section, and the box says that the disk is full and where.
TEST_F(TransportTest, ADiskThatRunsFullKeepsTheRecordingAndSaysWhere)
{
    SmallDisk small("300k");
    if (!small.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const std::string work = small.path() + "/";
    StartOnAnEmptyDocument(t, work);
    t.recButtonClick();
    ASSERT_TRUE(t.Recording());
    Run(10000);
    ASSERT_FALSE(t.Recording());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Quorvel: Disk Write Error!\r\nThe disk is full: no space is left in " + work +
                                    ". The system says: No space left on device.");
    ASSERT_EQ(t.Doc.FSectionCount, 1);
    EXPECT_GT(t.Doc.FMessageEnd - t.Doc.FMessageStart, kSecond / 2);
    EXPECT_EQ(Directory().Entries.size(), 1u);
}

// Every sync of the cassette fails (a dying disk, a lost network share): the recording stops at
// the next write and says so while recording, naming the folder and the reason; what was
// recorded up to there is filed in full, the cassette never cut back.
TEST_F(TransportTest, AFailedSyncStopsTheRecordingAndKeepsWhatItRecorded)
{
    Record(1000);
    t.Session.SyncAudio = [](int) { return EIO; };
    t.Session.JournalInterval = std::chrono::milliseconds(0);
    t.recButtonClick();
    ASSERT_TRUE(t.Recording());
    for (int step = 0; step < 200 && t.Recording(); ++step)
        Run(50);
    EXPECT_FALSE(t.Recording()) << "ten seconds recorded without a word of the failed syncs";
    if (t.Recording())
        t.stopButtonClick();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Quorvel: Disk Write Error!\r\nWriting in " + dir.path() +
                                    "/ failed: Input/output error.");
    const auto d = Directory();
    ASSERT_EQ(d.Entries.size(), 2u);
    EXPECT_EQ(d.Entries[1].Start, uint32_t(kSecond));
    EXPECT_GT(d.Entries[1].End, d.Entries[1].Start) << "the take was cut back to where it began";
    EXPECT_EQ(Cassette().size(), d.Entries[1].End + 8 + 2 * 140);
    t.Session.SyncAudio = BackgroundSync::DataSync;
}

// The stop files the recording, but the sync after it fails: the next moment the window is idle
// says so, naming the folder and the reason, once. The journal stays, and the next start's
// recovery counts the take as the recording it files (forcing it to the disk), not as one already
// there.
TEST_F(TransportTest, AFailedSyncAfterTheStopIsToldAndLeftToTheNextStart)
{
    Record(1000);
    const auto failing = std::make_shared<std::atomic<bool>>(false);
    t.Session.SyncAudio = [failing](int) { return failing->load() ? EIO : 0; };
    t.Session.JournalInterval = std::chrono::hours(1); // no sync while recording but the start's
    t.recButtonClick();
    ASSERT_TRUE(t.Recording());
    Run(1000);
    t.Session.WaitForTheJournal();
    failing->store(true);
    t.stopButtonClick();
    ASSERT_FALSE(t.Recording());
    t.Session.WaitForTheDisk();
    EXPECT_FALSE(t.DiskSettling());
    t.DiskTimer();
    t.DiskTimer();
    ASSERT_EQ(host.messages.size(), 1u) << "a failed last sync is told, once";
    EXPECT_EQ(host.messages[0], "Quorvel: Disk Write Error!\r\nWriting in " + dir.path() +
                                    "/ failed: Input/output error.");
    const std::string folder = dir.path() + "/";
    ASSERT_TRUE(FileExists(WorkingFiles::Journal(folder))) << "the take is not known to be on the disk";
    t.Session.SyncAudio = BackgroundSync::DataSync;

    const auto filed = Cassette();
    const TRecoveryResult recovered =
        RecordingRecovery::Recover(folder, std::string(128, ' '), MakePcmFormatWord(2, 16, 22050));
    EXPECT_TRUE(recovered.RecordingFiled);
    EXPECT_EQ(recovered.SectionNumber, 2);
    EXPECT_EQ(Cassette(), filed) << "the take stays as its stop filed it";
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
}

// Holding Rewind or Forward while stopped steps by the rate in bytes: how long a step is depends on
// the format, and the help page says so in these words.
TEST(TransportSteps, LastAsLongAsTheHelpPageSays)
{
    std::ifstream page(QUORVEL_FIXTURES_DIR "/../../data/Help/index.html");
    std::string help((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    for (char &c : help)
        c = c == '\n' ? ' ' : c;
    const struct {
        int channels, bits;
        double seconds;
        const char *words;
    } cases[] = {{1, 8, 1.0, "one second of 8-bit mono audio"},
                 {1, 16, 0.5, "half a second of 16-bit mono or 8-bit stereo"},
                 {2, 8, 0.5, "half a second of 16-bit mono or 8-bit stereo"},
                 {2, 16, 0.25, "a quarter of a second of 16-bit stereo"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_NE(help.find(c.words), std::string::npos);
        ScopedFakeDisk disk;
        TempDir dir;
        Host host;
        LectureDocument doc;
        Transport t{host, doc};
        StartOnAnEmptyDocument(t, dir.path() + "/");
        const TWaveFormat format {c.channels, 22050, c.bits};
        t.Doc.SetFormat(format);
        {
            SectionDirectory empty;
            empty.FormatWord = MakePcmFormatWord(c.channels, c.bits, 22050);
            const std::string bytes = empty.Bytes();
            TFileStream s(t.CassetteFile(), fmCreate);
            s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        }
        t.recButtonClick();
        ASSERT_TRUE(t.Recording());
        VirtualSoundCard::Instance().RunFor(3000);
        t.stopButtonClick();
        t.SetCurrentPos(t.Doc.FMessageStart);
        t.StepForward();
        // Positions fall on whole frames.
        EXPECT_NEAR(static_cast<double>(t.CurrentPos() - t.Doc.FMessageStart), c.seconds * format.BytesPerSecond(),
                    format.BlockAlign());
        t.StepBackward();
        EXPECT_EQ(t.CurrentPos(), t.Doc.FMessageStart);
        Audio::DeliverPending();
        VirtualSoundCard::Instance().Reset();
    }
}
