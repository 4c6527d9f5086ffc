// A recording cut off by the end of the process (kill -9, a crash, a power cut) is filed at the
// next start from the journal it kept; leftover working audio is never thrown away.
#include "platform/OwnFiles.h"
#include "recorder/DocumentIO.h"
#include "recorder/LeftWorkingFiles.h"
#include "recorder/LectureContainer.h"
#include "recorder/OggPlaySource.h"
#include "recorder/OggRecordingSession.h"
#include "recorder/RecordingEngineSession.h"
#include "recorder/RecordingJournal.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include "DocumentFixtures.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <cstring>
#include <map>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string &path)
{
    TMemoryStream m;
    m.LoadFromFile(path);
    return m.Data();
}

Bytes Pattern(size_t size, unsigned seed)
{
    const std::string a = fixture::audio(size, seed);
    return Bytes(a.begin(), a.end());
}

// Entries of the directory at the end of a cassette, as (number, start, end).
std::vector<std::tuple<int, uint32_t, uint32_t>> Entries(const std::string &cassette)
{
    TFileStream s(cassette, fmOpenRead);
    auto directory = SectionDirectory::ReadFrom(s, s.GetSize(), DIRECTORY_SCAN_LIMIT);
    std::vector<std::tuple<int, uint32_t, uint32_t>> out;
    if (directory)
        for (const auto &e : directory->Entries)
            out.emplace_back(e.Number, e.Start, e.End);
    return out;
}

const std::string kTitle = "1%12.12.2026|2%16:50:00";

// The pages of an Ogg stream: where the last one starts, whether it ends the stream, how many
// end the stream, and where the pages that hold together end.
struct OggPages {
    size_t lastStart = 0, end = 0;
    bool lastEnds = false;
    int ends = 0;
};
OggPages ScanPages(const std::string &bytes)
{
    OggPages pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_page page;
    for (long n; (n = ogg_sync_pageseek(&sync, &page)) > 0;) {
        pages.lastStart = pages.end;
        pages.end += static_cast<size_t>(n);
        pages.lastEnds = ogg_page_eos(&page) != 0;
        pages.ends += pages.lastEnds;
    }
    ogg_sync_clear(&sync);
    return pages;
}

// Three sections of 4000, 6000 and 2000 bytes, 16-bit stereo at 44100 Hz (frames of 4 bytes).
class LostRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = fixture::audio(12000, 1);
        fixture::write(cassette, old + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000) +
                                     fixture::entry(2, 4000, 10000) + fixture::entry(3, 10000, 12000));
    }
    // Starts a recording, stores the bytes and ends the way a killed process does: the session
    // is gone without its stop, and only what reached the files is left.
    void RecordAndDie(bool insert, const Bytes &bytes, std::chrono::milliseconds journalInterval)
    {
        RecordingSession session;
        session.JournalInterval = journalInterval;
        ASSERT_EQ(session.Begin(cassette, WorkingFiles::Insert(folder), insert, 6000, 2, 4000, 10000, 4),
                  RecordingSession::TStart::Ok);
        session.WaitForTheJournal();
        for (size_t at = 0; at < bytes.size(); at += 1000)
            ASSERT_TRUE(session.Write(bytes.data() + at, std::min<size_t>(1000, bytes.size() - at)));
        ASSERT_TRUE(FileExists(WorkingFiles::Journal(folder)));
    }
    TRecoveryResult Recover() { return RecordingRecovery::Recover(folder, kTitle, fixture::pcmWord()); }

    TempDir dir;
    std::string folder = dir.path() + "/";
    std::string cassette = WorkingFiles::Cassette(folder);
    std::string old;
};

} // namespace

TEST_F(LostRecording, ARecordingCutOffBecomesTheNextSectionWithAllItsAudio)
{
    // Longer than the directory it overwrote: the cassette's size tells where it ends, even when
    // the journal was written only at the start. Shorter: the journal's last count does.
    struct Case {
        size_t bytes;
        std::chrono::milliseconds interval;
        uint32_t end; // 0: nothing filed
    } cases[] = {
        {50000, std::chrono::hours(1), 62000},
        {50000, std::chrono::milliseconds(0), 62000},
        {200, std::chrono::milliseconds(0), 12200},
        {200, std::chrono::hours(1), 0},
    };
    for (const auto &c : cases) {
        SetUp();
        const Bytes recorded = Pattern(c.bytes, 7);
        RecordAndDie(false, recorded, c.interval);
        const TRecoveryResult r = Recover();
        SCOPED_TRACE(c.bytes);
        EXPECT_TRUE(r.HoldsAudio);
        EXPECT_EQ(r.RecordingFiled, c.end != 0);
        EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
        auto expected = std::vector<std::tuple<int, uint32_t, uint32_t>>{{1, 0, 4000}, {2, 4000, 10000}, {3, 10000, 12000}};
        if (c.end)
            expected.emplace_back(4, 12000, c.end);
        EXPECT_EQ(Entries(cassette), expected);
        const Bytes file = ReadAll(cassette);
        EXPECT_TRUE(std::equal(old.begin(), old.end(), file.begin(), [](char a, uint8_t b) { return uint8_t(a) == b; }));
        if (c.end) {
            EXPECT_EQ(r.SectionNumber, 4);
            EXPECT_TRUE(std::equal(recorded.begin(), recorded.begin() + (c.end - 12000), file.begin() + 12000));
            TFileStream s(cassette, fmOpenRead);
            auto directory = SectionDirectory::ReadFrom(s, s.GetSize(), DIRECTORY_SCAN_LIMIT);
            EXPECT_EQ(TitleText(directory->Entries.back().Title), kTitle);
        }
    }
}

// An insert recording cut off before its stop goes into its section where it was made (at 6000,
// inside section 2), as the stop would have put it; the sections after it move up.
TEST_F(LostRecording, AnInsertCutOffGoesIntoItsSectionWhereItWasMade)
{
    const Bytes inserted = Pattern(3000, 5);
    RecordAndDie(true, inserted, std::chrono::hours(1));
    const TRecoveryResult r = Recover();
    EXPECT_TRUE(r.RecordingFiled);
    EXPECT_TRUE(r.Inserted);
    EXPECT_EQ(r.SectionNumber, 2);
    EXPECT_EQ(r.SectionCount, 3);
    EXPECT_EQ(Entries(cassette), (std::vector<std::tuple<int, uint32_t, uint32_t>>{
                                     {1, 0, 4000}, {2, 4000, 13000}, {3, 13000, 15000}}));
    const Bytes file = ReadAll(cassette);
    Bytes expected(old.begin(), old.begin() + 6000);
    expected.insert(expected.end(), inserted.begin(), inserted.end());
    expected.insert(expected.end(), old.begin() + 6000, old.end());
    ASSERT_GE(file.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    EXPECT_FALSE(FileExists(WorkingFiles::Insert(folder)));
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
}

TEST_F(LostRecording, LeftoversWithoutARunningRecording)
{
    // A whole directory: the audio is there and nothing changes.
    const Bytes before = ReadAll(cassette);
    TRecoveryResult r = Recover();
    EXPECT_TRUE(r.HoldsAudio);
    EXPECT_FALSE(r.RecordingFiled);
    EXPECT_EQ(r.SectionCount, 3);
    EXPECT_EQ(ReadAll(cassette), before);

    // An empty document holds nothing worth keeping.
    fixture::write(cassette, fixture::header(fixture::pcmWord()));
    EXPECT_FALSE(Recover().HoldsAudio);

    // Audio whose directory is gone altogether becomes one section, in whole frames.
    fixture::write(cassette, fixture::audio(10002, 3));
    r = Recover();
    EXPECT_TRUE(r.RecordingFiled);
    EXPECT_EQ(Entries(cassette), (std::vector<std::tuple<int, uint32_t, uint32_t>>{{1, 0, 10000}}));

    // No cassette at all.
    DeleteFile(cassette);
    EXPECT_FALSE(Recover().HoldsAudio);
}

TEST_F(LostRecording, AStopThatHadFiledTheRecordingIsNotFiledTwice)
{
    // The process died right after the directory and the entry were written, before the journal
    // went; or the stop wrote the directory back behind the audio and no more (the entry's write
    // failed, or the process ended there).
    for (const bool entryWritten : {true, false}) {
        SCOPED_TRACE(entryWritten);
        SetUp();
        RecordingSession session;
        ASSERT_EQ(session.Begin(cassette, WorkingFiles::Insert(folder), false, 0, 3, 10000, 12000, 4),
                  RecordingSession::TStart::Ok);
        session.WaitForTheJournal();
        const Bytes keep = ReadAll(WorkingFiles::Journal(folder));
        const Bytes recorded = Pattern(8000, 2);
        ASSERT_TRUE(session.Write(recorded.data(), recorded.size()));
        ASSERT_EQ(session.Finish(MakeSectionTitle(kTitle)), RecordingSession::TStop::Filed);
        session.WaitForTheDisk();
        TMemoryStream m;
        m.Write(keep.data(), static_cast<int64_t>(keep.size()));
        m.SaveToFile(WorkingFiles::Journal(folder));
        const Bytes filed = ReadAll(cassette);
        if (!entryWritten)
            fixture::write(cassette, std::string(filed.begin(), filed.end() - 140));
        const TRecoveryResult r = Recover();
        // The journal that stayed says the filed cassette is not known to be on the disk: the
        // recovery counts the recording as the one it files, and leaves its bytes as the stop
        // wrote them (or would have).
        EXPECT_TRUE(r.RecordingFiled);
        EXPECT_EQ(r.SectionNumber, 4);
        EXPECT_EQ(r.SectionCount, 4);
        EXPECT_EQ(ReadAll(cassette), filed);
        EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
    }
}

TEST_F(LostRecording, ADamagedJournalIsNotTrusted)
{
    TRecordingJournal j;
    j.Directory = Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0, 0, 0, 0};
    const std::string good = j.Bytes();
    ASSERT_TRUE(TRecordingJournal::Parse(good));
    EXPECT_FALSE(TRecordingJournal::Parse(good.substr(0, good.size() - 1)));
    EXPECT_FALSE(TRecordingJournal::Parse(good + std::string(140, ' '))) << "the stated directory size must match";
    std::string wrong = good;
    wrong[0] = 'X';
    EXPECT_FALSE(TRecordingJournal::Parse(wrong));
    j.RecordStartPos = 10;
    j.CassetteSize = 5;
    EXPECT_FALSE(TRecordingJournal::Parse(j.Bytes()));
}

TEST_F(LostRecording, SavedAudioIsRecognisedAndRecoveredNamesNeverOverwrite)
{
    const std::string lecture = dir.file("Physics.kiv");
    const Bytes saved = ReadAll(cassette);
    fixture::write(lecture, fixture::lecture(std::string(saved.begin(), saved.end()), "", "", ""));
    EXPECT_TRUE(RecordingRecovery::SavedIn(cassette, lecture));
    RecordAndDie(false, Pattern(4000, 9), std::chrono::hours(1));
    Recover();
    EXPECT_FALSE(RecordingRecovery::SavedIn(cassette, lecture));
    EXPECT_FALSE(RecordingRecovery::SavedIn(cassette, dir.file("missing.kiv")));

    EXPECT_EQ(RecordingRecovery::RecoveredFileName(dir.file("New.kiv")), dir.file("New.kiv"));
    EXPECT_EQ(RecordingRecovery::RecoveredFileName(lecture), dir.file("Physics (recovered).kiv"));
    fixture::write(dir.file("Physics (recovered).kiv"), "x");
    EXPECT_EQ(RecordingRecovery::RecoveredFileName(lecture), dir.file("Physics (recovered 2).kiv"));
}

namespace {
// Records what a splice shows, and keeps a copy of the working files after every chunk: the
// state a crash at that moment would leave.
struct SpliceWatch : IProgress {
    std::string caption;
    int64_t maximum = 0, advanced = 0, largest = 0;
    std::vector<std::array<Bytes, 3>> states; // cassette, journal, insert file
    std::string folder;
    void Begin(const std::string &c, int64_t m) override
    {
        caption = c;
        maximum = m;
    }
    void Advance(int64_t units) override
    {
        advanced += units;
        largest = std::max(largest, units);
        states.push_back({ReadAll(WorkingFiles::Cassette(folder)), ReadAll(WorkingFiles::Journal(folder)),
                          ReadAll(WorkingFiles::Insert(folder))});
    }
    void End() override {}
};

void WriteAll(const std::string &path, const Bytes &b)
{
    TMemoryStream m;
    m.Write(b.data(), static_cast<int64_t>(b.size()));
    m.SaveToFile(path);
}
} // namespace

TEST_F(LostRecording, TheSpliceMovesTheTailOnceAndACrashInItIsFinishedAtTheNextStart)
{
    const Bytes before = ReadAll(cassette);
    const Bytes inserted = Pattern(1000, 5);
    SpliceWatch watch;
    watch.folder = folder;
    RecordingSession session;
    session.Progress = &watch;
    session.SpliceChunk = 8000; // cut down to the 1000 bytes the tail moves by
    ASSERT_EQ(session.Begin(cassette, WorkingFiles::Insert(folder), true, 6000, 2, 4000, 10000, 4),
              RecordingSession::TStart::Ok);
    ASSERT_TRUE(session.Write(inserted.data(), inserted.size()));
    ASSERT_EQ(session.Finish(""), RecordingSession::TStop::Filed);
    const Bytes spliced = ReadAll(cassette);
    const int64_t tail = static_cast<int64_t>(before.size()) - 6000;
    EXPECT_EQ(watch.caption, "Inserting...");
    EXPECT_EQ(watch.maximum, tail + 1000) << "the tail is moved once, the new audio copied once";
    EXPECT_EQ(watch.advanced, watch.maximum);
    EXPECT_EQ(watch.largest, 1000);
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
    EXPECT_EQ(Entries(cassette), (std::vector<std::tuple<int, uint32_t, uint32_t>>{
                                     {1, 0, 4000}, {2, 4000, 11000}, {3, 11000, 13000}}));
    EXPECT_TRUE(std::equal(inserted.begin(), inserted.end(), spliced.begin() + 6000));

    // A crash after any chunk, counted by the journal or not yet: the next start finishes it.
    const size_t chunks = watch.states.size() - 1; // the last state is after the gap was filled
    ASSERT_GE(chunks, 3u);
    for (size_t k = 0; k + 1 < chunks; ++k) {
        for (bool counted : {true, false}) {
            SCOPED_TRACE(std::to_string(k) + (counted ? " counted" : " not counted"));
            const auto &state = watch.states[counted ? k : k + 1];
            WriteAll(cassette, state[0]);
            WriteAll(WorkingFiles::Journal(folder), watch.states[k][1]);
            WriteAll(WorkingFiles::Insert(folder), state[2]);
            const TRecoveryResult r = Recover();
            EXPECT_TRUE(r.RecordingFiled);
            EXPECT_EQ(r.SectionNumber, 2);
            EXPECT_EQ(ReadAll(cassette), spliced);
            EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
        }
    }
    // A power cut after the splice was done may keep the insert file and a journal whose later
    // counts of moved bytes never reached the disk: the done splice is not done a second time.
    WriteAll(cassette, spliced);
    WriteAll(WorkingFiles::Journal(folder), watch.states[0][1]);
    WriteAll(WorkingFiles::Insert(folder), inserted);
    Recover();
    EXPECT_EQ(ReadAll(cassette), spliced) << "the tail moved a second time";
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
    EXPECT_FALSE(FileExists(WorkingFiles::Insert(folder)));
}

namespace {

// Begins a compressed recording in folder (22050 Hz, 16 bits) and gives it seconds of a steady
// pattern, a second at a time; true when it began and took all of them.
bool RecordOgg(OggRecordingSession &session, const std::string &folder, int channels, int seconds)
{
    OggRecordingSession::TSetup setup;
    setup.Folder = folder;
    setup.SampleRate = 22050;
    setup.Channels = channels;
    setup.Bits = 16;
    if (session.Begin(setup) != OggRecordingSession::TStart::Ok)
        return false;
    std::vector<uint8_t> audio(static_cast<size_t>(22050 * 2 * channels));
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<uint8_t>((i * 37) & 0xFF);
    for (int second = 0; second < seconds; ++second)
        if (!session.Write(audio.data(), audio.size()))
            return false;
    return true;
}

} // namespace

// A compressed recording cut off in the middle of a page (the process died while the page was
// being written): the next start keeps it up to its last complete page, as the next section,
// and the section before it stays as it was.
TEST(LostOggRecording, ARecordingCutOffMidPageIsKeptUpToItsLastCompletePage)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const uint32_t word = MakeOggFormatWord(3, 22050);
    fixture::write(WorkingFiles::Footer(folder), fixture::header(word));
    std::string cut;
    for (int section = 1; section <= 2; ++section) {
        OggRecordingSession session;
        ASSERT_TRUE(RecordOgg(session, folder, 2, 3));
        if (section == 1) {
            ASSERT_EQ(session.Finish("1%a|2%b"), OggRecordingSession::TStop::Filed);
            continue;
        }
        // What reached the disk so far, cut in the middle of its last page.
        session.WaitForWrites();
        cut = fixture::read(WorkingFiles::SectionFile(folder, 2));
        ASSERT_GT(cut.size(), 1000u);
    }
    const std::string first = fixture::read(WorkingFiles::SectionFile(folder, 1));
    const size_t lastPage = cut.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    fixture::write(WorkingFiles::SectionFile(folder, 2), cut.substr(0, lastPage + 30));
    EXPECT_EQ(RecordingRecovery::CompleteOggPagesEnd(WorkingFiles::SectionFile(folder, 2)),
              static_cast<int64_t>(lastPage));

    const TRecoveryResult result = RecordingRecovery::RecoverOgg(folder, "1%x|2%y", 3);
    EXPECT_TRUE(result.HoldsAudio);
    EXPECT_TRUE(result.RecordingFiled);
    EXPECT_EQ(result.SectionNumber, 2);
    EXPECT_EQ(result.SectionCount, 2);
    EXPECT_EQ(result.FormatWord, word);
    // The stream ends with an end-of-stream page: its last page that ended a packet, marked so;
    // everything before that page is as it was written.
    const std::string recovered = fixture::read(WorkingFiles::SectionFile(folder, 2));
    const OggPages pages = ScanPages(recovered);
    EXPECT_EQ(pages.end, recovered.size()) << "every page is whole and its checksum holds";
    EXPECT_TRUE(pages.lastEnds);
    EXPECT_EQ(pages.ends, 1);
    EXPECT_LE(recovered.size(), lastPage);
    EXPECT_EQ(recovered.substr(0, pages.lastStart), cut.substr(0, pages.lastStart));
    EXPECT_GT(OggFileSamples(WorkingFiles::SectionFile(folder, 2)), 22050);
    EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder, 1)), first);
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
    int64_t start = 0, end = 0;
    ASSERT_TRUE(ReadFooterFileEntry(WorkingFiles::Footer(folder), 2, start, end));
    EXPECT_EQ(end, static_cast<int64_t>(recovered.size()));
    // Nothing is filed twice.
    EXPECT_FALSE(RecordingRecovery::RecoverOgg(folder, "1%x|2%y", 3).RecordingFiled);
}

// A section file of chained streams whose last stream was cut off in its headers: that stream
// holds no audio and goes; the stream before it stays whole and readable, and is filed.
TEST(LostOggRecording, AChainedStreamCutOffInItsHeadersLeavesTheOneBeforeItReadable)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    fixture::write(WorkingFiles::Footer(folder), fixture::header(MakeOggFormatWord(3, 22050)));
    OggRecordingSession session;
    ASSERT_TRUE(RecordOgg(session, folder, 1, 1));
    ASSERT_EQ(session.Finish("1%a|2%b"), OggRecordingSession::TStop::Filed);
    const std::string whole = fixture::read(WorkingFiles::SectionFile(folder, 1));
    const int64_t samples = OggFileSamples(WorkingFiles::SectionFile(folder, 1));
    ASSERT_GT(samples, 0);

    // The next stream's first page (another serial number), and nothing after it.
    std::string next = whole.substr(0, 27 + static_cast<uint8_t>(whole[26]) + static_cast<uint8_t>(whole[27]));
    next[14] = static_cast<char>(next[14] + 1);
    ogg_page page{reinterpret_cast<unsigned char *>(next.data()), 28,
                  reinterpret_cast<unsigned char *>(next.data()) + 28, static_cast<long>(next.size() - 28)};
    ogg_page_checksum_set(&page);
    fixture::write(WorkingFiles::SectionFile(folder, 2), whole + next);

    const TRecoveryResult result = RecordingRecovery::RecoverOgg(folder, "1%x|2%y", 3);
    EXPECT_TRUE(result.Unfiled.empty());
    EXPECT_EQ(result.SectionCount, 2);
    EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder, 2)), whole);
    EXPECT_EQ(OggFileSamples(WorkingFiles::SectionFile(folder, 2)), samples);
}

// A compressed document saved after its last change holds nothing the saved file does not: the
// next start recovers nothing from it. Any changed stream makes it unsaved again.
TEST(LostOggRecording, SavedCompressedAudioIsRecognised)
{
    TempDir dir, docs;
    const std::string folder = dir.path() + "/";
    fixture::write(WorkingFiles::Footer(folder), fixture::header(MakeOggFormatWord(3, 44100)));
    for (int section = 1; section <= 2; ++section) {
        OggRecordingSession session;
        OggRecordingSession::TSetup setup;
        setup.Folder = folder;
        setup.Channels = section; // a mono section and a stereo one
        ASSERT_EQ(session.Begin(setup), OggRecordingSession::TStart::Ok);
        std::vector<uint8_t> audio(44100 * 2 * section, 0);
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(session.Write(audio.data(), audio.size()));
        ASSERT_EQ(session.Finish("1%a|2%b"), OggRecordingSession::TStop::Filed);
    }
    const std::string lecture = docs.file("Lecture.kiv");
    EXPECT_FALSE(RecordingRecovery::SavedInOgg(folder, lecture));
    TContainerSource source;
    source.Ogg = true;
    source.SectionFiles = {WorkingFiles::SectionFile(folder, 1), WorkingFiles::SectionFile(folder, 2)};
    source.Footer = WorkingFiles::Footer(folder);
    ASSERT_EQ(LectureContainer::Write(source, lecture, smFull, nullptr), wrCopied);
    EXPECT_TRUE(RecordingRecovery::SavedInOgg(folder, lecture));
    const TRecoveryResult result = RecordingRecovery::RecoverOgg(folder, "1%x|2%y", 3);
    EXPECT_TRUE(result.HoldsAudio);
    EXPECT_FALSE(result.RecordingFiled);
    EXPECT_EQ(result.SectionCount, 2);

    std::string second = fixture::read(WorkingFiles::SectionFile(folder, 2));
    second[second.size() / 2] ^= 1;
    fixture::write(WorkingFiles::SectionFile(folder, 2), second);
    EXPECT_FALSE(RecordingRecovery::SavedInOgg(folder, lecture));
}

// A footer damaged beyond reading while a recording ran: its directory comes back from the
// journal and is written again, so that it outlives the journal.
TEST(LostOggRecording, ADamagedFooterIsMadeAgainFromTheJournal)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string directory = fixture::header(MakeOggFormatWord(3, 22050)) + fixture::entry(1, 0, 2568);
    fixture::write(WorkingFiles::Footer(folder), "damaged" + directory);
    TRecordingJournal journal;
    journal.CurrentSection = 2;
    journal.Directory.assign(directory.begin(), directory.end());
    ASSERT_TRUE(RecordingJournal::Write(WorkingFiles::Journal(folder), journal));

    EXPECT_EQ(RecordingRecovery::RecoverOgg(folder, "1%x|2%y", 3).SectionCount, 1);
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
    EXPECT_EQ(fixture::read(WorkingFiles::Footer(folder)), directory);
    EXPECT_EQ(RecordingRecovery::RecoverOgg(folder, "1%x|2%y", 3).SectionCount, 1);
}

// The lock file says which document its working files belong to. A holder that dies without
// releasing the lock leaves that there for whoever takes the folder next; a lock file that names
// nothing whole (an earlier version's, empty, or one whose writing was cut off) names nothing.
TEST(WorkingFilesLockNote, TheNextHolderReadsWhatTheLastOneLeft)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string named = "/lectures/a lecture\nwith a line end.kiv";
    {
        WorkingFiles::FolderLock first;
        ASSERT_TRUE(first.Take(folder));
        EXPECT_FALSE(first.LeftNamedDocument());
        first.SetDocument("/lectures/a much longer name than the next one.kiv");
        first.SetDocument(named);
        first.Leave(); // as a killed process: the lock ends, the file stays
    }
    WorkingFiles::FolderLock next;
    ASSERT_TRUE(next.Take(folder));
    EXPECT_TRUE(next.LeftNamedDocument());
    EXPECT_EQ(next.LeftDocument(), named);
    next.Release();
    EXPECT_FALSE(FileExists(folder + WorkingFiles::LockName));

    const std::string note = WorkingFiles::LockNote(named);
    EXPECT_EQ(WorkingFiles::ParseLockNote(note), named);
    EXPECT_EQ(WorkingFiles::ParseLockNote(WorkingFiles::LockNote("")), std::string());
    for (const std::string &unnamed : {std::string(), note.substr(0, note.size() - 1), note + "x",
                                       note.substr(0, 10), std::string("\n") + note})
        EXPECT_FALSE(WorkingFiles::ParseLockNote(unnamed).has_value()) << unnamed;
}

namespace {

// Fails every operation of one kind on the lock files of a folder (the lock file and the new ones
// that replace it) while it lives.
class FailLockNote {
public:
    explicit FailLockNote(OwnFiles::TOperation operation)
    {
        Failing = operation;
        OwnFiles::SetOperationHook([](OwnFiles::TOperation op, int fd, const std::string &name) {
            if (op != Failing)
                return 0;
            std::string path = name;
            if (fd >= 0) {
                char target[4096] = {};
                const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
                path.assign(target, n > 0 ? static_cast<size_t>(n) : 0);
            }
            return path.size() >= 4 && path.compare(path.size() - 4, 4, ".lck") == 0 ? EIO : 0;
        });
    }
    ~FailLockNote() { OwnFiles::SetOperationHook(nullptr); }
    FailLockNote(const FailLockNote &) = delete;
    FailLockNote &operator=(const FailLockNote &) = delete;

private:
    static inline OwnFiles::TOperation Failing = OwnFiles::TOperation::Write;
};

} // namespace

// A note that cannot be written, whatever step of it fails, leaves the note before it whole: the
// next holder reads the document named before (never no document, which would have the working
// files filed anew), and the holder keeps the lock. A note also names the file its working files
// are being saved as.
TEST(WorkingFilesLockNote, ANoteThatCannotBeWrittenLeavesTheOneBeforeWhole)
{
    const std::string before = "/lectures/a lecture named before, with a longer name.kiv";
    for (const OwnFiles::TOperation failing : {OwnFiles::TOperation::Open, OwnFiles::TOperation::Write,
                                               OwnFiles::TOperation::Sync, OwnFiles::TOperation::Truncate,
                                               OwnFiles::TOperation::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        TempDir dir;
        const std::string folder = dir.path() + "/";
        {
            WorkingFiles::FolderLock first;
            ASSERT_TRUE(first.Take(folder));
            ASSERT_TRUE(first.SetDocument(before));
            {
                const FailLockNote fail(failing);
                if (!first.SetDocument("/lectures/short.kiv")) {
                    EXPECT_EQ(first.NoteError(), EIO);
                }
            }
            EXPECT_TRUE(first.Holds());
            WorkingFiles::FolderLock other;
            EXPECT_FALSE(other.Take(folder)) << "the lock is still held";
            first.Leave();
        }
        WorkingFiles::FolderLock next;
        ASSERT_TRUE(next.Take(folder));
        EXPECT_TRUE(next.LeftNamedDocument());
        EXPECT_TRUE(next.LeftDocument() == before || next.LeftDocument() == "/lectures/short.kiv") << next.LeftDocument();
        next.Release();
        EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 0)
            << "no new lock file stays beside";
    }

    std::string savingAs;
    const std::string note = WorkingFiles::LockNote("/a.kiv", "/b.kiv");
    EXPECT_EQ(WorkingFiles::ParseLockNote(note, &savingAs), "/a.kiv");
    EXPECT_EQ(savingAs, "/b.kiv");
    EXPECT_EQ(WorkingFiles::ParseLockNote(WorkingFiles::LockNote("/a.kiv"), &savingAs), "/a.kiv");
    EXPECT_EQ(savingAs, "");
    for (const std::string &unnamed : {note.substr(0, note.size() - 1), note + "x", note.substr(0, note.size() - 4)})
        EXPECT_FALSE(WorkingFiles::ParseLockNote(unnamed).has_value()) << unnamed;
}

namespace {

// The working files a killed session left, and the recovery the next start runs over them.
class LeftFiles : public ::testing::Test {
protected:
    LeftWorkingFiles::TResult Recover(const std::string &document = std::string())
    {
        LeftWorkingFiles::TContext context;
        context.TitleColour1 = "1";
        context.TitleColour2 = "2";
        context.Document = document;
        context.DefaultName = "Lecture";
        context.DefaultFolder = docsFolder;
        return LeftWorkingFiles::Recover(folder, context);
    }
    // Records section after section of the compressed working files (mono, 22050 Hz), each
    // filed in the footer, of the given seconds.
    void RecordOggSections(std::initializer_list<int> seconds)
    {
        if (!FileExists(WorkingFiles::Footer(folder)))
            fixture::write(WorkingFiles::Footer(folder), fixture::header(MakeOggFormatWord(3, 22050)));
        for (int length : seconds) {
            OggRecordingSession session;
            OggRecordingSession::TSetup setup;
            setup.Folder = folder;
            setup.SampleRate = 22050;
            setup.Channels = 1;
            setup.Bits = 16;
            ASSERT_EQ(session.Begin(setup), OggRecordingSession::TStart::Ok);
            std::vector<uint8_t> audio(static_cast<size_t>(22050 * 2 * length));
            for (size_t i = 0; i < audio.size(); ++i)
                audio[i] = static_cast<uint8_t>((i * 29) & 0xFF);
            ASSERT_TRUE(session.Write(audio.data(), audio.size()));
            ASSERT_EQ(session.Finish("1%a|2%b"), OggRecordingSession::TStop::Filed);
        }
    }
    // Makes the last section the recording that never stopped: the footer forgets it, the
    // journal names it.
    void ForgetLastSection()
    {
        const std::string footerFile = WorkingFiles::Footer(folder);
        TMemoryStream m;
        m.LoadFromFile(footerFile);
        auto footer = SectionDirectory::ParseFooter(m.Data().data(), m.Data().size());
        ASSERT_TRUE(footer);
        TRecordingJournal journal;
        journal.CurrentSection = footer->Entries.back().Number;
        footer->Entries.pop_back();
        fixture::write(footerFile, footer->Bytes());
        const std::string bytes = footer->Bytes();
        journal.Directory.assign(bytes.begin(), bytes.end());
        ASSERT_TRUE(RecordingJournal::Write(WorkingFiles::Journal(folder), journal));
    }
    // Every file of a folder with its bytes.
    static std::map<std::string, std::string> FilesIn(const std::string &path)
    {
        std::map<std::string, std::string> files;
        for (const QString &name : QDir(QString::fromStdString(path)).entryList(QDir::Files | QDir::Hidden | QDir::System))
            files[name.toStdString()] = fixture::read(path + "/" + name.toStdString());
        return files;
    }
    // The file of folder that holds exactly bytes, else empty.
    static std::string FileHolding(const std::string &path, const std::string &bytes)
    {
        for (const auto &[name, held] : FilesIn(path))
            if (held == bytes)
                return path + "/" + name;
        return {};
    }

    TempDir dir, docs;
    std::string folder = dir.path() + "/";
    std::string docsFolder = docs.path() + "/";
};

// A PCM document saved with notes, and the working files its open made of it.
struct SavedPcm {
    std::string audio = fixture::audio(44100, 3) + fixture::header(MakePcmFormatWord(1, 8, 44100)) +
                        fixture::entry(1, 0, 44100);
    std::string strings = "Physics\r\n36526\r\nWaves\r\nDr. Lee\r\n", digest = "{\\rtf1 digest}", notes = "{\\rtf1 notes}";
    void Save(const std::string &lecture) const { fixture::write(lecture, fixture::lecture(audio, strings, digest, notes)); }
    void Open(const std::string &folder) const
    {
        fixture::write(WorkingFiles::Cassette(folder), audio);
        const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        fixture::write(parts[0], strings);
        fixture::write(parts[1], digest);
        fixture::write(parts[2], notes);
    }
};

} // namespace

// Notes typed since the save are unsaved work as much as audio is: a session killed with only
// its notes changed is recovered into a lecture file that holds them. A session that changed
// nothing leaves nothing behind.
TEST_F(LeftFiles, NotesTypedSinceTheSaveAreRecoveredAndUnchangedFilesGo)
{
    const std::string lecture = docs.file("Physics.kiv");
    const SavedPcm saved;
    saved.Save(lecture);
    saved.Open(folder);
    const LeftWorkingFiles::TResult unchanged = Recover(lecture);
    EXPECT_EQ(unchanged.Outcome, LeftWorkingFiles::TOutcome::Saved);
    EXPECT_TRUE(unchanged.Text.empty());
    EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{})) << "nothing unsaved stays behind";

    struct Case {
        int part; // Strings, Digest or Notes
        std::string typed;
    };
    for (const Case &c : {Case{2, "{\\rtf1 notes\\par a line typed since}"}, Case{1, "{\\rtf1 digest, longer}"},
                          Case{0, "Physics\r\n36526\r\nSound\r\nDr. Lee\r\n"}}) {
        SCOPED_TRACE(c.part);
        saved.Open(folder);
        fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[static_cast<size_t>(c.part)], c.typed);
        const LeftWorkingFiles::TResult result = Recover(lecture);
        ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
        EXPECT_EQ(result.Target, docs.file("Physics (recovered).kiv"));
        EXPECT_NE(result.Text.find("\t" + result.Target), std::string::npos) << result.Text;
        EXPECT_NE(fixture::read(result.Target).find(c.typed), std::string::npos);
        EXPECT_EQ(fixture::lectureAudio(fixture::read(result.Target)), saved.audio);
        EXPECT_EQ(fixture::read(lecture), fixture::lecture(saved.audio, saved.strings, saved.digest, saved.notes));
        EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{}));
        DeleteFile(result.Target);
    }
}

// A session that died while it saved its working files under another name left them naming that
// file too: once it holds all they hold, they are saved, and nothing is filed as a copy. When it
// does not, they are recovered under the document's name.
TEST_F(LeftFiles, WorkingFilesSavedUnderTheNameTheyWereBeingSavedAsAreNotFiledAgain)
{
    const std::string lecture = docs.file("Physics.kiv"), copy = docs.file("Copy.kiv");
    const SavedPcm saved;
    SavedPcm changed = saved;
    changed.notes = "{\\rtf1 notes\\par typed since}";
    saved.Save(lecture);
    changed.Open(folder);
    changed.Save(copy);
    LeftWorkingFiles::TContext context;
    context.TitleColour1 = "1";
    context.TitleColour2 = "2";
    context.Document = lecture;
    context.SavingAs = copy;
    context.DefaultName = "Lecture";
    context.DefaultFolder = docsFolder;
    const LeftWorkingFiles::TResult result = LeftWorkingFiles::Recover(folder, context);
    EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Saved) << result.Text;
    EXPECT_TRUE(result.Target.empty());
    EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{}));
    EXPECT_EQ(FilesIn(docs.path()).size(), 2u) << "no recovered copy";

    // The save had not written it all: the work is the document's, recovered under its name.
    changed.Open(folder);
    saved.Save(copy);
    const LeftWorkingFiles::TResult unsaved = LeftWorkingFiles::Recover(folder, context);
    ASSERT_EQ(unsaved.Outcome, LeftWorkingFiles::TOutcome::Recovered) << unsaved.Text;
    EXPECT_EQ(unsaved.Target, docs.file("Physics (recovered).kiv"));
}

// A recovery cut off after its lecture file was whole, before the working files' removal was on
// the disk (a power cut), leaves both: the next start tells of that file again and files no
// second copy.
TEST_F(LeftFiles, WorkingFilesARecoveredFileAlreadyHoldsAreNotFiledTwice)
{
    const std::string lecture = docs.file("Physics.kiv");
    const SavedPcm saved;
    SavedPcm changed = saved;
    changed.notes = "{\\rtf1 notes\\par typed since}";
    saved.Save(lecture);
    changed.Open(folder);
    const LeftWorkingFiles::TResult first = Recover(lecture);
    ASSERT_EQ(first.Outcome, LeftWorkingFiles::TOutcome::Recovered) << first.Text;
    const std::string recovered = fixture::read(first.Target);

    changed.Open(folder); // their removal did not last
    const LeftWorkingFiles::TResult again = Recover(lecture);
    EXPECT_EQ(again.Outcome, LeftWorkingFiles::TOutcome::Recovered) << again.Text;
    EXPECT_EQ(again.Target, first.Target);
    EXPECT_NE(again.Text.find("\t" + first.Target), std::string::npos) << again.Text;
    EXPECT_EQ(fixture::read(first.Target), recovered);
    EXPECT_EQ(FilesIn(docs.path()).size(), 2u) << "no second copy";
    EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{}));

    // Work beyond what that file holds is filed anew.
    changed.Open(folder);
    fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[2], "{\\rtf1 more}");
    const LeftWorkingFiles::TResult more = Recover(lecture);
    ASSERT_EQ(more.Outcome, LeftWorkingFiles::TOutcome::Recovered) << more.Text;
    EXPECT_EQ(more.Target, docs.file("Physics (recovered 2).kiv"));
}

namespace {

// Cuts off the removals of a recovery at the n-th remove of a working file: that remove is
// refused (EIO), and when the process is to die there, every operation after it fails too, as
// nothing of a killed process reaches the disk any more.
class CutRemovals {
public:
    CutRemovals(int n, bool dies)
    {
        Left = n;
        Dies = dies;
        Dead = Reached = false;
        OwnFiles::SetOperationHook([](OwnFiles::TOperation op, int, const std::string &name) {
            if (Dead)
                return EIO;
            if (op != OwnFiles::TOperation::Remove || name.rfind(WorkingFiles::NamePrefix, 0) != 0 || --Left != 0)
                return 0;
            Reached = true;
            Dead = Dies;
            return EIO;
        });
    }
    ~CutRemovals() { OwnFiles::SetOperationHook(nullptr); }
    CutRemovals(const CutRemovals &) = delete;
    CutRemovals &operator=(const CutRemovals &) = delete;
    static bool WasReached() { return Reached; }

private:
    static inline int Left = 0;
    static inline bool Dies = false, Dead = false, Reached = false;
};

} // namespace

// A recovery whose removal of the working files it has filed is cut off at any of its removes
// (killed there, or the remove refused) leaves nothing the next start files again: that start
// finishes the removal and tells again what became of them, and no second copy is made.
TEST_F(LeftFiles, ARemovalCutOffAtAnyRemoveIsFinishedWithoutFilingTwice)
{
    const std::string lecture = docs.file("Physics.kiv");
    const SavedPcm saved;
    SavedPcm changed = saved;
    changed.notes = "{\\rtf1 notes\\par typed since}";
    saved.Save(lecture);
    struct Case {
        const char *what;
        const SavedPcm *left;
        LeftWorkingFiles::TOutcome outcome;
    };
    for (const Case &c : {Case{"notes typed since the save", &changed, LeftWorkingFiles::TOutcome::Recovered},
                          Case{"nothing changed since the save", &saved, LeftWorkingFiles::TOutcome::Saved}})
        for (const bool dies : {true, false})
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string(c.what) + (dies ? ", killed" : ", refused") + " at remove " + std::to_string(n));
                c.left->Open(folder);
                LeftWorkingFiles::TResult first;
                {
                    const CutRemovals cut(n, dies);
                    first = Recover(lecture);
                    if (!CutRemovals::WasReached()) {
                        ASSERT_GT(n, 1);
                        DeleteFile(first.Target);
                        break;
                    }
                }
                if (!dies && first.Outcome == LeftWorkingFiles::TOutcome::Left) {
                    EXPECT_NE(first.Text.find("Input/output error"), std::string::npos) << first.Text;
                }
                const LeftWorkingFiles::TResult next = Recover(lecture);
                EXPECT_EQ(next.Outcome, c.outcome) << next.Text;
                if (c.outcome == LeftWorkingFiles::TOutcome::Recovered) {
                    EXPECT_EQ(next.Target, docs.file("Physics (recovered).kiv"));
                    EXPECT_NE(next.Text.find("\t" + next.Target), std::string::npos) << next.Text;
                    EXPECT_NE(fixture::read(next.Target).find(changed.notes), std::string::npos);
                    EXPECT_EQ(fixture::lectureAudio(fixture::read(next.Target)), saved.audio);
                }
                EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{})) << "nothing stays behind";
                EXPECT_EQ(FilesIn(docs.path()).size(), c.outcome == LeftWorkingFiles::TOutcome::Recovered ? 2u : 1u)
                    << "no second copy";
                DeleteFile(docs.file("Physics (recovered).kiv"));
            }
}

// A compressed document whose sections were only named anew since its save is recovered too.
// A write killed before its rename leaves its temporary beside the working file (the journal of
// a cut or pack, a notes part): the next start removes those of processes that no longer run, so
// nothing of the killed session stays behind.
TEST_F(LeftFiles, TheTemporariesOfAKilledWriteGo)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = ".tmp~" + std::to_string(child);
    const std::string lecture = docs.file("Physics.kiv");
    const SavedPcm saved;
    saved.Save(lecture);
    saved.Open(folder);
    for (const std::string &left : {folder + WorkingFiles::EditJournalName + dead,
                                    WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[2] + dead})
        fixture::write(left, "half written");
    const LeftWorkingFiles::TResult result = Recover(lecture);
    EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Saved) << result.Text;
    EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{}));
}

TEST_F(LeftFiles, ASectionNamedAnewInACompressedDocumentIsRecovered)
{
    RecordOggSections({1, 1});
    const std::string lecture = docs.file("Waves.kiv");
    TContainerSource source;
    source.Ogg = true;
    source.SectionFiles = {WorkingFiles::SectionFile(folder, 1), WorkingFiles::SectionFile(folder, 2)};
    source.Footer = WorkingFiles::Footer(folder);
    ASSERT_EQ(LectureContainer::Write(source, lecture, smFull, nullptr), wrCopied);
    const std::string footer = fixture::read(WorkingFiles::Footer(folder));
    const auto sections = FilesIn(dir.path());
    EXPECT_EQ(Recover(lecture).Outcome, LeftWorkingFiles::TOutcome::Saved);

    for (const auto &[name, bytes] : sections)
        fixture::write(folder + name, bytes);
    auto named = SectionDirectory::ParseFooter(reinterpret_cast<const uint8_t *>(footer.data()), footer.size());
    ASSERT_TRUE(named);
    std::memcpy(named->Entries[1].Title, MakeSectionTitle("1%Standing waves").data(), SECTION_TITLE_SIZE);
    fixture::write(WorkingFiles::Footer(folder), named->Bytes());
    ASSERT_NE(fixture::read(WorkingFiles::Footer(folder)), footer);
    const LeftWorkingFiles::TResult result = Recover(lecture);
    ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
    EXPECT_NE(fixture::read(result.Target).find("Standing waves"), std::string::npos);
}

// The recording that never stopped lies in a file the Ogg library cannot open: a bit of its first
// page changed on the disk. The section before it goes into the lecture file; that file is kept as
// it was, under a name of its own the box gives, never deleted.
TEST_F(LeftFiles, AStreamTheDecoderCannotOpenIsKeptAsItWas)
{
    RecordOggSections({1, 1});
    const std::string first = fixture::read(WorkingFiles::SectionFile(folder, 1));
    std::string damaged = fixture::read(WorkingFiles::SectionFile(folder, 2));
    damaged[30] = static_cast<char>(damaged[30] ^ 1);
    fixture::write(WorkingFiles::SectionFile(folder, 2), damaged);
    ASSERT_LT(OggFileSamples(WorkingFiles::SectionFile(folder, 2)), 0) << "the library opens it after all";
    ForgetLastSection();

    const LeftWorkingFiles::TResult result = Recover();
    ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
    const std::string kept = FileHolding(dir.path(), damaged);
    ASSERT_FALSE(kept.empty()) << "the stream's bytes are gone";
    EXPECT_NE(result.Text.find("\t" + kept), std::string::npos) << result.Text;
    EXPECT_EQ(fixture::lectureAudio(fixture::read(result.Target)).find(first), 0u);
}

// A decompress cut off after its cassette took its name, before it removed the first section file
// the footer names, leaves the cassette beside the compressed files it was made from. It holds
// nothing they do not: with them as saved nothing is filed, with unsaved changes only they are,
// and the cassette is not kept as audio of another session's. Once the first section file is gone,
// the cassette is the document: it is filed, and what is left of the compressed files goes.
TEST_F(LeftFiles, WhatADecompressCutOffLeftBesideTheSectionsGoesWithThem)
{
    struct Case {
        const char *stage;
        bool renamed;      // a section was named anew since the save
        bool firstRemoved; // the decompress had removed the first section file
    };
    for (const Case &c : {Case{"cassette filed", false, false}, Case{"cassette filed, unsaved title", true, false},
                          Case{"first section removed", false, true}}) {
        SCOPED_TRACE(c.stage);
        for (const auto &[name, bytes] : FilesIn(dir.path()))
            DeleteFile(folder + name);
        RecordOggSections({1, 1});
        const std::string lecture = docs.file("Waves.kiv");
        TContainerSource source;
        source.Ogg = true;
        source.SectionFiles = {WorkingFiles::SectionFile(folder, 1), WorkingFiles::SectionFile(folder, 2)};
        source.Footer = WorkingFiles::Footer(folder);
        ASSERT_EQ(LectureContainer::Write(source, lecture, smFull, nullptr), wrCopied);
        if (c.renamed) {
            const std::string footer = fixture::read(WorkingFiles::Footer(folder));
            auto named = SectionDirectory::ParseFooter(reinterpret_cast<const uint8_t *>(footer.data()), footer.size());
            ASSERT_TRUE(named);
            std::memcpy(named->Entries[1].Title, MakeSectionTitle("1%Standing waves").data(), SECTION_TITLE_SIZE);
            fixture::write(WorkingFiles::Footer(folder), named->Bytes());
        }
        const std::string cassette = fixture::audio(88200, 9) + fixture::header(MakePcmFormatWord(1, 16, 22050)) +
                                     fixture::entry(1, 0, 44100) + fixture::entry(2, 44100, 88200);
        fixture::write(WorkingFiles::Cassette(folder), cassette);
        if (c.firstRemoved)
            DeleteFile(WorkingFiles::SectionFile(folder, 1));

        const LeftWorkingFiles::TResult result = Recover(lecture);
        std::vector<std::string> written, left;
        for (const auto &[name, bytes] : FilesIn(docs.path()))
            if (name != "Waves.kiv")
                written.push_back(name);
        for (const auto &[name, bytes] : FilesIn(dir.path()))
            left.push_back(name);
        if (c.firstRemoved) {
            // The decompressed document, once: no compressed remains of it filed or kept.
            ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
            EXPECT_EQ(fixture::lectureAudio(fixture::read(result.Target)).substr(0, 88200), cassette.substr(0, 88200));
            EXPECT_EQ(written.size(), 1u) << result.Text;
            EXPECT_EQ(left, std::vector<std::string>{}) << result.Text;
        } else if (c.renamed) {
            ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
            EXPECT_NE(fixture::read(result.Target).find("Standing waves"), std::string::npos);
            EXPECT_EQ(written.size(), 1u) << result.Text;
            EXPECT_EQ(left, std::vector<std::string>{}) << result.Text;
        } else {
            EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Saved) << result.Text;
            EXPECT_EQ(written, std::vector<std::string>{}) << "a copy of the saved document was filed";
            EXPECT_EQ(left, std::vector<std::string>{}) << result.Text;
        }
        for (const std::string &name : written)
            DeleteFile(docs.path() + "/" + name);
    }
}

namespace {
// Fills the disk under path until it takes nothing more.
void FillDisk(const std::string &filler)
{
    TFileStream f(filler, fmCreate);
    std::vector<uint8_t> chunk(4096, 0x5A);
    try {
        while (f.Write(chunk.data(), static_cast<int64_t>(chunk.size())) == static_cast<int64_t>(chunk.size())) {
        }
        f.Flush();
    } catch (const Exception &) {
    }
}
} // namespace

// A compressed recording killed while it ran, on a disk that is still full at the next start:
// the recovery cannot write the footer, so it leaves every file as it was, the folder unused, and
// says where the audio waits. Once the disk has room again, all of it is recovered.
TEST_F(LeftFiles, OnAFullDiskEveryFileStaysAndTheBoxSaysWhere)
{
    SmallDisk disk("512k");
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    folder = disk.file("work") + "/";
    docsFolder = disk.file("docs") + "/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(docsFolder.c_str(), 0700), 0);
    RecordOggSections({2, 2});
    ForgetLastSection();
    const auto before = FilesIn(disk.file("work"));
    FillDisk(disk.file("filler"));

    const LeftWorkingFiles::TResult full = Recover();
    EXPECT_EQ(full.Outcome, LeftWorkingFiles::TOutcome::Left) << full.Text;
    EXPECT_NE(full.Text.find("\t" + folder), std::string::npos) << full.Text;
    EXPECT_EQ(FilesIn(disk.file("work")), before) << "every working file as it was";
    EXPECT_EQ(FilesIn(disk.file("docs")), (std::map<std::string, std::string>{}));

    DeleteFile(disk.file("filler"));
    const LeftWorkingFiles::TResult room = Recover();
    ASSERT_EQ(room.Outcome, LeftWorkingFiles::TOutcome::Recovered) << room.Text;
    EXPECT_EQ(room.Target, docsFolder + "Lecture (recovered).kiv");
    const std::string audio = fixture::lectureAudio(fixture::read(room.Target));
    EXPECT_NE(audio.find(before.at("~$mvkiv_1.cas")), std::string::npos);
    EXPECT_NE(audio.find(before.at("~$mvkiv_2.cas")), std::string::npos);
}

// Where no lecture file can be written (its disk is full) the audio is kept aside, and the notes
// typed since the save are kept beside it; the box names every file.
TEST_F(LeftFiles, NotesAreKeptBesideAudioThatIsKeptAside)
{
    SmallDisk disk("256k");
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const std::string lecture = disk.file("Physics.kiv");
    SavedPcm saved;
    saved.Save(lecture);
    saved.Open(folder);
    const std::string typed = "{\\rtf1 notes\\par a line typed since}";
    fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[2], typed);
    FillDisk(disk.file("filler"));
    docsFolder = disk.path() + "/";

    const LeftWorkingFiles::TResult result = Recover(lecture);
    ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Kept) << result.Text;
    const std::string notes = FileHolding(dir.path(), typed);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.find(folder + "Quorvel recovered "), 0u) << notes;
    EXPECT_NE(result.Text.find("\t" + notes), std::string::npos) << result.Text;
    const std::string audio = FileHolding(dir.path(), saved.audio);
    ASSERT_FALSE(audio.empty());
    EXPECT_NE(result.Text.find("\t" + audio), std::string::npos) << result.Text;
    for (const auto &[name, bytes] : FilesIn(dir.path()))
        EXPECT_NE(name.rfind(WorkingFiles::NamePrefix, 0), 0u) << name << ": kept work leaves no working file to be found again";
}

// A session that died before its cassette was made (a journal and typed notes, no audio file)
// leaves notes that are unsaved work: they go into a lecture file that opens, with nothing left.
TEST_F(LeftFiles, NotesWithoutAnyCassetteAreRecovered)
{
    TRecordingJournal journal;
    journal.CurrentSection = 1;
    const std::string directory = fixture::header(MakePcmFormatWord(1, 16, 22050));
    journal.Directory.assign(directory.begin(), directory.end());
    ASSERT_TRUE(RecordingJournal::Write(WorkingFiles::Journal(folder), journal));
    const std::string typed = "{\\rtf1 notes\\par typed before anything was recorded}";
    fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[2], typed);

    const LeftWorkingFiles::TResult result = Recover();
    ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
    EXPECT_TRUE(LectureContainer::Validate(result.Target, nullptr));
    EXPECT_NE(fixture::read(result.Target).find(typed), std::string::npos);
    EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{}));
}

// Whatever lies under the recovered file's name (a link that leads nowhere, planted by another
// user) is passed over for the next free name, and never written through.
TEST_F(LeftFiles, ALinkUnderTheRecoveredNameIsPassedOver)
{
    const std::string lecture = docs.file("Physics.kiv");
    SavedPcm saved;
    saved.Save(lecture);
    saved.audio = fixture::audio(44100, 4) + fixture::header(MakePcmFormatWord(1, 8, 44100)) + fixture::entry(1, 0, 44100);
    saved.Open(folder);
    const std::string planted = docs.file("Physics (recovered).kiv"), aim = docs.file("aim");
    ASSERT_EQ(::symlink(aim.c_str(), planted.c_str()), 0);

    const LeftWorkingFiles::TResult result = Recover(lecture);
    ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
    EXPECT_EQ(result.Target, docs.file("Physics (recovered 2).kiv"));
    EXPECT_EQ(fixture::lectureAudio(fixture::read(result.Target)), saved.audio);
    struct stat st {};
    EXPECT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(FileExists(aim)) << "written through the link";
}

// A start whose new document is of the other kind makes its empty working file in the folder
// before it recovers what a killed session left there (a new compressed document's first section
// file beside a PCM cassette, a new PCM document's empty cassette beside compressed sections).
// Such a file holds no audio: the recovery files what the session recorded and keeps nothing
// aside for it, and the box says of no audio that could not be read.
TEST_F(LeftFiles, AnEmptyWorkingFileOfTheOtherKindIsNoAudioToKeep)
{
    struct Case {
        const char *session;
        bool ogg;                // the killed session's document was compressed
        std::string otherFile;   // what the start made of the other kind
        std::string otherBytes;
    };
    const std::string emptyPcm = fixture::header(MakePcmFormatWord(1, 16, 22050));
    for (const Case &c : {Case{"PCM, new compressed document", false, WorkingFiles::SectionFile(folder, 1), ""},
                          Case{"compressed, new PCM document", true, WorkingFiles::Cassette(folder), emptyPcm},
                          Case{"compressed, new PCM cassette still empty", true, WorkingFiles::Cassette(folder), ""}}) {
        SCOPED_TRACE(c.session);
        for (const auto &[name, bytes] : FilesIn(dir.path()))
            DeleteFile(folder + name);
        for (const auto &[name, bytes] : FilesIn(docs.path()))
            DeleteFile(docs.path() + "/" + name);
        std::string audio;
        if (c.ogg) {
            RecordOggSections({1, 1});
            ForgetLastSection();
        } else {
            // A recording killed while it ran: the journal keeps the directory it wrote over.
            const std::string directory = fixture::header(MakePcmFormatWord(1, 8, 44100)) + fixture::entry(1, 0, 44100);
            audio = fixture::audio(88200, 5);
            fixture::write(WorkingFiles::Cassette(folder), audio);
            TRecordingJournal journal;
            journal.RecordStartPos = 44100;
            journal.CassetteSize = 44100 + static_cast<int64_t>(directory.size());
            journal.Recorded = 44100;
            journal.CurrentSection = 1;
            journal.Directory.assign(directory.begin(), directory.end());
            ASSERT_TRUE(RecordingJournal::Write(WorkingFiles::Journal(folder), journal));
        }
        fixture::write(c.otherFile, c.otherBytes);

        const LeftWorkingFiles::TResult result = Recover();
        ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
        EXPECT_EQ(result.Text.find("could not be read"), std::string::npos) << result.Text;
        if (!c.ogg) {
            EXPECT_EQ(fixture::lectureAudio(fixture::read(result.Target)).substr(0, audio.size()), audio);
        }
        LectureContainer::TReadInfo info;
        EXPECT_TRUE(LectureContainer::Validate(result.Target, &info)) << result.Target;
        EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{})) << "an empty file was kept aside";
    }
}

// A recovered lecture file is readable by no more users than its document, and by this user only
// in a folder its group may write. It goes beside its document only in a folder no other user may
// write, else into the default folder.
TEST_F(LeftFiles, TheRecoveredFileIsReadableByNoMoreThanItsDocument)
{
    const mode_t mask = ::umask(022);
    struct Case {
        mode_t folderMode, documentMode, expected;
        bool beside = true;
    };
    for (const Case &c : {Case{0700, 0600, 0600}, Case{0755, 0640, 0640}, Case{0755, 0644, 0644},
                          Case{01777, 0644, 0644, false}, Case{0775, 0644, 0600}}) {
        SCOPED_TRACE(std::to_string(c.folderMode) + " " + std::to_string(c.documentMode));
        TempDir place;
        const std::string lecture = place.file("Physics.kiv");
        SavedPcm saved;
        saved.Save(lecture);
        ASSERT_EQ(::chmod(lecture.c_str(), c.documentMode), 0);
        ASSERT_EQ(::chmod(place.path().c_str(), c.folderMode), 0);
        saved.audio = fixture::audio(44100, 5) + fixture::header(MakePcmFormatWord(1, 8, 44100)) + fixture::entry(1, 0, 44100);
        saved.Open(folder);
        const LeftWorkingFiles::TResult result = Recover(lecture);
        ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
        EXPECT_EQ(ExtractFilePath(result.Target), c.beside ? place.path() + "/" : docsFolder);
        struct stat st {};
        ASSERT_EQ(::stat(result.Target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
    ::umask(mask);
}

// A compress of a PCM document cut off by a kill leaves the Ogg files it was making beside the
// cassette they came from, and perhaps the footer and its replacement. They hold nothing the
// cassette does not: with the cassette as saved nothing is filed, with unsaved audio only the
// cassette is, and none of them is kept as unread audio.
TEST_F(LeftFiles, WhatACompressCutOffLeftGoesAndOnlyUnsavedAudioIsFiled)
{
    const std::string lecture = docs.file("Physics.kiv");
    struct Case {
        const char *stage;
        bool footer;     // the sections were all made and filed in the new footer
        bool unsaved;    // the cassette holds audio recorded since the save
    };
    for (const Case &c : {Case{"encoding", false, false}, Case{"encoded", true, false}, Case{"encoding", false, true}}) {
        SCOPED_TRACE(std::string(c.stage) + (c.unsaved ? " unsaved" : ""));
        SavedPcm saved;
        saved.Save(lecture);
        if (c.unsaved)
            saved.audio = fixture::audio(44100, 6) + fixture::header(MakePcmFormatWord(1, 8, 44100)) +
                          fixture::entry(1, 0, 44100);
        saved.Open(folder);
        fixture::write(WorkingFiles::SectionFile(folder, 1), "OggS" + fixture::audio(3000, 7));
        fixture::write(folder + SectionFiles::CompactName, fixture::header(MakeOggFormatWord(3, 22050)));
        if (c.footer) {
            fixture::write(WorkingFiles::SectionFile(folder, 2), "OggS" + fixture::audio(3000, 8));
            fixture::write(WorkingFiles::Footer(folder), fixture::header(MakeOggFormatWord(3, 22050)));
        }
        const LeftWorkingFiles::TResult result = Recover(lecture);
        EXPECT_EQ(result.Outcome, c.unsaved ? LeftWorkingFiles::TOutcome::Recovered : LeftWorkingFiles::TOutcome::Saved)
            << result.Text;
        EXPECT_EQ(result.Text.find("unread"), std::string::npos) << result.Text;
        EXPECT_EQ(FilesIn(dir.path()), (std::map<std::string, std::string>{})) << "the compress's files stay behind";
        std::map<std::string, std::string> written = FilesIn(docs.path());
        written.erase("Physics.kiv");
        if (c.unsaved) {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(fixture::lectureAudio(written.begin()->second), saved.audio);
            DeleteFile(result.Target);
        } else {
            EXPECT_EQ(written, (std::map<std::string, std::string>{})) << "a copy of the saved document was filed";
        }
    }
}

// The lock note names the document the files belong to; one that names a folder, or holds a NUL,
// names none: the recovered file takes the plain fallback name, never a hidden ".kiv" or a name
// without its extension.
TEST_F(LeftFiles, ANoteNamingAFolderOrHoldingANulGivesThePlainRecoveredName)
{
    for (const std::string &note : {docsFolder, docs.path(), docsFolder + std::string("Phys\0ics.kiv", 12)}) {
        SCOPED_TRACE(note);
        SavedPcm saved;
        saved.Open(folder);
        const LeftWorkingFiles::TResult result = Recover(note);
        ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
        EXPECT_EQ(result.Target, docsFolder + "Lecture (recovered).kiv");
        EXPECT_EQ(fixture::lectureAudio(fixture::read(result.Target)), saved.audio);
        EXPECT_EQ(FilesIn(docs.path()), (std::map<std::string, std::string>{{"Lecture (recovered).kiv", fixture::read(result.Target)}}));
        DeleteFile(result.Target);
    }
}

// Audio in the insert file that no journal on the disk accounts for: an insert, or what a normal
// recording held back, cut off before the journal of its start was written. It becomes one new
// section after the last, once, and the insert file goes.
TEST_F(LostRecording, AudioOfAStartWhoseJournalNeverReachedTheDiskIsFiledOnceAfterTheLastSection)
{
    const std::string directory = fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000) +
                                  fixture::entry(2, 4000, 10000) + fixture::entry(3, 10000, 12000);
    const std::string take = fixture::audio(8000, 7);
    struct Case {
        const char *name;
        std::string insertFile;  // what the insert file holds
        bool journal;            // the normal recording's journal of its start is on the disk
        std::string afterOld;    // what the cassette holds after the old audio, in place of its directory
        uint32_t end;            // where the new section ends; 0: none
    } cases[] = {
        {"an insert or a normal recording, no journal", take, false, directory, 20000},
        {"its journal written, the held audio not yet in the cassette", take, true, directory, 20000},
        // Its first 4000 bytes were held and are in the cassette as well: they are filed once.
        {"its journal written, the held audio in the cassette", take.substr(0, 4000), true, take, 20000},
        {"an insert file emptied after its audio went into the cassette", "", false, directory, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::write(cassette, old + c.afterOld);
        fixture::write(WorkingFiles::Insert(folder), c.insertFile);
        DeleteFile(WorkingFiles::Journal(folder));
        if (c.journal) {
            TRecordingJournal j;
            j.Kind = TRecordingJournal::jkNormal;
            j.RecordStartPos = 12000;
            j.CassetteSize = static_cast<int64_t>(old.size() + directory.size());
            j.Directory.assign(directory.begin(), directory.end());
            ASSERT_TRUE(RecordingJournal::Write(WorkingFiles::Journal(folder), j));
        }
        const TRecoveryResult r = Recover();
        ASSERT_FALSE(r.Failed) << r.Error;
        std::vector<std::tuple<int, uint32_t, uint32_t>> expected = {{1, 0, 4000}, {2, 4000, 10000}, {3, 10000, 12000}};
        if (c.end != 0)
            expected.emplace_back(4, 12000, c.end);
        EXPECT_EQ(Entries(cassette), expected);
        EXPECT_EQ(r.RecordingFiled, c.end != 0);
        EXPECT_EQ(r.SectionNumber, c.end != 0 ? 4 : 0);
        const std::string now = fixture::read(cassette);
        EXPECT_EQ(now.substr(0, old.size()), old);
        if (c.end != 0) {
            EXPECT_EQ(now.substr(old.size(), take.size()), take);
        }
        EXPECT_TRUE(r.Unfiled.empty());
        EXPECT_LE(FileSizeOf(WorkingFiles::Insert(folder)), 0);
        EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
    }
}

// A recording's journal is evidence, not truth. One that does not fit the files the recording
// left (its start or its moved bytes beyond the cassette, an insert journal without its insert
// file, sizes that do not add up, a directory so full that no section could have begun, a file
// larger than any journal or damaged) is kept as it is under a name of its own, never read past
// the size a journal can have; the audio is recovered as if there were no journal, all of it, and
// the box says so. The cassette holds 7.16 s recorded over its directory, so nothing but the
// journal tells its sections.
TEST_F(LeftFiles, AJournalThatDoesNotFitTheFilesIsSetAsideAndTheAudioRecoveredAsFound)
{
    const std::string directory = fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000) +
                                  fixture::entry(2, 4000, 10000) + fixture::entry(3, 10000, 12000);
    std::string full = fixture::header(fixture::pcmWord());
    for (int n = 1; n <= 10000; ++n)
        full += fixture::entry(n, 0, 12000);
    const std::string cassette = fixture::audio(12000, 1) + fixture::audio(1263024, 2) + fixture::audio(1263024, 3);
    const std::string spliced = fixture::audio(4000, 9);
    const auto journal = [](TRecordingJournal::TKind kind, int64_t start, int64_t size, const std::string &dir,
                            int64_t recorded = 0, int64_t moved = 0) {
        TRecordingJournal j;
        j.Kind = kind;
        j.RecordStartPos = start;
        j.CassetteSize = size;
        j.Recorded = recorded;
        j.Moved = moved;
        j.CurrentSection = 2;
        j.Directory.assign(dir.begin(), dir.end());
        return j.Bytes();
    };
    const int64_t dirSize = static_cast<int64_t>(directory.size());
    struct Case {
        const char *name;
        std::string journal;  // its bytes; empty: a sparse file of 256 MB
        std::string insert;   // the insert file; empty: none
    } cases[] = {
        {"its start beyond the cassette",
         journal(TRecordingJournal::jkNormal, 5000000, 5000000 + dirSize, directory), ""},
        {"an insert journal with no insert file",
         journal(TRecordingJournal::jkInsert, 6000, 12000 + dirSize, directory), ""},
        {"a splice counting more moved bytes than the tail holds",
         journal(TRecordingJournal::jkSplicing, 6000, 12000 + dirSize, directory, 4000, 1000000), spliced},
        {"sizes that do not add up", journal(TRecordingJournal::jkNormal, 4000, 12000 + dirSize, directory), ""},
        {"a directory of 10,000 entries",
         journal(TRecordingJournal::jkNormal, 12000, 12000 + static_cast<int64_t>(full.size()), full), ""},
        {"larger than any journal", "", ""},
        {"damaged", "QJNL and no more", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QString::fromStdString(dir.path())).removeRecursively();
        QDir().mkpath(QString::fromStdString(dir.path()));
        fixture::write(WorkingFiles::Cassette(folder), cassette);
        if (!c.insert.empty())
            fixture::write(WorkingFiles::Insert(folder), c.insert);
        if (c.journal.empty()) {
            fixture::write(WorkingFiles::Journal(folder), "");
            ASSERT_EQ(::truncate(WorkingFiles::Journal(folder).c_str(), int64_t(256) << 20), 0);
        } else {
            fixture::write(WorkingFiles::Journal(folder), c.journal);
        }

        const LeftWorkingFiles::TResult result = Recover();
        EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
        const std::string audio = fixture::lectureAudio(fixture::read(result.Target));
        EXPECT_EQ(audio.compare(0, cassette.size(), cassette), 0) << "the recorded audio is not all there";
        if (!c.insert.empty()) {
            EXPECT_NE(audio.find(c.insert), std::string::npos) << "the insert's audio is gone";
        }
        bool found = false;
        const auto sections = fixture::pcmSections(audio, found);
        EXPECT_TRUE(found);
        EXPECT_LE(sections.size(), static_cast<size_t>(MAX_SECTIONS));

        // The box says the journal was set aside, and where it is; it is there as it was.
        std::string kept;
        for (const QString &name : QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden))
            if (name.endsWith(QStringLiteral("journal.jnl")))
                kept = folder + name.toStdString();
        EXPECT_FALSE(kept.empty()) << "the journal was not kept";
        if (kept.empty())
            continue;
        EXPECT_NE(result.Text.find("journal"), std::string::npos) << result.Text;
        EXPECT_NE(result.Text.find("\t" + kept), std::string::npos) << result.Text;
        if (c.journal.empty())
            EXPECT_EQ(FileSizeOf(kept), int64_t(256) << 20);
        else
            EXPECT_EQ(fixture::read(kept), c.journal);
        DeleteFile(result.Target);
    }
}

// A document holds at most MAX_SECTIONS sections (the program refuses the next). Audio a dead
// session left that no room is left for (an uncompressed recording cut off before its journal, a
// compressed one the footer does not know) is kept as it was, under a name of its own the box
// gives; the document gets the sections that fit.
TEST_F(LeftFiles, AudioBeyondTheMostSectionsADocumentHoldsIsKeptAndNamed)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        QDir(QString::fromStdString(dir.path())).removeRecursively();
        QDir().mkpath(QString::fromStdString(dir.path()));
        std::string left;
        if (compressed) {
            // Sections 1 and 2 recorded; the second, the recording that never stopped, lies
            // under number 500 and the footer holds 499 entries.
            RecordOggSections({1, 1});
            left = fixture::read(WorkingFiles::SectionFile(folder, 2));
            ASSERT_TRUE(RenameFile(WorkingFiles::SectionFile(folder, 2), WorkingFiles::SectionFile(folder, 500)));
            const std::string footer = fixture::read(WorkingFiles::Footer(folder));
            std::string entries = footer.substr(0, 8 + 140);
            for (int n = 2; n <= MAX_SECTIONS; ++n)
                entries += fixture::entry(n, 0, 0);
            fixture::write(WorkingFiles::Footer(folder), entries);
        } else {
            std::string directory = fixture::header(fixture::pcmWord());
            for (int n = 1; n <= MAX_SECTIONS; ++n)
                directory += fixture::entry(n, static_cast<uint32_t>(n - 1) * 4, static_cast<uint32_t>(n) * 4);
            fixture::write(WorkingFiles::Cassette(folder), fixture::audio(4 * MAX_SECTIONS, 1) + directory);
            left = fixture::audio(8000, 5);
            fixture::write(WorkingFiles::Insert(folder), left);
        }
        const LeftWorkingFiles::TResult result = Recover();
        EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
        LectureContainer::TReadInfo info;
        EXPECT_TRUE(LectureContainer::Validate(result.Target, &info));
        const std::string audio = fixture::lectureAudio(fixture::read(result.Target));
        if (compressed) {
            EXPECT_EQ(info.SectionsExtracted, MAX_SECTIONS);
        } else {
            bool found = false;
            EXPECT_EQ(fixture::pcmSections(audio, found).size(), static_cast<size_t>(MAX_SECTIONS));
        }
        const std::string kept = FileHolding(dir.path(), left);
        EXPECT_FALSE(kept.empty()) << "the audio beyond the last section is gone";
        if (kept.empty())
            continue;
        EXPECT_EQ(kept.find(WorkingFiles::Insert(folder)), std::string::npos);
        EXPECT_NE(result.Text.find("\t" + kept), std::string::npos) << result.Text;
        EXPECT_NE(result.Text.find("most sections"), std::string::npos) << result.Text;
        DeleteFile(result.Target);
    }
}

// A footer a dead session left that names a section number far beyond its files (65,534, for
// one section file) gives a document of the sections whose files are there: not one section for
// every number below it.
TEST_F(LeftFiles, AFooterNamingANumberFarBeyondItsFilesGivesTheSectionsThatExist)
{
    for (const bool fileUnderThatNumber : {false, true}) {
        SCOPED_TRACE(fileUnderThatNumber);
        QDir(QString::fromStdString(dir.path())).removeRecursively();
        QDir().mkpath(QString::fromStdString(dir.path()));
        RecordOggSections({1});
        const std::string stream = fixture::read(WorkingFiles::SectionFile(folder, 1));
        std::string footer = fixture::read(WorkingFiles::Footer(folder));
        std::string number;
        fixture::le32(number, 65534);
        footer.replace(8, 4, number);
        fixture::write(WorkingFiles::Footer(folder), footer);
        if (fileUnderThatNumber) {
            ASSERT_TRUE(RenameFile(WorkingFiles::SectionFile(folder, 1), WorkingFiles::SectionFile(folder, 65534)));
        }

        const LeftWorkingFiles::TResult result = Recover();
        EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
        LectureContainer::TReadInfo info;
        EXPECT_TRUE(LectureContainer::Validate(result.Target, &info));
        EXPECT_EQ(info.SectionsExtracted, 1);
        EXPECT_LT(FileSizeOf(result.Target), static_cast<int64_t>(stream.size()) + 4096);
        EXPECT_EQ(fixture::lectureAudio(fixture::read(result.Target)).find(stream), 0u);
        DeleteFile(result.Target);
    }
}

// A compressed recording killed while its stream's header pages were being written, before any
// audio page, beside a document saved with every section before it: whatever part of the
// headers reached the disk holds no audio. The file goes with the working files, the document
// is told saved, and no recovered copy of it is filed.
TEST_F(LeftFiles, ARecordingKilledInItsHeaderPagesFilesNoCopyOfTheSavedDocument)
{
    const std::string lecture = docs.file("Lecture.kiv");
    RecordOggSections({1});
    const std::string first = fixture::read(WorkingFiles::SectionFile(folder, 1));
    const std::string footer = fixture::read(WorkingFiles::Footer(folder));
    TContainerSource source;
    source.Ogg = true;
    source.SectionFiles = {WorkingFiles::SectionFile(folder, 1)};
    source.Footer = WorkingFiles::Footer(folder);
    ASSERT_EQ(LectureContainer::Write(source, lecture, smFull, nullptr), wrCopied);
    const std::string saved = fixture::read(lecture);
    // Where the first page and the header pages end (the first page that carries samples).
    size_t headersEnd = 0, secondPage = 0;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(first.size()));
    std::memcpy(buffer, first.data(), first.size());
    ogg_sync_wrote(&sync, static_cast<long>(first.size()));
    ogg_page page;
    for (size_t at = 0; headersEnd == 0 && ogg_sync_pageseek(&sync, &page) > 0;) {
        if (ogg_page_granulepos(&page) > 0)
            headersEnd = at;
        at += static_cast<size_t>(page.header_len + page.body_len);
        if (secondPage == 0)
            secondPage = at;
    }
    ogg_sync_clear(&sync);
    ASSERT_GT(secondPage, 0u);
    ASSERT_GT(headersEnd, secondPage);

    const struct {
        const char *what;
        size_t bytes;
    } cuts[] = {
        {"nothing written", 0},
        {"cut inside the first page", 20},
        {"the first page only", secondPage},
        {"cut inside the header pages after the first", secondPage + 40},
        {"every header page whole, no audio page", headersEnd},
        {"cut inside the first audio page", headersEnd + 30},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.what);
        fixture::write(WorkingFiles::Footer(folder), footer);
        fixture::write(WorkingFiles::SectionFile(folder, 1), first);
        fixture::write(WorkingFiles::SectionFile(folder, 2), first.substr(0, cut.bytes));

        const LeftWorkingFiles::TResult result = Recover(lecture);
        EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Saved) << result.Text;
        EXPECT_TRUE(result.Target.empty());
        EXPECT_TRUE(FilesIn(dir.path()).empty()) << "nothing is kept aside or left";
        EXPECT_EQ(FilesIn(docs.path()).size(), 1u) << "no recovered copy";
        EXPECT_EQ(fixture::read(lecture), saved);
    }
}
