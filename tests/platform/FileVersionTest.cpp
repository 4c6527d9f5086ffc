// A file's version: what changes only its status keeps it, what changes its bytes does not, even
// with the size and the modification time put back.
#include "platform/FileVersion.h"
#include "fakes/FileClock.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <utility>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

} // namespace

// Small files are read at once, large ones on a thread of their own: both behave alike.
class FileVersionOfSize : public testing::TestWithParam<size_t> {};

TEST_P(FileVersionOfSize, OnlyTheBytesDecideWhenTheStatusAloneMoved)
{
    const std::string bytes = std::string("the lecture's bytes") + std::string(GetParam(), 'x');
    const auto write = [&bytes](const std::string &path, const std::string &) { writeFile(path, bytes); };
    TempDir dir;
    const std::string path = dir.file("lecture.kiv");
    bool unsupported = false; // a change this file system cannot make
    const struct {
        const char *change;
        bool same;
        std::function<void()> make;
    } cases[] = {
        {"nothing", true, [] {}},
        {"chmod", true, [&] { ASSERT_EQ(::chmod(path.c_str(), 0640), 0); }},
        {"a new hard link", true, [&] { ASSERT_EQ(::link(path.c_str(), dir.file("link").c_str()), 0); }},
        {"an extended attribute", true,
         [&] {
             unsupported = ::setxattr(path.c_str(), "user.indexed", "1", 1, 0) != 0;
         }},
        {"one byte, times put back", false,
         [&] {
             struct stat st {};
             ASSERT_EQ(::stat(path.c_str(), &st), 0);
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "X", 1, 3), 1);
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::futimens(fd, times), 0);
             ::close(fd);
         }},
        {"the same bytes written again", false, [&] { write(path, "the lecture's bytes"); }},
        {"replaced by a copy", false,
         [&] {
             write(dir.file("copy"), "the lecture's bytes");
             ASSERT_EQ(::rename(dir.file("copy").c_str(), path.c_str()), 0);
         }},
    };
    // The change comes after the checksum was taken, or while a large file is still being read
    // for it (right after an open or a save).
    for (const bool whileRead : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.change) + (whileRead ? ", while the checksum is taken" : ""));
            ::unlink(dir.file("link").c_str());
            write(path, "the lecture's bytes");
            const std::optional<FileVersion> known = FileVersion::Of(path);
            ASSERT_TRUE(known);
            if (!whileRead) {
                EXPECT_FALSE(known->Checksum().empty());
            }
            struct timespec changed {};
            changed.tv_sec = known->Stamp.ChangeSeconds;
            changed.tv_nsec = known->Stamp.ChangeNanoseconds;
            WaitForTheFileClockAfter(changed);
            c.make();
            if (std::exchange(unsupported, false))
                continue;
            EXPECT_EQ(known->StillAt(path), c.same);
        }
    ::unlink(path.c_str());
    EXPECT_FALSE(FileVersion::Of(path));
}

INSTANTIATE_TEST_SUITE_P(FileVersion, FileVersionOfSize, testing::Values(size_t(0), size_t(17) << 20));

// A FIFO under the name is never waited on: it has a stamp, but no checksum of bytes.
TEST(FileVersion, AFifoIsNotRead)
{
    TempDir dir;
    const std::string path = dir.file("lecture.kiv");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::optional<FileVersion> version = FileVersion::Of(path);
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->Checksum().empty());
    EXPECT_TRUE(version->StillAt(path));
}
