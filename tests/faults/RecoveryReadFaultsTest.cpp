// The recovery of a compressed document's working files whose reads fail one at a time with EIO:
// the recording that never stopped is filed as a clean recovery files it, or stays as it was
// with the failure told; a read that fails never cuts or removes its audio.
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>

#include "FileFaults.h"
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/RecordingJournal.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

// Fails (or only counts, mode "count") the at-th call made on the files of folder while it lives.
class InjectedFault {
public:
    InjectedFault(const std::string &folder, const char *mode, int at)
    {
        ::setenv("QUORVEL_FAULT_DIRS", folder.c_str(), 1);
        ::setenv("QUORVEL_FAULT_MODE", mode, 1);
        ::setenv("QUORVEL_FAULT_AT", std::to_string(at).c_str(), 1);
        FileFaults::Arm();
    }
    ~InjectedFault()
    {
        FileFaults::Disarm();
        for (const char *name : {"QUORVEL_FAULT_DIRS", "QUORVEL_FAULT_MODE", "QUORVEL_FAULT_AT"})
            ::unsetenv(name);
    }
    InjectedFault(const InjectedFault &) = delete;
    InjectedFault &operator=(const InjectedFault &) = delete;
};

// Three filed sections and a fourth whose recording was cut off in the middle of a page: the
// footer knows three, the journal names the fourth.
void LeaveCrashedOgg(const std::string &folder)
{
    SectionDirectory footer{MakeOggFormatWord(3, 22050), {}};
    for (int n = 1; n <= 4; ++n) {
        std::vector<uint8_t> pcm(static_cast<size_t>(22050 * 2));
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<uint8_t>((i * (7 + n)) & 0xFF);
        const std::string file = WorkingFiles::SectionFile(folder, n);
        oggtest::EncodeFile(file, pcm, {22050, 1, 16});
        if (n == 4) {
            const std::string bytes = fixture::read(file);
            fixture::write(file, bytes.substr(0, bytes.size() - 50));
            break;
        }
        TSectionEntry entry;
        entry.Number = n;
        entry.End = static_cast<uint32_t>(FileSizeOf(file));
        footer.Entries.push_back(entry);
    }
    fixture::write(WorkingFiles::Footer(folder), footer.Bytes());
    TRecordingJournal journal;
    journal.CurrentSection = 4;
    const std::string bytes = footer.Bytes();
    journal.Directory.assign(bytes.begin(), bytes.end());
    ASSERT_TRUE(RecordingJournal::Write(WorkingFiles::Journal(folder), journal));
}

} // namespace

TEST(RecoveryReadFaults, AReadThatFailsNeverCutsOrDropsTheRecording)
{
    // What a recovery without faults makes of the cut-off recording.
    std::string cutOff, whole, filed;
    {
        TempDir clean;
        const std::string folder = clean.path() + "/";
        LeaveCrashedOgg(folder);
        cutOff = fixture::read(WorkingFiles::SectionFile(folder, 4));
        // The recording up to its last complete page: what a crash cut short is only the rest.
        const int64_t end = RecordingRecovery::CompleteOggPagesEnd(WorkingFiles::SectionFile(folder, 4));
        ASSERT_GT(end, 0);
        whole = cutOff.substr(0, static_cast<size_t>(end));
        const TRecoveryResult result = RecordingRecovery::RecoverOgg(folder, "title", 3);
        ASSERT_TRUE(result.RecordingFiled);
        ASSERT_EQ(result.SectionNumber, 4);
        filed = fixture::read(WorkingFiles::SectionFile(folder, 4));
        ASSERT_FALSE(filed.empty());
    }
    // Every read the recovery makes, failed in turn.
    std::vector<int> reads;
    {
        TempDir counted;
        LeaveCrashedOgg(counted.path() + "/");
        {
            InjectedFault count(counted.path(), "count", 0);
            RecordingRecovery::RecoverOgg(counted.path() + "/", "title", 3);
        }
        const std::vector<FileFaults::Operation> calls = FileFaults::Counted();
        for (size_t i = 0; i < calls.size(); ++i)
            if (std::string(calls[i].kind) == "read")
                reads.push_back(static_cast<int>(i + 1));
    }
    ASSERT_FALSE(reads.empty());
    for (const int at : reads) {
        SCOPED_TRACE("read failed at call " + std::to_string(at));
        TempDir dir;
        const std::string folder = dir.path() + "/";
        LeaveCrashedOgg(folder);
        TRecoveryResult result;
        {
            InjectedFault fault(dir.path(), "eio", at);
            result = RecordingRecovery::RecoverOgg(folder, "title", 3);
            ASSERT_TRUE(FileFaults::Injected());
        }
        // Wherever the fourth recording's bytes are now, they are those a clean recovery gives
        // it, or those it had (or its complete pages) in a file that stays for the next start or
        // is kept under a name of its own.
        std::string fourth;
        for (const std::string &file : result.Unfiled)
            fourth = fixture::read(file);
        if (fourth.empty())
            fourth = fixture::read(WorkingFiles::SectionFile(folder, result.SectionNumber > 0 ? result.SectionNumber : 4));
        EXPECT_TRUE(fourth == filed || ((result.Failed || !result.Unfiled.empty()) && (fourth == cutOff || fourth == whole)))
            << "the recording holds " << fourth.size() << " bytes of the " << cutOff.size() << " left, " << filed.size()
            << " filed";
        if (result.Failed) {
            EXPECT_NE(result.Error.find("Input/output error"), std::string::npos) << result.Error;
        }
    }
}
