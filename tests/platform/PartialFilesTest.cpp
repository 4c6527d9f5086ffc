// Partial files left by a killed save or export: those of the program's own naming that no writer
// holds are removed; a file being written, and every other file, stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "platform/PartialFiles.h"

namespace {

void put(const std::string &path, size_t size = 4096)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes(size, 'a');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace

TEST(PartialFiles, OnlyTheProgramsOwnNamesAreTaken)
{
    for (const char *name : {"~$~0123456789abcdef.Lecture.kiv.tmp", "~$~fedcba9876543210.My lecture (2).kiv.tmp",
                             ".Section_1.wav.3120498273.part", ".~Lecture.ogg.part", ".~Lecture.txt.part"})
        EXPECT_TRUE(PartialFiles::IsPartialName(name)) << name;
    // Names a person gives files of their own, however like a partial file's they look.
    for (const char *name : {"Lecture.kiv", "~$Lecture.kiv", "~$mvkiv.cas", "~$Lecture.kiv.moved.tmp", "download.part",
                             ".download.part", ".Section_1.wav.part", ".Section.wav.12a.part", "~$.kiv.tmp", ".~.part",
                             "x.kiv.tmp", "~$Lecture.kiv.tmp", "~$my-notes.kiv.tmp", "~$1234.Lecture.kiv.tmp",
                             "~$~0123456789ABCDEF.Lecture.kiv.tmp", "~$~0123456789abcde.Lecture.kiv.tmp",
                             "~$~0123456789abcdef..kiv.tmp", "~$~0123456789abcdef.Lecture.kiv.moved.tmp"})
        EXPECT_FALSE(PartialFiles::IsPartialName(name)) << name;
    // A save's partial file is named so.
    const std::string save = PartialFiles::SaveName("/lectures/Lecture.kiv");
    EXPECT_EQ(save.rfind("/lectures/", 0), 0u);
    EXPECT_TRUE(PartialFiles::IsPartialName(save.substr(10))) << save;
}

TEST(PartialFiles, StaleOnesGoHeldOnesStay)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::vector<std::string> stale = {folder + "~$~0123456789abcdef.Lecture.kiv.tmp", folder + ".Lecture.wav.77.part",
                                            folder + ".~Lecture.ogg.part"};
    const std::vector<std::string> kept = {folder + "Lecture.kiv", folder + "download.part", folder + "~$mvkiv.cas",
                                           folder + "~$Lecture.kiv.moved.tmp", folder + "~$my-notes.kiv.tmp"};
    for (const auto &f : stale)
        put(f, 1 << 20);
    for (const auto &f : kept)
        put(f);
    // Written by another process that holds its lock.
    const std::string busy = folder + "~$~00000000000000ff.Other.kiv.tmp";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        PartialFiles::Lock lock(busy);
        char c = lock.Held() ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // A symbolic link under such a name is no partial file of ours.
    ASSERT_EQ(::symlink("Lecture.kiv", (folder + "~$~00000000000000aa.Link.kiv.tmp").c_str()), 0);

    EXPECT_EQ(PartialFiles::RemoveStale(folder), 3);
    for (const auto &f : stale)
        EXPECT_FALSE(FileExists(f)) << f;
    for (const auto &f : kept)
        EXPECT_TRUE(FileExists(f)) << f;
    EXPECT_TRUE(FileExists(busy));
    EXPECT_TRUE(FileExists(folder + "Lecture.kiv"));

    // Once its writer is gone (killed), it is stale too.
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(PartialFiles::RemoveStale(folder), 1);
    EXPECT_FALSE(FileExists(busy));
    ::close(ready[0]);
    ::close(ready[1]);
}
