// Names and texts of an audio export.
#include "conversion/pipelines/ExportJobs.h"

#include "recorder/SectionDirectory.h"

#include <gtest/gtest.h>

namespace {

// The section count matters only for ALL. There the number goes in before the extension, counts
// from 1 and is padded with zeros to three digits.
TEST(ExportJobs, OneFilePerSectionIsNumberedWithThreeDigitsAtLeast)
{
    EXPECT_EQ(ExportJobs::FileNames("/out/talk.wav", TExportScope::MSG, 3), std::vector<std::string> {"/out/talk.wav"});
    EXPECT_EQ(ExportJobs::FileNames("/out/talk.wav", TExportScope::CST, 3), std::vector<std::string> {"/out/talk.wav"});
    EXPECT_EQ(ExportJobs::FileNames("/out/talk.wav", TExportScope::ALL, 3),
              (std::vector<std::string> {"/out/talk001.wav", "/out/talk002.wav", "/out/talk003.wav"}));
    // A count of 120 crosses the point where padding stops: index 98 is section 99 and needs a
    // zero (x099), while index 99 is section 100 and fills the three digits by itself.
    const auto many = ExportJobs::FileNames("/out/x.ogg", TExportScope::ALL, 120);
    ASSERT_EQ(many.size(), 120u);
    EXPECT_EQ(many[98], "/out/x099.ogg");
    EXPECT_EQ(many[99], "/out/x100.ogg");
    EXPECT_EQ(many[119], "/out/x120.ogg");
    // A dot in a folder name is no extension.
    EXPECT_EQ(ExportJobs::FileNames("/out.d/talk", TExportScope::ALL, 1), std::vector<std::string> {"/out.d/talk001"});
}

TEST(ExportJobs, CompletionListShowsTwentyTwoNamesThenTheLast)
{
    // The text file is listed before the audio files, every name appears without its folder, and
    // the last one has no comma after it.
    EXPECT_EQ(ExportJobs::CompletionList("/docs/notes.rtf", {"/out/a001.ogg", "/out/a002.ogg"}),
              "Export Done! Files:\r\n  notes.rtf,\r\n  a001.ogg,\r\n  a002.ogg\r\ncreated!");
    // Of 120 names, 1 to 22 are listed, the dots stand for 23 to 119, and x120.ogg closes the
    // list.
    const auto files = ExportJobs::FileNames("/out/x.ogg", TExportScope::ALL, 120);
    std::string expected = "Export Done! Files:\r\n";
    // Cutting the five characters of "/out/" turns "/out/x001.ogg" into "x001.ogg", the form the
    // list shows.
    for (int n = 1; n <= 22; ++n)
        expected += "  " + files[static_cast<size_t>(n - 1)].substr(5) + ",\r\n";
    expected += "  ...\r\n  x120.ogg\r\ncreated!";
    EXPECT_EQ(ExportJobs::CompletionList("", files), expected);
    // Twenty-three still fit.
    const auto fit = ExportJobs::FileNames("/out/x.ogg", TExportScope::ALL, 23);
    // The 22 listed names and the last one already make 23, so no name is left out for the dots to
    // stand for.
    EXPECT_EQ(ExportJobs::CompletionList("", fit).find("..."), std::string::npos);
}

TEST(ExportJobs, OverwriteQuestionNamesTheFullPaths)
{
    // One file takes the singular heading, two take the plural. The question mark directly follows
    // the last path, before the line break.
    EXPECT_EQ(ExportJobs::OverwriteQuestion({"/out/a.wav"}), "Overwrite Existing File:\r\n  /out/a.wav?\r\n");
    EXPECT_EQ(ExportJobs::OverwriteQuestion({"/out/a.wav", "/out/b.wav"}),
              "Overwrite Existing Files:\r\n  /out/a.wav,\r\n  /out/b.wav?\r\n");
}

TEST(ExportJobs, SectionTitleIsTheGivenNameElseTheDocumentsWithTheNumber)
{
    // The title is a string of numbered fields split by "|", and the name is field 3. A usable
    // name is returned alone, without the section number.
    EXPECT_EQ(ExportJobs::SectionTitle("1%05.03.2007|2%09:04:02|3%Intro to Optics", "/d/Physics 3.kiv", 1),
              "Intro to Optics");
    // Four ways to have no usable name: field 3 is empty, says "Untitled", holds only blanks or is
    // missing. Each falls back to the document's file name without folder and extension, plus the
    // number passed in, here 4.
    for (const char *title : {"1%05.03.2007|2%09:04:02|3%", "1%05.03.2007|2%09:04:02|3%Untitled",
                              "1%05.03.2007|2%09:04:02|3%   ", "1%05.03.2007|2%09:04:02"})
        EXPECT_EQ(ExportJobs::SectionTitle(title, "/d/Physics 3.kiv", 4), "Physics 3 - Section #4") << title;
}

TEST(ExportJobs, ConverterMessagesReadAsTheExportsOwn)
{
    // Codes 185 and 100 leave the caption plain, while 192 is appended to it as "#192" and its
    // text passes unchanged. A text file turns the single-file message into a list only when
    // everySection is false.
    struct Case {
        const char *text, *code, *textFile;
        bool everySection;
        const char *caption, *shown;
    } cases[] = {
        {"Conversion Done! File a.wav created!", "185", "", false, "Quorvel - MAC", "Export Done! File a.wav created!"},
        {"Conversion Done! File a.wav created!", "185", "/d/notes.rtf", false, "Quorvel - MAC",
         "Export Done! Files:\r\n  notes.rtf,\r\n  a.wav\r\ncreated!"},
        // Every section: the list at the end names the text file.
        {"Conversion Done! File a.wav created!", "185", "/d/notes.rtf", true, "Quorvel - MAC", "Export Done! File a.wav created!"},
        {"Export Done! Files:\r\n  a001.wav\r\ncreated!", "100", "/d/notes.rtf", true, "Quorvel - MAC",
         "Export Done! Files:\r\n  a001.wav\r\ncreated!"},
        {"Cannot Create File: /x/a.wav", "192", "", false, "Quorvel - MAC #192", "Cannot Create File: /x/a.wav"},
    };
    for (const Case &c : cases) {
        const ExportJobs::TNotice notice = ExportJobs::ConverterNotice(c.text, c.code, c.textFile, c.everySection);
        EXPECT_EQ(notice.Caption, c.caption) << c.text;
        EXPECT_EQ(notice.Text, c.shown) << c.text;
    }
}

} // namespace
