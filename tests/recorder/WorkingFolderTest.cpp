// Which folders may keep working files and a recovered lecture file: only folders of this user's
// that no one else may write, by their mode bits or by their access-control list, judged on the
// folder itself and not on wherever its path leads later.
#include "recorder/LeftWorkingFiles.h"
#include "recorder/WorkingFiles.h"

#include "DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/SecondUser.h"
#include "fakes/TempDir.h"
#include "platform/AudioFormat.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstring>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every file of the folder with its size and a digest of its bytes.
std::map<std::string, std::string> filesIn(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Its size and a digest of its bytes: what a failure prints stays short.
        const std::string bytes = fixture::read(folder + "/" + name.toStdString());
        files[name.toStdString()] = std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

} // namespace

// A folder of the user's, mode 0755, to which an access-control list entry gives another user or
// group write access (the mode bits then read 0775 with the user's private group): other users
// may write there, so it keeps no working files. A mask that takes the write access away again
// leaves the folder the user's alone.
TEST(FolderOwnership, AFolderOthersMayWriteThroughItsAccessListIsShared)
{
    struct Case {
        const char *what;
        bool group;
        uint16_t mask;
        bool alone;
    };
    for (const Case &c : {Case{"another user, rwx", false, 7, false}, Case{"another group, rwx", true, 7, false},
                          Case{"another user, rwx under a mask r-x", false, 5, true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const int error = secondUser::GrantWrite(dir.path(), 12345, c.group, c.mask);
        if (error == ENOTSUP || error == EOPNOTSUPP)
            GTEST_SKIP() << "this file system keeps no access-control lists";
        ASSERT_EQ(error, 0) << std::strerror(error);
        const std::string folder = dir.path() + "/";
        EXPECT_EQ(WorkingFiles::IsOwnedAlone(folder), c.alone);
        WorkingFiles::FolderLock lock;
        EXPECT_EQ(lock.Take(folder), c.alone);
    }
}

// A crashed recording is recovered into a lecture file beside its document only when the
// document's folder is the user's alone: not where the document's path now leads through a link
// another user owns (in a sticky folder, with fs.protected_symlinks=0) into that user's folder,
// nor into a folder others may write through its access-control list. The lecture file goes to
// the default folder instead, and the other folder gets nothing.
TEST(FolderOwnership, ARecoveredLectureFileGoesOnlyIntoAFolderOfTheUsersAlone)
{
    struct Case {
        const char *what;
        bool link; // else an access-control list entry
    };
    for (const Case &c : {Case{"a link into another user's folder", true}, Case{"a folder others may write by its list", false}}) {
        SCOPED_TRACE(c.what);
        TempDir work, docs, place;
        std::string documentFolder = place.path();
        if (c.link) {
            if (!secondUser::IsRoot())
                GTEST_SKIP() << "another user's folder needs root";
            const std::string sticky = place.file("tmp"), theirs = place.file("theirs");
            ASSERT_EQ(::chmod(place.path().c_str(), 0755), 0);
            ASSERT_EQ(::mkdir(sticky.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
            ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
            ASSERT_EQ(::chown(theirs.c_str(), secondUser::Uid, secondUser::Uid), 0);
            ASSERT_TRUE(secondUser::Run([&] { return ::symlink(theirs.c_str(), (sticky + "/course").c_str()) == 0; }));
            documentFolder = sticky + "/course";
        } else {
            ASSERT_EQ(::chmod(place.path().c_str(), 0755), 0);
            const int error = secondUser::GrantWrite(place.path(), 12345);
            if (error == ENOTSUP || error == EOPNOTSUPP)
                GTEST_SKIP() << "this file system keeps no access-control lists";
            ASSERT_EQ(error, 0);
        }
        const auto before = filesIn(documentFolder);
        const std::string folder = work.path() + "/";
        const std::string audio = fixture::audio(44100 * 2) + fixture::header(MakePcmFormatWord(1, 8, 44100)) + fixture::entry(1, 0, 44100 * 2);
        fixture::write(WorkingFiles::Cassette(folder), audio);

        WorkingFiles::FolderLock lock;
        ASSERT_TRUE(lock.Take(folder));
        LeftWorkingFiles::TContext context;
        context.Document = documentFolder + "/Physics.kiv";
        context.DefaultName = "Lecture";
        context.DefaultFolder = docs.path() + "/";
        const LeftWorkingFiles::TResult result = LeftWorkingFiles::Recover(folder, context);
        ASSERT_EQ(result.Outcome, LeftWorkingFiles::TOutcome::Recovered) << result.Text;
        EXPECT_EQ(result.Target, docs.file("Physics (recovered).kiv"));
        EXPECT_EQ(fixture::lectureAudio(fixture::read(result.Target)), audio);
        EXPECT_EQ(filesIn(documentFolder), before) << "written into a folder others may write";
    }
}
