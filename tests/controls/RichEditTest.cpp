// The rich edit control: lines, streaming, attributes, links, protection, find and print.
#include "controls/LrRichEdit.h"
#include "controls/MvRichEdit.h"
#include "controls/rtf/RtfFormat.h"

#include "base/Classes.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <functional>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Hands back the path it was given, so a call can stand directly as the argument of LoadFromFile.
// The QFile closes when it leaves scope, so the bytes are on disk before the caller goes on.
std::string writeFile(const std::string &path, const QByteArray &bytes)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Opened without the Text flag, so line ends come back exactly as stored. The tests compare saves
// byte for byte and rely on that.
QByteArray readFile(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(RichEditLines, CountGetAddInsertDelete)
{
    TLrRichEdit edit;
    // A lone \r is the paragraph break in this control's text. Here it makes three paragraphs, the
    // last one empty.
    edit.SetText("a\rb\r");
    EXPECT_EQ(edit.Lines.GetCount(), 2); // the empty last line does not count
    EXPECT_EQ(edit.Lines.Get(0), "a");
    EXPECT_EQ(edit.Lines.Get(1), "b");

    TLrRichEdit empty;
    empty.Lines.Add("first");
    // Where Add puts the break depends on what is there: in an empty control it follows the new
    // line, while after text without a final break it goes in front, so "a" plus "S" gives "a\rS"
    // with nothing at the end.
    EXPECT_EQ(empty.Text(), "first\r");
    TLrRichEdit noBreak;
    noBreak.SetText("a");
    noBreak.Lines.Add("S");
    EXPECT_EQ(noBreak.Text(), "a\rS");
    // Index 7 lies far past the two lines, and the insert is dropped rather than moved to the end.
    noBreak.Lines.Insert(7, "never");
    EXPECT_EQ(noBreak.Text(), "a\rS");
    noBreak.Lines.Insert(0, "top");
    EXPECT_EQ(noBreak.Text(), "top\ra\rS");
    noBreak.Lines.Put(1, "A");
    noBreak.Lines.Delete(0);
    EXPECT_EQ(noBreak.Text(), "A\rS");
    // An index below zero or past the last line changes nothing and raises nothing, for Delete and
    // Put alike.
    noBreak.Lines.Delete(-1);
    noBreak.Lines.Put(9, "x");
    EXPECT_EQ(noBreak.Text(), "A\rS");
    // Unlike Text(), this form ends each line with \r\n, the last one included.
    EXPECT_EQ(noBreak.Lines.GetTextStr(), "A\r\nS\r\n");

    // Lines are display lines: a wrapped paragraph counts one line per row.
    TLrRichEdit wrapped;
    wrapped.resize(120, 200);
    wrapped.SetText("many words that will not fit on one row of a narrow control at all\rnext");
    // The row count depends on the laid out width, so the control is shown and its events are run
    // before any row is counted.
    wrapped.show();
    QApplication::processEvents();
    const int rows = wrapped.GetLineCount();
    EXPECT_GT(rows, 2);
    // The last character sits at size - 1, and since "next" is a short paragraph of its own, it
    // must fall on the last row.
    EXPECT_EQ(wrapped.LineFromChar(int(wrapped.Text().size()) - 1), rows - 1);
    EXPECT_EQ(wrapped.Lines.Get(rows - 1), "next");
    // Rows run from 0 to rows - 1, so rows itself is the first index with no line.
    EXPECT_EQ(wrapped.GetLineIndex(rows), -1);
    wrapped.hide();

    // A long line comes back whole.
    TLrRichEdit longLine;
    // With wrapping on, the text would split into several display lines and Get(0) would return
    // only the first row of it.
    longLine.SetWordWrap(false);
    longLine.SetText(QString(5000, 'x'));
    EXPECT_EQ(longLine.Lines.Get(0).size(), 5000);
}

TEST(RichEditLines, SelTextSelectsTheInsertedTextButLinesEditsDoNot)
{
    TLrRichEdit edit;
    edit.SetText("hello world");
    // In "hello world" the range 6 to 11 is "world". The new word also has five characters, so the
    // selection afterwards is again 6 to 11, now over "there".
    edit.SetSelection(6, 11, false);
    edit.SetSelText("there");
    EXPECT_EQ(edit.Text(), "hello there");
    EXPECT_EQ(edit.GetSelection(), std::make_pair(6, 11));
    // The selection is collapsed first, so any length found after Put can only come from Put
    // itself.
    edit.SetSelection(0, 0, false);
    edit.Lines.Put(0, "replaced line");
    EXPECT_EQ(edit.GetSelLength(), 0);
    edit.SetSelection(0, 5, false);
    // The selection covers "repla", and the argument caps how many characters come back: three
    // give "rep", with none lost to a terminator.
    EXPECT_EQ(edit.GetSelTextBuf(3), "rep");
}

TEST(RichEditStreaming, FilesByExtension)
{
    TempDir dir;
    TLrRichEdit edit;
    edit.SetText("bold text");
    edit.SetSelection(0, 4, false);
    // Bold on the first word gives the document something that RTF can carry and plain text can't,
    // which the two kinds of save below tell apart.
    edit.SelAttributes.SetStyle(fsBold);

    // An unknown extension saves RTF; "txt" in any case saves plain text.
    const std::string doc = dir.path() + "/note.doc";
    edit.Lines.SaveToFile(doc);
    EXPECT_TRUE(readFile(doc).startsWith("{\\rtf1"));
    const std::string txt = dir.path() + "/note.TXT";
    edit.Lines.SaveToFile(txt);
    EXPECT_EQ(readFile(txt), "bold text");
    // The extension picks the format for that one save. The control's own stream format setting
    // must not change with it.
    EXPECT_EQ(edit.GetStreamFormat(), sfDefault);

    TLrRichEdit reader;
    reader.Lines.LoadFromFile(txt);
    EXPECT_EQ(reader.Text(), "bold text");
    reader.SetSelection(0, 1, false);
    // The bold was lost in the plain text file, so the first character reads back without it.
    EXPECT_EQ(reader.SelAttributes.GetStyle() & fsBold, 0);

    // Save, load, save: the same bytes and the same paragraphs.
    const std::string rtf1 = dir.path() + "/a.rtf", rtf2 = dir.path() + "/b.rtf";
    // The copy knows only what the first file told it. Anything the load dropped or altered would
    // make the second file differ from the first.
    edit.Lines.SaveToFile(rtf1);
    TLrRichEdit copy;
    copy.Lines.LoadFromFile(rtf1);
    EXPECT_NE(copy.Lines.Converter, nullptr);
    copy.Lines.SaveToFile(rtf2);
    EXPECT_EQ(readFile(rtf1), readFile(rtf2));
    EXPECT_EQ(copy.document()->blockCount(), edit.document()->blockCount());
    copy.SetSelection(0, 1, false);
    EXPECT_EQ(copy.SelAttributes.GetStyle() & fsBold, fsBold);
    EXPECT_FALSE(copy.GetModified());

    // An .rtf file that is not RTF loads as text; an empty one loads empty.
    TLrRichEdit other;
    // The sample mixes \n, \r and \r\n. Each counts as one break, the pair too, which makes four
    // lines with "line three" at index 2; counting the pair twice would give five.
    other.Lines.LoadFromFile(writeFile(dir.path() + "/plain.rtf", "line one\nline two\rline three\r\nend"));
    EXPECT_EQ(other.Lines.GetCount(), 4);
    EXPECT_EQ(other.Lines.Get(2), "line three");
    // The control still holds the four lines from the load before, so this also shows that loading
    // an empty file replaces the old text with nothing.
    other.Lines.LoadFromFile(writeFile(dir.path() + "/empty.rtf", ""));
    EXPECT_EQ(other.Text(), "");

    // A missing file raises the open error and leaves the format as it was.
    EXPECT_THROW(other.Lines.LoadFromFile(dir.path() + "/missing.rtf"), EFOpenError);
    // A successful load of real RTF left a converter on copy above. Here the pointer must still be
    // null after the load that threw.
    EXPECT_EQ(other.Lines.Converter, nullptr);
}

// Text marked hidden in a file is kept (read, and written back hidden) but not shown: the field
// looks as if it were not there, and a printout leaves it out.
TEST(RichEditStreaming, HiddenTextIsKeptButNotShownOrPrinted)
{
    TempDir dir;
    // The second hidden run also asks for underline, highlight and a colour, so a decoration drawn
    // without its letters would show up in the picture comparison below.
    const std::string withHidden = writeFile(dir.path() + "/hidden.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 visible {\\v SECRET WORDS }text\\par\r\n"
        "second {\\ul\\highlight0\\v\\cf0 more} line\\par\r\n}");
    // The expected text has two spaces in "second  line" because only the word between them is
    // hidden. In the first line the hidden run includes its own trailing space, so a single space
    // is left.
    const std::string without = writeFile(dir.path() + "/plain.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 visible text\\par\r\nsecond  line\\par\r\n}");
    TLrRichEdit edit, plain;
    // The pictures are compared pixel for pixel, so both controls need the same size and the same
    // margin.
    for (TLrRichEdit *e : {&edit, &plain}) {
        e->resize(300, 120);
        e->SetSelectionBar(false);
    }
    edit.Lines.LoadFromFile(withHidden);
    plain.Lines.LoadFromFile(without);
    // Text() includes hidden characters, so positions taken from it count them too.
    EXPECT_TRUE(edit.Text().contains("SECRET WORDS"));
    EXPECT_TRUE(edit.grab().toImage() == plain.grab().toImage());

    const std::string back = dir.path() + "/back.rtf";
    edit.Lines.SaveToFile(back);
    const QByteArray written = readFile(back);
    const qsizetype at = written.indexOf("SECRET WORDS");
    ASSERT_GE(at, 0);
    // The search runs backwards from the words, so only a hidden mark that stands before them in
    // the file counts.
    EXPECT_NE(written.lastIndexOf("\\v ", at), -1);
    TLrRichEdit again;
    again.Lines.LoadFromFile(back);
    // Selecting just the first hidden character reads the attribute from that run, not from the
    // visible text in front of it.
    again.SetSelection(int(again.Text().indexOf("SECRET")), int(again.Text().indexOf("SECRET")) + 1, false);
    EXPECT_TRUE(again.SelAttributes.GetHidden());

    // A printout of the field has no hidden words.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Reading the PDF back needs an outside program, which is why the skip stands this late: the
    // checks on the screen and the file have already run where the tool is absent.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString(dir.path() + "/printed.pdf");
    printer.setOutputFileName(pdf);
    edit.PrintTo(printer, QStringLiteral("hidden"));
    QProcess tool;
    // The dash sends the extracted text to standard output, and the wait lets the tool finish
    // before the output is read.
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    tool.waitForFinished(30000);
    const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
    // This check gives the next two their meaning: an empty extraction would pass both of them
    // without proving anything.
    EXPECT_TRUE(printed.contains(QStringLiteral("visible"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("SECRET"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("more"))) << printed.toStdString();
    EXPECT_TRUE(edit.Text().contains("SECRET WORDS")); // the field itself keeps them
}

TEST(RichEditStreaming, StreamsUnicodeSelectionAndOem)
{
    TLrRichEdit edit;
    edit.SetText("Привет\rworld");
    edit.SetStreamFormat(sfPlainText);
    edit.SetStreamMode(smUnicode);
    TMemoryStream unicode;
    edit.Lines.SaveToStream(unicode);
    // The text has 6 + 1 + 5 = 12 characters, and the stream holds one 16-bit unit more than that,
    // 26 bytes in all.
    EXPECT_EQ(unicode.GetSize(), int64_t(13 * 2));
    TLrRichEdit back;
    // The reader is given the same format and mode as the writer before it loads.
    back.SetStreamFormat(sfPlainText);
    back.SetStreamMode(smUnicode);
    // Saving leaves the position at the end of the stream, so it has to go back to the start
    // before the load.
    unicode.SetPosition(0);
    back.Lines.LoadFromStream(unicode);
    EXPECT_EQ(back.Text(), "Привет\rworld");

    // Only the selection is saved, and a load replaces only the selection.
    edit.SetStreamFormat(sfRichText);
    edit.SetStreamMode(smSelection);
    // Six letters and the break fill positions 0 to 6, so 7 to 12 is "world".
    edit.SetSelection(7, 12, false);
    TMemoryStream part;
    edit.Lines.SaveToStream(part);
    TLrRichEdit target;
    target.SetText("<>");
    // An empty selection between the two signs makes the load an insertion at that point, with "<"
    // and ">" kept around it.
    target.SetSelection(1, 1, false);
    target.SetStreamMode(smSelection);
    part.SetPosition(0);
    target.Lines.LoadFromStream(part);
    EXPECT_EQ(target.Text(), "<world>");
    // The load puts the selection start back at 0 and does not leave it behind the inserted word.
    EXPECT_EQ(target.GetSelStart(), 0);

    TOEMConversion oem;
    TMemoryStream bytes;
    oem.ConvertWriteStream(bytes, "\xe9", 1); // é in 1252 is 0x82 in code page 437
    EXPECT_EQ(bytes.Data(), std::vector<uint8_t>{0x82});
}

TEST(RichEditOptions, PlainTextAndRecreationKeepText)
{
    TLrRichEdit edit;
    edit.SetText("styled");
    edit.SetSelection(0, 6, false);
    edit.SelAttributes.SetColor(clRed);
    edit.SetModified(true);
    // Changing this option keeps the text, the colour and the modified flag but empties the undo
    // history. The checks below cover each of these, so the flag is set by hand first.
    edit.SetSelectionBar(false);
    EXPECT_TRUE(edit.GetModified());
    EXPECT_FALSE(edit.document()->isUndoAvailable());
    edit.SetSelection(0, 6, false);
    EXPECT_EQ(edit.SelAttributes.GetColor(), clRed);

    // Going to plain text keeps the characters and drops their formatting, so the red run reads as
    // the window text colour. Going back is only expected to keep the characters.
    edit.SetPlainText(true);
    EXPECT_EQ(edit.Text(), "styled");
    edit.SetSelection(0, 6, false);
    EXPECT_EQ(edit.SelAttributes.GetColor(), clWindowText);
    edit.SetPlainText(false);
    EXPECT_EQ(edit.Text(), "styled");
}

TEST(RichEditAttributes, TextAttributesInTwipsAndAutoColour)
{
    TLrRichEdit edit;
    edit.SetText("abcdef");
    edit.SetSelection(0, 3, false);
    edit.SelAttributes.SetSize(11);
    QTextCursor probe(edit.document());
    // QTextCursor reports the format of the character before the cursor, so position 1 reads the
    // first letter.
    probe.setPosition(1);
    EXPECT_EQ(probe.charFormat().fontPointSize(), 11.0);
    edit.SelAttributes.SetSize(0); // ignored
    EXPECT_EQ(edit.SelAttributes.GetSize(), 11);
    QTextCursor c(edit.document());
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    // The half point is written straight into the document because the attribute works in whole
    // points. 230 / 20 is 11.5, and GetSize cuts it down to 11.
    f.setFontPointSize(11.5); // 230 twips
    c.mergeCharFormat(f);
    EXPECT_EQ(edit.SelAttributes.GetSize(), 11);

    // The default colour and the window text colour both mean automatic and both read back as
    // clWindowText. The explicit colour set between them shows that the last write really takes a
    // stored colour away.
    edit.SelAttributes.SetColor(clDefault);
    EXPECT_EQ(edit.SelAttributes.GetColor(), clWindowText);
    edit.SelAttributes.SetColor(0x00112233);
    EXPECT_EQ(edit.SelAttributes.GetColor(), 0x00112233u);
    edit.SelAttributes.SetColor(clWindowText);
    EXPECT_EQ(edit.SelAttributes.GetColor(), clWindowText);
    // No background was set, so the automatic window colour is what comes back.
    EXPECT_EQ(edit.SelAttributes.GetBackColor(), clWindow);

    edit.SelAttributes.SetName(QString(40, 'F'));
    // Font names are cut to 31 characters: of the 40 letters written, the last nine are gone.
    EXPECT_EQ(edit.SelAttributes.GetName(), QString(31, 'F'));

    // The underline type and the fsUnderline flag describe the same state, so setting a type turns
    // the flag on and utNone turns it off.
    edit.SelAttributes.SetUnderlineType(utDouble);
    EXPECT_EQ(edit.SelAttributes.GetUnderlineType(), utDouble);
    EXPECT_TRUE(edit.SelAttributes.GetStyle() & fsUnderline);
    edit.SelAttributes.SetUnderlineType(utNone);
    EXPECT_FALSE(edit.SelAttributes.GetStyle() & fsUnderline);

    TFontDescription font;
    font.Name = "Arial";
    font.Size = 14;
    font.Style = fsBold | fsItalic;
    font.Color = clWindowText;
    edit.SelAttributes.AssignFont(font);
    // The comparison is for equality, not for single bits, so a style left over from earlier steps
    // would fail it.
    EXPECT_EQ(edit.SelAttributes.GetStyle(), fsBold | fsItalic);
    EXPECT_EQ(edit.SelAttributes.GetColor(), clWindowText);
    TFontDescription back;
    edit.SelAttributes.AssignTo(back);
    EXPECT_EQ(back.Size, 14);
    EXPECT_EQ(back.Name, "Arial");

    // Consistency: a range with mixed sizes lacks caSize; the default kind is always empty.
    edit.SetSelection(2, 5, false);
    const TLrConsistentAttributes consistent = edit.SelAttributes.GetConsistentAttributes();
    EXPECT_FALSE(consistent & (1u << caSize));
    EXPECT_TRUE(consistent & (1u << caProtected));
    EXPECT_EQ(edit.DefAttributes.GetConsistentAttributes(), 0u);

    edit.DefAttributes.SetName("Courier New");
    edit.DefAttributes.SetSize(13);
    // The default attributes act on the document's default font, so the change is visible there as
    // well as through the getter.
    EXPECT_EQ(edit.document()->defaultFont().pointSize(), 13);
    EXPECT_EQ(edit.DefAttributes.GetName(), "Courier New");
    EXPECT_EQ(edit.DefAttributes.GetSize(), 13);
}

TEST(RichEditAttributes, ParagraphAttributes)
{
    TLrRichEdit edit;
    edit.SetText("one\rtwo");
    edit.SetSelection(0, 0, false);
    // Writing tab 2 on a paragraph without tabs makes the count 3, as the indexes below it come
    // into being too. Writing tab 0 afterwards fills a place that already counts.
    edit.Paragraph.SetTab(2, 36);
    EXPECT_EQ(edit.Paragraph.GetTabCount(), 3);
    EXPECT_EQ(edit.Paragraph.GetTab(2), 36);
    edit.Paragraph.SetTab(0, 18);
    EXPECT_EQ(edit.Paragraph.GetTabCount(), 3);

    edit.Paragraph.SetLeftIndent(5);
    edit.Paragraph.SetNumbering(nsArabicNumbers);
    // Numbering puts its own indent of 10 in place of the 5 written just before.
    EXPECT_EQ(edit.Paragraph.GetLeftIndent(), 10);
    EXPECT_EQ(edit.Paragraph.GetNumbering(), nsArabicNumbers);
    EXPECT_NE(edit.document()->begin().textList(), nullptr);
    edit.Paragraph.SetNumbering(nsNone);
    // Taking the numbering off sets the indent to 0. The 5 from before the numbering does not come
    // back.
    EXPECT_EQ(edit.Paragraph.GetLeftIndent(), 0);
    EXPECT_EQ(edit.document()->begin().textList(), nullptr);

    edit.Paragraph.SetLineSpacingRule(lsSpecifiedOrMore);
    edit.Paragraph.SetLineSpacing(14);
    EXPECT_EQ(edit.Paragraph.GetLineSpacingRule(), lsSpecifiedOrMore);
    edit.Paragraph.SetLineSpacingRule(lsSpecified);
    // The 14 was written under the other rule and must survive the switch to lsSpecified.
    EXPECT_EQ(edit.Paragraph.GetLineSpacing(), 14);

    edit.Paragraph.SetFirstIndent(20);
    // A left indent may be negative, and writing it leaves the first indent at 20.
    edit.Paragraph.SetLeftIndent(-10);
    EXPECT_EQ(edit.Paragraph.GetFirstIndent(), 20);
    EXPECT_EQ(edit.Paragraph.GetLeftIndent(), -10);

    edit.Paragraph.SetTableStyle(tsTableCell);
    EXPECT_EQ(edit.Paragraph.GetTableStyle(), tsTableCell);

    // A selection over both paragraphs changes both.
    edit.SetSelection(0, 6, false);
    edit.Paragraph.SetAlignment(paCenter);
    // The second paragraph is read straight from the document, which checks it on its own whatever
    // the selection's getter would answer for.
    EXPECT_EQ(edit.document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // Right-to-left: a left write sends the right code and reads back as right.
    edit.setLayoutDirection(Qt::RightToLeft);
    edit.Paragraph.SetAlignment(paLeftJustify);
    EXPECT_EQ(edit.Paragraph.GetAlignment(), paRightJustify);
}

// Right-to-left, only a write of the alignment trades left and right: an indent, a spacing, a
// tab or a numbering leaves a left or right paragraph on the side it is.
TEST(RichEditAttributes, RightToLeftOnlyAnAlignmentWriteTradesTheSides)
{
    // Each row makes one paragraph write that is not an alignment, with a name for the failure
    // message.
    const struct {
        const char *change;
        std::function<void(TLrParaAttributes &)> apply;
    } changes[] = {
        {"first indent", [](TLrParaAttributes &p) { p.SetFirstIndent(10); }},
        {"left indent", [](TLrParaAttributes &p) { p.SetLeftIndent(5); }},
        {"right indent", [](TLrParaAttributes &p) { p.SetRightIndent(7); }},
        {"space before", [](TLrParaAttributes &p) { p.SetSpaceBefore(6); }},
        {"space after", [](TLrParaAttributes &p) { p.SetSpaceAfter(6); }},
        {"line spacing", [](TLrParaAttributes &p) { p.SetLineSpacingRule(lsDouble); }},
        {"tab", [](TLrParaAttributes &p) { p.SetTab(0, 36); }},
        {"numbering", [](TLrParaAttributes &p) { p.SetNumbering(nsBullet); }},
    };
    // Two sides times eight changes give sixteen runs, each on a fresh control, so no change can
    // lean on what another one left.
    for (const TParaAlignment side : {paLeftJustify, paRightJustify}) {
        for (const auto &c : changes) {
            SCOPED_TRACE(std::string(c.change) + (side == paLeftJustify ? " on a left" : " on a right"));
            TLrRichEdit edit;
            edit.setLayoutDirection(Qt::RightToLeft);
            edit.SetText("one\rtwo");
            edit.SetSelection(0, 0, false);
            edit.Paragraph.SetAlignment(side); // the code of the other side goes to the control
            const TParaAlignment shown = edit.Paragraph.GetAlignment();
            // If the sides had not been traded here, the comparison after the change would prove
            // nothing, so the run stops.
            ASSERT_NE(shown, side);
            c.apply(edit.Paragraph);
            EXPECT_EQ(edit.Paragraph.GetAlignment(), shown);
        }
    }
}

// A change of reading order applies the control's alignment to the paragraphs of the selection
// again, left and right swapped under right-to-left; other paragraphs and the modified flag stay.
TEST(RichEditAttributes, AChangeOfReadingOrderAppliesTheAlignmentAgain)
{
    // The last column is what Paragraph must read after the change, so under right-to-left it is
    // the mirror of the first, with centre unchanged.
    const struct {
        TAlignment alignment;
        Qt::LayoutDirection direction;
        TParaAlignment read;
    } cases[] = {
        {taLeftJustify, Qt::RightToLeft, paRightJustify},
        {taLeftJustify, Qt::LeftToRight, paLeftJustify},
        {taRightJustify, Qt::RightToLeft, paLeftJustify},
        {taRightJustify, Qt::LeftToRight, paRightJustify},
        {taCenter, Qt::RightToLeft, paCenter},
    };
    for (const auto &c : cases) {
        // The trace number names the row: the tens are the alignment, and the last digit is the
        // direction, 0 for left-to-right and 1 for right-to-left.
        SCOPED_TRACE(int(c.alignment) * 10 + int(c.direction));
        TLrRichEdit edit;
        edit.SetText("one\rtwo\rthree");
        // The range 0 to 13 is the whole text, so all three paragraphs start out justified. None
        // of the cases expects that value, so a paragraph still justified was not touched.
        edit.SetSelection(0, 13, false);
        edit.Paragraph.SetAlignment(paJustify);
        // The justification above was an edit. The flag is cleared so that the last check sees
        // only the effect of the direction change.
        edit.SetModified(false);
        edit.Alignment = c.alignment;
        edit.SetSelection(0, 5, false); // the first two paragraphs
        // Setting the direction a control already has is no change, so the left-to-right cases go
        // over to right-to-left first and then come back.
        if (c.direction == Qt::LeftToRight)
            edit.setLayoutDirection(Qt::RightToLeft);
        edit.setLayoutDirection(c.direction);
        EXPECT_EQ(edit.Paragraph.GetAlignment(), c.read);
        // Position 4 opens the second paragraph, which the selection only reached into. Position 9
        // further down lies in the third, outside the selection.
        edit.SetSelection(4, 4, false);
        EXPECT_EQ(edit.Paragraph.GetAlignment(), c.read);
        edit.SetSelection(9, 9, false);
        EXPECT_EQ(edit.Paragraph.GetAlignment(), paJustify);
        EXPECT_FALSE(edit.GetModified());
    }
}

// A paragraph with no stored numbering style reads the plain style; a numbered one reads the
// style its numbers show ("1."); a style set reads back, and other paragraph changes store none.
TEST(RichEditAttributes, NumberingStyleWithoutAStoredOne)
{
    TLrRichEdit edit;
    edit.SetText("one\rtwo");
    edit.SetSelection(0, 0, false);
    EXPECT_EQ(edit.Paragraph.GetNumberingStyle(), nsSimple);
    edit.Paragraph.SetAlignment(paCenter);
    // Were the plain style stored by the alignment write, the numbered paragraph below would read
    // that instead of nsPeriod.
    EXPECT_FALSE(edit.document()->begin().blockFormat().hasProperty(rtf::PropNumberingStyle));
    edit.Paragraph.SetNumbering(nsArabicNumbers);
    EXPECT_EQ(edit.Paragraph.GetNumberingStyle(), nsPeriod);
    // Each style is written over the one before, and nsPeriod comes last, when it can no longer be
    // mistaken for the style read without a stored one.
    for (const TLrNumberingStyle style : {nsParenthesis, nsEnclosed, nsSimple, nsPeriod}) {
        edit.Paragraph.SetNumberingStyle(style);
        EXPECT_EQ(edit.Paragraph.GetNumberingStyle(), style);
    }
    // Position 5 is in the second paragraph, which has no numbering, so a style can be stored and
    // read back before any numbers exist.
    edit.SetSelection(5, 5, false);
    edit.Paragraph.SetNumberingStyle(nsPeriod);
    EXPECT_EQ(edit.Paragraph.GetNumberingStyle(), nsPeriod);
}

namespace {

// The field as drawn, from an RTF body read from disk.
QImage drawnRtf(const TempDir &dir, const QByteArray &body)
{
    // Each call overwrites the same file. That works because the picture is taken before the
    // function returns. RTF gives sizes in half points, so \fs28 is 14 points.
    const std::string path = writeFile(dir.path() + "/drawn.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 " + body + "\\par}");
    TLrRichEdit edit;
    edit.resize(240, 60);
    edit.SetSelectionBar(false);
    edit.SetAutoURLDetect(false);
    edit.Lines.LoadFromFile(path);
    edit.setReadOnly(true);
    // Only the viewport is grabbed, so the frame around the field cannot add dark pixels to the
    // counts below.
    return edit.viewport()->grab().toImage();
}

// The rows that hold any dark ink, and the darkest grey in the picture.
int inkRows(const QImage &image)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                // The row is counted at its first dark pixel and then left, so a row adds at most
                // one however much ink it holds.
                ++rows;
                break;
            }
    return rows;
}

int darkest(const QImage &image)
{
    // Starts at white, so a picture with nothing drawn on a white ground gives 255.
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

} // namespace

// A double underline is drawn as two lines, and disabled text in the greyed look.
TEST(RichEditAttributes, DoubleUnderlineAndDisabledTextAreDrawn)
{
    TempDir dir;
    // The word is the same in both pictures, so any extra dark rows come from the second
    // underline.
    const QImage single = drawnRtf(dir, "{\\ul Underlined}"), twice = drawnRtf(dir, "{\\uldb Underlined}");
    EXPECT_GT(inkRows(twice), inkRows(single));
    const QImage normal = drawnRtf(dir, "Greyed"), disabled = drawnRtf(dir, "{\\disabled Greyed}");
    EXPECT_LT(darkest(normal), 64);
    // The greyed text has to fall between two bounds: lighter than 96 sets it apart from normal
    // text, and darker than 250 proves that something was drawn at all.
    EXPECT_GT(darkest(disabled), 96);
    EXPECT_LT(darkest(disabled), 250); // still there
}

TEST(RichEditLinks, ClickReportsOnlyPressAndReleaseOnTheSameLink)
{
    TLrRichEdit edit;
    edit.resize(400, 200);
    // The first address fills positions 4 to 22 and the second 27 to 40, so 8 and 10 below lie in
    // one link and 30 in the other.
    edit.SetText("see http://a.example/x and www.b.example now");
    edit.show();
    QApplication::processEvents();
    std::vector<std::pair<QString, TMouseButton>> clicks;
    edit.OnURLClick = [&](TLrCustomRichEdit *, const QString &url, TMouseButton b) { clicks.push_back({url, b}); };
    auto pointOf = [&](int pos) {
        QTextCursor c(edit.document());
        c.setPosition(pos);
        // The cursor rectangle stands at the left edge of the character, so two pixels to the
        // right puts the point on the character itself.
        return edit.cursorRect(c).center() + QPoint(2, 0);
    };
    auto mouse = [&](QEvent::Type type, int pos, Qt::MouseButton button) {
        const QPoint p = pointOf(pos);
        // As Qt reports it, the pressed button is among the held ones during a press and no longer
        // so on release.
        QMouseEvent e(type, p, edit.viewport()->mapToGlobal(p), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit.viewport(), &e);
    };
    mouse(QEvent::MouseButtonPress, 8, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 10, Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first, "http://a.example/x");
    EXPECT_EQ(clicks[0].second, mbLeft);
    // Once a click is done, the remembered link range goes back to (-1, -1), so a later release
    // cannot match an old press.
    EXPECT_EQ(edit.ClickRange, std::make_pair(-1, -1));

    // Two pairs that must not count: first the release lands on a different link, then the link is
    // the same but the buttons differ. The count stays at 1 after both.
    mouse(QEvent::MouseButtonPress, 8, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 30, Qt::LeftButton); // the other link
    mouse(QEvent::MouseButtonPress, 30, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, 30, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1u);
    mouse(QEvent::MouseButtonPress, 30, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, 30, Qt::RightButton);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].first, "www.b.example");
    EXPECT_EQ(clicks[1].second, mbRight);

    // Detected addresses are not written as links.
    TMemoryStream out;
    edit.Lines.SaveToStream(out);
    const std::string rtf(out.Data().begin(), out.Data().end());
    EXPECT_EQ(rtf.find("HYPERLINK"), std::string::npos);
}

TEST(RichEditLinks, AClickOnALinkFieldReportsItsTargetNotTheTextItShows)
{
    TempDir dir;
    // Both links show something that looks like another target: the first shows a path and leads
    // to a web address, the second shows a web address and leads to a local file.
    const std::string file = writeFile(
        dir.path() + "/links.rtf",
        "{\\rtf1\\ansi {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/week3\"}}{\\fldrslt{/home/u/run.sh}}}"
        " and {\\field{\\*\\fldinst{HYPERLINK \"file:///home/u/run.sh\"}}{\\fldrslt{https://example.org/}}}\\par}");
    TLrRichEdit edit;
    edit.resize(500, 200);
    edit.Lines.LoadFromFile(file);
    // The click positions below depend on this exact text. The first link covers 0 to 14 and the
    // second starts at 19, so 5 and 25 hit one each.
    ASSERT_EQ(edit.toPlainText(), "/home/u/run.sh and https://example.org/");
    edit.show();
    QApplication::processEvents();
    QStringList clicked;
    edit.OnURLClick = [&](TLrCustomRichEdit *, const QString &url, TMouseButton) { clicked << url; };
    for (int pos : {5, 25}) {
        QTextCursor c(edit.document());
        c.setPosition(pos);
        const QPoint p = edit.cursorRect(c).center() + QPoint(2, 0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, edit.viewport()->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(edit.viewport(), &e);
        }
    }
    EXPECT_EQ(clicked, (QStringList{"https://example.org/week3", "file:///home/u/run.sh"}));
}

TEST(RichEditProtection, ProtectedTextIsRefusedUnlessAllowed)
{
    TLrRichEdit edit;
    edit.SetText("keep this");
    edit.SetSelection(0, 4, false);
    edit.SelAttributes.SetProtected(true);
    edit.SetSelection(0, 4, false);
    edit.SetSelText("lost");
    EXPECT_EQ(edit.Text(), "keep this");

    QMimeData paste;
    paste.setText("X");
    // A single character inside the protected word is selected, and the text comes in by the paste
    // route instead of SetSelText, so that route needs the same refusal.
    edit.SetSelection(1, 2, false);
    edit.insertFromMimeData(&paste);
    EXPECT_EQ(edit.Text(), "keep this");

    int asked = 0;
    // The handler gets the range about to change and grants it by setting allow. Without a
    // handler, as in the steps above, the change is refused.
    edit.OnProtectChange = [&](TLrCustomRichEdit *, int start, int end, bool &allow) {
        ++asked;
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 4);
        allow = true;
    };
    edit.SetSelection(0, 4, false);
    edit.SetSelText("kept");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(edit.Text(), "kept this");
    // Unprotected text needs no permission.
    edit.SetSelection(5, 9, false);
    // The word at 5 to 9 was never protected, so the handler's count must stay at 1.
    edit.SetSelText("that");
    EXPECT_EQ(asked, 1);
}

TEST(RichEditProtection, CutAndDeleteCommandsKeepProtectedText)
{
    // Declared before edit, so it outlives it: the handler that counts here can still run while
    // the field closes.
    int saved = 0;
    TLrRichEdit edit;
    edit.SetText("keep this");
    edit.SetSelection(0, 4, false);
    edit.SelAttributes.SetProtected(true);
    edit.OnSaveClipboard = [&](TLrCustomRichEdit *, int, int, bool &) { ++saved; };
    // Known text goes on the clipboard first, so a cut that copied before it was refused would
    // give itself away.
    QApplication::clipboard()->setText("before");
    // The range takes in the four protected letters and two free characters. The command is
    // refused as a whole, and the free part is not deleted either.
    edit.SetSelection(0, 6, false);
    edit.cut();
    edit.SetSelection(0, 6, false);
    edit.ClearSelection();
    EXPECT_EQ(edit.Text(), "keep this");
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(saved, 0);
    // Keys take the same road.
    edit.SetSelection(0, 6, false);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), "keep this");

    edit.SetSelection(5, 9, false);
    edit.copy(); // the menu's Copy
    EXPECT_EQ(QApplication::clipboard()->text(), "this");
    // Protection ends before position 4, so a selection that starts right there touches none of it
    // and is cut without asking.
    edit.SetSelection(4, 9, false);
    edit.cut();
    EXPECT_EQ(saved, 0); // asked only when the field closes with its copy on the clipboard
    EXPECT_EQ(edit.Text(), "keep");
    EXPECT_EQ(QApplication::clipboard()->text(), " this");
    // The extended handler also gets a text argument, and its permission alone is enough: "keep"
    // loses its first two letters.
    edit.OnProtectChangeEx = [](TLrCustomRichEdit *, const QString &, int, int, bool &allow) { allow = true; };
    edit.SetSelection(0, 2, false);
    edit.ClearSelection();
    EXPECT_EQ(edit.Text(), "ep");
}

TEST(RichEditMisc, MaxLengthLimitsPasteAndUndoLimitOneKeepsOneStep)
{
    TLrRichEdit edit;
    edit.SetMaxLength(8);
    edit.SetText("abc");
    edit.SetSelection(3, 3, false);
    QMimeData plain;
    plain.setText("defghijkl");
    // With three of eight characters used there is room for five, so only "defgh" of the nine
    // pasted letters goes in.
    edit.insertFromMimeData(&plain);
    EXPECT_EQ(edit.Text(), "abcdefgh");
    edit.insertFromMimeData(&plain); // full: nothing more
    EXPECT_EQ(edit.Text(), "abcdefgh");
    QMimeData rich;
    rich.setData("text/rtf", "{\\rtf1\\ansi {\\b bold} words}");
    edit.SetSelection(0, 3, false); // three characters of room
    edit.insertFromMimeData(&rich);
    // Replacing "abc" frees three places, so the formatted text is cut to "bol". The "d" that
    // follows is the old one: "bol" and "defgh" make "boldefgh".
    EXPECT_EQ(edit.Text(), "boldefgh");

    TLrRichEdit undo;
    undo.SetUndoLimit(1);
    undo.setPlainText("");
    // Setting the text may leave steps of its own, so the history is emptied before the edits that
    // are counted.
    undo.ClearUndo();
    QTextCursor c = undo.textCursor();
    // Three cursor edits, yet with a limit of one only a single step may remain, and undoing it
    // must take "two" and leave "one".
    c.insertText("one");
    c.insertBlock();
    c.insertText("two");
    undo.setTextCursor(c);
    EXPECT_EQ(undo.document()->availableUndoSteps(), 1);
    undo.undo();
    EXPECT_FALSE(undo.document()->isUndoAvailable());
    // Checked by its start only, which leaves open whether the paragraph break belongs to the
    // undone step.
    EXPECT_TRUE(undo.toPlainText().startsWith("one"));
    EXPECT_FALSE(undo.toPlainText().contains("two"));
}

// Replacing the selection is undoable only with more than one undo level; otherwise undo takes
// back neither it nor what came before it, and later edits are undoable again.
TEST(RichEditMisc, ReplacingTheSelectionIsUndoableOnlyAboveOneUndoLevel)
{
    const struct {
        // The limit of 1 is the special row: the replacement cannot be undone, but a later edit
        // can. At 0 neither can.
        int limit;
        bool replaceUndoable, laterEditUndoable;
    } cases[] = {{100, true, true}, {2, true, true}, {1, false, true}, {0, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        TLrRichEdit edit;
        edit.SetUndoLimit(c.limit);
        QTextCursor typing = edit.textCursor();
        // This earlier edit is there to be lost: under a limit of 1 the undo after the replacement
        // must not reach back to it, so the text stays "two".
        typing.insertText("one");
        edit.SetSelection(0, 3, false);
        edit.SetSelText("two");
        EXPECT_EQ(edit.document()->isUndoAvailable(), c.replaceUndoable);
        EXPECT_EQ(edit.GetUndoName(), unUnknown);
        edit.undo();
        EXPECT_EQ(edit.Text(), c.replaceUndoable ? "one" : "two");
        if (!c.replaceUndoable) {
            // Edits through a second cursor after the failed undo show whether the history records
            // again once the replacement is over.
            QTextCursor later(edit.document());
            later.movePosition(QTextCursor::End);
            later.insertText("!");
            EXPECT_EQ(edit.document()->isUndoAvailable(), c.laterEditUndoable);
        }
    }
}

TEST(RichEditFind, SearchReplaceAndReplaceAll)
{
    TLrRichEdit edit;
    edit.SetText("cat dog cat bird cat");
    // The words start at 0, 4, 8, 12 and 17, and the arguments are the start, the length of the
    // range and the options. A negative length finds the same match as the full one, while a
    // length of 5 stops before "bird".
    EXPECT_EQ(edit.FindText("dog", 0, 20, 0), 4);
    EXPECT_EQ(edit.FindText("dog", 0, -20, 0), 4);
    EXPECT_EQ(edit.FindText("bird", 0, 5, 0), -1);
    EXPECT_EQ(edit.FindText("CAT", 1, 19, stMatchCase), -1);
    // Those two letters only occur as part of "cat", so a whole word search has nothing to find.
    EXPECT_EQ(edit.FindText("ca", 0, 20, stWholeWord), -1);
    // Searching backwards from 12 gives the nearest match before that point, at 8, not the first
    // one in the text.
    EXPECT_EQ(edit.FindText("cat", 12, 0, stBackward), 8);

    // A single replace takes the selected match; with no match selected, the next one.
    edit.SetSelection(0, 3, false);
    EXPECT_TRUE(edit.Replace("cat", "CAT", 0));
    EXPECT_EQ(edit.Text(), "CAT dog cat bird cat");
    // Only "CA" is selected, which is no match. The search then goes on behind the selection, so
    // the word at 0 is passed over and the one at 8 is replaced.
    edit.SetSelection(0, 2, false);
    EXPECT_TRUE(edit.Replace("cat", "CAT", 0));
    EXPECT_EQ(edit.Text(), "CAT dog CAT bird cat");
    edit.SetSelection(0, 3, false);
    EXPECT_TRUE(edit.Replace("cat", "cat", 0)); // "CAT" matches without the case option
    EXPECT_EQ(edit.Text(), "cat dog CAT bird cat");
    edit.SetSelection(8, 11, false);
    EXPECT_TRUE(edit.Replace("cat", "cat", stMatchCase)); // "CAT" is no match here: the next one is taken
    // The match at 17 was taken, and its replacement is left selected.
    EXPECT_EQ(edit.GetSelection(), std::make_pair(17, 20));

    int changes = 0, selections = 0, misses = 0;
    edit.OnChange = [&](TLrCustomRichEdit *) { ++changes; };
    edit.OnSelectionChange = [&](TLrCustomRichEdit *) { ++selections; };
    edit.OnTextNotFound = [&](TLrCustomRichEdit *, const QString &) { ++misses; };
    edit.SetSelection(0, 0, false);
    // Moving the caret reports a selection change too, so the counters are cleared after it and
    // before the call under test.
    changes = selections = 0;
    // Case is ignored, so the "CAT" in the middle counts as one of the three. The whole run
    // reports a single change and a single selection change, not one for each replacement.
    EXPECT_EQ(edit.ReplaceAll("cat", "cow", 0), 3);
    EXPECT_EQ(edit.Text(), "cow dog cow bird cow");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(edit.ReplaceAll("cat", "cow", 0), 0);
    // Finding nothing at all returns 0 and reports the miss once.
    EXPECT_EQ(misses, 1);
}

TEST(RichEditFind, DialogsRepeatTheLastSearch)
{
    TLrRichEdit edit;
    edit.SetText("one two one");
    EXPECT_FALSE(edit.FindNext()); // no search yet
    TRichFindDialog *find = edit.FindDialog("one");
    // Opening the dialog with a text in it is not yet a search, so there is nothing to repeat
    // until the first step has been taken.
    EXPECT_FALSE(edit.GetCanFindNext());
    edit.SetSelStart(0);
    EXPECT_TRUE(edit.DialogSearchStep(find, false, false));
    EXPECT_EQ(edit.GetSelection(), std::make_pair(0, 3));
    // The search goes on behind the current match, from 0 to the one at 8. It does not wrap round
    // at the end, so the third search below is reported as a miss.
    EXPECT_TRUE(edit.FindNext());
    EXPECT_EQ(edit.GetSelection(), std::make_pair(8, 11));
    QStringList misses;
    edit.OnTextNotFound = [&](TLrCustomRichEdit *, const QString &t) { misses << t; };
    EXPECT_FALSE(edit.FindNext());
    EXPECT_EQ(misses, QStringList{"one"});
    TRichFindDialog *replace = edit.ReplaceDialog("", "1");
    EXPECT_EQ(replace->FindText(), "one"); // taken from the find dialog
    int closed = 0;
    edit.OnCloseFindDialog = [&](TLrCustomRichEdit *, TRichFindDialog *) { ++closed; };
    // Rejecting the dialog is how it closes here, and the field passes that on to its own handler.
    replace->reject();
    EXPECT_EQ(closed, 1);
}

TEST(RichEditPrint, EmptyControlPrintsOnePage)
{
    TempDir dir;
    TLrRichEdit edit;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString(dir.path() + "/out.pdf");
    printer.setOutputFileName(pdf);
    edit.PrintTo(printer, "Quorvel - Print File: x");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Counts page objects in the raw PDF. The character after the word matters, because the page
    // tree entry "/Type /Pages" would otherwise be counted as well.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

    edit.PageRect = QRect(QPoint(100, 100), QPoint(499, 699)); // (100, 100, 500, 700)
    // At 100 dots per inch a pixel is 14.4 twips, so 100 becomes 1440. QRect holds its last pixel
    // inside, so right 499 stands for the edge at 500, which gives 7200, and 699 likewise gives
    // 10080.
    const QRect twips = edit.PageRectTwips(100, 100, QSize(850, 1100));
    EXPECT_EQ(twips.left(), 1440);
    EXPECT_EQ(twips.top(), 1440);
    EXPECT_EQ(twips.right(), 7200);
    EXPECT_EQ(twips.bottom(), 10080);
    edit.PageRect = QRect();
    // With an empty rectangle the whole page is used: 850 pixels at 14.4 twips are 12240.
    EXPECT_EQ(edit.PageRectTwips(100, 100, QSize(850, 1100)).right(), 12240);
}

TEST(RichEditObjects, PastedImageSurvivesSaveAndLoad)
{
    TLrRichEdit edit;
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QMimeData data;
    data.setImageData(image);
    edit.insertFromMimeData(&data);
    TMemoryStream stream;
    edit.Lines.SaveToStream(stream);
    TLrRichEdit copy;
    stream.SetPosition(0);
    copy.Lines.LoadFromStream(stream);
    QTextCursor c(copy.document());
    // The picture is one character at position 0, and the cursor reads the format of the character
    // before it, hence position 1.
    c.setPosition(1);
    ASSERT_TRUE(c.charFormat().isImageFormat());
    // The text holds only the image's name. The pixels live in the document's resources under that
    // name, so they have to come back from the file too.
    const QImage back = copy.document()->resource(QTextDocument::ImageResource,
                                                  QUrl(c.charFormat().toImageFormat().name())).value<QImage>();
    EXPECT_EQ(back.size(), QSize(5, 4));
    EXPECT_EQ(back.pixelColor(2, 2), QColor(Qt::blue));
}

TEST(RichEditMisc, WordAtCursorCaretAndMaxLength)
{
    TMvRichEdit edit;
    edit.SetText("  hello, world");
    // Two spaces come first, then "hello" at 2 to 7, a comma, a space, and "world" at 9 to 14.
    // Position 0 is not in a word and gives an empty string, and the comma is no part of the word
    // before it.
    edit.SetSelStart(0);
    EXPECT_EQ(edit.WordAtCursor(), "");
    edit.SetSelStart(4);
    EXPECT_EQ(edit.WordAtCursor(), "hello");
    edit.SetSelStart(11);
    EXPECT_EQ(edit.WordAtCursor(), "world");
    edit.SetSelection(9, 11, false);
    // The caret is at the end of the selection, given as column and row.
    EXPECT_EQ(edit.GetCaretPos(), QPoint(11, 0));
    // With no limit set, the effective one is 16777215, which is 2^24 - 1.
    EXPECT_EQ(edit.EffectiveMaxLength(), 16777215);
    EXPECT_EQ(edit.GetSelectionType(), unsigned(stText | stMultiChar));
    EXPECT_EQ(edit.GetUndoName(), unUnknown);
    EXPECT_TRUE(edit.tabChangesFocus());
}

// Every key that adds a character stops at MaxLength: printable keys, Enter (a paragraph or a
// line break), Tab, and text an input method commits.
TEST(RichEditMisc, KeysThatAddCharactersStopAtMaxLength)
{
    struct Case {
        const char *name;
        std::function<void(QWidget *)> type;
    };
    const std::vector<Case> cases = {
        {"letter", [](QWidget *w) { QTest::keyClick(w, Qt::Key_X); }},
        {"Enter", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"keypad Enter", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"Shift+Enter", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return, Qt::ShiftModifier); }},
        {"Tab", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Tab); }},
        {"input method", [](QWidget *w) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("xyz"));
             QApplication::sendEvent(w, &commit);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLrRichEdit edit;
        // Without this, Tab would move the focus and add no character, and its case would never
        // reach the limit.
        edit.SetWantTabs(true);
        edit.SetMaxLength(5);
        edit.SetText("abcd");
        edit.SetSelection(4, 4, false);
        // Four of five places are taken, so the first round fills the field and the other two must
        // be refused. The input method commits three letters at once and has to be cut to one.
        for (int i = 0; i < 3; ++i)
            c.type(&edit);
        // Qt counts the final paragraph end as a character, which is not part of the text, so one
        // is taken off.
        EXPECT_EQ(edit.document()->characterCount() - 1, 5);
        EXPECT_TRUE(edit.Text().startsWith("abcd"));
        // A key over a selection replaces it within the limit.
        edit.SetSelection(0, 2, false);
        c.type(&edit);
        // Two of the five characters are replaced. A single key leaves four and the input method
        // may fill up to five, so the check is an upper bound.
        EXPECT_LE(edit.document()->characterCount() - 1, 5);
    }
}

namespace {

// A left-button mouse event as a person's hand gives it: on the widget, in its coordinates.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    const QPointF global = w->mapToGlobal(QPointF(at));
    // The held buttons are given by the caller: the left one for a press or a move, none for a
    // release.
    QMouseEvent e(type, QPointF(at), global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The middle of the character at position, in the viewport's coordinates.
QPoint charMiddle(TLrRichEdit &edit, int position)
{
    QTextCursor c(edit.document());
    c.setPosition(position);
    const QRect left = edit.cursorRect(c);
    c.setPosition(position + 1);
    const QRect right = edit.cursorRect(c);
    // Takes the halfway point between the caret before and after the character. Both must be on
    // the same row, so the position must not be the last one in its line.
    return QPoint((left.x() + right.x()) / 2, left.center().y());
}

} // namespace

// The left margin of the field selects lines: a click there selects the line beside it, a drag
// there the lines it passes. Without the bar the margin is not there.
TEST(RichEditMouse, TheSelectionBarSelectsLinesByClickAndByDrag)
{
    TLrRichEdit edit;
    edit.resize(300, 200);
    edit.SetText("first line\rsecond line\rthird line");
    edit.show();
    // "second" starts at 11 and "third" at 23, each counted with the break before it.
    const int second = int(edit.Text().indexOf("second")), third = int(edit.Text().indexOf("third"));
    QWidget *vp = edit.viewport();
    const int withBar = vp->x();
    ASSERT_GE(withBar, 6) << "no room on the left for the bar";
    // Events go to the field itself, not its viewport, and three pixels left of the viewport's
    // edge lies inside the bar.
    const QPoint bar(vp->x() - 3, 0);
    // charMiddle answers in viewport coordinates, so the viewport's own offset is added to get the
    // field's.
    const int y2 = charMiddle(edit, second).y() + vp->y(), y3 = charMiddle(edit, third).y() + vp->y();

    mouse(&edit, QEvent::MouseButtonPress, bar + QPoint(0, y2), Qt::LeftButton);
    mouse(&edit, QEvent::MouseButtonRelease, bar + QPoint(0, y2), Qt::NoButton);
    EXPECT_EQ(edit.GetSelection(), std::make_pair(second, third)); // the line with its end
    EXPECT_EQ(edit.GetSelText(), "second line\r");

    mouse(&edit, QEvent::MouseButtonPress, bar + QPoint(0, y3), Qt::LeftButton);
    mouse(&edit, QEvent::MouseMove, bar + QPoint(0, y2), Qt::LeftButton);
    mouse(&edit, QEvent::MouseButtonRelease, bar + QPoint(0, y2), Qt::NoButton);
    // The drag runs upwards, yet the selection covers both lines in full, from 11 to the end of
    // the text at 33. The last line has no break to include.
    EXPECT_EQ(edit.GetSelection(), std::make_pair(second, int(edit.Text().size())));

    edit.SetSelectionBar(false);
    // Without the bar the viewport moves at least eight pixels to the left.
    EXPECT_LE(edit.viewport()->x(), withBar - 8);
}

// A drag that leaves the word it started in selects whole words; inside one word it selects
// characters. With WordSelection off every drag selects characters.
TEST(RichEditMouse, ADragPastAWordBoundaryExtendsByWholeWords)
{
    struct Case {
        bool wordSelection;
        int from, to;
        std::pair<int, int> selected;
    };
    // "alpha beta gamma": alpha 0-5, beta 6-10, gamma 11-16.
    const std::vector<Case> cases = {
        {true, 2, 8, {0, 10}},   // forward into the next word
        {true, 13, 7, {6, 16}},  // backward: from the end of gamma to the start of beta
        {true, 1, 3, {1, 3}},    // inside one word
        {false, 2, 8, {2, 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        TLrRichEdit edit;
        edit.resize(300, 100);
        edit.SetText("alpha beta gamma");
        edit.SetWordSelection(c.wordSelection);
        edit.show();
        QWidget *vp = edit.viewport();
        // One pixel left of the middle falls in the left half of the character, so the position
        // hit is the one before it and not the one after.
        mouse(vp, QEvent::MouseButtonPress, charMiddle(edit, c.from) - QPoint(1, 0), Qt::LeftButton);
        // A stop halfway makes this a drag in steps, as the widget would get it. For 2 to 8 it is
        // at 5, the space between the words.
        mouse(vp, QEvent::MouseMove, charMiddle(edit, (c.from + c.to) / 2), Qt::LeftButton);
        mouse(vp, QEvent::MouseMove, charMiddle(edit, c.to) - QPoint(1, 0), Qt::LeftButton);
        mouse(vp, QEvent::MouseButtonRelease, charMiddle(edit, c.to) - QPoint(1, 0), Qt::NoButton);
        EXPECT_EQ(edit.GetSelection(), c.selected);
    }
}

// The undo and redo names say what the step was; StopGroupTyping starts a new typing step.
TEST(RichEditMisc, UndoNamesAndTypingGroups)
{
    TLrRichEdit edit;
    edit.show();
    EXPECT_EQ(edit.GetUndoName(), unUnknown);
    QTest::keyClicks(&edit, "ab");
    EXPECT_EQ(edit.GetUndoName(), unTyping);
    // Without the break all four letters would be one typing step, and the undo below would empty
    // the field instead of leaving "ab".
    edit.StopGroupTyping();
    QTest::keyClicks(&edit, "cd");
    edit.undo();
    EXPECT_EQ(edit.Text(), "ab");
    EXPECT_EQ(edit.GetRedoName(), unTyping);
    // Brings "cd" back so that Backspace has text to delete. The steps that follow build on each
    // other: "abc" after the key, "bc" after the cut.
    edit.redo();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.GetUndoName(), unDelete);
    edit.SetSelection(0, 1, false);
    edit.cut();
    EXPECT_EQ(edit.GetUndoName(), unCut);
    QMimeData text;
    text.setText("xy");
    edit.insertFromMimeData(&text);
    EXPECT_EQ(edit.GetUndoName(), unPaste);
    // Undoing moves the paste over to the redo side, and the cut before it becomes the next step
    // to undo.
    edit.undo();
    EXPECT_EQ(edit.GetRedoName(), unPaste);
    EXPECT_EQ(edit.GetUndoName(), unCut);
}

// The field asks for the height its text needs whenever that changes.
TEST(RichEditMisc, ResizeRequestsFollowTheTextsHeight)
{
    TLrRichEdit edit;
    edit.resize(200, 100);
    std::vector<QRect> asked;
    edit.OnResizeRequest = [&](TLrCustomRichEdit *, const QRect &r) { asked.push_back(r); };
    edit.show();
    edit.SetText("one");
    // The requests are looked at only after the pending events have run, and always by the latest
    // entry, since one change may bring several.
    QApplication::processEvents();
    ASSERT_FALSE(asked.empty());
    const int oneLine = asked.back().height();
    edit.SetText("one\rtwo\rthree\rfour");
    QApplication::processEvents();
    // Four lines should need about four times the height, and asking for more than double leaves
    // room for fixed margins.
    EXPECT_GT(asked.back().height(), 2 * oneLine); // four lines where there was one
    EXPECT_LE(asked.back().width(), edit.width());
}

// When a field closes while the clipboard holds what it copied, its handler decides whether the
// clipboard keeps it.
TEST(RichEditMisc, TheSaveClipboardAnswerDecidesWhetherTheCopyOutlivesTheField)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        int asked = 0, chars = -1;
        {
            // The inner block ends the field's life while the counters outside it are still there
            // to be read.
            TLrRichEdit edit;
            edit.SetText("copy me");
            edit.OnSaveClipboard = [&](TLrCustomRichEdit *, int objects, int n, bool &save) {
                ++asked;
                // Objects and characters are added up: four copied letters and no object give 4.
                chars = objects + n;
                save = keep;
            };
            edit.SetSelection(0, 4, false);
            edit.copy();
            // Copying alone must not ask. The question comes only when the field is destroyed at
            // the end of the block.
            EXPECT_EQ(asked, 0);
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(chars, 4);
        // A refusal empties the clipboard, it does not bring back what was there before the copy.
        EXPECT_EQ(QApplication::clipboard()->text(), keep ? "copy" : "");
    }
    // Someone else's text on the clipboard is not the field's to ask about.
    int asked = 0;
    {
        TLrRichEdit edit;
        // The handler would refuse to keep the copy, so if it were wrongly asked, the other text
        // might be cleared as well, and both checks below would show it.
        edit.OnSaveClipboard = [&](TLrCustomRichEdit *, int, int, bool &save) { ++asked, save = false; };
        edit.SetText("copy me");
        edit.SetSelection(0, 4, false);
        edit.copy();
        QApplication::clipboard()->setText("other");
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), "other");
}

// Pasting what the clipboard holds: nothing at all (an empty X11 clipboard once the copying
// program quit), only a type nobody reads, a picture, HTML alone, and a text far over MaxLength.
// Nothing pasted changes nothing; what is pasted stays within MaxLength.
TEST(RichEditPaste, EveryClipboardContentPastesSafelyWithinMaxLength)
{
    const QString huge(200000, QLatin1Char('x'));
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct Case {
        const char *name;
        std::function<void(QMimeData &)> fill;
        QString expected; // the text after pasting into "ab|cd" with MaxLength 10
    };
    const std::vector<Case> cases = {
        {"empty", [](QMimeData &) {}, "abcd"},
        {"unknown type only", [](QMimeData &m) { m.setData("application/x-unknown-thing", "\x01\x02"); }, "abcd"},
        {"empty text", [](QMimeData &m) { m.setText(QString()); }, "abcd"},
        {"picture", [&](QMimeData &m) { m.setImageData(picture); }, QString("ab") + QChar::ObjectReplacementCharacter + "cd"},
        {"HTML only", [](QMimeData &m) { m.setHtml("<b>bold</b>"); }, "abboldcd"},
        {"HTML over MaxLength", [&](QMimeData &m) { m.setHtml("<i>" + huge + "</i>"); }, "abxxxxxxcd"},
        {"text over MaxLength", [&](QMimeData &m) { m.setText(huge); }, "abxxxxxxcd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLrRichEdit edit;
        edit.SetMaxLength(10);
        edit.SetText("abcd");
        edit.SetSelection(2, 2, false);
        // The clipboard takes ownership of the data, so it is created with new and not deleted
        // here.
        auto *data = new QMimeData;
        c.fill(*data);
        QApplication::clipboard()->setMimeData(data);
        edit.paste(); // the Edit menu's Paste and Ctrl+V take this road
        EXPECT_EQ(edit.toPlainText(), c.expected);
        // A picture counts as one character. The count again leaves out the final paragraph end.
        EXPECT_LE(edit.document()->characterCount() - 1, 10);
    }
    // A clipboard emptied by its owner.
    QApplication::clipboard()->clear();
    TLrRichEdit edit;
    edit.SetText("abcd");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.toPlainText(), "abcd");
}

namespace {

// How a character shows: its own font properties over the document's default font, its own
// colour or else the control's text colour.
std::tuple<bool, bool, bool, QRgb> shownAt(const TLrRichEdit &edit, int pos)
{
    QTextCursor c(edit.document());
    // One further than the character asked for, as the cursor reports the format of the character
    // before it.
    c.setPosition(pos + 1);
    const QTextCharFormat f = c.charFormat();
    // Only the properties the text does not set itself are filled in from the default font, so a
    // choice made in the text wins over the default.
    const QFont font = f.font().resolve(edit.document()->defaultFont());
    const QColor colour = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color()
                                                                       : edit.palette().color(QPalette::Text);
    return {font.bold(), font.italic(), font.underline(), colour.rgb()};
}

} // namespace

TEST(RichEditAttributes, TheScreenShowsWhatTheFileSaysAfterEveryDefaultFontChoice)
{
    TempDir dir;
    const std::string plain =
        writeFile(dir.path() + "/plain.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain words\\par}");
    // The red part is in the lowest byte of a TColor, the reverse of Qt's order, which is why this
    // value has to match Qt::red at the end.
    const TColor red = 0x0000FF;
    TLrRichEdit edit;
    // Saves the field, loads the file into a fresh control with an untouched default font, and
    // compares how one character shows in both. Formatting that came only from the field's default
    // and was not written out would make them differ. The result is handed back for further
    // checks.
    auto sameAsTheFile = [&](const char *step, int pos) {
        SCOPED_TRACE(step);
        const std::string saved = dir.path() + "/saved.rtf";
        edit.Lines.SaveToFile(saved);
        TLrRichEdit reader;
        reader.Lines.LoadFromFile(saved);
        EXPECT_EQ(shownAt(edit, pos), shownAt(reader, pos));
        return shownAt(edit, pos);
    };
    // A default chosen on the empty control, then a file loaded: the file's plain text stays plain.
    edit.DefAttributes.SetStyle(fsBold | fsItalic);
    edit.DefAttributes.SetColor(red);
    edit.Lines.LoadFromFile(plain);
    EXPECT_EQ(std::get<0>(sameAsTheFile("loaded", 0)), false);
    // Another default chosen while the text is there.
    edit.DefAttributes.SetStyle(fsBold | fsUnderline);
    edit.DefAttributes.SetColor(0x00FF00);
    EXPECT_EQ(std::get<0>(sameAsTheFile("chosen over text", 0)), false);
    // Text typed into the emptied control takes the default, on the screen and in the file.
    edit.Lines.Clear();
    edit.DefAttributes.SetStyle(fsBold);
    edit.DefAttributes.SetColor(red);
    edit.insertPlainText(QStringLiteral("typed"));
    const auto typed = sameAsTheFile("typed", 0);
    EXPECT_TRUE(std::get<0>(typed));
    EXPECT_EQ(std::get<3>(typed), QColor(Qt::red).rgb());
}
