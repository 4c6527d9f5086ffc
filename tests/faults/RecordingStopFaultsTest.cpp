// A recording of an uncompressed document whose cassette calls fail one at a time with EIO or
// ENOSPC, or are cut short, at the stop and just before it: every byte recorded is filed, or the
// failure is kept in WriteError for the stop to tell (and the end given up is no longer than the
// directory needs), or the take stays whole for the next start to file.
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>

#include "FileFaults.h"
#include "InjectedFault.h"
#include "../recorder/DocumentFixtures.h"
#include "../recorder/SyncProbe.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/RecordingEngineSession.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {


constexpr size_t kOld = 12000; // the audio of the three sections before the recording
constexpr size_t kRoom = 8 + 3 * 140 + 140; // the directory with the new entry

struct Case {
    const char *what;
    bool whileRecording; // the fault comes at a write before the stop, else at the stop
    const char *mode;
    int at;              // the cassette call that fails, counted from the fault's arming
    bool filed;          // else the take stays in the working files, with its journal, for the next start
    size_t givenUp;      // bytes of the recording's end that the directory took
};

// A recording over a cassette of three sections whose first half waited in memory for the
// journal of its start, now written.
struct Take {
    explicit Take(const std::string &old)
    {
        fixture::write(cassette, old + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000) +
                                     fixture::entry(2, 4000, 10000) + fixture::entry(3, 10000, 12000));
        session.SyncAudio = probe.Function();
        probe.Hold();
        EXPECT_EQ(session.Begin(cassette, dir.file("~$mvkiv.ins"), false, 0, 3, 10000, 12000, 4),
                  RecordingSession::TStart::Ok);
        EXPECT_TRUE(session.Write(reinterpret_cast<const uint8_t *>(recorded.data()), 8000));
        // The write is held in memory (and copied aside) by the recording's writer thread before
        // the journal lands, not at some later moment while a fault is armed.
        session.WaitForWrites();
        probe.Release();
        session.WaitForTheJournal();
    }
    bool WriteSecondHalf() { return session.Write(reinterpret_cast<const uint8_t *>(recorded.data()) + 8000, 8000); }

    TempDir dir;
    const std::string cassette = dir.file("~$mvkiv.cas");
    const std::string recorded = fixture::audio(16000, 7);
    SyncProbe probe;
    RecordingSession session;
};

// The place, among all the calls on the folder's files from the arming on, of the at-th call on
// the cassette: the stop makes calls on other working files too, in an order of its own.
int CassetteCall(const std::string &old, bool whileRecording, int at)
{
    Take take(old);
    {
        InjectedFault counting(take.dir.path(), "count", 0);
        if (whileRecording)
            take.WriteSecondHalf();
        take.session.Finish(MakeSectionTitle("new"));
    }
    take.session.WaitForTheDisk();
    const std::vector<FileFaults::Operation> calls = FileFaults::Counted();
    int onCassette = 0;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].path.size() >= 11 && calls[i].path.compare(calls[i].path.size() - 11, 11, "~$mvkiv.cas") == 0 &&
            ++onCassette == at)
            return static_cast<int>(i + 1);
    return -1;
}

} // namespace

TEST(RecordingStopFaults, EveryByteIsFiledOrKeptAndEveryRefusalIsTold)
{
    const Case cases[] = {
        // The audio held back until the journal of the start was written goes at the stop.
        {"the held audio", false, "eio", 1, true, 0},
        {"the held audio", false, "enospc", 1, true, 0},
        // A write cut short by a disk that then takes no more: the take stays whole, its held
        // audio in the insert file's copy, and nothing of a directory cut short is taken for audio.
        {"the held audio", false, "short", 1, false, 0},
        {"the directory", false, "short", 2, false, 0},
        {"the new entry", false, "short", 3, false, 0},
        // The directory after the audio, the new entry, the cassette's new length.
        {"the directory", false, "eio", 2, false, 0},
        {"the directory", false, "enospc", 2, true, kRoom},
        {"the new entry", false, "eio", 3, false, 0},
        {"the new entry", false, "enospc", 3, true, kRoom},
        {"the length", false, "eio", 4, false, 0},
        {"the length", false, "enospc", 4, true, kRoom},
        // A write while recording: the recording ends, and the stop stores what the disk refused.
        {"a write while recording", true, "eio", 1, true, 0},
        {"a write while recording", true, "enospc", 1, true, 0},
        // The first write after the journal of the start, which stores the held audio with the
        // new, cut short by a disk that then takes no more: the take stays whole, the part the
        // cassette did not take in the copy of the held audio.
        {"a write while recording", true, "short", 1, false, 0},
    };
    const std::string audio = fixture::audio(kOld);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.mode);
        const int at = CassetteCall(audio, c.whileRecording, c.at);
        ASSERT_GT(at, 0) << "the stop makes that call on the cassette";
        Take take(audio);
        RecordingSession &session = take.session;
        const std::string &cassette = take.cassette;
        const std::string &recorded = take.recorded;
        const TempDir &dir = take.dir;
        RecordingSession::TStop result;
        {
            InjectedFault fault(dir.path(), c.mode, at);
            if (c.whileRecording) {
                // The write runs on the recording's writer thread: its refusal ends the recording
                // at the next hand-over.
                EXPECT_TRUE(take.WriteSecondHalf());
                session.WaitForWrites();
                EXPECT_FALSE(take.WriteSecondHalf()) << "a refused write ends the recording";
            }
            result = session.Finish(MakeSectionTitle("new"));
            ASSERT_TRUE(FileFaults::Injected());
        }
        session.WaitForTheDisk();
        const size_t length = c.whileRecording ? 16000 : 8000;
        EXPECT_EQ(session.WriteError, std::string(c.mode) == "eio" ? EIO : ENOSPC) << "the stop tells why";
        if (!c.filed) {
            EXPECT_EQ(result, RecordingSession::TStop::IoError);
            EXPECT_TRUE(session.TakeLeft);
            EXPECT_TRUE(FileExists(WorkingFiles::Journal(dir.path() + "/"))) << "the journal that files the take at the next start";
            // The next start files the take whole, where it was recorded.
            const TRecoveryResult recovered = RecordingRecovery::Recover(dir.path() + "/", "recovered", fixture::pcmWord());
            EXPECT_TRUE(recovered.RecordingFiled) << recovered.Error;
            bool found = false;
            const std::vector<fixture::ReadSection> sections = fixture::pcmSections(fixture::read(cassette), found);
            if (!found || sections.size() != 4) {
                ADD_FAILURE() << "no directory of four sections after the next start";
                continue;
            }
            EXPECT_EQ(sections[3].start, kOld);
            EXPECT_EQ(sections[3].samples, recorded.substr(0, length)) << "the take, whole, after the next start";
            EXPECT_EQ(sections[2].samples, audio.substr(10000, 2000));
            EXPECT_FALSE(FileExists(dir.file("~$mvkiv.ins")));
            continue;
        }
        const std::string file = fixture::read(cassette);
        if (file.size() < kOld + length - c.givenUp) {
            ADD_FAILURE() << "the cassette holds " << file.size() - kOld << " bytes after the old audio of the "
                          << length << " recorded";
            continue;
        }
        EXPECT_EQ(file.substr(0, kOld), audio);
        EXPECT_EQ(file.substr(kOld, length - c.givenUp), recorded.substr(0, length - c.givenUp))
            << "the recorded audio in the cassette, whole";
        const bool journal = FileExists(WorkingFiles::Journal(dir.path() + "/"));
        EXPECT_EQ(result, RecordingSession::TStop::Filed);
        EXPECT_FALSE(journal);
        const uint32_t end = static_cast<uint32_t>(kOld + length - c.givenUp);
        bool found = false;
        const std::vector<fixture::ReadSection> sections = fixture::pcmSections(file, found);
        if (!found || sections.size() != 4) {
            ADD_FAILURE() << "no directory of four sections";
            continue;
        }
        EXPECT_EQ(sections[3].number, 4);
        EXPECT_EQ(sections[3].start, kOld);
        EXPECT_EQ(sections[3].end, end);
        EXPECT_EQ(file.size(), end + kRoom);
    }
}
