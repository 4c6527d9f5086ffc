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
