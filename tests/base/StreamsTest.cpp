#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

TEST(Streams, FailuresCarryTheLibraryTexts)
{
    TempDir dir;
    const std::string missing = dir.file("missing.bin");
    try {
        TFileStream s(missing, fmOpenRead);
        FAIL();
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
    try {
        TFileStream s(dir.file("no/such/folder.bin"), fmCreate);
        FAIL();
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + dir.file("no/such/folder.bin"));
    }
    TFileStream s(dir.file("x.bin"), fmCreate);
    s.WriteBuffer("abc", 3);
    s.SetPosition(1);
    char buffer[8];
    EXPECT_THROW(s.ReadBuffer(buffer, 5), EReadError);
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
