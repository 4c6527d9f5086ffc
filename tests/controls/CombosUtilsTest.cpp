// Colour and font combo boxes, string and range routines, drawing and window helpers.
#include "controls/CtlUtils.h"
#include "controls/LrCombos.h"
#include "controls/LrConst.h"
#include "controls/MaxMin.h"
#include "controls/StrUtils.h"
#include "fakes/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPainter>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

TEST(ColorComboBox, ListsOptionsInOrderAndTakesOtherColours)
{
    TColorComboBox box;
    int changes = 0;
    box.OnChange = [&](TColorComboBox *) { ++changes; };
    box.SetOptions(coIncludeDefault | coIncludeNone | coIncludeOther);
    // 16 colours and three options. The options follow the colours as None, Default and Other at
    // 16, 17 and 18, whatever the order of the flags.
    ASSERT_EQ(box.count(), 19);
    EXPECT_EQ(box.itemText(0), QString::fromUtf8("Черный"));
    EXPECT_EQ(box.itemText(15), QString::fromUtf8("Белый"));
    EXPECT_EQ(box.itemText(16), QString::fromUtf8("Нет"));
    EXPECT_EQ(box.itemText(17), QString::fromUtf8("По умолчанию"));
    EXPECT_EQ(box.itemText(18), QString::fromUtf8("Другой..."));

    // Filling the list may have reported changes, so the count starts afresh before the first
    // selection that is measured.
    changes = 0;
    box.SetColorValue(clRed);
    EXPECT_EQ(box.currentText(), QString::fromUtf8("Красный"));
    EXPECT_EQ(changes, 1);
    box.SetColorValue(0x123456); // not listed: the Other item takes it
    EXPECT_EQ(box.currentIndex(), 18);
    EXPECT_EQ(box.GetColorValue(), 0x123456u);
    // Stands in for the colour dialog: it writes the choice through the reference, and true means
    // the user accepted it.
    box.ChooseColor = [](TColor &c) {
        c = 0x00ABCDEF;
        return true;
    };
    // Emitting the signal by hand acts as a user's pick of the Other item, which asks ChooseColor
    // and takes its answer.
    box.activated(18);
    EXPECT_EQ(box.GetColorValue(), 0x00ABCDEFu);

    box.SetAllColors(true);
    EXPECT_EQ(box.count(), 44 + 3);
    // With 44 colours the last one sits at index 43, in front of the three options, and the item's
    // data holds its value.
    EXPECT_EQ(TColor(box.itemData(43).toUInt()), 0xFFFBF0u);
    // Rendering the widget runs its item painting; the picture itself is not compared.
    box.grab();
}

TEST(FontComboBox, SelectsIgnoringCaseAndListsEachFamilyOnce)
{
    TMvFontComboBox box;
    // The list of families is replaced before PopulateList reads it, so the result does not depend
    // on the fonts installed. Four names with Beta twice leave three items.
    box.Families = [] { return QStringList{"Beta", "alpha", "Beta", "Gamma"}; };
    box.PopulateList();
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), "Beta"); // sorted by the box, case-sensitively as Qt sorts
    int changes = 0;
    box.OnChange = [&](TFontComboBox *) { ++changes; };
    box.SetFontName("gamma");
    // The box answers with the spelling in its list, not the one it was given.
    EXPECT_EQ(box.GetFontName(), "Gamma");
    EXPECT_EQ(changes, 1);
    box.SetFontName("Gamma"); // the same text: nothing
    EXPECT_EQ(changes, 1);
    // A name that is not listed clears the selection, and that counts as a change too.
    box.SetFontName("Not Installed");
    EXPECT_EQ(box.GetFontName(), "");
    EXPECT_EQ(changes, 2);
    box.SetFontName("alpha");
    changes = 0;
    box.Reset(); // repopulating keeps the name and reports nothing
    EXPECT_EQ(box.GetFontName(), "alpha");
    EXPECT_EQ(changes, 0);
    box.SetListWidth(200);
    EXPECT_GE(box.GetListWidth(), 200);
    box.UseFonts = true;
    box.grab();
}

// In an editable box, typing a listed name (in any letter case) selects that family and reports
// the change once; a text that names no family selects nothing.
TEST(FontComboBox, TypingAListedNameInAnEditableBoxSelectsIt)
{
    TMvFontComboBox box;
    box.Families = [] { return QStringList{"Arial", "Arial Black", "Courier"}; };
    box.PopulateList();
    box.SetStyle(csDropDown);
    box.setCompleter(nullptr); // the letters typed, without Qt's inline completion
    box.SetFontName("Courier");
    int changes = 0;
    box.OnChange = [&](TFontComboBox *) { ++changes; };
    box.lineEdit()->clear();
    // The keys arrive one at a time. Neither clearing the edit nor "ari" names a family, so
    // nothing is reported until "arial" is complete, although it is also the beginning of "Arial
    // Black".
    QTest::keyClicks(box.lineEdit(), "ari");
    EXPECT_EQ(changes, 0);
    QTest::keyClicks(box.lineEdit(), "al");
    EXPECT_EQ(box.currentIndex(), box.findText("Arial", Qt::MatchExactly));
    EXPECT_EQ(box.GetFontName(), "Arial");
    EXPECT_EQ(changes, 1);
    QTest::keyClicks(box.lineEdit(), " black");
    EXPECT_EQ(box.currentIndex(), box.findText("Arial Black", Qt::MatchExactly));
    EXPECT_EQ(changes, 2);
    // What is left, "arial blac", names no family, and losing the match is not reported.
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(changes, 2);
}

TEST(StrUtils, ReplacePositionsWordsAndNumbers)
{
    // Replaced text is not searched again, or "a" to "aa" would never end. An empty search text
    // changes nothing.
    EXPECT_EQ(ReplaceStr("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceStr("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceStr("Value must be between %d and %d", "%d", "%g"), "Value must be between %g and %g");
    // Positions start at 1 and matches may overlap: "aa" lies in "aaaa" at 1, 2 and 3. There is no
    // fourth, and 0 says so.
    EXPECT_EQ(NPos("aa", "aaaa", 3), 3);
    EXPECT_EQ(NPos("aa", "aaaa", 4), 0);
    std::string s = "key=value";
    // This one leaves the separator at the head of the rest, while Copy2SpaceDel below also
    // removes the whole run of blanks.
    EXPECT_EQ(Copy2SymbDel(s, '='), "key");
    EXPECT_EQ(s, "=value");
    s = "first   second";
    EXPECT_EQ(Copy2SpaceDel(s), "first");
    EXPECT_EQ(s, "second");
    EXPECT_EQ(Numb2USA("1234567"), "1,234,567");
    EXPECT_EQ(Numb2USA("123"), "123");
    EXPECT_EQ(IntToRoman(1984), "MCMLXXXIV");
    EXPECT_EQ(RomanToInt("mcmlxxxiv"), 1984);
    // A text that is no Roman number gives 0, just as "zz" does for Hex2Dec; a leading minus sign
    // is accepted.
    EXPECT_EQ(RomanToInt("12"), 0);
    EXPECT_EQ(RomanToInt("-XIV"), -14);
    // Eight digits in groups of four, with a blank before each group, the first included.
    EXPECT_EQ(IntToBin(5, 8, 4), " 0000 0101");
    EXPECT_EQ(Dec2Hex(255, 4), "00FF");
    EXPECT_EQ(Hex2Dec("$ff"), 255);
    EXPECT_EQ(Hex2Dec("zz"), 0);
    // The arguments are value, length and base: 255 is eight ones in base 2, filled up with zeros
    // to ten digits.
    EXPECT_EQ(Dec2Numb(255, 10, 2), "0011111111");
    EXPECT_EQ(Numb2Dec("ff", 16), 255);
    const TCharSet delims = CharSetOf(" ,");
    // For the word routines a run of delimiters separates once, so the blanks and the comma leave
    // three words. ExtractDelimited below counts every delimiter instead, which makes the second
    // field of "a,,c" empty and "c" the third.
    EXPECT_EQ(WordCount("  one, two  three ", delims), 3);
    EXPECT_EQ(WordPosition(2, "one, two", delims), 6);
    EXPECT_EQ(ExtractWord(3, "one two three", delims), "three");
    EXPECT_EQ(ExtractWord(4, "one two three", delims), "");
    EXPECT_EQ(ExtractDelimited(3, "a,,c", CharSetOf(",")), "c");
    EXPECT_EQ(ExtractDelimited(2, "a,,c", CharSetOf(",")), "");
    int pos = 1;
    EXPECT_EQ(ExtractSubstr("ab;cd", pos, CharSetOf(";")), "ab");
    // The position is moved past the delimiter: ";" is character 3, so the next call would start
    // at 4.
    EXPECT_EQ(pos, 4);
    EXPECT_TRUE(IsWordPresent("two", "one two", delims));
    EXPECT_EQ(QuotedString("it's", '\''), "'it''s'");
    EXPECT_EQ(ExtractQuotedString("'it''s'", '\''), "it's");
    EXPECT_EQ(CenterStr("ab", 6), "  ab  ");
    EXPECT_EQ(DelSpace1("a   b  c"), "a b c");
    // Blanks go from both ends; the one inside stays.
    EXPECT_EQ(DelRSpace("  a b  "), "a b");
    EXPECT_EQ(AddChar('0', "7", 3), "007");
    EXPECT_EQ(AnsiProperCase("hello WORLD", delims), "Hello World");
    EXPECT_EQ(XorDecode("k", XorEncode("k", "secret")), "secret");
    EXPECT_EQ(StrToOem("\xe9"), "\x82");
    EXPECT_EQ(OemToAnsiStr("\x82"), "\xe9");
    // The switch is found with either lead character and in any letter case, and the result is the
    // argument after it.
    EXPECT_EQ(GetCmdLineArg("file", CharSetOf("-/"), {"-x", "-FILE", "a.kiv"}), "a.kiv");
}

TEST(StrUtils, WildcardsAndRounding)
{
    struct Case { const char *input, *pattern; bool match; };
    // The pattern must cover the whole input, so "a*c" fails on "abcde". In "abcabd" the star
    // first meets a "b" followed by "c" and has to go on to the second "b" before "bd" fits.
    const Case cases[] = {
        {"abcabd", "a*bd", true}, {"ab", "a*", true}, {"", "*", true}, {"abc", "a?c", true},
        {"abc", "a?d", false}, {"abc", "", false}, {"abcd", "a**d", true}, {"abxcd", "a*x*d", true},
        {"abc", "abcd", false}, {"abcde", "a*c", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsWild(c.input, c.pattern, false), c.match) << c.input << " " << c.pattern;
    EXPECT_TRUE(IsWild("ABC", "a*c", true));
    // The match begins at the second character, counted from 1.
    EXPECT_EQ(FindPart("b?d", "abcd"), 2);

    // A half goes to the even neighbour, so 1.5 and 2.5 both give 2, and 0.5 and -0.5 both give 0.
    EXPECT_EQ(RoundHalfEven(0.5L), 0);
    EXPECT_EQ(RoundHalfEven(1.5L), 2);
    EXPECT_EQ(RoundHalfEven(2.5L), 2);
    EXPECT_EQ(RoundHalfEven(-0.5L), 0);
    EXPECT_EQ(RoundHalfEven(-1.5L), -2);
    EXPECT_EQ(MaxInteger({3, 7, 7, 1}), 7);
    EXPECT_EQ(MinInteger({3, 7, 7, 1}), 1);
    EXPECT_EQ(MinDateTime({5.0, 5.0}), 5.0);
    EXPECT_EQ(MaxOf({QVariant(2), QVariant(9), QVariant(4)}).toInt(), 9);
    EXPECT_EQ(Max(-1, 3), 3);
    EXPECT_EQ(Min(-1, 3), -1);
    // An empty list has no greatest value, so it throws rather than returning a number that could
    // be mistaken for one.
    EXPECT_THROW(MaxInteger({}), std::exception);
}

TEST(CtlUtils, GeometryGradientsTextAndCursors)
{
    const QRect r(0, 0, 10, 10); // the platform's rectangle (0, 0, 10, 10)
    // The far edges count as inside: (10, 10) is in, although a QRect of this size covers pixels 0
    // to 9 only.
    EXPECT_TRUE(PointInRect(QPoint(10, 10), r));
    EXPECT_FALSE(PointInRect(QPoint(11, 5), r));
    EXPECT_EQ(WidthOf(r), 10);
    EXPECT_TRUE(PointInPolyRgn(QPoint(5, 5), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

    QImage image(10, 110, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        // The inner block destroys the painter, and so ends its work on the image, before the
        // pixels are read.
        QPainter p(&image);
        // Colours have red in the lowest byte, so 0x0000FF is red. Three steps over 100 rows give
        // black, half red (128) and full red at offsets 0, 33 and 66. Offset 99 must be red too,
        // so the row left over by the division is not missed.
        GradientFillRect(p, QRect(0, 5, 10, 100), 0x000000, 0x0000FF, fdTopToBottom, 3);
    }
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5 + 33), QColor(128, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5 + 66), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5 + 99), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 4), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(5, 105), QColor(Qt::magenta));
    {
        QPainter p(&image);
        GradientFillRect(p, QRect(0, 0, 10, 10), 0x00FF00, 0xFF0000, fdLeftToRight, 1);
    }
    // With a single step the whole rectangle takes the start colour, and the end colour does not
    // appear.
    EXPECT_EQ(image.pixelColor(9, 9), QColor(0, 255, 0));

    // The bottom-left pixel's colour is left out when drawing transparently.
    QImage sprite(2, 2, QImage::Format_RGB32);
    sprite.fill(Qt::white);
    // Only the top right pixel is blue. The bottom left one stays white, so white is what
    // clDefault leaves out below, and the red target shows there.
    sprite.setPixelColor(1, 0, Qt::blue);
    QImage target(2, 2, QImage::Format_RGB32);
    target.fill(Qt::red);
    {
        QPainter p(&target);
        DrawBitmapTransparent(p, 0, 0, sprite, clDefault);
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(1, 0), QColor(Qt::blue));

    // A picture centred in a cell, clipped to it.
    QImage cell(7, 7, QImage::Format_RGB32);
    cell.fill(Qt::red);
    {
        QPainter p(&cell);
        DrawCellBitmap(p, QRect(1, 1, 5, 5), sprite);
        // A picture of 9 by 9 in a cell of 1 by 1 would spill over its neighbours without
        // clipping. Its content does not matter, since only the pixel beside the cell is checked.
        DrawCellBitmap(p, QRect(0, 6, 1, 1), QImage(9, 9, QImage::Format_RGB32));
    }
    EXPECT_EQ(cell.pixelColor(2, 2), QColor(Qt::white)); // left = 1 + (5 - 2) / 2
    EXPECT_EQ(cell.pixelColor(3, 2), QColor(Qt::blue));
    EXPECT_EQ(cell.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(cell.pixelColor(1, 6), QColor(Qt::red)); // outside the small cell

    const QFontMetrics metrics(QApplication::font());
    EXPECT_EQ(MinimizeText("short", metrics, 1000), "short");
    // The limit is exactly the width of "abc...", so a text that just fits must be accepted. With
    // no room at all the dots are still returned.
    const QString shortened = MinimizeText("abcdef", metrics, metrics.horizontalAdvance("abc..."));
    EXPECT_EQ(shortened, "abc...");
    EXPECT_EQ(MinimizeText("abcdef", metrics, 0), "...");

    EXPECT_EQ(ScreenCursor(crHandCursor).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ScreenCursor(crDragCursor).shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(DefineCursor(QCursor(Qt::CrossCursor)), 100);
    // Delay handles events while it waits.
    bool fired = false;
    // A timer of zero fires only when events are processed, so it proves that Delay does more than
    // sleep.
    QTimer::singleShot(0, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    Delay(30);
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.elapsed(), 30);
    // Waits nest: after two starts and one stop one is still open. The third stop, one too many,
    // must leave the count at 0 and not at -1, or the next StartWait would have no effect.
    StartWait();
    StartWait();
    StopWait();
    EXPECT_EQ(WaitCount(), 1);
    StopWait();
    StopWait();
    EXPECT_EQ(WaitCount(), 0);
}

// A monochrome bitmap is drawn with white as its transparent colour, whatever colour the caller
// names; none still draws it opaque. Each drawing routine keeps that rule.
// The hatch darkens two pixels of eight in each row, on diagonals fixed to the painter's origin,
// and leaves the rest and everything outside the rectangle as it was.
TEST(CtlUtils, ShadeRectDarkensTwoPixelsOfEightAlongDiagonals)
{
    QImage image(20, 12, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    {
        QPainter p(&image);
        ShadeRect(p, QRect(2, 1, 16, 10));
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The rectangle covers columns 2 to 17 and rows 1 to 10; the bounds are written out
            // because its right and bottom ends are exclusive.
            const bool inside = x >= 2 && x < 18 && y >= 1 && y < 11;
            // The sum of the coordinates picks the diagonals: in row 1 columns 2, 6, 10 and 14 are
            // dark, in row 2 the pattern moves one column to the left. Counting from the image's
            // origin rather than the rectangle's lets neighbouring shaded areas join without a
            // seam.
            const bool dark = inside && (x + y) % 4 == 3;
            EXPECT_EQ(image.pixelColor(x, y), dark ? QColor(Qt::black) : QColor(200, 100, 50)) << x << "," << y;
        }
}

TEST(CtlUtils, AMonochromeBitmapDrawsWithWhiteAsItsTransparentColour)
{
    // White above black on the left, black above white on the right: the bottom-left pixel is
    // black.
    QImage mono(2, 2, QImage::Format_Mono);
    // Index 0 is black and 1 is white, so the pixels set to 1 below are the white ones.
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.setPixel(0, 0, 1);
    mono.setPixel(1, 0, 0);
    mono.setPixel(0, 1, 0);
    mono.setPixel(1, 1, 1);
    using Draw = void (*)(QPainter &, const QImage &, TColor);
    // Wraps four routines in one signature so that all go through the same colour cases. The zero
    // size and empty rectangle given to the stretching routine stand for the whole bitmap at its
    // own size, as the shared expectations require.
    const std::pair<const char *, Draw> routines[] = {
        {"DrawBitmapTransparent", [](QPainter &p, const QImage &b, TColor c) { DrawBitmapTransparent(p, 0, 0, b, c); }},
        {"DrawBitmapRectTransparent",
         [](QPainter &p, const QImage &b, TColor c) { DrawBitmapRectTransparent(p, 0, 0, b.rect(), b, c); }},
        {"StretchBitmapRectTransparent",
         [](QPainter &p, const QImage &b, TColor c) { StretchBitmapRectTransparent(p, 0, 0, 0, 0, QRect(), b, c); }},
        {"TransparentBitmap", [](QPainter &p, const QImage &b, TColor c) { p.drawImage(0, 0, TransparentBitmap(b, c)); }},
    };
    const struct {
        const char *what;
        TColor colour;
        bool whiteShown;
    } colours[] = {
        {"the bottom-left pixel's colour", clDefault, false},
        {"black named", clBlack, false},
        {"red named", clRed, false},
        {"none", clNone, true},
    };
    for (const auto &[routine, draw] : routines)
        for (const auto &c : colours) {
            SCOPED_TRACE(std::string(routine) + ", " + c.what);
            QImage target(2, 2, QImage::Format_RGB32);
            target.fill(Qt::green);
            {
                QPainter p(&target);
                draw(p, mono, c.colour);
            }
            // Green showing through means white was left out. The black pixels must survive in all
            // cases, even where the caller names black.
            EXPECT_EQ(target.pixelColor(0, 0), c.whiteShown ? QColor(Qt::white) : QColor(Qt::green));
            EXPECT_EQ(target.pixelColor(1, 1), c.whiteShown ? QColor(Qt::white) : QColor(Qt::green));
            EXPECT_EQ(target.pixelColor(1, 0), QColor(Qt::black));
            EXPECT_EQ(target.pixelColor(0, 1), QColor(Qt::black));
        }
}

namespace {

// A graphic control: takes no focus, holds no widgets, paints itself in one colour.
class Swatch : public QWidget {
public:
    // The rectangle is in the parent's coordinates. The parent owns the swatch, so the test can
    // create one with new and not keep the pointer.
    Swatch(QWidget *parent, QColor colour, QRect at) : QWidget(parent), FColour(colour) { setGeometry(at); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), FColour); }

private:
    QColor FColour;
};

// A window painted blue left of column 50 and magenta from there on.
class TwoColours : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(0, 0, 50, height(), Qt::blue);
        p.fillRect(50, 0, width() - 50, height(), Qt::magenta);
    }
};

} // namespace

// What lies under a control: the parent's own background, then the visible graphic controls
// stacked below the control that meet it; not windowed controls, hidden ones or those above it.
TEST(CtlUtils, CopyParentImagePaintsTheGraphicControlsBeneathTheControl)
{
    TwoColours parent;
    parent.resize(120, 20);
    // Children stack in the order they are created, so the place of a line in this list decides
    // whether a widget lies below or above the control.
    new Swatch(&parent, Qt::green, QRect(0, 0, 30, 20)); // beneath: parent columns 10..29 shown
    auto *edit = new QLineEdit(&parent);                  // windowed: not painted
    edit->setGeometry(30, 0, 10, 20);
    auto *hidden = new Swatch(&parent, Qt::red, QRect(40, 0, 10, 20));
    // The parent is never shown, so none of these widgets is visible on screen; the explicit hide
    // is what sets this one apart.
    hidden->hide();
    new Swatch(&parent, Qt::cyan, QRect(50, 0, 10, 20));  // beneath, over the control's middle
    new Swatch(&parent, Qt::darkGray, QRect(100, 0, 20, 20)); // beneath but away from the control
    // Declared after the parent, so it is destroyed first and removes itself from the parent's
    // children; the parent then does not delete an object on the stack.
    QWidget control(&parent);
    control.setGeometry(10, 0, 80, 20);
    new Swatch(&parent, Qt::yellow, QRect(70, 0, 20, 20)); // above the control: not painted

    QImage image(80, 20, QImage::Format_RGB32);
    // Black occurs in none of the expected colours, so a column left unpainted is noticed.
    image.fill(Qt::black);
    {
        QPainter p(&image);
        CopyParentImage(&control, p);
    }
    // Column x of the image is column x + 10 of the parent. Columns 20 to 29 lie under the edit
    // and 30 to 39 under the hidden swatch, so both show the blue background; from 60 on the
    // yellow swatch above is ignored and magenta remains.
    const struct {
        int x;
        QColor colour;
    } columns[] = {{0, Qt::green}, {19, Qt::green}, {20, Qt::blue},    {29, Qt::blue},   {30, Qt::blue},
                   {39, Qt::blue},  {40, Qt::cyan},  {49, Qt::cyan},    {50, Qt::magenta}, {60, Qt::magenta},
                   {79, Qt::magenta}};
    for (const auto &c : columns)
        EXPECT_EQ(image.pixelColor(c.x, 10), c.colour) << "column " << c.x;
}

// A rotated font keeps the font's size, styles and pitch, names the default font for "Default"
// and a name cut to 31 characters otherwise, and turns by tenths of a degree.
TEST(CtlUtils, RotatedFontsKeepTheFontAndTurnByTheAngle)
{
    QFont boldItalic(QStringLiteral("dEFAULT"));
    boldItalic.setPixelSize(17);
    boldItalic.setBold(true);
    boldItalic.setItalic(true);
    boldItalic.setStrikeOut(true);
    const TRotatedFont turned = CreateRotatedFont(boldItalic, 90);
    // The angle is held in tenths of a degree, so 90 becomes 900, and a negative angle keeps its
    // sign.
    EXPECT_EQ(turned.Escapement, 900);
    EXPECT_EQ(turned.Font.family(), QApplication::font().family());
    // A size set in pixels stays in pixels; the other font below checks the same for points.
    EXPECT_EQ(turned.Font.pixelSize(), 17);
    EXPECT_EQ(turned.Font.weight(), QFont::Bold);
    EXPECT_TRUE(turned.Font.italic());
    EXPECT_TRUE(turned.Font.strikeOut());
    EXPECT_FALSE(turned.Font.underline());
    EXPECT_FALSE(turned.Font.resolveMask() & QFont::FixedPitchResolved) << "a pitch left open stays open";

    QFont fixed(QString(40, QLatin1Char('m')), 11);
    fixed.setFixedPitch(true);
    fixed.setUnderline(true);
    fixed.setWeight(QFont::DemiBold);
    const TRotatedFont upsideDown = CreateRotatedFont(fixed, -180);
    EXPECT_EQ(upsideDown.Escapement, -1800);
    EXPECT_EQ(upsideDown.Font.family(), QString(31, QLatin1Char('m')));
    EXPECT_EQ(upsideDown.Font.pointSize(), 11);
    // DemiBold comes out as Bold: the rotated font knows bold or not bold, and no weight between.
    EXPECT_EQ(upsideDown.Font.weight(), QFont::Bold);
    EXPECT_TRUE(upsideDown.Font.underline());
    EXPECT_TRUE(upsideDown.Font.fixedPitch());
    EXPECT_FALSE(CreateRotatedFont(QFont(QStringLiteral("Serif"), 9), 0).Font.bold());
}

TEST(CtlUtils, StringsErrorsAndLibraries)
{
    // A name that is just "T" is kept, since dropping the letter would leave nothing.
    EXPECT_EQ(DropT("T"), "T");
    EXPECT_EQ(DropT("TButton"), "Button");
    EXPECT_EQ(AnsiUpperFirstChar("hELLO"), "Hello");
    std::string command, params;
    SplitCommandLine("\"C:/Program Files/app.exe\" -a \"two words\"", command, params);
    EXPECT_EQ(command, "C:/Program Files/app.exe");
    // Quotes around the program are removed, but those in the parameters stay, so an argument with
    // a blank still holds together.
    EXPECT_EQ(params, "-a \"two words\"");
    // Several values become a list, a single one stands for itself, and none gives an invalid
    // variant.
    EXPECT_EQ(MakeVariant({1, 2}).toList().size(), 2);
    EXPECT_EQ(MakeVariant({7}).toInt(), 7);
    EXPECT_FALSE(MakeVariant({}).isValid());
    try {
        RaiseWin32Error(2);
        FAIL();
    } catch (const EWin32Error &e) {
        EXPECT_EQ(e.ErrorCode, 2u);
        // Searching backwards from position 0 can match only at the start, so this compares the
        // beginning of the message and leaves the system's own wording open.
        EXPECT_EQ(e.Message().rfind("Win32 Error.  Code: 2.\n", 0), 0u);
    }
    // Code 0 means no error and must raise nothing; an exception here would fail the test.
    RaiseWin32Error(0);
    EXPECT_THROW(ResourceNotFound("X"), EResNotFound);
    EXPECT_TRUE(MakeBitmap("NO_SUCH_PICTURE").isNull());
    EXPECT_THROW(LoadDLL("libquorvel-does-not-exist.so"), EOSError);
    EXPECT_FALSE(RegisterServer("libm.so.6"));
    EXPECT_FALSE(FindPrevInstance("quorvel-test-no-other-copy"));
    // A picture of 40 by 10 in four columns and one row has cells of 10 by 10.
    EXPECT_EQ(AssignBitmapCell(QImage(40, 10, QImage::Format_RGB32), 4, 1, 2).size(), QSize(10, 10));
    EXPECT_EQ(CreateTwoColorsBrushPattern(clBlack, clWhite).pixelColor(0, 0), QColor(Qt::white));

    // Must be in place before NotImplemented, so that its box is recorded and answered rather than
    // waiting for a user.
    ScopedScriptedDialogs dialogs;
    // After its box, NotImplemented ends the caller's work with the silent exception.
    bool callerWentOn = false;
    EXPECT_THROW(
        [&] {
            // The exception is thrown inside the lambda, so the flag set after this line shows
            // whether the caller's work went on.
            NotImplemented();
            callerWentOn = true;
        }(),
        EAbort);
    EXPECT_FALSE(callerWentOn);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, QString::fromUtf8("Функция не реализована"));

    QWidget host;
    host.resize(200, 100);
    // Created without a parent; MergeForm puts it into the host, which from then on owns and
    // deletes it. Its 50 by 30 must grow to the host's whole content area.
    auto *form = new QWidget;
    form->resize(50, 30);
    MergeForm(&host, form, alClient, true);
    EXPECT_EQ(form->parentWidget(), &host);
    EXPECT_EQ(form->geometry(), host.contentsRect());
}
