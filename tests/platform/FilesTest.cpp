// The real file-system backend and the atomic write, on real (small) disks.
#include "platform/Files.h"
#include "fakes/PlantedNames.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {
// A file that cannot be opened gives a text no test writes, so a failed comparison tells a lost
// file from an empty one.
std::string contents(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<unreadable>");
}
} // namespace

// Both halves write over an existing file: a longer text must replace the shorter one whole, and a
// write that fails must leave the earlier text readable under the same name.
TEST(Files, AtomicWriteReplacesWholeOrLeavesTheOldFileAndNoLeftovers)
{
    TempDir dir;
    const std::string path = dir.file("notes.rtf");
    ASSERT_TRUE(Files::WriteFileAtomically(path, "first"));
    ASSERT_TRUE(Files::WriteFileAtomically(path, "second, longer"));
    EXPECT_EQ(contents(path), "second, longer");
    // Cleared first, so that the ENOENT checked below can only come from this call.
    errno = 0;
    EXPECT_FALSE(Files::WriteFileAtomically(dir.file("no/such/folder/x"), "y"));
    EXPECT_EQ(errno, ENOENT);

    SmallDisk disk("64k");
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    const std::string kept = disk.file("settings");
    ASSERT_TRUE(Files::WriteFileAtomically(kept, "the last good copy"));
    errno = 0;
    // 256 * 1024 is 262144 bytes, four times the 65536 of the disk, so the write has to run out of
    // space however little the old copy takes.
    EXPECT_FALSE(Files::WriteFileAtomically(kept, std::string(256 * 1024, 'x')));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(contents(kept), "the last good copy");
    // The listing catches a half-written temporary, which would show up as a second name beside
    // the kept file.
    EXPECT_EQ(QDir(QString::fromStdString(disk.path())).entryList(QDir::Files), QStringList{"settings"});
}

// Whatever lies under the temporary's first choice of name in a folder others may write (a
// neighbour's link, FIFO or file, or a folder) neither stops the write nor is touched by it.
TEST(Files, AtomicWriteGoesAroundWhatLiesUnderItsTemporaryName)
{
    planted::SharedFolder shared;
    const std::string path = shared.path() + "notes.rtf";
    // Spelled out as path, ".tmp~" and the process id; the name planted below has to match it, or
    // nothing would stand in the way of the write.
    const std::string temp = path + ".tmp~" + std::to_string(::getpid());
    int writes = 0;
    planted::ForEach(shared.path(), {"notes.rtf.tmp~" + std::to_string(::getpid())}, [&] {
        // The count gives each round its own text, so a write that did nothing cannot pass on what
        // the round before left.
        const std::string text = "version " + std::to_string(++writes);
        EXPECT_TRUE(Files::WriteFileAtomically(path, text)) << std::strerror(errno);
        EXPECT_EQ(contents(path), text);
    });
    // Guards the loop itself: had the helper run the body less than three times, the checks inside
    // would prove little.
    EXPECT_GE(writes, 3);
    ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
    EXPECT_TRUE(Files::WriteFileAtomically(path, "beside a folder")) << std::strerror(errno);
    EXPECT_EQ(contents(path), "beside a folder");
    ::rmdir(temp.c_str());
    // Only the file itself is left: no temporary stays behind.
    EXPECT_EQ(QDir(QString::fromStdString(shared.path())).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList{"notes.rtf"});
}

TEST(Files, FreeSpaceAndReadOnlyAnswerForPathsThatDoNotExistYet)
{
    SmallDisk disk("64k");
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    const std::string future = disk.file("not/yet/made.kiv");
    // Neither "not" nor "yet" exists on the disk, so the answer has to come from a folder further
    // up that does.
    const int64_t free = Files::FreeSpace(future);
    EXPECT_GT(free, 0);
    // The upper bound shows that the small disk was asked: a larger file system around it would
    // normally report more than 65536 bytes.
    EXPECT_LE(free, 64 * 1024);
    EXPECT_FALSE(Files::IsReadOnlyLocation(future));
    EXPECT_FALSE(Files::IsReadOnlyLocation(disk.path()));
    // A remount changes the flags of the mount already there, so the same paths asked about above
    // must now give the opposite answer.
    ASSERT_EQ(::mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_TRUE(Files::IsReadOnlyLocation(future));
    EXPECT_TRUE(Files::IsReadOnlyLocation(disk.path() + "/"));
    // The counter-check: a folder off the remounted disk is still writable, so the answer is not
    // simply true for everything.
    EXPECT_FALSE(Files::IsReadOnlyLocation(QDir::tempPath().toStdString()));
}
