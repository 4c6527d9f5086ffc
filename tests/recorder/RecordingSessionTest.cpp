/*
 * Drives recording sessions against real cassette files and compares the bytes left on disk with
 * values worked out by hand. Small helpers build and read back the cassette layout without using
 * the session's own code, so a mistake there cannot hide itself. The usual path is Begin, then
 * Write, then Finish, after which the cassette is read again and its audio, marker and directory
 * are checked. Some tests hold back the disk sync through a probe or lower the file-size limit to
 * reach the waiting and failure paths. The last test puts the recording and playback engines on
 * both ends of the virtual card.
 */
#include "recorder/PlaybackEngine.h"
#include "recorder/RecordingEngine.h"
#include "recorder/RecordingEngineSession.h"
#include "recorder/RecordingJournal.h"
#include "recorder/WorkingFiles.h"
#include "SyncProbe.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/FakeDisk.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the value lowest byte first, whatever the byte order of the machine: 12000 (0x2EE0)
// becomes E0 2E 00 00.
void put32(Bytes &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The inverse of put32. Each byte is widened before the shift, so a top byte of 0x80 or more does
// not run into the sign bit of an int. The caller must make sure that at + 3 lies inside the
// buffer, as nothing is checked here.
uint32_t get32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// One directory entry without its title. The section covers the bytes from start up to, but not
// including, end, so neighbouring sections share a boundary value.
struct Entry {
    int32_t number;
    uint32_t start, end;
};

// The title field has a fixed width of 128 bytes: the text, a carriage return, then spaces. The
// resize also cuts, so a text of 128 characters or more would lose its carriage return.
std::string Title(const std::string &text)
{
    std::string t = text + "\r";
    t.resize(128, ' ');
    return t;
}

// A cassette: audio bytes followed by the directory with the given entries.
Bytes Cassette(const Bytes &audio, const std::vector<Entry> &entries)
{
    Bytes b = audio;
    put32(b, 0xFEFEFEFEu);
    // Second half of the 8-byte header in front of the entries. EntriesOf steps over it together
    // with the marker.
    put32(b, (2u << 24) | (16u << 16) | 22050u);
    for (const auto &e : entries) {
        // Each entry takes 140 bytes: three 32-bit words (12) and the title (128). The sizes
        // expected throughout the tests rest on this, for example 8 + 3 * 140 = 428 for the
        // fixture's directory.
        put32(b, static_cast<uint32_t>(e.number));
        put32(b, e.start);
        put32(b, e.end);
        const std::string t = Title("title " + std::to_string(e.number));
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

// Reads the entries of a directory whose marker stands at the given offset. The caller supplies
// that offset and checks the marker itself if it matters. Titles are skipped, and fewer than 140
// bytes left at the end are ignored, so an empty directory gives an empty list.
std::vector<Entry> EntriesOf(const Bytes &file, size_t marker)
{
    std::vector<Entry> out;
    for (size_t at = marker + 8; at + 140 <= file.size(); at += 140)
        out.push_back({static_cast<int32_t>(get32(file, at)), get32(file, at + 4), get32(file, at + 8)});
    return out;
}

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    // The i >> 8 term is what tells one 256-byte block from the next: 13 * 256 is a multiple of
    // 256, so without it the pattern would repeat every 256 bytes and audio displaced by a whole
    // block would still compare equal. Neighbouring bytes always differ, by 13 or 14, so the
    // pattern can never contain the marker's four equal bytes.
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
    return b;
}

Bytes ReadAll(const std::string &path)
{
    TMemoryStream m;
    m.LoadFromFile(path);
    return m.Data();
}
void WriteAll(const std::string &path, const Bytes &b)
{
    TMemoryStream m;
    m.Write(b.data(), static_cast<int64_t>(b.size()));
    m.SaveToFile(path);
}

// Lets vectors of entries be compared directly. It has to stay in the same namespace as Entry,
// because the comparison inside std::vector finds it through the type of its arguments.
bool operator==(const Entry &a, const Entry &b) { return a.number == b.number && a.start == b.start && a.end == b.end; }

// Three sections of 4000, 6000 and 2000 bytes (16-bit stereo: frames of 4 bytes).
class RecordingSessionTest : public ::testing::Test {
protected:
    // Also called by hand inside a test that needs a fresh cassette for each of its cases, so it
    // must keep working when the file already exists.
    void SetUp() override
    {
        audio = Pattern(12000, 1);
        WriteAll(cassette, Cassette(audio, {{1, 0, 4000}, {2, 4000, 10000}, {3, 10000, 12000}}));
    }
    // Must stay ahead of the two paths, whose initialisers use it. The session comes last and is
    // therefore destroyed first, while the directory object still exists.
    TempDir dir;
    std::string cassette = dir.file("~$mvkiv.cas");
    std::string insertFile = dir.file("~$mvkiv.ins");
    Bytes audio;
    RecordingSession session;
};

} // namespace

TEST_F(RecordingSessionTest, FirstRecordingIntoAnEmptyDocument)
{
    WriteAll(cassette, Cassette({}, {}));
    // Arguments after the two paths: whether to insert, the insert position, then the number,
    // start and end of the current section, and the frame size in bytes.
    ASSERT_EQ(session.Begin(cassette, insertFile, false, 0, 0, 0, 0, 4), RecordingSession::TStart::Ok);
    const Bytes recorded = Pattern(3, 9); // shorter than the directory it overwrites
    ASSERT_TRUE(session.Write(recorded.data(), recorded.size()));
    ASSERT_EQ(session.Finish(Title("1%12.12.2026|2%11:00:00")), RecordingSession::TStop::Filed);
    const Bytes file = ReadAll(cassette);
    // Three bytes of audio replace the start of the old 8-byte directory, and a new directory with
    // one entry follows at offset 3: 3 + 8 + 140 = 151 bytes.
    ASSERT_EQ(file.size(), 3u + 8 + 140);
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), file.begin()));
    EXPECT_EQ(get32(file, 3), 0xFEFEFEFEu);
    EXPECT_EQ(EntriesOf(file, 3), (std::vector<Entry>{{1, 0, 3}}));
    EXPECT_EQ(session.MessageNumber, 1);
    EXPECT_EQ(session.MessageEnd, 3);
}

TEST_F(RecordingSessionTest, NormalRecordingBecomesTheNextSection)
{
    ASSERT_EQ(session.Begin(cassette, insertFile, false, 0, 2, 4000, 10000, 4), RecordingSession::TStart::Ok);
    // Section 2 is current, yet a normal recording starts at 12000, where the audio ends and the
    // old directory begins. The current section plays no part in the place.
    EXPECT_EQ(session.RecordStartPos, 12000);
    const Bytes recorded = Pattern(5000, 7);
    ASSERT_TRUE(session.Write(recorded.data(), recorded.size()));
    ASSERT_EQ(session.Finish(Title("new")), RecordingSession::TStop::Filed);
    const Bytes file = ReadAll(cassette);
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), file.begin()));
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), file.begin() + 12000));
    // The directory has moved from 12000 to 17000, behind the 5000 new bytes, and the first three
    // entries are unchanged.
    EXPECT_EQ(EntriesOf(file, 17000),
              (std::vector<Entry>{{1, 0, 4000}, {2, 4000, 10000}, {3, 10000, 12000}, {4, 12000, 17000}}));
    EXPECT_EQ(session.SectionCount, 4);
}

// The stored audio is forced to the disk, and then the journal that counts it written, on a
// thread of their own: a sync that the disk holds up (here: until the test lets it go) holds up
// no write. The journal of the start comes after such a sync too, and until it is written the
// audio waits in memory: the cassette's directory, which the recording overwrites, is still there.
TEST_F(RecordingSessionTest, WaitsForTheDiskBesideTheWritingThread)
{
    const Bytes before = ReadAll(cassette);
    SyncProbe probe;
    probe.Hold();
    // A session of its own, declared after the probe: it is destroyed first, so the probe outlives
    // the session that calls its function.
    RecordingSession recording;
    recording.SyncAudio = probe.Function();
    recording.JournalInterval = std::chrono::milliseconds(0);
    ASSERT_EQ(recording.Begin(cassette, insertFile, false, 0, 2, 4000, 10000, 4), RecordingSession::TStart::Ok);
    const Bytes recorded = Pattern(8000, 7);
    ASSERT_TRUE(recording.Write(recorded.data(), 4000));
    ASSERT_TRUE(recording.Write(recorded.data() + 4000, 4000));
    ASSERT_EQ(probe.OnTestThread(), 0) << "the writing thread waited for the disk";
    // Waits until another thread has really entered the sync. Without this the two checks that
    // follow could pass merely because that thread had not started yet.
    EXPECT_TRUE(probe.WaitForCallsElsewhere(1));
    EXPECT_FALSE(RecordingJournal::Read(WorkingFiles::Journal(dir.path() + "/")));
    EXPECT_EQ(ReadAll(cassette), before) << "audio over the directory before the journal that keeps it";
    // Counts what Write has accepted, although none of it has reached the cassette.
    EXPECT_EQ(recording.Recorded(), 8000);
    // Has to come before Finish: filing needs the audio in the cassette, the audio waits for the
    // journal, and the journal waits for the sync being held.
    probe.Release();
    ASSERT_EQ(recording.Finish(Title("new")), RecordingSession::TStop::Filed);
    EXPECT_EQ(probe.OnTestThread(), 0);
    const Bytes file = ReadAll(cassette);
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), file.begin() + 12000));
    EXPECT_EQ(EntriesOf(file, 20000).back(), (Entry{4, 12000, 20000}));
    // The journal goes once the filed cassette is on the disk, after the stop.
    recording.WaitForTheDisk();
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(dir.path() + "/")));
    EXPECT_EQ(probe.OnTestThread(), 0);
}

// The journal that says where an insert goes is on the disk once the start returns, before any
// of its audio: a start after a crash that found the audio without it could only file it after
// the last section. The audio then goes to the insert file at once, whatever the disk's syncs do.
TEST_F(RecordingSessionTest, AnInsertsJournalIsOnTheDiskBeforeItsAudio)
{
    SyncProbe probe;
    // Held before Begin, so the journal found after the start was written without any held sync
    // having been let go.
    probe.Hold();
    RecordingSession recording;
    recording.SyncAudio = probe.Function();
    recording.JournalInterval = std::chrono::milliseconds(0);
    ASSERT_EQ(recording.Begin(cassette, insertFile, true, 7000, 2, 4000, 10000, 4), RecordingSession::TStart::Ok);
    const auto journal = RecordingJournal::Read(WorkingFiles::Journal(dir.path() + "/"));
    ASSERT_TRUE(journal) << "insert audio may reach the disk before the journal that places it";
    EXPECT_EQ(journal->Kind, TRecordingJournal::jkInsert);
    EXPECT_EQ(journal->RecordStartPos, 7000);
    EXPECT_EQ(journal->CurrentSection, 2);
    const Bytes recorded = Pattern(800, 3);
    ASSERT_TRUE(recording.Write(recorded.data(), 400));
    ASSERT_TRUE(recording.Write(recorded.data() + 400, 400));
    // The writer thread stores it without waiting for any sync.
    recording.WaitForWrites();
    EXPECT_EQ(ReadAll(insertFile), recorded) << "the audio goes to the insert file at once";
    EXPECT_EQ(probe.OnTestThread(), 0) << "the writing thread waited for the disk";
    probe.Release();
    ASSERT_EQ(recording.Finish(""), RecordingSession::TStop::Filed);
    // An insert pushes the rest of the audio back: bytes 0 to 7000, the 800 new ones, then 7000 to
    // 12000. Section 2 therefore ends at 10800 instead of 10000, and section 3 moves by 800 to
    // 10800 and 12800.
    Bytes expected(audio.begin(), audio.begin() + 7000);
    expected.insert(expected.end(), recorded.begin(), recorded.end());
    expected.insert(expected.end(), audio.begin() + 7000, audio.end());
    const Bytes file = ReadAll(cassette);
    // Fatal on purpose: std::equal takes its length from the expected bytes and would read past
    // the end of a shorter file.
    ASSERT_GE(file.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    EXPECT_EQ(EntriesOf(file, 12800), (std::vector<Entry>{{1, 0, 4000}, {2, 4000, 10800}, {3, 10800, 12800}}));
}

TEST_F(RecordingSessionTest, InsertsLandOnWholeFramesInsideTheCurrentSection)
{
    // The position is what the caller asks for and lands is where the insert must go. The section
    // number and bounds are passed in as well, and they settle a position such as 10000, which is
    // both the end of section 2 and the start of section 3.
    struct Case {
        int64_t position;
        int64_t lands;
        int32_t section;
        int64_t start, end;
        std::vector<Entry> after;
    } cases[] = {
        // The middle of section 2, one byte off a frame: rounded down to the frame.
        {7001, 7000, 2, 4000, 10000, {{1, 0, 4000}, {2, 4000, 10400}, {3, 10400, 12400}}},
        // The very start of section 2: section 1 does not receive it.
        {4000, 4000, 2, 4000, 10000, {{1, 0, 4000}, {2, 4000, 10400}, {3, 10400, 12400}}},
        // The very end of section 2, where section 3 starts: section 2 receives, 3 moves.
        {10000, 10000, 2, 4000, 10000, {{1, 0, 4000}, {2, 4000, 10400}, {3, 10400, 12400}}},
        // Past the end of the last section: kept inside it.
        {99999, 12000, 3, 10000, 12000, {{1, 0, 4000}, {2, 4000, 10000}, {3, 10000, 12400}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        // The previous case has lengthened the cassette by 400 bytes, so each case starts again
        // from the original.
        SetUp();
        RecordingSession s;
        ASSERT_EQ(s.Begin(cassette, insertFile, true, c.position, c.section, c.start, c.end, 4),
                  RecordingSession::TStart::Ok);
        EXPECT_EQ(s.RecordStartPos, c.lands);
        // The size of the whole cassette including its directory, 12428 bytes, not just the 12000
        // bytes of audio.
        EXPECT_EQ(s.InsertBaseSize, 12000 + 8 + 3 * 140);
        const Bytes recorded = Pattern(400, 5);
        ASSERT_TRUE(s.Write(recorded.data(), recorded.size()));
        EXPECT_EQ(ReadAll(cassette).size(), 12000u + 8 + 3 * 140) << "the cassette is untouched while recording";
        ASSERT_EQ(s.Finish(""), RecordingSession::TStop::Filed);
        const Bytes file = ReadAll(cassette);
        Bytes expected(audio.begin(), audio.begin() + c.lands);
        expected.insert(expected.end(), recorded.begin(), recorded.end());
        expected.insert(expected.end(), audio.begin() + c.lands, audio.end());
        ASSERT_GE(file.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
        // The marker has moved by exactly the 400 inserted bytes, wherever inside the audio they
        // landed.
        EXPECT_EQ(get32(file, 12400), 0xFEFEFEFEu);
        EXPECT_EQ(EntriesOf(file, 12400), c.after);
        EXPECT_EQ(s.MessageNumber, c.section);
        EXPECT_EQ(s.InsertedBytes, 400);
        EXPECT_FALSE(FileExists(insertFile));
    }
}

TEST_F(RecordingSessionTest, ARecordingThatStoredNothingFilesNothing)
{
    const Bytes before = ReadAll(cassette);
    // Both modes run on the same cassette without rebuilding it, which works because the first
    // pass has to leave it byte for byte as it was.
    for (bool insert : {false, true}) {
        RecordingSession s;
        ASSERT_EQ(s.Begin(cassette, insertFile, insert, 5000, 2, 4000, 10000, 4), RecordingSession::TStart::Ok);
        EXPECT_EQ(s.Finish(Title("x")), RecordingSession::TStop::NothingRecorded);
        EXPECT_EQ(ReadAll(cassette), before);
        EXPECT_FALSE(FileExists(insertFile));
    }
}

TEST_F(RecordingSessionTest, ACorruptDirectoryRefusesTheStartAndChangesNothing)
{
    // Plain pattern bytes hold no run of four equal bytes, so there is no marker to find and no
    // directory to read.
    Bytes broken = Pattern(5000, 3);
    WriteAll(cassette, broken);
    EXPECT_EQ(session.Begin(cassette, insertFile, false, 0, 1, 0, 0, 4), RecordingSession::TStart::CorruptDirectory);
    EXPECT_EQ(ReadAll(cassette), broken);
}

TEST_F(RecordingSessionTest, AFullDiskDuringTheSpliceLeavesTheCassetteAsItWas)
{
    // The file-size limit of the process stands in for a full disk: a write beyond it fails.
    const Bytes before = ReadAll(cassette);
    const Bytes recorded = Pattern(4000, 5);
    // Everything behind the insert position, directory included: 12428 - 7000 = 5428 bytes.
    const int64_t tail = static_cast<int64_t>(before.size()) - 7000;
    // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
    // write fail with an error that the session can report.
    const auto old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // The first limit, 9328, is 100 bytes short of the recording plus the tail (4000 + 5428 =
    // 9428). The second, 12528, has room for those but not for the cassette grown to 16428, so the
    // failure comes at a later point.
    for (int64_t limit : {int64_t(recorded.size()) + tail - 100, int64_t(before.size()) + 100}) {
        SCOPED_TRACE(limit);
        RecordingSession s;
        ASSERT_EQ(s.Begin(cassette, insertFile, true, 7000, 2, 4000, 10000, 4), RecordingSession::TStart::Ok);
        ASSERT_TRUE(s.Write(recorded.data(), recorded.size()));
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, which is what allows an ordinary
        // process to raise the soft one again afterwards.
        small.rlim_cur = static_cast<rlim_t>(limit);
        setrlimit(RLIMIT_FSIZE, &small);
        const auto result = s.Finish("");
        // The limit covers the whole process, so it is lifted before any result is judged; a fatal
        // check in between would leave it on for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(result, RecordingSession::TStop::NoRoom);
        EXPECT_EQ(ReadAll(cassette), before);
        // Exactly the recording, with nothing of the cassette's tail left behind it. The second
        // pass expects the same 4000 bytes although the file of the first pass still exists when
        // it begins.
        const Bytes kept = ReadAll(insertFile);
        EXPECT_EQ(kept, recorded) << "the new audio stays in the insert file";
    }
    std::signal(SIGXFSZ, old);
}

TEST_F(RecordingSessionTest, AFullDiskAtTheStopStillLeavesADirectory)
{
    // The directory (428 bytes) and the new entry (140) no longer fit behind the recording: the
    // end of the recording makes room for them; a recording shorter than that gives way to the
    // old directory.
    const Bytes before = ReadAll(cassette);
    const auto old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    for (size_t length : {size_t(20000), size_t(400)}) {
        SCOPED_TRACE(length);
        // The pass with 20000 bytes files a fourth section, so the old cassette is put back before
        // the next one.
        WriteAll(cassette, before);
        RecordingSession s;
        ASSERT_EQ(s.Begin(cassette, insertFile, false, 0, 3, 10000, 12000, 4), RecordingSession::TStart::Ok);
        const Bytes recorded = Pattern(length, 5);
        ASSERT_TRUE(s.Write(recorded.data(), recorded.size()));
        rlimit small = saved;
        // For 20000 bytes the limit is 32010, while the recording and its directory need 32568.
        // For 400 bytes it is 12438: too little for the 12968 needed, but enough for the old
        // cassette of 12428, which is why the old directory can be restored.
        small.rlim_cur = static_cast<rlim_t>(std::max<size_t>(12000 + length, before.size()) + 10);
        setrlimit(RLIMIT_FSIZE, &small);
        const auto result = s.Finish(Title("new"));
        setrlimit(RLIMIT_FSIZE, &saved);
        const Bytes file = ReadAll(cassette);
        // 400 bytes of recording cannot give up the 568 that the directory needs, so nothing is
        // filed and the stop reports an error.
        if (length == 400) {
            EXPECT_EQ(result, RecordingSession::TStop::IoError);
            EXPECT_EQ(file, before) << "the cassette as it was before the recording";
            continue;
        }
        ASSERT_EQ(result, RecordingSession::TStop::Filed);
        // The recording gives up its last 568 bytes (428 + 140) and ends at 31432. The directory
        // then fills the file up to 32000, inside the limit; 568 is also a whole number of 4-byte
        // frames.
        const uint32_t end = 12000 + 20000 - 568;
        EXPECT_EQ(s.MessageEnd, end);
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), file.begin()));
        EXPECT_TRUE(std::equal(recorded.begin(), recorded.begin() + (end - 12000), file.begin() + 12000));
        EXPECT_EQ(EntriesOf(file, end),
                  (std::vector<Entry>{{1, 0, 4000}, {2, 4000, 10000}, {3, 10000, 12000}, {4, 12000, end}}));
    }
    std::signal(SIGXFSZ, old);
}

// The engine and the session together on the virtual card: what the card delivered is what the
// cassette holds, under the right directory entry.
TEST(RecordingIntoACassette, TenSecondsInEveryFormatBecomeSectionFourAndPlayBackUnchanged)
{
    // Joins the engine to the session: captured audio goes straight to Write, and its result goes
    // back to the engine. The working folder is a fixed answer, and the display callbacks do
    // nothing.
    class Host : public IRecordingHost {
    public:
        explicit Host(RecordingSession &s) : session(s) {}
        bool WriteRecordedAudio(const uint8_t *d, size_t n) override { return session.Write(d, n); }
        int64_t DocumentSize() override { return session.TargetSize(); }
        std::string WorkingFolder() override { return "/tmp"; }
        void ShowRecordingState(const std::string &) override {}
        void ShowRecordingCounter(int64_t) override {}
        void ShowRecordingLevel(const uint8_t *, size_t, int) override {}
        void RecordingMustStop(TRecordAbort) override {}
        void ShowDeviceMessage(const std::string &) override {}
        // A reference only, so the session has to outlive the host; in the loop it is declared
        // first and destroyed last.
        RecordingSession &session;
    };
    // The overrides are private here but are still reached through the interface, which is how the
    // player calls them.
    class Quiet : public IPlaybackHost {
        void ShowPlaybackError(int) override {}
        void ShowPlaybackCounter(int64_t, int64_t) override {}
        void PlaybackEnded(bool) override {}
    } quiet;
    auto &card = VirtualSoundCard::Instance();
    card.Reset();
    // A tone that is no whole fraction of any rate, so the sparse peak test of the voice-operated
    // mode always meets its crests.
    card.SetInput(VirtualSoundCard::Sine(441.7, 0.5));
    for (int rate : {11025, 22050, 32000, 44100, 48000})
        for (int bits : {8, 16})
            for (int channels : {1, 2})
                for (bool vor : {false, true}) {
                    SCOPED_TRACE(testing::Message() << rate << " Hz " << bits << " bit " << channels << " ch "
                                                    << (vor ? "voice-operated" : "normal"));
                    TempDir dir;
                    const std::string cas = dir.file("~$mvkiv.cas");
                    const Bytes audio = Pattern(12000, 1);
                    WriteAll(cas, Cassette(audio, {{1, 0, 4000}, {2, 4000, 10000}, {3, 10000, 12000}}));
                    RecordingSession session;
                    Host host(session);
                    RecordingEngine engine(host);
                    engine.Format = {channels, rate, bits};
                    engine.VoiceOperated = vor;
                    const int frame = engine.Format.BlockAlign();
                    // The frame size follows the format under test, from 1 byte for 8-bit mono to
                    // 4 for 16-bit stereo, unlike the fixed 4 of the other tests.
                    ASSERT_EQ(session.Begin(cas, dir.file("~$mvkiv.ins"), false, 0, 3, 10000, 12000, frame),
                              RecordingSession::TStart::Ok);
                    ASSERT_TRUE(engine.OpenWaveIn());
                    engine.Recording = true;
                    ASSERT_TRUE(engine.StartWaveIn());
                    card.RunFor(10000);
                    // Closing comes before Finish so that anything handed over while closing still
                    // belongs to the section. The exact length expected leaves no room for a lost
                    // last block.
                    engine.CloseWaveIn();
                    engine.Recording = false;
                    ASSERT_EQ(session.Finish(Title("x")), RecordingSession::TStop::Filed);
                    const Bytes file = ReadAll(cas);
                    // Ten seconds in bytes, for example 10 * 11025 * 1 = 110250 for the smallest
                    // format. The voice-operated runs expect the same length, so the tone must
                    // never be taken for silence.
                    const int64_t length = int64_t(10) * rate * frame;
                    Bytes expected(static_cast<size_t>(length));
                    // Computes the same tone again from frame 0, so the capture has to begin with
                    // the first frame the card produces, with no lead-in and no gap.
                    VirtualSoundCard::Sine(441.7, 0.5)(engine.Format, 0, length / frame, expected.data());
                    ASSERT_EQ(file.size(), static_cast<size_t>(12000 + length + 8 + 4 * 140));
                    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 12000));
                    EXPECT_EQ(EntriesOf(file, static_cast<size_t>(12000 + length)),
                              (std::vector<Entry>{{1, 0, 4000},
                                                  {2, 4000, 10000},
                                                  {3, 10000, 12000},
                                                  {4, 12000, static_cast<uint32_t>(12000 + length)}}));

                    // Played back, the section sounds exactly as it was captured.
                    TFileStream stream(cas, fmOpenRead);
                    PlaybackEngine player(quiet);
                    player.Format = engine.Format;
                    player.Stream = &stream;
                    player.MessageStart = 12000;
                    player.MessageEnd = 12000 + length;
                    // Playback starts at the first byte of section 4. Its end is exclusive, like
                    // the end in the directory entry.
                    player.SetCurrentPos(12000);
                    // The card is shared by all the combinations and is reset only once, before
                    // the loops, so output from the previous round has to go before the
                    // comparison.
                    card.Output.clear();
                    ASSERT_TRUE(player.StartPlayback());
                    // Runs 100 ms longer than the section lasts, so the player has to reach the
                    // end and stop by itself; nothing here tells it to stop.
                    card.RunFor(10100, 50);
                    EXPECT_FALSE(player.Playing);
                    EXPECT_TRUE(card.Output == expected);
                }
    Audio::DeliverPending();
}
