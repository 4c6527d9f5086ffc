#include "notes/NoteParts.h"
#include "fakes/TempDir.h"
#include "platform/Files.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

TEST(NoteParts, NamesFollowTheBaseName)
{
    const auto names = NotePartNames("/w/~$mvkiv.rtf", 0);
    EXPECT_EQ(names.Strings, "/w/~$mvkiv_Strings_0.rtf");
    EXPECT_EQ(names.Digest, "/w/~$mvkiv_Digest_0.rtf");
    EXPECT_EQ(names.Notes, "/w/~$mvkiv_Notes_0.rtf");
    EXPECT_EQ(NotePartNames("/a.b/base", 3).Notes, "/a.b/base_Notes_3");
}

TEST(NoteParts, StringsPartHoldsFourCrLfLines)
{
    EXPECT_EQ(StringsPartBytes("", 36526, "", ""), "\r\n36526\r\n\r\n\r\n");
    const auto part = ParseStringsPart(StringsPartBytes("Physics", 36526, "Waves", "Dr. Lee"));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Course, "Physics");
    EXPECT_EQ(part->LectureDate.value(), 36526);
    EXPECT_EQ(part->Subject, "Waves");
    EXPECT_EQ(part->Lecturer, "Dr. Lee");
    // LF and CR end lines too; the empty header is four lines.
    EXPECT_TRUE(ParseStringsPart("a\n1\rb\nc\n"));
    EXPECT_TRUE(ParseStringsPart("\r\n36526\r\n\r\n\r\n"));
    for (const char *bad : {"a\r\n1\r\nb\r\n", "a\r\n1\r\nb\r\nc\r\nd\r\n", ""})
        EXPECT_FALSE(ParseStringsPart(bad)) << bad;
    EXPECT_FALSE(ParseStringsPart("a\r\nnot a day\r\nb\r\nc\r\n")->LectureDate);
}

TEST(NoteParts, MoveKeepsTheSourceUntilTheTargetHoldsIt)
{
    TempDir dir;
    const std::string from = dir.file("a.rtf"), to = dir.file("b.rtf");
    ASSERT_TRUE(Files::WriteFileAtomically(from, "{\\rtf1 x}"));
    EXPECT_TRUE(WorkingFiles::MoveFileVerified(from, to));
    EXPECT_FALSE(ReadPartFile(from));
    EXPECT_EQ(ReadPartFile(to).value(), "{\\rtf1 x}");
    // A target folder that does not exist: the move fails and the source stays.
    EXPECT_FALSE(WorkingFiles::MoveFileVerified(to, dir.file("missing/c.rtf")));
    EXPECT_EQ(ReadPartFile(to).value(), "{\\rtf1 x}");
    EXPECT_EQ(NotesSize({to, dir.file("none"), from}), 9);
}
