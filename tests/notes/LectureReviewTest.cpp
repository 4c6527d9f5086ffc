// Review and printing of a lecture file's text: the trailer and its parts read from files on
// disk, the composed text, refusals of damaged and crafted files, and the printed PDF.
#include "base/StringList.h"
#include "controls/LrRichEdit.h"
#include "fakes/TempDir.h"
#include "notes/LecturePrint.h"
#include "notes/LectureReview.h"
#include "notes/LectureTrailer.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/LectureContainer.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>

namespace {

// The document is read block by block and trailing empty blocks are dropped, so a comparison does
// not depend on how many empty paragraphs the text ends with. Empty lines in between stay, and
// formatting is not seen here.
std::vector<QString> Lines(TLrCustomRichEdit &edit)
{
    std::vector<QString> lines;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text());
    while (!lines.empty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// A document's working files written to a lecture file by the program's own writer.
std::string SaveLecture(const TempDir &work, const std::string &target, int channels, TSaveMode mode,
                        const std::array<std::string, 3> &texts)
{
    const std::string folder = work.path() + "/";
    const uint32_t word = MakePcmFormatWord(channels, 16, 44100);
    // The two sections share the 4000 bytes of audio without a gap: 0 to 1500 and 1500 to 4000.
    // The first entry's title is a string of marked fields, from which ReadLectureTrailer gives
    // back "Intro".
    fixture::write(WorkingFiles::Cassette(folder), fixture::audio(4000) + fixture::header(word) +
                                                        fixture::entry(1, 0, 1500, "1%05.03.2007|2%09:04:02|1%Intro") +
                                                        fixture::entry(2, 1500, 4000));
    TContainerSource source;
    source.Cassette = WorkingFiles::Cassette(folder);
    source.FormatWord = word;
    source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    // The texts go in as strings, digest and notes, the order in which the trailer's offsets bound
    // them later.
    for (size_t i = 0; i < 3; ++i)
        fixture::write(source.TextParts[i], texts[i]);
    // EXPECT, because ASSERT needs a function that returns void. After a failed write the path is
    // still returned and the caller goes on.
    EXPECT_EQ(LectureContainer::Write(source, target, mode, nullptr), wrCopied);
    return target;
}

// The strings part stores course, day number, subject and lecturer, one to a CRLF line. Day 39146
// is 5 March 2007, counted from 30 December 1899. The \xE9 is a single Windows-1252 byte, so the
// composed "Café" shows that the part is not read as UTF-8.
const std::array<std::string, 3> kTexts = {"Physics\r\n39146\r\nOptics\r\nDr. Caf\xE9\r\n",
                                           "{\\rtf1\\ansi Focal {\\b length}\\par}", "{\\rtf1\\ansi Bring a ruler.\\par}"};

// Writes bytes at an offset of a file, which grows (sparsely) as needed.
void WriteAt(const std::string &path, int64_t offset, const std::string &bytes)
{
    // ReadWrite keeps what the file already holds; WriteOnly alone would truncate it. A failed
    // assertion returns from this helper only, not from the test that called it.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// Gives what the tool wrote to standard output, read as UTF-8. A tool that cannot start gives an
// empty string, so the checks that look for text in it fail.
QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(LectureReview, ComposesAStereoFileTheWriterMadeWithoutTouchingTheClipboard)
{
    TempDir work, docs;
    const std::string file = SaveLecture(work, docs.file("Optics.kiv"), 2, smFull, kTexts);
    // The clipboard is filled before composing and compared at the end: putting the rich parts
    // together by copy and paste would replace the user's text.
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));

    TStringList names, offsets;
    ASSERT_EQ(ReadLectureTrailer(file, names, offsets), TTrailerRead::trFound);
    // Four offsets bound three parts: the strings run from offset 0 to 1 in this list, the digest
    // from 1 to 2 and the notes from 2 to 3.
    ASSERT_EQ(offsets.Count(), 4);
    ASSERT_EQ(names.Count(), 1);
    EXPECT_EQ(names[0], "Intro");
    // The extracted part must equal the stored bytes exactly, line ends and the \xE9 byte
    // included; decoding happens only when the text is composed.
    const auto strings = ExtractLecturePart(file, offsets[0], offsets[1]);
    ASSERT_TRUE(strings);
    EXPECT_EQ(*strings, kTexts[0]);

    TLrRichEdit edit;
    ASSERT_EQ(ComposeLectureText(file, edit), TTrailerRead::trFound);
    // The expected date is made with the system's short format, so the test holds under any
    // locale.
    const QString date = QLocale::system().toString(QDate(1899, 12, 30).addDays(39146), QLocale::ShortFormat);
    // The order shown is not the order stored: the date is the second line of the strings part but
    // comes after the lecturer here. A blank line sets off the digest and the notes.
    EXPECT_EQ(Lines(edit), (std::vector<QString> {"Course: Physics", "Subject: Optics", QString::fromUtf8("Lecturer: Dr. Café"),
                                                  "Date: " + date, "", "Digest: Focal length", "", "Notes: Bring a ruler."}));
    // Lines compares plain text only, so the label's bold 13-point format is checked on the first
    // fragment of the first block.
    const QTextBlock course = edit.document()->begin();
    EXPECT_EQ(course.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(course.begin().fragment().charFormat().fontPointSize(), 13);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
}

// The same texts are handed to the writer, but an audio-only save leaves them out. The file still
// has a trailer, so the result is trFound; the labels appear with nothing behind them, and the
// Date line is left out altogether.
TEST(LectureReview, AudioOnlyMonoFileGivesEmptyHeaderNoDateAndEmptyParts)
{
    TempDir work, docs;
    const std::string file = SaveLecture(work, docs.file("audio.kiv"), 1, smAudioOnly, kTexts);
    TLrRichEdit edit;
    ASSERT_EQ(ComposeLectureText(file, edit), TTrailerRead::trFound);
    EXPECT_EQ(Lines(edit), (std::vector<QString> {"Course: ", "Subject: ", "Lecturer: ", "", "Digest: ", "", "Notes: "}));
}

TEST(LectureReview, DamagedAndCraftedTrailersAreRefusedAndComposeNothing)
{
    const std::string audio = fixture::audio(3000);
    // Where the trailer starts in the cases with ten filler bytes: 3000 of audio and 10 of text
    // make 3010. An offset of end + 50 therefore points past it.
    const uint32_t end = 3000 + 10;
    struct Case {
        const char *what;
        std::string bytes;
        TTrailerRead expected;
    };
    // Each case breaks one rule. The offsets from 0x80000000 up are in ascending order, so an
    // order check alone would accept them; they must be refused against a file of about 3 KB, and
    // not turn negative in signed 32-bit arithmetic. Equal offsets are in order too, which is why
    // 0xFFFFFFFF three times is a case of its own. The first 10 bytes of a trailer are enough to
    // be recognised, so a cut one is damaged and not absent.
    const Case cases[] = {
        {"empty file", "", TTrailerRead::trNoTrailer},
        {"no marker", audio, TTrailerRead::trNoTrailer},
        {"marker further back than the scan", audio + fixture::trailer(0, 0, 0) + std::string(2100, 'x'),
         TTrailerRead::trNoTrailer},
        {"offsets out of order", audio + "0123456789" + fixture::trailer(3005, 3000, 3010), TTrailerRead::trDamaged},
        {"notes past the trailer", audio + "0123456789" + fixture::trailer(3000, 3005, end + 50), TTrailerRead::trDamaged},
        {"strings past 2 GB", audio + "0123456789" + fixture::trailer(0x80000000u, 0xF0000000u, 0xFFFFFFFFu),
         TTrailerRead::trDamaged},
        {"all offsets 0xFFFFFFFF", audio + fixture::trailer(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), TTrailerRead::trDamaged},
        {"trailer cut short", audio + fixture::trailer(0, 0, 0).substr(0, 10), TTrailerRead::trDamaged},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.file("crafted.kiv");
        fixture::write(file, c.bytes);
        TStringList names, offsets;
        // A stale entry shows that a refusal empties the lists it was given, and that no offsets
        // of a refused trailer reach the caller.
        names.Add("old");
        EXPECT_EQ(ReadLectureTrailer(file, names, offsets), c.expected);
        EXPECT_EQ(names.Count(), 0);
        EXPECT_EQ(offsets.Count(), 0);
        TLrRichEdit edit;
        EXPECT_EQ(ComposeLectureText(file, edit), c.expected);
        EXPECT_TRUE(edit.document()->isEmpty());
        // Both sides are booleans: of the results in this table only trNoTrailer has no message, a
        // damaged trailer must have one.
        EXPECT_EQ(TrailerReadMessage(c.expected).empty(), c.expected == TTrailerRead::trNoTrailer);
    }
    TLrRichEdit edit;
    // A file that cannot be opened is told apart from one that opens but has no trailer.
    EXPECT_EQ(ComposeLectureText(dir.file("missing.kiv"), edit), TTrailerRead::trUnreadable);
}

TEST(LectureReview, PartsPastTwoGigabytesAreReadAndHugePartsRefused)
{
    TempDir dir;
    // A sparse file of more than 2 GB whose Digest and Notes parts lie past 2^31.
    const std::string big = dir.file("big.kiv");
    // Day 0 stands for no date, so the lines expected below have no Date line.
    const std::string strings = "Physics\r\n0\r\nWaves\r\nDr. A\r\n";
    // The notes are plain text and not RTF, and must still be shown as they are.
    const std::string digest = "{\\rtf1 far digest\\par}", notes = "far notes";
    // The strings start 16 bytes below 2^31 and are 26 bytes long, so they straddle the limit: the
    // digest starts at 0x8000000A and the notes, 22 bytes on, at 0x80000020. These fit an unsigned
    // 32-bit offset but not a signed one.
    const int64_t s = 0x7FFFFFF0;
    const int64_t d = s + static_cast<int64_t>(strings.size()), n = d + static_cast<int64_t>(digest.size());
    ASSERT_GT(d, int64_t {0x7FFFFFFF});
    WriteAt(big, s, strings + digest + notes +
                        fixture::trailer(static_cast<uint32_t>(s), static_cast<uint32_t>(d), static_cast<uint32_t>(n)));
    TLrRichEdit edit;
    ASSERT_EQ(ComposeLectureText(big, edit), TTrailerRead::trFound);
    EXPECT_EQ(Lines(edit), (std::vector<QString> {"Course: Physics", "Subject: Waves", "Lecturer: Dr. A", "", "Digest: far digest",
                                                  "", "Notes: far notes"}));

    // A trailer that makes the Digest part 100 MB long is refused before anything is allocated.
    const std::string huge = dir.file("huge.kiv");
    // The offsets 0, 0 and 104857600 are in order and inside the file, and the notes are the
    // single byte "x", so the digest's length is the only reason to refuse.
    const int64_t hugeNotes = 100 * 1024 * 1024;
    WriteAt(huge, hugeNotes, "x" + fixture::trailer(0, 0, static_cast<uint32_t>(hugeNotes)));
    TLrRichEdit none;
    EXPECT_EQ(ComposeLectureText(huge, none), TTrailerRead::trTooLarge);
    EXPECT_TRUE(none.document()->isEmpty());
}

TEST(LectureReview, ExtractLecturePartCutsAtTheFileEndAndRefusesBadRanges)
{
    TempDir dir;
    const std::string file = dir.file("bytes.bin");
    fixture::write(file, "0123456789");
    struct Case {
        const char *start, *end;
        std::optional<std::string> expected;
    };
    // The end is exclusive: 2 to 5 gives the three bytes "234". An end past the file is cut, so 8
    // to 4000000000 gives "89", while a reversed range or a start past the file gives an empty
    // part. Text that is no plain non-negative number, or that overflows 64 bits, gives nullopt,
    // which callers can tell from an empty part.
    const Case cases[] = {
        {"2", "5", std::string("234")}, {"5", "5", std::string()},     {"7", "3", std::string()},
        {"8", "4000000000", std::string("89")}, {"20", "30", std::string()}, {"-1", "5", std::nullopt},
        {"1x", "5", std::nullopt},      {"", "5", std::nullopt},       {"0", "99999999999999999999", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end);
        EXPECT_EQ(ExtractLecturePart(file, c.start, c.end), c.expected);
    }
    EXPECT_EQ(ExtractLecturePart(dir.file("missing"), "0", "1"), std::nullopt);
}

TEST(LecturePrint, ComposedNotesPrintToAPdfWithOneInchMarginsOnSeveralPages)
{
    // The checks of the printed pages rest on the poppler tools, so without them the test is
    // skipped before anything is composed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TempDir work, docs;
    std::string notes = "{\\rtf1\\ansi ";
    for (int i = 1; i <= 150; ++i)
        notes += "Notes line " + std::to_string(i) + "\\par ";
    // The first brace closes the hidden group, the second the whole RTF document opened before the
    // loop.
    notes += "{\\v Hidden remark}}";
    const std::string file = SaveLecture(work, docs.file("Optics.kiv"), 2, smFull, {kTexts[0], kTexts[1], notes});
    TLrRichEdit edit;
    ASSERT_EQ(ComposeLectureText(file, edit), TTrailerRead::trFound);

    const QString pdf = QString::fromStdString(docs.file("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    LecturePrint::PreparePrinter(printer, file, docs.file("unused.pdf"));
    // Format and file name are set after PreparePrinter, so the PDF goes to the test's own path
    // whatever was chosen there. The document name keeps the file's name without its folder.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_EQ(printer.docName(), QStringLiteral("Quorvel - Print File: Optics.kiv"));
    const int pages = LecturePrint::PrintDocument(*edit.document(), printer);

    // About 45 lines of 13-point text fit inside the margins of an A4 or Letter page.
    EXPECT_GE(pages, 3);
    // Seven lines of header and digest come before the 150 of the notes; 157 lines at about 45 a
    // page make 4 pages, and the range allows for other paper and fonts.
    EXPECT_LE(pages, 5);
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // The count PrintDocument returned must be the count in the PDF. The line end in the pattern
    // keeps 4 from matching 40.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Quorvel - Print File: Optics.kiv"))) << info.toStdString();
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char *expected : {"Course: Physics", "Subject: Optics", "Digest: Focal length", "Notes: Notes line 1",
                                 "Notes line 75", "Notes line 150"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_FALSE(text.contains(QStringLiteral("Hidden remark"))); // kept in the file, never printed
    // No line is lost or printed twice where the pages break.
    EXPECT_EQ(text.count(QStringLiteral("Notes line ")), 150);
    // The last line is on the last page.
    const QString last = RunTool(QStringLiteral("pdftotext"),
                             {"-f", QString::number(pages), "-l", QString::number(pages), pdf, QStringLiteral("-")});
    EXPECT_TRUE(last.contains(QStringLiteral("Notes line 150")));

    // Every word lies inside the one-inch (72-point) margins.
    const QString boxes = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Only the first page's size is read and taken for the others, as one printer setup made them.
    // The boxes are in points from the top left corner.
    const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    const auto size = page.match(boxes);
    ASSERT_TRUE(size.hasMatch());
    const double width = size.captured(1).toDouble(), height = size.captured(2).toDouble();
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\""));
    // Both start far too large so that the first word replaces them. They become the smallest
    // values over the pages together, since each page counts from its own corner.
    double left = 1e9, top = 1e9;
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
        const auto m = it.next();
        left = std::min(left, m.captured(1).toDouble());
        top = std::min(top, m.captured(2).toDouble());
        EXPECT_LE(m.captured(3).toDouble(), width - 72 + 1);
        EXPECT_LE(m.captured(4).toDouble(), height - 72 + 1);
    }
    // The 150 note lines of three words alone make 450. Without this check a pattern that matched
    // nothing would let the margin checks in the loop pass unseen.
    ASSERT_GT(words, 300);
    // The left edge is checked from both sides, so a margin that is too wide fails as well. The
    // topmost word may start up to 6 points below the margin, which leaves room for the space
    // above the letters in a line.
    EXPECT_NEAR(left, 72, 1.5);
    EXPECT_GE(top, 72 - 0.5);
    EXPECT_LE(top, 72 + 6);
}

// A document without text still counts as one page, and the PDF is written rather than skipped.
TEST(LecturePrint, AnEmptyTextPrintsOneEmptyPage)
{
    TempDir dir;
    const QString pdf = QString::fromStdString(dir.file("empty.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TLrRichEdit edit;
    EXPECT_EQ(LecturePrint::PrintDocument(*edit.document(), printer), 1);
    EXPECT_TRUE(QFile::exists(pdf));
}
