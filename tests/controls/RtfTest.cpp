// The RTF reader and writer: round trips of every attribute, the Windows control's dialect, and
// malformed input.
#include "controls/rtf/RtfFormat.h"
#include "controls/rtf/RtfPicture.h"
#include "controls/rtf/RtfReader.h"
#include "controls/rtf/RtfWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

using namespace rtf;

namespace {

// Flattens a character format into one comma separated line, so a failed comparison shows exactly
// which attribute of which run differs. Values missing from the format are filled in from the
// document's defaults or printed as 0.
QString describeChar(const QTextDocument &doc, const QTextCharFormat &f)
{
    QStringList d;
    QString family = f.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = doc.defaultFont().family();
    // A run without its own size is described by the document's default size, so leaving the size
    // out and naming the default give the same line.
    d << family << QString::number(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc.defaultFont().pointSizeF());
    d << QString::number(f.intProperty(PropCharset));
    // Any weight above Medium counts as bold, so DemiBold and Bold describe alike.
    if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() > QFont::Medium) d << "b";
    if (f.fontItalic()) d << "i";
    if (f.fontStrikeOut()) d << "s";
    // The stored underline type wins over Qt's own style. Without it a run is u0 or u1, so a plain
    // Qt underline equals one stored as type 1.
    d << "u" + QString::number(f.hasProperty(PropUnderlineType) ? f.intProperty(PropUnderlineType)
                                : f.underlineStyle() == QTextCharFormat::NoUnderline ? 0 : 1);
    if (f.hasProperty(QTextFormat::ForegroundBrush)) d << "fg" + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush)) d << "bg" + f.background().color().name();
    d << "va" + QString::number(int(f.verticalAlignment()));
    d << "o" + QString::number(f.intProperty(PropOffset));
    if (f.boolProperty(PropProtected)) d << "prot";
    if (f.boolProperty(PropHidden)) d << "hid";
    if (f.boolProperty(PropDisabled)) d << "dis";
    if (f.boolProperty(PropLink)) d << "linkfx";
    d << "rev" + QString::number(f.intProperty(PropRevAuthor));
    if (f.isAnchor()) d << "href=" + f.anchorHref();
    // Only the displayed size is recorded. The resource name stays out, so a picture registered
    // under another name in the copy still compares equal.
    if (f.isImageFormat()) {
        const QTextImageFormat im = f.toImageFormat();
        d << QStringLiteral("img%1x%2").arg(qRound(im.width())).arg(qRound(im.height()));
    }
    return d.join(',');
}

// A canonical description of a document: paragraphs with their format and runs of equal format.
QString describe(const QTextDocument &doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        QStringList p;
        // The mask drops vertical flags and AlignAbsolute, so AlignRight | AlignAbsolute prints
        // the same number as AlignRight alone.
        p << QString::number(int(bf.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute));
        // Lengths are compared in whole twips. Rounding hides the error of dividing by
        // kTwipsPerPixel and multiplying again, so 720 stays 720.
        for (double v : {bf.leftMargin(), bf.rightMargin(), bf.textIndent(), bf.topMargin(), bf.bottomMargin()})
            p << QString::number(qRound(v * kTwipsPerPixel));
        p << QString::number(bf.intProperty(PropLineSpacingRule)) << QString::number(bf.intProperty(PropLineSpacing));
        for (const QTextOption::Tab &t : bf.tabPositions())
            p << "tab" + QString::number(qRound(t.position * kTwipsPerPixel));
        if (b.textList())
            p << "list" + QString::number(int(b.textList()->format().style()));
        p << "h" + QString::number(bf.headingLevel()) << "tbl" + QString::number(bf.intProperty(PropTableEffects));
        // A dash marks an absent numbering style, because 0 is a style of its own and
        // intProperty() would return 0 for both.
        p << "ns" + (bf.hasProperty(PropNumberingStyle) ? QString::number(bf.intProperty(PropNumberingStyle)) : "-");
        p << "nt" + QString::number(bf.intProperty(PropNumberingTab));
        out += "[" + p.join(',') + "]";
        // Starts empty in each paragraph, so the first run of a paragraph always prints its
        // format, even when it continues the one before.
        QString lastFormat;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString fd = describeChar(doc, f.charFormat());
            // Neighbouring fragments with the same description are joined, so the result does not
            // depend on how the document splits its text into fragments.
            if (fd != lastFormat)
                out += "<" + fd + ">";
            lastFormat = fd;
            out += f.text();
        }
        out += "\n";
    }
    return out;
}

// Encodes a plain red picture of w by h pixels as PNG in memory, which gives the tests real
// picture data without a file.
QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Reads data into doc at a fresh cursor. ASSERT_TRUE needs a function returning void and leaves
// only this helper on failure; the calling test goes on.
void read(QTextDocument &doc, const QByteArray &data)
{
    QTextCursor c(&doc);
    ASSERT_TRUE(ReadRtf(data, c));
}

// Builds a document with every character and paragraph attribute the rich edit names.
void buildRichDocument(QTextDocument &doc)
{
    QTextCursor c(&doc);
    // Inserts one run. Each starts from a new Arial 10 format before change() is applied, so an
    // attribute set for one run cannot leak into the next.
    auto run = [&](const QString &text, auto change) {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{"Arial"});
        f.setFontPointSize(10);
        change(f);
        c.insertText(text, f);
    };
    run("plain ", [](QTextCharFormat &) {});
    run("bold ", [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); });
    run("italic ", [](QTextCharFormat &f) { f.setFontItalic(true); });
    run("strike ", [](QTextCharFormat &f) { f.setFontStrikeOut(true); });
    // Qt's style is the same single underline for all five; only PropUnderlineType tells them
    // apart, and that is what describeChar() compares.
    for (int u = 1; u <= 5; ++u)
        run(QStringLiteral("ul%1 ").arg(u), [u](QTextCharFormat &f) {
            f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            f.setProperty(PropUnderlineType, u);
        });
    run("red ", [](QTextCharFormat &f) { f.setForeground(QColor(255, 0, 0)); });
    run("onyellow ", [](QTextCharFormat &f) { f.setBackground(QColor(255, 255, 0)); });
    run("sub ", [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
    run("super ", [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
    // Offsets of both signs are covered, since the sign has to survive as well as the amount.
    run("up ", [](QTextCharFormat &f) { f.setProperty(PropOffset, 6); });
    run("down ", [](QTextCharFormat &f) { f.setProperty(PropOffset, -4); });
    run("protected ", [](QTextCharFormat &f) { f.setProperty(PropProtected, true); });
    run("hidden ", [](QTextCharFormat &f) { f.setProperty(PropHidden, true); });
    run("rev ", [](QTextCharFormat &f) { f.setProperty(PropRevAuthor, 2); });
    run("disabled ", [](QTextCharFormat &f) { f.setProperty(PropDisabled, true); });
    run("linkeffect ", [](QTextCharFormat &f) { f.setProperty(PropLink, true); });
    // RTF counts font sizes in half points, so 23.5 is written as 47 and must not be rounded to a
    // whole point.
    run("big ", [](QTextCharFormat &f) { f.setFontPointSize(23.5); });
    // Three cases of text outside Latin: a Latin family name with Cyrillic text, a family name
    // that is Cyrillic itself, and a Japanese name and text under the double-byte charset 128.
    run("Тимес ", [](QTextCharFormat &f) {
        f.setFontFamilies(QStringList{"Times New Roman"});
        f.setProperty(PropCharset, 204);
    });
    run("Кириллица ", [](QTextCharFormat &f) {
        f.setFontFamilies(QStringList{QString::fromUtf8("Шрифт")});
        f.setProperty(PropCharset, 204);
    });
    run("日本語 ", [](QTextCharFormat &f) {
        f.setFontFamilies(QStringList{QString::fromUtf8("ＭＳ 明朝")});
        f.setProperty(PropCharset, 128);
    });
    // The address holds braces and a backslash, which are RTF syntax, so it survives only if they
    // are escaped inside the field instruction.
    run("link", [](QTextCharFormat &f) {
        f.setAnchor(true);
        f.setAnchorHref("http://example.com/?a=1&b={x}\\y");
    });
    // Braces and backslash need escaping, the tab, special spaces, hyphens and line separator must
    // stay distinct characters, and the emoji lies outside 16 bits and needs a surrogate pair.
    run(" specials {}\\\t\u00a0\u00ad\u2011\u2028 ü € 中 😀", [](QTextCharFormat &) {});

    // The five lengths after the alignment and the tab positions are in twips and are converted to
    // pixels below; rule and spacing are stored as they stand.
    struct ParaCase { Qt::Alignment align; int li, ri, fi, sb, sa, rule, spacing; QList<int> tabs; int heading = 0, table = 0; };
    // Between them the cases use line spacing rules 0 to 5, the heading levels 1 and 9, a negative
    // first line indent and three neighbouring paragraphs marked 0x4000, the value a table row
    // carries after reading.
    const ParaCase paras[] = {
        {Qt::AlignRight | Qt::AlignAbsolute, 0, 0, 0, 0, 0, 0, 0, {}, 1},
        {Qt::AlignHCenter, 720, 360, -180, 120, 240, 1, 0, {}, 9},
        {Qt::AlignJustify, 0, 0, 0, 0, 0, 2, 0, {720, 1440}, 0, 0x4000},
        {Qt::AlignLeft | Qt::AlignAbsolute, 100, 0, 50, 0, 0, 3, 300, {}, 0, 0x4000},
        {Qt::AlignLeft | Qt::AlignAbsolute, 0, 0, 0, 0, 0, 4, 280, {}, 0, 0x4000},
        {Qt::AlignLeft | Qt::AlignAbsolute, 0, 0, 0, 0, 0, 5, 50, {}},
    };
    for (const ParaCase &p : paras) {
        // The new block takes over the format of the one before it; setBlockFormat() below
        // replaces it entirely, so the cases stay independent.
        c.insertBlock();
        QTextBlockFormat bf;
        bf.setAlignment(p.align);
        bf.setLeftMargin(p.li / kTwipsPerPixel);
        bf.setRightMargin(p.ri / kTwipsPerPixel);
        bf.setTextIndent(p.fi / kTwipsPerPixel);
        bf.setTopMargin(p.sb / kTwipsPerPixel);
        bf.setBottomMargin(p.sa / kTwipsPerPixel);
        // Rule 0 leaves both properties unset, the state of a paragraph that never had a line
        // spacing.
        if (p.rule) {
            bf.setProperty(PropLineSpacingRule, p.rule);
            bf.setProperty(PropLineSpacing, p.spacing);
        }
        QList<QTextOption::Tab> tabs;
        for (int t : p.tabs)
            tabs.append(QTextOption::Tab(t / kTwipsPerPixel, QTextOption::LeftTab));
        bf.setTabPositions(tabs);
        bf.setHeadingLevel(p.heading);
        if (p.table)
            bf.setProperty(PropTableEffects, p.table);
        c.setBlockFormat(bf);
        run("paragraph", [](QTextCharFormat &) {});
    }
    // A numberingStyle of -1 means the property is not set, since 0 is a real style. For
    // numberingTab, 0 means not set.
    struct ListCase { QTextListFormat::Style style; int numberingStyle; int numberingTab; };
    const ListCase lists[] = {{QTextListFormat::ListDisc, -1, 0}, {QTextListFormat::ListDecimal, -1, 0},
                              {QTextListFormat::ListLowerAlpha, 0, 360}, {QTextListFormat::ListUpperAlpha, 2, 0},
                              {QTextListFormat::ListLowerRoman, 3, 0}, {QTextListFormat::ListUpperRoman, -1, 200}};
    for (const ListCase &lc : lists) {
        const QTextListFormat::Style style = lc.style;
        QTextBlockFormat itemFormat;
        if (lc.numberingStyle >= 0)
            itemFormat.setProperty(PropNumberingStyle, lc.numberingStyle);
        if (lc.numberingTab)
            itemFormat.setProperty(PropNumberingTab, lc.numberingTab);
        c.insertBlock(itemFormat);
        QTextListFormat lf;
        lf.setStyle(style);
        // Qt gives a new list format an indent of 1; 0 keeps the list from adding an indentation
        // of its own to the paragraph's margins.
        lf.setIndent(0);
        QTextList *list = c.createList(lf);
        run("item one", [](QTextCharFormat &) {});
        c.insertBlock(itemFormat);
        // itemFormat carries no link to a list, so the second block has to be added by hand to
        // belong to the same one.
        list->add(c.block());
        run("item two", [](QTextCharFormat &) {});
        // A plain block format takes the cursor out of the list, so the next case starts a list of
        // its own instead of extending this one.
        c.insertBlock(QTextBlockFormat());
        run("after list", [](QTextCharFormat &) {});
    }
    c.insertBlock(QTextBlockFormat());
    QTextImageFormat image;
    image.setName(RegisterPicture(&doc, QImage::fromData(pngBytes(4, 3)), {}));
    // The displayed size, 40 by 30, differs from the picture's 4 by 3 pixels, so mixing up the two
    // would show in the comparison.
    image.setWidth(40);
    image.setHeight(30);
    c.insertImage(image);
    // The first of these two blocks stays empty and the text goes into the second, so an empty
    // paragraph in the middle of the document is covered too.
    c.insertBlock(QTextBlockFormat());
    c.insertBlock(QTextBlockFormat());
    run("after two empty", [](QTextCharFormat &) {});
}

} // namespace

TEST(RtfRoundTrip, EveryAttributeSurvivesWriteThenRead)
{
    QTextDocument original;
    buildRichDocument(original);
    const QByteArray written = WriteRtf(&original);
    QTextDocument copy;
    read(copy, written);
    // Comparing std::string values lets the test framework print both descriptions as readable
    // text when they differ.
    EXPECT_EQ(describe(copy).toStdString(), describe(original).toStdString());
    EXPECT_EQ(copy.blockCount(), original.blockCount());
    // The writer reaches a fixed point after one pass.
    EXPECT_EQ(WriteRtf(&copy), written);
}

TEST(RtfRoundTrip, LoadSaveCyclesNeverAddParagraphs)
{
    const char *inputs[] = {"{\\rtf1 a\\par}", "{\\rtf1 a\\par\\par}", "{\\rtf1 a}", "{\\rtf1 }",
                            "{\\rtf1 \\par}", "{\\rtf1 a\\par b}"};
    // A \par ends its paragraph, and one at the very end opens no further paragraph: a\par gives 1
    // block, a\par\par gives 2 and a\par b gives 2. Even a document without any text has 1.
    const int expected[] = {1, 2, 1, 1, 1, 2};
    for (size_t i = 0; i < std::size(inputs); ++i) {
        QTextDocument doc;
        read(doc, inputs[i]);
        EXPECT_EQ(doc.blockCount(), expected[i]) << inputs[i];
        // Several cycles, because a paragraph gained on each save would add up: the count has to
        // be the same after every one, not just the first.
        for (int cycle = 0; cycle < 3; ++cycle) {
            const QByteArray again = WriteRtf(&doc);
            doc.clear();
            read(doc, again);
            EXPECT_EQ(doc.blockCount(), expected[i]) << inputs[i] << " cycle " << cycle;
        }
    }
    QTextDocument empty;
    // An empty document still holds one paragraph, and it is written as one closed by \par.
    EXPECT_TRUE(WriteRtf(&empty).contains("\\pard\\par\r\n}"));
}

TEST(RtfRoundTrip, TablesAreWrittenAsTablesAndReadBackUnchanged)
{
    // A table as another program writes it: two rows of three cells, then a paragraph.
    const char *table = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                        "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a1\\cell {\\b b1}\\cell c1\\cell\\row"
                        "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a2\\cell\\cell c2\\cell\\row"
                        "\\pard after\\par}";
    QTextDocument doc;
    read(doc, table);
    // Lists each paragraph as its text, a bar and its table effects, joined by slashes, so
    // structure and table marking are compared at once.
    auto rows = [](const QTextDocument &d) {
        QStringList out;
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
            out << b.text() + "|" + QString::number(b.blockFormat().intProperty(PropTableEffects));
        return out.join(QLatin1Char('/')).toStdString();
    };
    // Each row becomes one paragraph with tabs between its cells. The empty middle cell of the
    // second row leaves two tabs side by side, and 16384 is 0x4000, the mark that tells a row from
    // the plain paragraph after it.
    const std::string expected = "a1\tb1\tc1|16384/a2\t\tc2|16384/after|0";
    EXPECT_EQ(rows(doc), expected);
    for (int cycle = 0; cycle < 3; ++cycle) {
        const QByteArray written = WriteRtf(&doc);
        // The mark must come out as real table words, not as a private control word.
        EXPECT_FALSE(written.contains("tableeffects"));
        EXPECT_EQ(written.count("\\trowd"), 2);
        // Two rows of three cells give 6. The next count subtracts these because a search for
        // \cell also finds the start of \cellx: 12 found, less 6, leaves 6.
        EXPECT_EQ(written.count("\\cellx"), 6);
        EXPECT_EQ(written.count("\\intbl"), 2);
        // Four cell marks between cells and one closing each row.
        EXPECT_EQ(written.count("\\cell") - written.count("\\cellx"), 4 + 2);
        EXPECT_EQ(written.count("\\row"), 2);
        doc.clear();
        read(doc, written);
        EXPECT_EQ(rows(doc), expected) << "cycle " << cycle;
    }
    QTextCursor bold(&doc);
    bold.setPosition(3);
    // charFormat() describes the character before the cursor. In "a1", tab, "b1" the positions 0
    // to 2 are a, 1 and the tab, so position 4 looks at the b, which must still be bold after all
    // the cycles.
    bold.setPosition(4);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
}

TEST(RtfRoundTrip, RangeWritesOnlyTheSelection)
{
    QTextDocument doc;
    doc.setPlainText("first\nsecond line\nthird");
    // The end is exclusive: "first" and its paragraph break take positions 0 to 5, so 6 to 12 is
    // exactly "second".
    const QByteArray part = WriteRtf(&doc, 6, 12);
    QTextDocument copy;
    read(copy, part);
    EXPECT_EQ(copy.toPlainText(), "second");
}

TEST(RtfReader, ReadsTheWindowsControlDialect)
{
    const QByteArray png = pngBytes(6, 3);
    const QByteArray pict = "{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 0100090000032a}";
    const QByteArray object = "{\\object\\objemb{\\*\\objclass Word.Document.8}\\objw600\\objh300{\\*\\objdata 01050000}"
                              "{\\result{\\pict\\pngblip\\picwgoal600\\pichgoal300 " + png.toHex() + "}}}";
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset204{\\*\\fname Arial;}Arial CYR;}"
        "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset128 MS Mincho;}}\r\n"
        "{\\colortbl ;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Riched20 5.50.99.2014;}\\viewkind4\\uc1\\pard\\f0\\fs20\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\u1087?"
        "\\f2\\'82\\'a0\\f0\\par\r\n"
        "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-200\\li200 item one\\par\r\n"
        "{\\pntext\\f1\\'b7\\tab}item two\\par\r\n"
        "\\pard{\\field{\\*\\fldinst{HYPERLINK \"http://example.com/a\" }}{\\fldrslt{\\ul\\cf1 link}}}\\f0\\fs20\\par\r\n"
        + pict + "\\par\r\n" + object + "\\par\r\n}\r\n";
    QTextDocument doc;
    read(doc, rtf);
    // The Cyrillic line, two list items, the link, the picture and the object. The last \par opens
    // no seventh paragraph.
    ASSERT_EQ(doc.blockCount(), 6);
    QTextBlock b = doc.begin();
    EXPECT_EQ(b.text(), QString::fromUtf8("Привет пあ"));
    // The family is the name that ends the font entry, not the one in its \fname group.
    EXPECT_EQ(b.begin().fragment().charFormat().fontFamilies().toStringList().value(0), "Arial CYR");
    EXPECT_EQ(b.begin().fragment().charFormat().fontPointSize(), 10.0);
    b = b.next();
    EXPECT_EQ(b.text(), "item one");
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(qRound(b.blockFormat().leftMargin() * kTwipsPerPixel), 200);
    QTextList *list = b.textList();
    b = b.next();
    EXPECT_EQ(b.text(), "item two");
    // The second item brings only its \pntext marker and no \pn group, yet must join the very same
    // list object, not merely one of the same style.
    EXPECT_EQ(b.textList(), list);
    b = b.next();
    EXPECT_EQ(b.text(), "link");
    // \pard resets the paragraph, and with it the membership of the list.
    EXPECT_EQ(b.textList(), nullptr);
    QTextCharFormat linkFormat = b.begin().fragment().charFormat();
    EXPECT_TRUE(linkFormat.isAnchor());
    // The quotes and the trailing space of the field instruction do not belong to the address.
    EXPECT_EQ(linkFormat.anchorHref(), "http://example.com/a");
    // The colour table opens with an empty entry, which takes index 0, so \cf1 is the blue one.
    EXPECT_EQ(linkFormat.foreground().color(), QColor(0, 0, 255));
    b = b.next();
    QTextCharFormat pictFormat = b.begin().fragment().charFormat();
    ASSERT_TRUE(pictFormat.isImageFormat());
    // The whole group is kept as it was read, braces included; WriteRtf() can then return it byte
    // for byte.
    EXPECT_EQ(pictFormat.property(PropRawGroup).toByteArray(), pict);
    EXPECT_EQ(qRound(pictFormat.toImageFormat().width()), 100);
    b = b.next();
    QTextCharFormat objectFormat = b.begin().fragment().charFormat();
    ASSERT_TRUE(objectFormat.isImageFormat());
    EXPECT_EQ(objectFormat.intProperty(PropIsObject), 1);
    EXPECT_EQ(objectFormat.property(PropRawGroup).toByteArray(), object);
    // An object is shown by the picture in its \result group. The size here is that of the decoded
    // PNG, 6 by 3 pixels, not the goal size given in twips.
    EXPECT_EQ(PictureOf(&doc, objectFormat.toImageFormat().name()).size(), QSize(6, 3));

    // Written back: the picture and the object groups are kept byte for byte, the link is a field,
    // the Cyrillic text keeps its code page and the bullets read back as one list.
    const QByteArray written = WriteRtf(&doc);
    EXPECT_TRUE(written.contains(pict));
    EXPECT_TRUE(written.contains(object));
    EXPECT_TRUE(written.contains("{\\field{\\*\\fldinst{HYPERLINK \"http://example.com/a\" }}"));
    EXPECT_TRUE(written.contains("\\fcharset204 Arial CYR;"));
    EXPECT_TRUE(written.contains("\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'ef"));
    QTextDocument copy;
    read(copy, written);
    EXPECT_EQ(describe(copy).toStdString(), describe(doc).toStdString());
}

TEST(RtfReader, WordListsAreJudgedByTheirMarkers)
{
    QTextDocument doc;
    // There is no list table here, so the \ls numbers alone say nothing about the style. It has to
    // come from the marker text: "1." is decimal, the b7 bullet a disc and "iv." lower roman.
    read(doc, "{\\rtf1{\\listtext\\pard\\plain 1.\\tab}\\pard\\li720\\fi-360\\ls1 first\\par"
              "{\\listtext\\pard\\plain 2.\\tab}\\pard\\li720\\fi-360\\ls1 second\\par\\pard plain\\par"
              "{\\listtext\\pard\\plain\\f3 \\'b7\\tab}\\pard\\ls2 dot\\par"
              "{\\listtext iv.\\tab}\\pard\\ls3 roman\\par}");
    ASSERT_EQ(doc.blockCount(), 5);
    QTextBlock b = doc.begin();
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(b.text(), "first");
    // Neighbouring paragraphs with the same \ls1 share one list, and the \pard without \ls that
    // follows ends it.
    EXPECT_EQ(b.next().textList(), b.textList());
    EXPECT_EQ(b.next().next().textList(), nullptr);
    EXPECT_EQ(b.next().next().next().textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(doc.lastBlock().textList()->format().style(), QTextListFormat::ListLowerRoman);
}

TEST(RtfWriter, ObjectsCanBeLeftOutAsBlanks)
{
    QTextDocument doc;
    read(doc, "{\\rtf1 a{\\pict\\wmetafile8 0100}b}");
    // From 0 to -1 is the whole document; the last argument leaves objects out. The picture's
    // place is then taken by a single blank, giving "a b".
    const QByteArray blanks = WriteRtf(&doc, 0, -1, true);
    EXPECT_FALSE(blanks.contains("\\pict"));
    EXPECT_TRUE(blanks.contains("a b"));
    EXPECT_TRUE(WriteRtf(&doc).contains("{\\pict\\wmetafile8 0100}"));
}

// Besides characters, the cases cover what must leave no text behind: unknown \* groups, the info
// and style groups, list markers, and raw bytes after \bin. In the \bin3 case the three bytes {}}
// are skipped as data and must not be counted as braces.
TEST(RtfReader, UnicodeFallbacksAndSpecialCharacters)
{
    struct Case { const char *rtf; const char *text; };
    const Case cases[] = {
        {"{\\rtf1\\uc1 \\u1087?\\u-3913?x}", "п\uf0b7x"},
        {"{\\rtf1\\uc2 \\u1087\\'3f\\'3fx}", "пx"},
        {"{\\rtf1\\uc0 \\u1087 x}", "пx"},
        {"{\\rtf1 \\u55357?\\u56832?}", "😀"},
        {"{\\rtf1 a\\tab b\\line c\\~d\\emdash\\lquote\\rquote}", "a\tb\u2028c\u00a0d\u2014\u2018\u2019"},
        {"{\\rtf1 \\{\\}\\\\}", "{}\\"},
        {"{\\rtf1 {\\*\\unknown skip}{\\info{\\title t}}{\\stylesheet{\\s0 Normal;}}kept}", "kept"},
        {"{\\rtf1 {\\listtext 1.\\tab}{\\pntext 2.\\tab}x}", "x"},
        {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "café €"},
        {"{\\rtf1\\pc \\'82}", "é"},
        {"{\\rtf1 a\\bin3 {}}b}", "ab"},
        {"{\\rtf1 \\trowd a\\cell b\\cell\\row c}", "a\tb\nc"}, // the mark closing the last cell adds nothing
        {"{\\rtf1 a\\par}\r\njunk after the document", "a"},
    };
    for (const Case &k : cases) {
        QTextDocument doc;
        read(doc, k.rtf);
        // toRawText() keeps the no-break space and the line separator, which toPlainText() would
        // turn into a plain space and a newline. Only the paragraph separator is replaced, to
        // match the \n of the table.
        EXPECT_EQ(doc.toRawText().replace(QChar::ParagraphSeparator, '\n').toStdString(),
                  QString::fromUtf8(k.text).toStdString()) << k.rtf;
    }
}

// Input without the RTF mark, empty input included, returns false and leaves the document
// untouched, so a caller can still treat it as something else.
TEST(RtfReader, RefusesTextThatIsNotRtf)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    EXPECT_FALSE(ReadRtf("plain text", c));
    EXPECT_FALSE(ReadRtf("", c));
    EXPECT_TRUE(doc.isEmpty());
}

TEST(RtfReader, MalformedInputNeverCrashesOrHangs)
{
    QTextDocument reference;
    buildRichDocument(reference);
    const QByteArray good = WriteRtf(&reference);
    // Every truncation of a real document.
    for (int n = 5; n < good.size(); n += 7) {
        QTextDocument doc;
        QTextCursor c(&doc);
        // The result is not checked, since the shortest piece is just the five bytes {\rtf. What
        // counts is that the call returns.
        ReadRtf(good.left(n), c);
    }
    // Unbalanced, deeply nested, oversized numbers and binary counts.
    QList<QByteArray> nasty = {
        "{\\rtf1 }}}}}}}}}}}}}}a}}", "{\\rtf1 {{{{{{{{{{{{{{{ a",
        "{\\rtf1 " + QByteArray(200000, '{') + "deep" + QByteArray(200000, '}') + " after}",
        "{\\rtf1 \\fs99999999999999999999 a\\u99999999999 b\\uc-5 c\\u-99999 d}",
        "{\\rtf1 \\bin999999999 abc}", "{\\rtf1 {\\pict\\pngblip\\bin999999 x}}",
        "{\\rtf1 {\\pict\\dibitmap0 28000000ffffff7fffffff7f01001800}}",
        "{\\rtf1 {\\pict\\pngblip 89504e470d0a1a0a0000000d49484452ffffffffffffffff0806000000}}",
        "{\\rtf1 {\\object{\\result{\\pict\\pngblip zz}}}}", "{\\rtf1 \\'", "{\\rtf1 \\'4", "{\\rtf1 \\",
        "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK}{\\fldrslt x}}}", "{\\rtf1 {\\fonttbl{\\f0\\fcharset128 X;}}\\f0\\'82}",
        "{\\rtf1 " + QByteArray(100, 'a') + QByteArray("\\") + QByteArray(5000, 'z') + "}",
        "{\\rtf1 {\\colortbl;\\red999\\green-5;}\\cf1 x\\cf99 y\\highlight7 z}",
    };
    // Each sample is built to hurt one assumption: 200000 open braces would exhaust the stack of a
    // reader that recurses per group, and a \bin count may reach far past the end of the data.
    for (const QByteArray &input : nasty) {
        QTextDocument doc;
        QTextCursor c(&doc);
        // All the samples start with the RTF mark, so damage further on must not lead to a
        // refusal. Writing afterwards shows that the document left behind is still usable.
        EXPECT_TRUE(ReadRtf(input, c));
        WriteRtf(&doc);
    }
    // Random mutations of a real document.
    QRandomGenerator random(12345);
    // The generator has a fixed seed, so every run makes the same mutations and a failure can be
    // repeated.
    for (int round = 0; round < 300; ++round) {
        // Every round starts again from the intact document, so damage does not pile up and most
        // of the structure is still there to be parsed. Each gets 1 to 20 edits.
        QByteArray mutated = good;
        const int edits = 1 + random.bounded(20);
        for (int e = 0; e < edits; ++e) {
            const int at = random.bounded(mutated.size());
            // About half of the edits draw from characters that matter to RTF, such as braces,
            // backslash and digits, so they hit the structure more often than random bytes would.
            static const char alphabet[] = "{}\\'*0123456789abcdefu- ;";
            // The - 1 leaves out the terminating zero of the literal.
            mutated[at] = random.bounded(2) ? char(random.bounded(256)) : alphabet[random.bounded(int(sizeof alphabet - 1))];
        }
        QTextDocument doc;
        QTextCursor c(&doc);
        // An edit may hit the mark itself, so both results are allowed here.
        ReadRtf(mutated, c);
        WriteRtf(&doc);
    }
    // Random bytes after the mark.
    for (int round = 0; round < 200; ++round) {
        QByteArray noise = "{\\rtf1 ";
        // The mark is kept whole, so the noise gets past the first check and reaches the parser.
        for (int i = 0; i < 2000; ++i)
            noise.append(char(random.bounded(256)));
        QTextDocument doc;
        QTextCursor c(&doc);
        ReadRtf(noise, c);
    }
}

TEST(RtfReader, LegacyNumberingKeepsStartTabAndTextAroundTheNumber)
{
    // The numbering group of the Windows control; the part from \pnindent on is written back as read.
    struct Case { const char *tail; int numberingStyle; };
    // The text around the number decides the style: "(" and ")" give 2, ")" alone 0 and no text at
    // all 3. A period leaves the property unset, which the table writes as -1.
    const Case cases[] = {
        {"\\pnindent300\\pnstart3\\pnucrm{\\pntxtb(}{\\pntxta)}}", 2},
        {"\\pnindent300\\pnstart3\\pnucrm{\\pntxta)}}", 0},
        {"\\pnindent300\\pnstart3\\pnucrm{\\pntxta.}}", -1},
        {"\\pnindent300\\pnstart3\\pnucrm}", 3},
    };
    for (const Case &k : cases) {
        QTextDocument doc;
        // The tail completes the \pn group opened here. Only the first paragraph has such a group;
        // the second has just its marker and must inherit the numbering.
        read(doc, QByteArray("{\\rtf1 {\\pntext\\f0 III)\\tab}{\\*\\pn\\pnlvlbody\\pnf0") + k.tail
                      + "\\li300\\fi-300 third\\par{\\pntext\\f0 IV)\\tab}fourth\\par\\pard after\\par}");
        ASSERT_EQ(doc.blockCount(), 3) << k.tail;
        const QTextBlock b = doc.begin();
        ASSERT_NE(b.textList(), nullptr);
        EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListUpperRoman);
        EXPECT_EQ(b.next().textList(), b.textList());
        EXPECT_EQ(b.text(), "third");
        EXPECT_EQ(b.blockFormat().intProperty(PropNumberingStart), 3);
        // The 300 comes from \pnindent300 in the first paragraph's group, which shows that the
        // second item received the numbering properties too.
        EXPECT_EQ(b.next().blockFormat().intProperty(PropNumberingTab), 300);
        const QTextBlockFormat second = b.next().blockFormat();
        // An absent property is turned into -1, since intProperty() alone would return 0 and look
        // like the style of ")".
        EXPECT_EQ(second.hasProperty(PropNumberingStyle) ? second.intProperty(PropNumberingStyle) : -1, k.numberingStyle)
            << k.tail;
        EXPECT_EQ(doc.lastBlock().textList(), nullptr);
        const QByteArray written = WriteRtf(&doc);
        // The tail is searched for as one piece, so the order of its control words counts as well
        // as their presence.
        EXPECT_TRUE(written.contains(k.tail)) << written.toStdString();
    }
}

TEST(RtfPicture, DecodingStopsAtThePixelBudget)
{
    const QByteArray png = pngBytes(4, 3);
    // The picture has 4 * 3 = 12 pixels, one more than this budget. It is refused whole, and a
    // refused picture uses up nothing.
    qint64 budget = 11;
    EXPECT_TRUE(DecodePicture(PictureKind::Png, png, &budget).isNull());
    EXPECT_EQ(budget, 11);
    // An exact fit is accepted and its pixels are taken off the budget, so pictures sharing one
    // budget are limited together.
    budget = 12;
    EXPECT_EQ(DecodePicture(PictureKind::Png, png, &budget).size(), QSize(4, 3));
    EXPECT_EQ(budget, 0);
    // A header that claims more pixels than allowed is refused before any pixel is allocated.
    QByteArray huge = pngBytes(1, 1);
    // In a PNG the width and height are the 8 bytes from offset 16, after the signature, chunk
    // length and chunk type. They now claim 65534 by 65534, over four thousand million pixels.
    huge.replace(16, 8, QByteArray::fromHex("0000fffe0000fffe"));
    // No budget is passed here, so the refusal does not depend on the caller setting one.
    EXPECT_TRUE(DecodePicture(PictureKind::Png, huge).isNull());
}
