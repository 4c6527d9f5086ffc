// The program's own files in folders others may write: whatever is planted under their names is
// neither followed, read, written, emptied nor waited on, and a free name beside it is taken.
#include "platform/OwnFiles.h"

#include "fakes/PlantedNames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <fcntl.h>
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

} // namespace
