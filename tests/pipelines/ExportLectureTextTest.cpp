// The text export: a saved lecture file's header fields, digest and notes as one RTF file.
#include "conversion/pipelines/ExportLectureText.h"

#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"
#include "conversion/OggTestSupport.h"
#include "conversion/pipelines/ExportJobs.h"
#include "fakes/TempDir.h"
#include "recorder/LectureFile.h"

#include <gtest/gtest.h>

#include <QTextBlock>

namespace {

using namespace oggtest;

// A lecture file: some audio, the three parts, the trailer.
void WriteLecture(const std::string &path, const TLectureStrings &strings, const std::string &digest, const std::string &notes)
{
    std::string bytes(1000, '\x80');
    TLectureFileTrailer trailer;
    trailer.StringsOffset = static_cast<uint32_t>(bytes.size());
    bytes += FormatStringsPart(strings);
    trailer.DigestOffset = static_cast<uint32_t>(bytes.size());
    bytes += digest;
    trailer.NotesOffset = static_cast<uint32_t>(bytes.size());
    bytes += notes;
    uint8_t tail[TRAILER_SIZE];
    EncodeTrailer(trailer, tail);
    bytes.append(reinterpret_cast<const char *>(tail), TRAILER_SIZE);
    WriteAll(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<QString> Lines(TLrCustomRichEdit &edit)
{
    std::vector<QString> lines;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text());
    return lines;
}

TEST(ExportLectureText, HeaderDigestAndNotesInOrderWithBoldHeadings)
{
    TempDir dir;
    WriteLecture(dir.file("Optics.kiv"), {"Physics", 0, "Lenses", "Dr. Jones"}, "{\\rtf1\\ansi Focal {\\b length}\\par}",
                 "{\\rtf1\\ansi Bring a ruler.\\par}");
    ASSERT_TRUE(ExportLectureText::Write(dir.file("Optics.kiv"), dir.file("notes.rtf")));
    const std::vector<uint8_t> rtf = ReadAll(dir.file("notes.rtf"));
    ASSERT_GT(rtf.size(), 6u);
    EXPECT_EQ(std::string(rtf.begin(), rtf.begin() + 6), "{\\rtf1");

    // The written file reads back as the composed text.
    TLrRichEdit edit;
    edit.Lines.LoadFromFile(dir.file("notes.rtf"));
    std::vector<QString> lines = Lines(edit);
    while (!lines.empty() && lines.back().isEmpty())
        lines.pop_back();
    EXPECT_EQ(lines, (std::vector<QString> {"Course: Physics", "Subject: Lenses", "Lecturer: Dr. Jones", "", "Digest: Focal length",
                                            "", "Notes: Bring a ruler."}));
    const QTextBlock course = edit.document()->begin();
    EXPECT_EQ(course.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // No date line without a lecture date; no temporary file left.
    EXPECT_FALSE(FileExists(ExportJobs::PartName(dir.file("notes.rtf"))));
}

TEST(ExportLectureText, DateLineOnlyWithADateAndNothingFromAFileWithoutTrailer)
{
    TempDir dir;
    WriteLecture(dir.file("a.kiv"), {"C", 39146, "S", "L"}, "", "");
    TLrRichEdit edit;
    ExportLectureText::Compose(dir.file("a.kiv"), edit);
    const std::vector<QString> lines = Lines(edit);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(lines[3].startsWith("Date: ")) << lines[3].toStdString();

    WriteAll(dir.file("plain.kiv"), std::vector<uint8_t>(100, 'x'));
    TLrRichEdit empty;
    ExportLectureText::Compose(dir.file("plain.kiv"), empty);
    EXPECT_TRUE(empty.document()->isEmpty());
}

} // namespace

// A lecture file whose text cannot be read (here its trailer points past its end) gives no text
// file and says why, instead of a text file without the notes.
TEST(ExportLectureText, AnUnreadableLectureFileWritesNothingAndSaysWhy)
{
    TempDir dir;
    WriteLecture(dir.file("Optics.kiv"), {"Physics", 0, "Lenses", "Dr. Jones"}, "{\\rtf1 digest}", "{\\rtf1 notes}");
    std::vector<uint8_t> bytes = ReadAll(dir.file("Optics.kiv"));
    bytes.erase(bytes.begin(), bytes.begin() + 900); // the parts now lie beyond where the trailer says
    WriteAll(dir.file("Optics.kiv"), bytes);
    std::string error;
    EXPECT_FALSE(ExportLectureText::Write(dir.file("Optics.kiv"), dir.file("notes.rtf"), &error));
    EXPECT_FALSE(FileExists(dir.file("notes.rtf")));
    EXPECT_NE(error.find("Optics.kiv"), std::string::npos) << error;
}
