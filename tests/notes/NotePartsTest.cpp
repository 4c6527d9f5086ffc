#include "notes/NoteParts.h"
#include "notes/OneLineField.h"
#include "fakes/TempDir.h"
#include "platform/Files.h"
#include "recorder/WorkingFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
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
    for (const char *bad : {"a\r\n1\r\nb\r\n", "a\n\n", ""})
        EXPECT_FALSE(ParseStringsPart(bad)) << bad;
    EXPECT_FALSE(ParseStringsPart("a\r\nnot a day\r\nb\r\nc\r\n")->LectureDate);
}

// A header part with more than four lines (a field that held a line break, as earlier versions
// wrote it) keeps its fields: the day is the first number after the course, the last line is the
// lecturer, and the lines of one field are joined by blanks.
TEST(NoteParts, AStringsPartOfMoreLinesKeepsWhatItCan)
{
    const struct {
        const char *bytes;
        const char *course, *subject, *lecturer;
        std::optional<int32_t> date;
    } cases[] = {
        {"Math\r\nII\r\n46000\r\nWaves\r\nDr. Lee\r\n", "Math II", "Waves", "Dr. Lee", 46000},
        {"Math\r\n46000\r\nWaves\r\nand\r\nsound\r\nDr. Lee\r\n", "Math", "Waves and sound", "Dr. Lee", 46000},
        {"A\r\nB\r\n46000\r\nC\r\nD\r\nE\r\n", "A B", "C D", "E", 46000},
        {"a\r\n1\r\nb\r\nc\r\nd\r\n", "a", "b c", "d", 1},
        // No day anywhere: the second line stands for it, as in a part of four lines.
        {"a\r\nx\r\nb\r\nc\r\nd\r\n", "a", "b c", "d", std::nullopt},
        // A number among the subject's lines is no day: the day comes before it.
        {"a\r\n46000\r\n12\r\nb\r\nc\r\n", "a", "12 b", "c", 46000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto part = ParseStringsPart(c.bytes);
        ASSERT_TRUE(part);
        EXPECT_EQ(part->Course, c.course);
        EXPECT_EQ(part->Subject, c.subject);
        EXPECT_EQ(part->Lecturer, c.lecturer);
        EXPECT_EQ(part->LectureDate, c.date);
    }
}

// A line break in a header field becomes a blank, the caret staying where it was in the text.
TEST(NoteParts, AHeaderFieldHoldsOneLine)
{
    const struct {
        QString text, line;
        int position, moved;
    } cases[] = {
        {"Math\r\nII", "Math II", 8, 7},
        {"a\nb\rc", "a b c", 5, 5},
        {"a\r\n\r\nb", "a  b", 6, 4},
        {QString("a") + QChar::LineSeparator + "b" + QChar::ParagraphSeparator + "c" + QChar(0x85) + "d\v\fe",
         "a b c d  e", 1, 1},
        {"no break\tat all", "no break\tat all", 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        int position = c.position;
        EXPECT_EQ(OneLineText(c.text, &position), c.line);
        EXPECT_EQ(position, c.moved);
    }
    // In the field: a paste and a text set both arrive as one line.
    QLineEdit edit;
    KeepOneLine(&edit);
    QGuiApplication::clipboard()->setText(QStringLiteral("Physics\r\nfor beginners\n"));
    edit.paste();
    EXPECT_EQ(edit.text(), "Physics for beginners ");
    edit.insert(QStringLiteral("\nII"));
    EXPECT_EQ(edit.text(), "Physics for beginners  II");
    edit.setText(QStringLiteral("a\rb"));
    EXPECT_EQ(edit.text(), "a b");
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
