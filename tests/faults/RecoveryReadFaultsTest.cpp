// The recovery of what a session that died left, with its file calls failed one at a time or the
// power cut there. A read that fails never cuts or removes the audio of the recording that never
// stopped: it is filed as a clean recovery files it, or stays as it was with the failure told.
// And a recovery cut off anywhere is done again at the next start the same way: each section
// filed once, in one recovered copy.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ChildProcess.h"
#include "FileFaults.h"
#include "InjectedFault.h"
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/LectureContainer.h"
#include "recorder/LeftWorkingFiles.h"
#include "recorder/RecordingJournal.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {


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

namespace {

// What a session that died left in a working folder, and what a clean recovery makes of it.
struct LeftCase {
    const char *what;
    void (*leave)(const std::string &folder);
};

// Three PCM sections of 4000, 6000 and 2000 bytes (16-bit stereo), and a recording of 8000 after them.
const std::string kOld = fixture::audio(12000, 1);
const std::string kDirectory = fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000) + fixture::entry(2, 4000, 10000) +
                               fixture::entry(3, 10000, 12000);
const std::string kTake = fixture::audio(8000, 7);

void writeNormalJournal(const std::string &folder, int64_t recorded)
{
    TRecordingJournal j;
    j.Kind = TRecordingJournal::jkNormal;
    j.RecordStartPos = static_cast<int64_t>(kOld.size());
    j.CassetteSize = static_cast<int64_t>(kOld.size() + kDirectory.size());
    j.Recorded = recorded;
    j.Directory.assign(kDirectory.begin(), kDirectory.end());
    ASSERT_TRUE(RecordingJournal::Write(WorkingFiles::Journal(folder), j));
}

const std::vector<LeftCase> &LeftCases()
{
    static const std::vector<LeftCase> cases = {
        {"a take whose journal never reached the disk, all of it in the insert file",
         [](const std::string &folder) {
             fixture::write(WorkingFiles::Cassette(folder), kOld + kDirectory);
             fixture::write(WorkingFiles::Insert(folder), kTake);
         }},
        {"a recording cut off after its journal, its audio over the directory",
         [](const std::string &folder) {
             fixture::write(WorkingFiles::Cassette(folder), kOld + kTake);
             writeNormalJournal(folder, 4000);
         }},
        {"a stop whose cassette writes failed, the whole take in the copy of its held audio",
         [](const std::string &folder) {
             fixture::write(WorkingFiles::Cassette(folder), kOld + kTake.substr(0, 2000));
             fixture::write(WorkingFiles::Insert(folder), kTake);
             writeNormalJournal(folder, static_cast<int64_t>(kTake.size()));
         }},
        {"a compressed recording cut off in the middle of a page", LeaveCrashedOgg},
    };
    return cases;
}

// The working files a recovery finds are old: the title it gives the recording (the time its
// audio last reached the disk) tells a file it touched itself.
void leaveOld(const LeftCase &c, const std::string &folder)
{
    c.leave(folder);
    const timespec old[2] = {{1577872800, 0}, {1577872800, 0}};
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        ::utimensat(AT_FDCWD, entry.path().c_str(), old, 0);
}

LeftWorkingFiles::TResult recoverLeft(const std::string &folder, const std::string &docs)
{
    LeftWorkingFiles::TContext context;
    context.TitleColour1 = "1";
    context.TitleColour2 = "2";
    context.PcmFormatWord = fixture::pcmWord();
    context.DefaultName = "Lecture";
    context.DefaultFolder = docs;
    return LeftWorkingFiles::Recover(folder, context);
}

// A section of a lecture file as the user meets it: its number, its title (a filed recording's
// tells the time its audio last reached the disk) and its audio.
struct Section {
    int number;
    std::string title;
    std::string audio;
    bool operator==(const Section &) const = default;
};

std::string titleOf(const TSectionEntry &entry)
{
    return std::string(entry.Title, ::strnlen(entry.Title, SECTION_TITLE_SIZE));
}

// The sections of a lecture file, in order.
std::vector<Section> sectionsOf(const std::string &lecture)
{
    TempDir scratch;
    const std::string folder = scratch.path() + "/";
    const std::array<std::string, 3> parts{folder + "s", folder + "d", folder + "n"};
    LectureContainer::TReadInfo info;
    std::vector<Section> sections;
    if (LectureContainer::Read(lecture, folder, parts, nullptr, &info) != rrDone)
        return sections;
    if (info.Ogg) {
        const std::string footer = fixture::read(WorkingFiles::Footer(folder));
        const auto directory =
            SectionDirectory::ParseFooter(reinterpret_cast<const uint8_t *>(footer.data()), footer.size());
        if (directory)
            for (const TSectionEntry &e : directory->Entries)
                sections.push_back({e.Number, titleOf(e), fixture::read(WorkingFiles::SectionFile(folder, e.Number))});
        return sections;
    }
    const std::string cassette = fixture::read(WorkingFiles::Cassette(folder));
    TFileStream stream(WorkingFiles::Cassette(folder), fmOpenRead);
    if (const auto directory = SectionDirectory::ReadFrom(stream, stream.GetSize(), DIRECTORY_SCAN_LIMIT))
        for (const TSectionEntry &e : directory->Entries)
            sections.push_back({e.Number, titleOf(e), cassette.substr(e.Start, e.End - e.Start)});
    return sections;
}

// The files a recovery left in the documents folder and in the working folder (where a recovered
// file goes when the documents folder cannot take it), but the temporaries of this process,
// which a real next start, another process, removes.
std::vector<std::string> filesLeftIn(const std::string &docs, const std::string &work)
{
    std::vector<std::string> files;
    const std::string own = ".tmp~" + std::to_string(::getpid());
    for (const std::string &folder : {docs, work})
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (entry.path().string().find(own) == std::string::npos)
                files.push_back(entry.path().string());
    return files;
}

// What a clean recovery of a case gives: the recovered file's sections and mode, and the calls
// it makes on the two folders.
struct CleanRecovery {
    std::vector<Section> sections;
    mode_t mode = 0;
    std::vector<FileFaults::Operation> calls;
};
CleanRecovery cleanRecovery(const LeftCase &c)
{
    TempDir work, docs;
    leaveOld(c, work.path() + "/");
    ::setenv("QUORVEL_FAULT_DIRS", (docs.path() + ":" + work.path()).c_str(), 1);
    ::setenv("QUORVEL_FAULT_MODE", "count", 1);
    FileFaults::Arm();
    const LeftWorkingFiles::TResult result = recoverLeft(work.path() + "/", docs.path() + "/");
    FileFaults::Disarm();
    for (const char *name : {"QUORVEL_FAULT_DIRS", "QUORVEL_FAULT_MODE"})
        ::unsetenv(name);
    CleanRecovery clean;
    EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
    clean.sections = sectionsOf(result.Target);
    struct stat st {};
    ::stat(result.Target.c_str(), &st);
    clean.mode = st.st_mode & 07777;
    clean.calls = FileFaults::Counted();
    return clean;
}

// The next start after a recovery that was cut off: it files what a clean recovery files, once.
// One lecture file is left, with every section in order, its audio byte for byte, in a clean
// recovery's mode, and nothing else: no working file, no second copy.
// The titles are compared where the working files keep the times they had; a power cut here puts
// back files that were never synced, written anew.
void expectFiledOnce(const CleanRecovery &clean, const std::string &work, const std::string &docs, bool titles = true)
{
    const LeftWorkingFiles::TResult next = recoverLeft(work, docs);
    EXPECT_NE(next.Outcome, LeftWorkingFiles::TOutcome::Left) << next.Text;
    const std::vector<std::string> files = filesLeftIn(docs, work);
    ASSERT_EQ(files.size(), 1u) << "a recovered copy filed twice, or none, or a file left beside it: " << files.size()
                                << (files.empty() ? std::string() : ", " + files.front());
    std::vector<Section> sections = sectionsOf(files.front());
    std::vector<Section> expected = clean.sections;
    if (!titles)
        for (auto *list : {&sections, &expected})
            for (Section &section : *list)
                section.title.clear();
    const auto titlesOf = [](const std::vector<Section> &list) {
        std::string text;
        for (const Section &section : list)
            text += " [" + section.title + "]";
        return text;
    };
    EXPECT_TRUE(sections == expected) << "the recovered sections are not a clean recovery's (" << sections.size()
                                      << " where " << expected.size() << "; titles" << titlesOf(sections) << " where"
                                      << titlesOf(expected) << ")";
    struct stat st {};
    ::stat(files.front().c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, clean.mode);
}

void RecoverUnderPowerCut()
{
    FileFaults::Arm();
    recoverLeft(qEnvironmentVariable("QUORVEL_RECOVERY_WORK").toStdString(),
                qEnvironmentVariable("QUORVEL_RECOVERY_DOCS").toStdString());
    ADD_FAILURE() << "the process lives on after the cut";
}
[[maybe_unused]] const bool recoverRegistered = RegisterChildProcess("RecoverUnderPowerCut", RecoverUnderPowerCut);

} // namespace

// Each call of a recovery failed in turn (EIO): the failure is told with its reason, or the
// recovery goes on without it; either way the next start files each section once, as a clean
// recovery does, and never a second copy. What went aside as kept files (no lecture file could be
// written) is no lecture file.
TEST(RecoveryRetry, ACallThatFailsNeverFilesASectionTwiceOrLeavesAWrongCopy)
{
    for (const LeftCase &c : LeftCases()) {
        SCOPED_TRACE(c.what);
        const CleanRecovery clean = cleanRecovery(c);
        ASSERT_GT(clean.calls.size(), 10u);
        for (size_t at = 1; at <= clean.calls.size(); ++at) {
            SCOPED_TRACE(testing::Message() << "EIO at call " << at << " (" << clean.calls[at - 1].kind << " "
                                            << clean.calls[at - 1].path << ")");
            TempDir work, docs;
            leaveOld(c, work.path() + "/");
            LeftWorkingFiles::TResult first;
            {
                InjectedFault fault(docs.path() + ":" + work.path(), "eio", static_cast<int>(at));
                first = recoverLeft(work.path() + "/", docs.path() + "/");
            }
            if (first.Outcome == LeftWorkingFiles::TOutcome::Left) {
                EXPECT_NE(first.Text.find("Input/output error"), std::string::npos) << first.Text;
            }
            if (first.Outcome == LeftWorkingFiles::TOutcome::Kept) {
                EXPECT_TRUE(std::filesystem::is_empty(docs.path()));
                continue;
            }
            expectFiledOnce(clean, work.path() + "/", docs.path() + "/");
        }
    }
}

// The power cut at each place of a recovery where the disk holds what no other place leaves (the
// first call, and each call after a sync): the next start files what a clean recovery files, once.
TEST(RecoveryRetry, APowerCutAnywhereFilesEachSectionOnceAtTheNextStart)
{
    for (const LeftCase &c : LeftCases()) {
        SCOPED_TRACE(c.what);
        const CleanRecovery clean = cleanRecovery(c);
        std::vector<size_t> places{1};
        for (size_t at = 2; at <= clean.calls.size(); ++at)
            if (std::string(clean.calls[at - 2].kind) == "sync")
                places.push_back(at);
        ASSERT_GT(places.size(), 2u);
        for (const size_t at : places) {
            SCOPED_TRACE(testing::Message() << "power cut at call " << at << " (" << clean.calls[at - 1].kind << " "
                                            << clean.calls[at - 1].path << ")");
            TempDir root, work, docs;
            std::filesystem::create_directories(root.file("out"));
            leaveOld(c, work.path() + "/");
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QUORVEL_FAULT_ROOT", QString::fromStdString(root.path()));
            env.insert("QUORVEL_FAULT_DIRS", QString::fromStdString(docs.path() + ":" + work.path()));
            env.insert("QUORVEL_FAULT_MODE", "power");
            env.insert("QUORVEL_FAULT_AT", QString::number(at));
            env.insert("QUORVEL_RECOVERY_WORK", QString::fromStdString(work.path() + "/"));
            env.insert("QUORVEL_RECOVERY_DOCS", QString::fromStdString(docs.path() + "/"));
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("RecoverUnderPowerCut")});
            ASSERT_TRUE(child.waitForFinished(60000));
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
            expectFiledOnce(clean, work.path() + "/", docs.path() + "/", false);
        }
    }
}
