// Working files whose work is kept elsewhere, and changes cut off while they go or while a lecture
// file's parts take their place: whatever a kill or a power cut leaves of them, the next start
// files nothing of it as unsaved work, and never takes a later file for a spent one.
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "platform/OwnFiles.h"
#include "recorder/LectureContainer.h"
#include "recorder/LeftWorkingFiles.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"
#include "recorder/WorkingFilesSpent.h"

namespace fs = std::filesystem;

namespace {

// Every file of a folder with its bytes.
std::map<std::string, std::string> filesIn(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files[name.toStdString()] = fixture::read(folder + name.toStdString());
    return files;
}

// Writes files into folder as new files: each under its name, every file there before removed.
void putBack(const std::string &folder, const std::map<std::string, std::string> &files)
{
    for (const auto &entry : fs::directory_iterator(folder))
        fs::remove(entry.path());
    for (const auto &[name, bytes] : files)
        fixture::write(folder + name, bytes);
}

// A private folder (mode 0700) made new under parent.
std::string privateFolder(const std::string &parent, const std::string &name)
{
    const std::string folder = parent + "/" + name + "/";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

// What the folder's files are at each call of the open: what a kill there leaves.
std::vector<std::map<std::string, std::string>> *Snapshots = nullptr;
std::string SnapshotFolder;

// The next start's look at a working folder its session left naming lecture.
LeftWorkingFiles::TResult recover(const std::string &folder, const std::string &lecture, const std::string &docs)
{
    LeftWorkingFiles::TContext context;
    context.TitleColour1 = "1";
    context.TitleColour2 = "2";
    context.Document = lecture;
    context.DefaultName = "Lecture";
    context.DefaultFolder = docs;
    return LeftWorkingFiles::Recover(folder, context);
}

std::string oggPage(size_t size, char fill) { return "OggS" + std::string(size - 4, fill); }

} // namespace

// An open cut off at any call while it extracts a lecture file's parts and puts them in place as
// working files (the session killed there, or the power lost with the files as they were then)
// leaves nothing the next start files as a recovered copy: all of it is
// in the lecture file, and the folder is left with no working file.
TEST(SpentWorkingFiles, AnOpenCutOffAtAnyCallLeavesNothingFiledAsUnsavedWork)
{
    const std::string strings = "Physics\r\n36526\r\nWaves\r\nDr. Lee\r\n", digest = "{\\rtf1 digest}",
                      notes = "{\\rtf1 notes\\par a line}";
    struct Case {
        const char *kind;
        std::string audioPart;
    };
    const std::string pcm = fixture::audio(44100, 3) + fixture::header(MakePcmFormatWord(1, 8, 44100)) +
                            fixture::entry(1, 0, 30000) + fixture::entry(2, 30000, 44100);
    const std::string sections = oggPage(3000, 'a') + oggPage(5000, 'b');
    const std::string ogg = sections + fixture::header(MakeOggFormatWord(3, 22050)) + fixture::entry(1, 0, 3000) +
                            fixture::entry(2, 3000, 8000);
    for (const Case &c : {Case{"pcm", pcm}, Case{"ogg", ogg}}) {
        SCOPED_TRACE(c.kind);
        TempDir root;
        const std::string folder = privateFolder(root.path(), "work"), docs = privateFolder(root.path(), "docs");
        const std::string lecture = docs + "Lecture.kiv";
        fixture::write(lecture, fixture::lecture(c.audioPart, strings, digest, notes));
        const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));

        std::vector<std::map<std::string, std::string>> snapshots;
        Snapshots = &snapshots;
        SnapshotFolder = folder;
        OwnFiles::SetOperationHook([](OwnFiles::TOperation, int, const std::string &) {
            Snapshots->push_back(filesIn(SnapshotFolder));
            return 0;
        });
        LectureContainer::TReadInfo info;
        const int result = LectureContainer::Read(lecture, folder, parts, nullptr, &info);
        OwnFiles::SetOperationHook(nullptr);
        Snapshots = nullptr;
        ASSERT_EQ(result, rrDone);
        ASSERT_GT(snapshots.size(), 10u);

        const TempDir next;
        const std::string left = privateFolder(next.path(), "left");
        for (size_t at = 0; at < snapshots.size(); ++at) {
            SCOPED_TRACE("cut off at call " + std::to_string(at + 1));
            putBack(left, snapshots[at]);
            const LeftWorkingFiles::TResult outcome = recover(left, lecture, docs);
            EXPECT_TRUE(outcome.Outcome == LeftWorkingFiles::TOutcome::Nothing ||
                        outcome.Outcome == LeftWorkingFiles::TOutcome::Saved)
                << static_cast<int>(outcome.Outcome) << " " << outcome.Text;
            EXPECT_EQ(filesIn(docs).size(), 1u) << "no recovered copy beside the lecture file";
            for (const std::string &file : WorkingFiles::DocumentFiles(left))
                EXPECT_FALSE(FileExists(file)) << file;
            EXPECT_FALSE(FileExists(left + WorkingFiles::SpentName));
            for (const auto &[name, bytes] : filesIn(docs))
                if (name != "Lecture.kiv")
                    fs::remove(docs + name);
        }
    }
}

// Spent files are held by their names while they are removed: a power cut brings back the files
// removed before it as new files (their removal never reached the disk), and the next look at the
// folder still finishes the removal. Once a removal stops short (a file refused), the files that
// stayed are held by their identity, so that a file a later command makes under a spent name is
// never taken for a spent one.
TEST(SpentWorkingFiles, TheMarkHoldsFilesByNameWhileTheyGoAndByIdentityOnceTheRemovalStoppedShort)
{
    TempDir root;
    const std::string folder = privateFolder(root.path(), "work"), keep = privateFolder(root.path(), "keep");
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    const std::map<std::string, std::string> written = {
        {ExtractFileName(WorkingFiles::Cassette(folder)), fixture::audio(8000, 5)},
        {ExtractFileName(parts[0]), "Physics\r\n36526\r\nWaves\r\nDr. Lee\r\n"},
        {ExtractFileName(parts[2]), "{\\rtf1 declined}"},
    };
    // A second name outside the folder for each file keeps its inode taken: a file made again
    // under its name is a new file, as after a power cut.
    const auto withSecondNames = [&] {
        putBack(folder, written);
        putBack(keep, {});
        for (const auto &[name, bytes] : written)
            fs::create_hard_link(folder + name, keep + name);
    };

    withSecondNames();
    static std::map<std::string, std::string> AtFirstRemoval;
    static std::string Folder;
    AtFirstRemoval.clear();
    Folder = folder;
    OwnFiles::SetOperationHook([](OwnFiles::TOperation op, int, const std::string &) {
        if (op == OwnFiles::TOperation::Remove && AtFirstRemoval.empty())
            AtFirstRemoval = filesIn(Folder);
        return 0;
    });
    ASSERT_TRUE(WorkingFiles::RemoveSpent(folder, {1, "", "Saved."}));
    OwnFiles::SetOperationHook(nullptr);
    ASSERT_EQ(AtFirstRemoval.count(WorkingFiles::SpentName), 1u) << "the mark is there before the first file goes";
    putBack(folder, AtFirstRemoval); // the power cut: the removals undone, the files made anew
    const auto spent = WorkingFiles::FindSpent(folder);
    ASSERT_TRUE(spent.has_value()) << "a removal cut off by the power is finished";
    EXPECT_EQ(spent->Text, "Saved.");
    EXPECT_TRUE(WorkingFiles::RemoveSpent(folder, *spent));
    EXPECT_TRUE(filesIn(folder).empty());

    // The cassette cannot be removed: it stays, and with it the mark. A later command writes the
    // Strings part anew; that file is its work, not a spent one, and the mark no longer holds.
    withSecondNames();
    static std::string Refused;
    Refused = ExtractFileName(WorkingFiles::Cassette(folder));
    OwnFiles::SetOperationHook([](OwnFiles::TOperation op, int, const std::string &name) {
        return op == OwnFiles::TOperation::Remove && name == Refused ? EIO : 0;
    });
    std::string failure;
    EXPECT_FALSE(WorkingFiles::RemoveSpent(folder, {}, &failure));
    OwnFiles::SetOperationHook(nullptr);
    EXPECT_NE(failure.find("Input/output error"), std::string::npos) << failure;
    ASSERT_TRUE(FileExists(WorkingFiles::Cassette(folder)));
    fixture::write(parts[0], "Physics\r\n36526\r\nTyped since\r\nDr. Lee\r\n");
    EXPECT_FALSE(WorkingFiles::FindSpent(folder).has_value());
    EXPECT_TRUE(FileExists(parts[0]));
}

// Working files whose removal could not even begin (their folder could neither be listed nor its
// files looked up one by one) have no mark beside them: the box says what really happens to
// them, that the next start looks at them again, never that it removes them. The folder stands
// in for a failing disk here by being replaced with a file while the notes are looked at.
TEST(SpentWorkingFiles, FilesThatCouldNotBeToldAreNotSaidToGoAtTheNextStart)
{
    TempDir root;
    const std::string folder = privateFolder(root.path(), "work"), docs = privateFolder(root.path(), "docs");
    const std::string path = folder.substr(0, folder.size() - 1), aside = root.path() + "/aside";
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    fixture::write(parts[0], "Physics\r\n36526\r\nWaves\r\nDr. Lee\r\n");
    const std::map<std::string, std::string> before = filesIn(folder);

    LeftWorkingFiles::TContext context;
    context.TitleColour1 = "1";
    context.TitleColour2 = "2";
    context.DefaultName = "Lecture";
    context.DefaultFolder = docs;
    // Nothing typed: the notes are spent, and go; but by now the folder cannot be read.
    context.NotesHoldText = [&](const std::array<std::string, 3> &) {
        fs::rename(path, aside);
        fixture::write(path, "not a folder");
        return false;
    };
    const LeftWorkingFiles::TResult result = LeftWorkingFiles::Recover(folder, context);
    fs::remove(path);
    fs::rename(aside, path);

    EXPECT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Left) << result.Text;
    EXPECT_EQ(filesIn(folder), before) << "the files were changed";
    const bool marked = FileExists(folder + WorkingFiles::SpentName);
    EXPECT_FALSE(marked);
    EXPECT_EQ(result.Text.find("removed when Quorvel next starts") != std::string::npos, marked) << result.Text;
    EXPECT_NE(result.Text.find("looks at them again when it next starts"), std::string::npos) << result.Text;
    EXPECT_NE(result.Text.find("Not a directory"), std::string::npos) << result.Text;

    // And so it does: the next start finds the notes as they were, and spends them.
    context.NotesHoldText = [](const std::array<std::string, 3> &) { return false; };
    const LeftWorkingFiles::TResult next = LeftWorkingFiles::Recover(folder, context);
    EXPECT_EQ(next.Outcome, LeftWorkingFiles::TOutcome::Nothing) << next.Text;
    EXPECT_EQ(filesIn(folder), (std::map<std::string, std::string>{}));
}
