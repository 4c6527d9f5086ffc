// The program's own files in folders others may write: whatever is planted under their names is
// neither followed, read, written, emptied nor waited on, and a free name beside it is taken.
#include "platform/OwnFiles.h"

#include "fakes/PlantedNames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <regex>
#include <unistd.h>

namespace {

TEST(OwnFiles, EveryOpenRefusesWhatIsPlantedAndAFreeNameIsTakenBesideIt)
{
    planted::SharedFolder shared;
    const std::string name = shared.path() + "~$lecture.kiv.tmp";
    planted::ForEach(shared.path(), {"~$lecture.kiv.tmp"}, [&] {
        EXPECT_FALSE(OwnFiles::IsFree(name));
        for (int flags : {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR | O_TRUNC}) {
            EXPECT_EQ(OwnFiles::Open(name, flags), -1) << flags;
        }
        EXPECT_EQ(OwnFiles::Take(name, 0600), -1);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(OwnFiles::Create(name, 0600), -1);
        for (const char *mode : {"rb", "r+b", "wb", "w+b"})
            EXPECT_EQ(OwnFiles::OpenStream(name, mode), nullptr) << mode;
        for (QIODevice::OpenMode mode : {QIODevice::OpenMode(QIODevice::ReadOnly), QIODevice::OpenMode(QIODevice::ReadWrite), QIODevice::WriteOnly | QIODevice::Truncate}) {
            QFile file(QString::fromStdString(name));
            EXPECT_FALSE(OwnFiles::OpenQFile(file, mode));
        }

        const std::string free = OwnFiles::FreeName(name);
        ASSERT_NE(free, name);
        EXPECT_EQ(free.substr(0, shared.path().size() + 2), shared.path() + "~$");
        EXPECT_EQ(free.substr(free.size() - 16), ".lecture.kiv.tmp") << "still a partial file's name";
        const int fd = OwnFiles::Create(free, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(::unlink(free.c_str()), 0);
        EXPECT_EQ(OwnFiles::CreateError(shared.path(), "~$lecture.kiv.tmp"), 0) << "a probe finds the folder writable";
    });
}

// Files of this user are taken as they are (Take keeps, Create empties); other files are opened
// as the user chose them, links followed.
TEST(OwnFiles, OwnFilesAreTakenAndTheUsersOwnFilesOpenAsBefore)
{
    planted::SharedFolder shared;
    const std::string own = shared.path() + "~$mvkiv.cas";
    {
        std::ofstream(own) << "kept";
    }
    EXPECT_TRUE(OwnFiles::IsFree(own));
    EXPECT_EQ(OwnFiles::FreeName(own), own);
    int fd = OwnFiles::Take(own, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(planted::ReadText(own), "kept");
    FILE *stream = OwnFiles::OpenStream(own, "rb");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    fd = OwnFiles::Create(own, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(planted::ReadText(own), "");

    const std::string chosen = shared.path() + "chosen.ogg", link = shared.path() + "link.ogg";
    std::ofstream(chosen) << "the user's own file";
    ASSERT_EQ(::symlink(chosen.c_str(), link.c_str()), 0);
    stream = OwnFiles::OpenStream(link, "rb");
    ASSERT_NE(stream, nullptr) << "a file the user chose may be reached through a link";
    std::fclose(stream);
}

// A free name made from a working file's name keeps the start every working file's name has, so
// that the check of a folder before it is taken still knows it for one of the program's own; and
// it has a shape of its own that the clean-up of what a killed run left knows exactly: not one a
// save's temporary (a document named "mv7.kiv" saves through "~$mv7.kiv.moved.tmp") or a name
// people give their files ("~$mv2024.todo.txt") takes.
TEST(OwnFiles, AFreeNameKeepsTheStartOfAWorkingFilesName)
{
    planted::SharedFolder shared;
    struct Case {
        const char *name, *pattern;
        bool working;
    } cases[] = {{"~$mvopen.cas", R"(~\$mv~[0-9a-f]{16}\.open\.cas)", true},
                 {"~$mvkiv.ct0", R"(~\$mv~[0-9a-f]{16}\.kiv\.ct0)", true},
                 {"~$lecture.kiv.tmp", R"(~\$[0-9]+\.lecture\.kiv\.tmp)", false},
                 {"~$mv7.kiv.moved.tmp", R"(~\$[0-9]+\.mv7\.kiv\.moved\.tmp)", false},
                 {"~$mv7.kiv.tmp", R"(~\$[0-9]+\.mv7\.kiv\.tmp)", false}};
    for (const Case &c : cases) {
        planted::ForEach(shared.path(), {c.name}, [&] {
            const std::string free = OwnFiles::FreeName(shared.path() + c.name);
            const std::string name = free.substr(shared.path().size());
            EXPECT_TRUE(std::regex_match(name, std::regex(c.pattern))) << name;
            EXPECT_EQ(OwnFiles::IsFreeWorkingName(name), c.working) << name;
        });
    }
    for (const char *name : {"~$mvkiv.cas", "~$mvkiv_3.cas", "~$mvopen_2.cas", "~$mv.cas", "~$mv12", "~$mv12.", "~$12.mvopen.cas",
                             "~$mv1234.open.cas", "~$mv2024.todo.txt", "~$mv7.kiv.moved.tmp", "~$mv7.kiv.tmp",
                             "~$mv~0123456789abcdef.x.kiv.tmp", "~$mv~0123456789abcdef.", "~$mv~0123456789ABCDEF.open.cas",
                             "~$mv~0123456789abcde.open.cas", "~$mv0123456789abcdef0.open.cas"})
        EXPECT_FALSE(OwnFiles::IsFreeWorkingName(name)) << name;
    EXPECT_TRUE(OwnFiles::IsFreeWorkingName("~$mv~0123456789abcdef.open.cas"));
}

// A hard link to another of this user's files (with fs.protected_hardlinks=0 anyone may make one
// to any file) under a name the program takes, writes or empties is refused like a symbolic link:
// the file it shares its contents with is never written through it.
TEST(OwnFiles, AFileWithASecondNameIsNeitherTakenWrittenNorEmptied)
{
    planted::SharedFolder shared;
    planted::Outside outside;
    const std::string name = shared.path() + "~$mvkiv.lck";
    ASSERT_EQ(::link(outside.Private.c_str(), name.c_str()), 0);
    EXPECT_FALSE(OwnFiles::IsFree(name));
    EXPECT_NE(OwnFiles::FreeName(name), name);
    for (int flags : {O_WRONLY, O_RDWR, O_RDONLY | O_TRUNC, O_WRONLY | O_APPEND})
        EXPECT_EQ(OwnFiles::Open(name, flags), -1) << flags;
    EXPECT_EQ(OwnFiles::Take(name, 0600), -1);
    EXPECT_EQ(OwnFiles::Create(name, 0600), -1);
    for (const char *mode : {"r+b", "wb", "w+b"})
        EXPECT_EQ(OwnFiles::OpenStream(name, mode), nullptr) << mode;
    for (QIODevice::OpenMode mode : {QIODevice::OpenMode(QIODevice::ReadWrite), QIODevice::WriteOnly | QIODevice::Truncate}) {
        QFile file(QString::fromStdString(name));
        EXPECT_FALSE(OwnFiles::OpenQFile(file, mode));
    }
    outside.ExpectUntouched();
    // Read, it is what it holds: nothing is written.
    const int fd = OwnFiles::Open(name, O_RDONLY);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        ::close(fd);
    ::unlink(name.c_str());
}

// A FIFO under the name of a file the user chose (or one a note names) is never waited on: every
// open returns at once and says that it is no regular file.
TEST(OwnFiles, AFifoUnderAChosenFilesNameIsNeverWaitedOn)
{
    planted::SharedFolder shared;
    const std::string name = shared.path() + "lecture.kiv";
    FifoWatchdog fifo(name);
    ASSERT_TRUE(fifo.Made());
    for (int flags : {O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_CREAT | O_TRUNC}) {
        errno = 0;
        EXPECT_EQ(OwnFiles::OpenRegular(name, flags), -1) << flags;
        EXPECT_EQ(errno, ENXIO) << flags;
    }
    // (Opened for writing alone, a FIFO would wait for a reader that no watchdog gives.)
    for (const char *mode : {"rb", "r+b", "w+b"}) {
        FILE *stream = OwnFiles::OpenStream(name, mode);
        EXPECT_EQ(stream, nullptr) << mode;
        if (stream)
            std::fclose(stream);
    }
    for (QIODevice::OpenMode mode : {QIODevice::OpenMode(QIODevice::ReadOnly), QIODevice::ReadWrite | QIODevice::Truncate}) {
        QFile file(QString::fromStdString(name));
        EXPECT_FALSE(OwnFiles::OpenQFile(file, mode));
    }
    EXPECT_FALSE(fifo.Fired()) << "an open waited on the FIFO";
    EXPECT_EQ(OwnFiles::OpenRegular(shared.path(), O_RDONLY), -1);
    EXPECT_EQ(errno, EISDIR);
}

} // namespace

namespace {

// What lies at path: its bytes, or "(none)".
std::string bytesAt(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 ? std::string("(none)") : planted::ReadText(path);
}

} // namespace

// Truncating, renaming, linking and removing go by the folder's descriptor and by what lies
// under the name, checked: a link (to nowhere or to a private file), a FIFO or another user's
// file is neither emptied, moved, given a second name nor removed, and nothing waits on the FIFO.
// A second name of one of this user's files (a hard link, which anyone may make where
// fs.protected_hardlinks=0) is neither emptied nor moved; removing that name alone leaves the
// file's bytes under its other name.
TEST(OwnFiles, TruncateRenameLinkAndRemoveRefuseWhatIsPlanted)
{
    planted::SharedFolder shared;
    const std::string name = shared.path() + "~$mvkiv_1.cas", other = shared.path() + "~$mvkiv_2.cas";
    planted::ForEach(shared.path(), {"~$mvkiv_1.cas"}, [&] {
        EXPECT_FALSE(OwnFiles::Truncate(name, 0));
        EXPECT_FALSE(OwnFiles::Rename(name, other));
        EXPECT_FALSE(OwnFiles::Link(name, other));
        EXPECT_FALSE(OwnFiles::Remove(name));
        EXPECT_EQ(bytesAt(other), "(none)");
    });

    planted::Outside outside;
    ASSERT_EQ(::link(outside.Private.c_str(), name.c_str()), 0);
    EXPECT_FALSE(OwnFiles::Truncate(name, 0));
    EXPECT_FALSE(OwnFiles::Rename(name, other));
    EXPECT_EQ(bytesAt(other), "(none)");
    for (int flags : {O_WRONLY, O_RDWR | O_TRUNC})
        EXPECT_EQ(OwnFiles::Open(name, flags), -1);
    outside.ExpectUntouched();
    EXPECT_TRUE(OwnFiles::Remove(name));
    EXPECT_EQ(bytesAt(name), "(none)");
    outside.ExpectUntouched();

    // This user's own file with one name: each operation takes it.
    std::ofstream(name) << "0123456789";
    EXPECT_TRUE(OwnFiles::Truncate(name, 4));
    EXPECT_EQ(bytesAt(name), "0123");
    ASSERT_TRUE(OwnFiles::Link(name, other));
    EXPECT_FALSE(OwnFiles::Truncate(name, 0)) << "a file with a second name is never emptied";
    EXPECT_TRUE(OwnFiles::Remove(other));
    EXPECT_TRUE(OwnFiles::Rename(name, other));
    EXPECT_EQ(bytesAt(name), "(none)");
    EXPECT_EQ(bytesAt(other), "0123");
    EXPECT_TRUE(OwnFiles::Remove(other));
    EXPECT_EQ(bytesAt(other), "(none)");
}

namespace {

std::vector<std::pair<OwnFiles::TOperation, std::string>> seen;
OwnFiles::TOperation failing = OwnFiles::TOperation::Open;
int failure = 0;

int recordAndFail(OwnFiles::TOperation operation, int, const std::string &name)
{
    seen.emplace_back(operation, name);
    return operation == failing ? failure : 0;
}

} // namespace

// Every operation passes the one seam, where a harness sees it and can make it fail.
TEST(OwnFiles, EveryOperationPassesTheSeamWhichCanFailIt)
{
    planted::SharedFolder shared;
    const std::string name = shared.path() + "~$mvkiv.cas", other = shared.path() + "~$mvkiv.xf";
    using Op = OwnFiles::TOperation;
    seen.clear();
    failure = 0;
    OwnFiles::SetOperationHook(recordAndFail);
    const int fd = OwnFiles::Create(name, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(OwnFiles::Write(fd, "abc", 3), 3);
    EXPECT_EQ(OwnFiles::Sync(fd), 0);
    ::close(fd);
    EXPECT_TRUE(OwnFiles::Truncate(name, 1));
    EXPECT_TRUE(OwnFiles::Rename(name, other));
    EXPECT_TRUE(OwnFiles::Remove(other));
    std::vector<Op> operations; // (the checks before a rename or a removal open the name too)
    for (const auto &entry : seen)
        operations.push_back(entry.first);
    EXPECT_EQ(operations, (std::vector<Op>{Op::Open, Op::Truncate, Op::Write, Op::Sync, Op::Open, Op::Truncate, Op::Open,
                                            Op::Rename, Op::Open, Op::Remove}));

    // A failure the hook gives is the operation's, and nothing is done.
    for (const Op op : {Op::Open, Op::Write, Op::Sync, Op::Truncate, Op::Rename, Op::Remove})
        for (const int error : {EIO, ENOSPC}) {
            SCOPED_TRACE(static_cast<int>(op) * 1000 + error);
            failing = Op::Open;
            failure = 0;
            std::ofstream(name) << "kept";
            failing = op;
            failure = error;
            errno = 0;
            bool failed = false;
            if (op == Op::Open || op == Op::Write || op == Op::Sync) {
                const int file = OwnFiles::Open(name, O_RDWR);
                failed = file < 0 || (op == Op::Write ? OwnFiles::Write(file, "x", 1) < 0 : OwnFiles::Sync(file) != 0);
                const int error0 = errno;
                if (file >= 0)
                    ::close(file);
                errno = error0;
            } else if (op == Op::Truncate) {
                failed = !OwnFiles::Truncate(name, 0);
            } else if (op == Op::Rename) {
                failed = !OwnFiles::Rename(name, other);
            } else {
                failed = !OwnFiles::Remove(name);
            }
            EXPECT_TRUE(failed);
            EXPECT_EQ(errno, error);
            EXPECT_EQ(bytesAt(name), "kept");
            EXPECT_EQ(bytesAt(other), "(none)");
            failure = 0;
            OwnFiles::Remove(name);
        }
    OwnFiles::SetOperationHook(nullptr);
}
