#include "notes/NoteParts.h"
#include "notes/OneLineField.h"
#include "base/Classes.h"
#include "controls/LrRichEdit.h"
#include "fakes/TempDir.h"
#include "notes/NotePartsWriter.h"
#include "platform/Files.h"
#include "recorder/WorkingFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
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

namespace {

// What a rich edit holding text (as HTML, so a picture may be in it) writes as its part.
std::string richEditPart(const QString &html)
{
    TLrRichEdit edit;
    if (!html.isEmpty())
        edit.setHtml(html);
    TMemoryStream rtf;
    edit.Lines.SaveToStream(rtf);
    return std::string(rtf.Data().begin(), rtf.Data().end());
}

} // namespace

// What a document never saved left in its part files counts as typed only when a header field or
// a note holds something: the parts every new document writes (empty fields, today's date) hold
// nothing, a damaged part is taken as holding something.
TEST(NoteParts, OnlyPartsWithSomethingTypedHoldText)
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    const QString pictureHtml = QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString::fromLatin1(png.toBase64()));
    const std::string empty = richEditPart({});
    struct Case {
        const char *name;
        std::optional<std::string> strings, digest, notes; // nothing: no such file
        bool typed;
    };
    const std::vector<Case> cases = {
        {"no part at all", std::nullopt, std::nullopt, std::nullopt, false},
        {"a new document's parts", "\r\n46370\r\n\r\n\r\n", empty, empty, false},
        {"blank lines only", "\r\n46370\r\n\r\n\r\n", richEditPart("<p> </p><p></p>"), empty, false},
        {"empty files", "", "", "", false},
        {"a course", "Physics\r\n46370\r\n\r\n\r\n", empty, empty, true},
        {"a lecturer", "\r\n46370\r\n\r\nDr. Lee\r\n", std::nullopt, std::nullopt, true},
        {"a word in the digest", "\r\n46370\r\n\r\n\r\n", richEditPart("x"), empty, true},
        {"a line in the notes", std::nullopt, std::nullopt, richEditPart("<p>A line</p>"), true},
        {"a picture alone", std::nullopt, std::nullopt, richEditPart(pictureHtml), true},
        {"a damaged header", "Physics\r\n46370\r\n", empty, empty, true},
        {"a note that is no RTF", "\r\n46370\r\n\r\n\r\n", "plain words", empty, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto names = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(dir.path() + "/"));
        const std::optional<std::string> *bytes[] = {&c.strings, &c.digest, &c.notes};
        for (size_t i = 0; i < names.size(); ++i)
            if (*bytes[i]) {
                ASSERT_TRUE(Files::WriteFileAtomically(names[i], **bytes[i]));
            }
        EXPECT_EQ(NotesHoldText(names), c.typed);
    }
    EXPECT_FALSE(NotesHoldText({"", "", ""}));
}

// Sets handed over faster than they are written: they land in their order, a set waiting is
// replaced by a newer one, so the file always ends with the last text and never goes back to an
// older one; Finish returns only once the last set is written.
TEST(NotePartsWriter, NewerTextNeverGivesWayToOlder)
{
    TempDir dir;
    const std::string path = dir.file("~$mvkiv_Notes_0.rtf");
    std::mutex mutex;
    std::vector<int> landed; // the number of each text, as it reached the file
    int results = 0;
    NotePartsWriter writer(
        [&](const NotePartsWriter::TResult &result) {
            EXPECT_EQ(result.Error, 0);
            std::lock_guard lock(mutex);
            ++results;
        },
        [&](const std::string &file, const std::string &bytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // a busy disk
            if (!WriteChangedPart(file, bytes))
                return false;
            std::lock_guard lock(mutex);
            landed.push_back(std::stoi(bytes));
            return true;
        });
    constexpr int texts = 200;
    for (int n = 1; n <= texts; ++n)
        writer.Write({{path, std::to_string(n)}});
    writer.Finish();
    EXPECT_EQ(ReadPartFile(path), std::to_string(texts));
    std::lock_guard lock(mutex);
    ASSERT_FALSE(landed.empty());
    EXPECT_EQ(landed.back(), texts);
    EXPECT_TRUE(std::is_sorted(landed.begin(), landed.end())) << "an older text landed after a newer one";
    EXPECT_LT(landed.size(), size_t(texts)) << "sets that waited were not replaced";
    EXPECT_EQ(results, static_cast<int>(landed.size()));
}

// A part that cannot be written is reported with its path and reason; the other parts of the set
// are still written, and a writer destroyed with a set waiting writes it first.
TEST(NotePartsWriter, AFailedPartIsReportedAndTheRestWritten)
{
    TempDir dir;
    const std::string missing = dir.file("no folder/part.rtf"), good = dir.file("part.rtf");
    std::vector<NotePartsWriter::TResult> results;
    std::mutex mutex;
    {
        NotePartsWriter writer([&](const NotePartsWriter::TResult &result) {
            std::lock_guard lock(mutex);
            results.push_back(result);
        });
        writer.Write({{missing, "a"}, {good, "b"}});
        writer.Finish();
        writer.Write({{good, "c"}});
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Error, ENOENT);
    EXPECT_EQ(results[0].Path, missing);
    EXPECT_EQ(results[1].Error, 0);
    EXPECT_EQ(ReadPartFile(good), "c");
}
