#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(Streams, FailuresCarryTheLibraryTexts)
{
    TempDir dir;
    const std::string missing = dir.file("missing.bin");
    try {
        TFileStream s(missing, fmOpenRead);
        FAIL();
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + missing + ". The system says: No such file or directory.");
    }
    try {
        TFileStream s(dir.file("no/such/folder.bin"), fmCreate);
        FAIL();
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + dir.file("no/such/folder.bin") + ". The system says: No such file or directory.");
    }
    TFileStream s(dir.file("x.bin"), fmCreate);
    s.WriteBuffer("abc", 3);
    s.SetPosition(1);
    char buffer[8];
    EXPECT_THROW(s.ReadBuffer(buffer, 5), EReadError);
    // A write the system refuses names the file and gives the system's reason.
    TFileStream readOnly(dir.file("x.bin"), fmOpenRead);
    try {
        readOnly.WriteBuffer("abc", 3);
        FAIL();
    } catch (const EWriteError &e) {
        EXPECT_EQ(e.Message(), "Stream write error (" + dir.file("x.bin") + "). The system says: Bad file descriptor.");
    }
}

TEST(Streams, PositionsBeyond4GiBAreKept)
{
    TempDir dir;
    TFileStream s(dir.file("big.bin"), fmCreate);
    const int64_t far = (int64_t(5) << 30) + 3;
    s.SetSize(far + 1);
    EXPECT_EQ(s.GetSize(), far + 1);
    s.SetPosition(far);
    s.WriteBuffer("z", 1);
    EXPECT_EQ(s.GetPosition(), far + 1);
}

TEST(StringList, TextFilesUseCrLfAndReadAnyLineEnd)
{
    TempDir dir;
    TStringList list;
    list.SetText("one\r\ntwo\nthree\rfour");
    ASSERT_EQ(list.Count(), 4);
    list.SaveToFile(dir.file("l.txt"));
    TMemoryStream m;
    m.LoadFromFile(dir.file("l.txt"));
    EXPECT_EQ(std::string(m.Data().begin(), m.Data().end()), "one\r\ntwo\r\nthree\r\nfour\r\n");
    TStringList back;
    back.LoadFromFile(dir.file("l.txt"));
    EXPECT_EQ(back.Items(), list.Items());
    EXPECT_EQ(back.IndexOf("TWO"), 1);
}

// The working files ("~$..." names) may lie in a folder other users can write: they are made
// readable by their user only, and a symbolic link, another user's file or anything but a
// regular file in their place is refused, for reading as for writing, and left as it was.
// Other files keep the usual mode.
TEST(Streams, WorkingFilesArePrivateAndNeverFollowALinkOrTakeAnotherUsersFile)
{
    TempDir dir;
    const auto modeOf = [](const std::string &path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    const auto write = [](const std::string &path, const std::string &bytes) {
        TFileStream s(path, fmCreate);
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    };
    const mode_t mask = ::umask(022);
    write(dir.file("~$mvkiv.cas"), "audio");
    EXPECT_EQ(modeOf(dir.file("~$mvkiv.cas")), 0600u);
    write(dir.file("lecture.kiv"), "doc");
    EXPECT_EQ(modeOf(dir.file("lecture.kiv")), 0644u);
    // A working file of this user left with a wider mode is made private when it is written.
    ::chmod(dir.file("~$mvkiv.cas").c_str(), 0644);
    write(dir.file("~$mvkiv.cas"), "new");
    EXPECT_EQ(modeOf(dir.file("~$mvkiv.cas")), 0600u);
    ::chmod(dir.file("~$mvkiv.cas").c_str(), 0644);
    TFileStream(dir.file("~$mvkiv.cas"), fmOpenReadWrite);
    EXPECT_EQ(modeOf(dir.file("~$mvkiv.cas")), 0600u);

    const std::string victim = dir.file("victim.txt");
    write(victim, "keep me");
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("~$mvkiv.ins").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("~$mvkiv.jnl").c_str(), 0600), 0);
    std::vector<std::string> refused{dir.file("~$mvkiv.ins"), dir.file("~$mvkiv.jnl")};
    if (::geteuid() == 0) {
        // Only the superuser can give a file to another user here.
        write(dir.file("~$mvkiv.xf"), "theirs");
        ASSERT_EQ(::chown(dir.file("~$mvkiv.xf").c_str(), 65534, 65534), 0);
        refused.push_back(dir.file("~$mvkiv.xf"));
    }
    for (const std::string &path : refused) {
        SCOPED_TRACE(path);
        EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
        EXPECT_THROW(TFileStream(path, fmOpenReadWrite), EFOpenError);
        EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone), EFOpenError);
    }
    ::umask(mask);
    TMemoryStream m;
    m.LoadFromFile(victim);
    EXPECT_EQ(std::string(m.Data().begin(), m.Data().end()), "keep me");
    EXPECT_EQ(modeOf(victim), 0644u);
    if (::geteuid() == 0) {
        struct stat st {};
        ASSERT_EQ(::lstat(dir.file("~$mvkiv.xf").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_size, 6);
    }
}
