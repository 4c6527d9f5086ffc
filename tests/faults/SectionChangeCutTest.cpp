// The changes of a document's sections that take more than one file call (deleting a section,
// Delete All and the export of the working files of a compressed document, which rename several
// files; the directory of an uncompressed cassette written in place) failed, made short, killed,
// or cut off by a power loss at each of their file calls in turn: after the next start has put the
// folder in order, it holds exactly what it holds after the same start when the change was never
// made, or when it was made whole; never a mix of the two.
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "FileFaults.h"
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/LectureDocument.h"
#include "recorder/PcmCassette.h"
#include "recorder/RecordingJournal.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionExport.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 22050;
const uint32_t kWord = MakeOggFormatWord(3, kRate);
constexpr int kSections = 3;

// Three short sections, each a tone of its own, so that no section's audio passes for another's.
const std::vector<std::string> &sectionFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        TempDir dir;
        for (int n = 1; n <= kSections; ++n) {
            std::vector<uint8_t> pcm;
            for (int i = 0; i < kRate / 4; ++i) {
                const auto s = static_cast<int16_t>(((i * (n + 2)) % 200 - 100) * 90);
                pcm.push_back(static_cast<uint8_t>(s & 0xFF));
                pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
            }
            const std::string file = dir.file("s.ogg");
            oggtest::EncodeFile(file, pcm, {kRate, 1, 16}, 0.3f, 1000 + n);
            out.push_back(fixture::read(file));
        }
        return out;
    }();
    return files;
}

// A compressed document's working folder: its section files, footer and notes part.
void makeDocument(const std::string &folder)
{
    std::string footer = fixture::header(kWord);
    for (int n = 1; n <= kSections; ++n) {
        const std::string &bytes = sectionFiles()[static_cast<size_t>(n - 1)];
        fixture::write(WorkingFiles::SectionFile(folder, n), bytes);
        footer += fixture::entry(n, 0, static_cast<uint32_t>(bytes.size()), "255%0" + std::to_string(n) + ".03.2007|65280%10:00:0" + std::to_string(n));
    }
    fixture::write(WorkingFiles::Footer(folder), footer);
    fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[0], "{\\rtf1 strings}");
}

// An uncompressed document's working cassette: three sections and their directory.
void makeCassette(const std::string &folder)
{
    fixture::write(WorkingFiles::Cassette(folder), fixture::audio(12000, 3) + fixture::header(fixture::pcmWord()) +
                                                       fixture::entry(1, 0, 4000) + fixture::entry(2, 4000, 8000) +
                                                       fixture::entry(3, 8000, 12000));
}

// The cassette's directory with section n deleted (marked, the later ones renumbered), written
// in place as the delete writes it.
void deleteInCassette(const std::string &folder, int n)
{
    auto found = PcmCassette::ReadDirectory(WorkingFiles::Cassette(folder));
    if (!found)
        return; // a directory that cannot be read is not changed
    for (auto &entry : found->Directory.Entries)
        entry.Number = entry.Number == n ? DELETED_SECTION : entry.Number > n ? entry.Number - 1 : entry.Number;
    PcmCassette::WriteDirectory(WorkingFiles::Cassette(folder), *found);
}

struct ChangeCase {
    const char *what;
    std::function<void(const std::string &folder)> change;
    bool compressed = true;
};

const std::vector<ChangeCase> &Cases()
{
    static const std::vector<ChangeCase> cases = {
        {"deleting the first section", [](const std::string &folder) { SectionFiles::DeleteSection(folder, 1, kSections); }},
        {"deleting the middle section", [](const std::string &folder) { SectionFiles::DeleteSection(folder, 2, kSections); }},
        {"Delete All", [](const std::string &folder) { SectionFiles::DeleteAllSections(folder, kSections, kWord); }},
        {"the export of the working files",
         [](const std::string &folder) {
             LectureDocument doc;
             doc.FTempFolder = folder;
             doc.FCassType = ctOgg;
             doc.FSectionCount = kSections;
             doc.FTmpRTFFileName = WorkingFiles::RtfBase(folder);
             ExportWorkingFiles(doc, WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder)));
         }},
        {"deleting the first section of an uncompressed cassette", [](const std::string &folder) { deleteInCassette(folder, 1); }, false},
        {"deleting the last section of an uncompressed cassette", [](const std::string &folder) { deleteInCassette(folder, 3); }, false},
    };
    return cases;
}

void make(const ChangeCase &c, const std::string &folder)
{
    if (c.compressed)
        makeDocument(folder);
    else
        makeCassette(folder);
}

// The next start: what killed writers left aside goes, and the compressed document's files are
// put in order. Then every file of the folder with its bytes.
std::map<std::string, std::string> nextStart(const ChangeCase &c, const std::string &folder)
{
    RecordingJournal::RemoveLeftWorkingTemporaries(folder);
    if (c.compressed)
        RecordingRecovery::RecoverOgg(folder, "255%recovered", 3, folder + "kept journal.jnl");
    else
        RecordingRecovery::Recover(folder, "255%recovered", fixture::pcmWord(), folder + "kept journal.jnl");
    std::map<std::string, std::string> files;
    for (const auto &e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = fixture::read(e.path().string());
    return files;
}

// The kinds of the file calls the change makes on its folder, in order.
std::vector<std::string> callsOf(const ChangeCase &c)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    make(c, folder);
    ::setenv("QUORVEL_FAULT_DIRS", dir.path().c_str(), 1);
    ::setenv("QUORVEL_FAULT_MODE", "count", 1);
    FileFaults::Arm();
    c.change(folder);
    FileFaults::Disarm();
    for (const char *name : {"QUORVEL_FAULT_DIRS", "QUORVEL_FAULT_MODE"})
        ::unsetenv(name);
    std::vector<std::string> kinds;
    for (const FileFaults::Operation &op : FileFaults::Counted())
        kinds.push_back(op.kind);
    return kinds;
}

std::string describe(const std::map<std::string, std::string> &files)
{
    std::string text;
    for (const auto &[name, bytes] : files)
        text += " " + name + "(" + std::to_string(bytes.size()) + ")";
    return text;
}

} // namespace

TEST(SectionChangeCut, SectionChangesLeaveTheDocumentBeforeOrAfterAtEveryCall)
{
    for (size_t i = 0; i < Cases().size(); ++i) {
        const ChangeCase &c = Cases()[i];
        SCOPED_TRACE(c.what);
        TempDir states;
        fs::create_directories(states.file("before"));
        fs::create_directories(states.file("after"));
        make(c, states.file("before") + "/");
        make(c, states.file("after") + "/");
        c.change(states.file("after") + "/");
        const auto before = nextStart(c, states.file("before") + "/");
        const auto after = nextStart(c, states.file("after") + "/");
        ASSERT_NE(before, after);
        const std::vector<std::string> calls = callsOf(c);
        ASSERT_GT(calls.size(), 3u);
        // A failed or short call leaves the process running: the change runs here. A kill or a
        // power cut ends it: the change runs in a process of its own. A power cut finds the disk
        // as no other place does only at the first call and at each call after a sync.
        for (const char *mode : {"eio", "short", "kill", "power"}) {
            const bool ends = std::string(mode) == "kill" || std::string(mode) == "power";
            for (size_t at = 1; at <= calls.size(); ++at) {
                if (std::string(mode) == "power" && at > 1 && calls[at - 2] != "sync")
                    continue;
                SCOPED_TRACE(testing::Message() << mode << " at call " << at);
                TempDir root;
                const std::string folder = root.file("w");
                fs::create_directories(folder);
                fs::create_directories(root.file("out"));
                make(c, folder + "/");
                if (!ends) {
                    ::setenv("QUORVEL_FAULT_DIRS", folder.c_str(), 1);
                    ::setenv("QUORVEL_FAULT_MODE", mode, 1);
                    ::setenv("QUORVEL_FAULT_AT", std::to_string(at).c_str(), 1);
                    FileFaults::Arm();
                    // A failure the change raises is told to the person; the files are judged.
                    try {
                        c.change(folder + "/");
                    } catch (const std::exception &) {
                    }
                    FileFaults::Disarm();
                    for (const char *name : {"QUORVEL_FAULT_DIRS", "QUORVEL_FAULT_MODE", "QUORVEL_FAULT_AT"})
                        ::unsetenv(name);
                } else {
                    // The change dies in a copy of this process, at the call.
                    ::setenv("QUORVEL_FAULT_ROOT", root.path().c_str(), 1);
                    const pid_t pid = ::fork();
                    ASSERT_GE(pid, 0);
                    if (pid == 0) {
                        ::setenv("QUORVEL_FAULT_DIRS", folder.c_str(), 1);
                        ::setenv("QUORVEL_FAULT_MODE", mode, 1);
                        ::setenv("QUORVEL_FAULT_AT", std::to_string(at).c_str(), 1);
                        FileFaults::Arm();
                        c.change(folder + "/");
                        std::_Exit(3); // it lived on
                    }
                    int status = 0;
                    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                    ::unsetenv("QUORVEL_FAULT_ROOT");
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the change lived on past the call";
                }
                const auto now = nextStart(c, folder + "/");
                EXPECT_TRUE(now == before || now == after) << "neither as before nor as after the change:" << describe(now)
                                                          << "\n before:" << describe(before) << "\n after:" << describe(after);
            }
        }
    }
}
