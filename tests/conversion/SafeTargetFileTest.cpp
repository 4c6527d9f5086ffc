// A file written beside its target: it replaces the target only on commit, keeps the replaced
// file's permissions, and leaves nothing behind when discarded.
#include "WavFixtures.h"
#include "conversion/SafeTargetFile.h"
#include "fakes/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using wav::Bytes;
using wav::ReadFile;
using wav::WriteFile;

namespace {

const Bytes Old{'o', 'l', 'd'}, New{'n', 'e', 'w'};

mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

TEST(SafeTargetFile, ReplacesOnlyOnCommitAndKeepsPermissions)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const struct {
        bool existing;
        mode_t oldMode, commitMode, expected;
        bool commit;
    } cases[] = {
        {false, 0, 0, 0666 & ~mask, true},   // a new file: the usual permissions
        {true, 0600, 0, 0600, true},         // a replaced file keeps its own
        {true, 0644, 0755, 0755, true},      // an executable is made executable
        {true, 0644, 0, 0644, false},        // discarded: the old file stays as it was
    };
    for (const auto &k : cases) {
        TempDir dir;
        const std::string target = dir.file("out.wav");
        if (k.existing) {
            WriteFile(target, Old);
            ::chmod(target.c_str(), k.oldMode);
        }
        {
            TSafeTargetFile file(target);
            ASSERT_TRUE(file.Open());
            EXPECT_EQ(file.File().write("new", 3), 3);
            EXPECT_EQ(ReadFile(target), k.existing ? Old : Bytes());
            if (k.commit) {
                EXPECT_TRUE(file.Commit(k.commitMode));
            }
        }
        EXPECT_EQ(ReadFile(target), k.commit ? New : Old);
        EXPECT_EQ(ModeOf(target), k.expected);
        EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(SafeTargetFile, ATargetInAMissingFolderOrMadeReadOnlyCannotBeOpened)
{
    TempDir dir;
    TSafeTargetFile missing(dir.file("missing/out.wav"));
    EXPECT_FALSE(missing.Open());
    // Read-only for everybody, the superuser included: the old file stays as it was.
    const std::string target = dir.file("kept.wav");
    WriteFile(target, Old);
    ::chmod(target.c_str(), 0444);
    TSafeTargetFile readOnly(target);
    EXPECT_FALSE(readOnly.Open());
    EXPECT_EQ(ReadFile(target), Old);
}

// An export killed earlier left its partial file in the folder: the next one removes it, and
// its own partial file is held while written, so no clean-up takes it.
TEST(SafeTargetFile, ANewWriteRemovesStalePartialFilesAndHoldsItsOwn)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string stale = folder + ".Section_2.wav.1234567.part";
    {
        QFile f(QString::fromStdString(stale));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1 << 20, 'x'));
    }
    TSafeTargetFile target(folder + "Section_1.wav");
    ASSERT_TRUE(target.Open());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(stale)));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(target.TempName())));
    TSafeTargetFile other(folder + "Section_3.wav");
    ASSERT_TRUE(other.Open());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(target.TempName()))) << "a file being written was taken";
    target.File().write("data");
    EXPECT_TRUE(target.Commit());
}
