// Opening a document looks for what dead sessions left for it in every folder a session may have
// worked in: only working files whose free lock file names that document are handed on to be
// recovered, and nothing is left behind in a folder that held none.
#include "recorder/DocumentLeftFiles.h"

#include <QDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"

namespace {

// A folder as a session killed while it held it leaves it: a cassette and a lock file naming
// document (none when document is empty).
void LeaveSession(const std::string &folder, const std::string &document)
{
    WorkingFiles::FolderLock lock;
    ASSERT_TRUE(lock.Take(folder));
    if (!document.empty())
        lock.SetDocument(document);
    fixture::write(WorkingFiles::Cassette(folder), "audio");
    lock.Leave();
}

} // namespace

TEST(DocumentLeftFiles, TheFoldersAreTheDocumentsTheOthersAndTheCacheWithItsSessionFolders)
{
    TempDir cache;
    for (const char *name : {"session-b", "session-a", "other"})
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(cache.file(name))));
    const std::string c = cache.path() + "/";
    EXPECT_EQ(DocumentLeftFiles::Folders("/lectures/x.kiv", {"", "/custom", "/lectures/", "/docs/"}, cache.path()),
              (std::vector<std::string>{"/lectures/", "/custom/", "/docs/", c, c + "session-a/", c + "session-b/"}));
}

TEST(DocumentLeftFiles, OnlyAFreeLockFileThatNamesTheDocumentIsRecovered)
{
    TempDir lectures, dirs;
    const std::string document = lectures.file("lecture.kiv");
    fixture::write(document, "left");
    const auto folder = [&](const std::string &name) {
        const std::string path = dirs.file(name) + "/";
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(path)));
        return path;
    };
    const std::string named = folder("named"), byLink = folder("by-link"), other = folder("other"),
                      unnamed = folder("unnamed"), living = folder("living"), held = folder("held"),
                      planted = folder("planted"), empty = folder("empty"), left = folder("session-left");
    LeaveSession(named, document);
    // The note names the document through a link to its folder: the same file.
    ASSERT_EQ(::symlink(lectures.path().c_str(), dirs.file("link").c_str()), 0);
    LeaveSession(byLink, dirs.file("link") + "/lecture.kiv");
    LeaveSession(other, lectures.file("other.kiv"));
    LeaveSession(unnamed, "");
    LeaveSession(living, document);
    WorkingFiles::FolderLock alive; // a session that lives
    ASSERT_TRUE(alive.Take(living));
    LeaveSession(held, document);
    LeaveSession(planted, document);
    ASSERT_EQ(::symlink("/etc/passwd", (planted + "~$mvkiv.rtf").c_str()), 0);
    LeaveSession(left, document);
    // One folder under a second name is looked at once.
    ASSERT_EQ(::symlink(named.c_str(), dirs.file("named-again").c_str()), 0);

    std::vector<std::string> asked;
    const auto recover = [&](const WorkingFiles::FolderLock &lock) {
        asked.push_back(lock.Folder());
        EXPECT_TRUE(lock.Holds());
        // What the folder's session said stays readable to whoever recovers it.
        EXPECT_TRUE(DocumentLeftFiles::NamesDocument(lock.LeftDocument(), document));
        if (lock.Folder() == left)
            return LeftWorkingFiles::TOutcome::Left;
        WorkingFiles::DeleteAll(lock.Folder());
        return LeftWorkingFiles::TOutcome::Recovered;
    };
    const std::vector<std::string> folders = {named,  byLink, other, unnamed, living, held,
                                              planted, empty, left, dirs.file("named-again") + "/"};
    const auto outcomes = DocumentLeftFiles::Recover(document, folders, held, recover);
    EXPECT_EQ(asked, (std::vector<std::string>{named, byLink, left}));
    EXPECT_EQ(outcomes.size(), 3u);

    // Recovered: the lock file went with the working files; a session folder went too.
    for (const std::string &f : {named, byLink})
        EXPECT_FALSE(FileExists(f + WorkingFiles::LockName)) << f;
    // Left, and the folders not taken: the lock file stays as its session left it.
    for (const std::string &f : {other, unnamed, living, held, planted, left}) {
        EXPECT_TRUE(FileExists(f + WorkingFiles::LockName)) << f;
        EXPECT_TRUE(FileExists(WorkingFiles::Cassette(f))) << f;
    }
    EXPECT_EQ(fixture::read(other + WorkingFiles::LockName), WorkingFiles::LockNote(lectures.file("other.kiv")));
    // A folder no session worked in gets no lock file.
    EXPECT_FALSE(FileExists(empty + WorkingFiles::LockName));
    EXPECT_TRUE(DirectoryExists(left));
}

TEST(DocumentLeftFiles, ARecoveredSessionFolderIsRemoved)
{
    TempDir cache;
    const std::string document = cache.file("lecture.kiv");
    const std::string session = cache.file("session-x1") + "/";
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(session)));
    LeaveSession(session, document);
    const auto outcomes = DocumentLeftFiles::Recover(document, DocumentLeftFiles::Folders(document, {}, cache.path()), "",
                                                     [](const WorkingFiles::FolderLock &lock) {
                                                         WorkingFiles::DeleteAll(lock.Folder());
                                                         return LeftWorkingFiles::TOutcome::Recovered;
                                                     });
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(DirectoryExists(session));
}

// A document opened through a symbolic link in another folder: the folder of the file itself is
// looked in too, right after the link's, for a session that worked beside the real file.
TEST(DocumentLeftFiles, TheFoldersOfADocumentReachedThroughALinkHoldTheRealFilesFolder)
{
    TempDir real, links;
    fixture::write(real.file("lecture.kiv"), "saved");
    ASSERT_EQ(::symlink(real.file("lecture.kiv").c_str(), links.file("link.kiv").c_str()), 0);
    EXPECT_EQ(DocumentLeftFiles::Folders(links.file("link.kiv"), {"/docs/"}, ""),
              (std::vector<std::string>{links.path() + "/", real.path() + "/", "/docs/"}));
    EXPECT_EQ(DocumentLeftFiles::Folders(real.file("lecture.kiv"), {}, ""), std::vector<std::string>{real.path() + "/"});
}

// A dead session's lock file with a second name (a hard link someone made) keeps every session
// out of its folder; those folders are found to be named to the user, but only where working
// files wait and no living session holds the lock.
TEST(DocumentLeftFiles, FoldersWhoseLockFileHasASecondNameAreFoundWhereWorkWaits)
{
    TempDir dirs, elsewhere;
    const auto folder = [&](const std::string &name) {
        const std::string path = dirs.file(name) + "/";
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(path)));
        return path;
    };
    const std::string linked = folder("linked"), bare = folder("bare"), living = folder("living"),
                      single = folder("single"), notesOnly = folder("notes");
    int n = 0;
    for (const std::string &f : {linked, bare, living, single, notesOnly}) {
        LeaveSession(f, dirs.file("lecture.kiv"));
        if (f != single) {
            ASSERT_EQ(::link((f + WorkingFiles::LockName).c_str(), elsewhere.file(std::to_string(++n)).c_str()), 0);
        }
    }
    DeleteFile(WorkingFiles::Cassette(bare)); // nothing waits there but the lock file
    DeleteFile(WorkingFiles::Cassette(notesOnly));
    fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(notesOnly))[2], "{\\rtf1 typed}");
    // A session that lives holds its lock through the name it opened.
    const int held = ::open((living + WorkingFiles::LockName).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(DocumentLeftFiles::Untakeable({linked, bare, living, single, notesOnly, dirs.file("linked") + "/../linked/"}),
              (std::vector<std::string>{linked, notesOnly}));
    ::close(held);
    WorkingFiles::FolderLock lock;
    EXPECT_FALSE(lock.Take(linked)) << "a lock file with a second name is taken by nobody";
}

// The folders a session leaves unrecovered are known under any of their names.
TEST(DocumentLeftFiles, AFolderSetKnowsAFolderUnderAnyName)
{
    TempDir dirs;
    ASSERT_EQ(::symlink(dirs.path().c_str(), (dirs.path() + "-again").c_str()), 0);
    DocumentLeftFiles::FolderSet set;
    set.Add(dirs.path() + "/");
    EXPECT_TRUE(set.Holds(dirs.path()));
    EXPECT_TRUE(set.Holds(dirs.path() + "-again/"));
    EXPECT_FALSE(set.Holds(QDir::tempPath().toStdString()));
    EXPECT_FALSE(set.Holds(""));
    set.Clear();
    EXPECT_FALSE(set.Holds(dirs.path()));
    ::unlink((dirs.path() + "-again").c_str());
}
