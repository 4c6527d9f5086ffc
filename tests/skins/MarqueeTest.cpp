// The section-title ticker: item parsing, colours, scrolling in three directions, speeds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include "skins/Marquee.h"

namespace {

// Format_RGB32 gives opaque pixels, so they compare equal to the qRgb constants below.
QImage shot(TMarquee &ticker) { return ticker.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The columns in which a colour appears.
std::pair<int, int> columnsOf(const QImage &image, QRgb colour)
{
    // Both ends are inclusive, and a colour that appears nowhere leaves them at -1. Tests use that
    // to tell that an item was not drawn.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == colour) {
                if (first < 0)
                    first = x;
                last = x;
                // One match settles the column, so the remaining rows are skipped.
                break;
            }
    return {first, last};
}

constexpr QRgb Green = qRgb(0, 255, 0), Yellow = qRgb(255, 255, 0), Red = qRgb(255, 0, 0);

// Gives the ticker a fixed size and font so that positions can be predicted. The ticker is left
// inactive, so its own timer does not run and each step comes from a direct TimerFired call.
void setUp(TMarquee &ticker, int width = 300)
{
    ticker.resize(width, 24);
    QFont font = ticker.font();
    font.setPixelSize(16);
    // Antialiasing would blend the glyph edges with the background, and columnsOf looks for exact
    // colours only.
    font.setStyleStrategy(QFont::NoAntialias);
    ticker.setFont(font);
    // Deliver the pending resize now: a resize restarts the scroll.
    ticker.show();
    QApplication::processEvents();
}

} // namespace

TEST(Marquee, ItemsAndColours)
{
    // Codes 1, 2 and 3 stand for green, yellow and red, and an item without a code gets the colour
    // of code 1. The values are laid out as 0x00BBGGRR, so yellow is 0x00FFFF and red is 0x0000FF.
    const auto items = ParseTickerText(QStringLiteral("1%A|2%B|C"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Text, "A");
    EXPECT_EQ(items[0].Color, 0x00FF00u);
    EXPECT_EQ(items[1].Color, 0x00FFFFu);
    EXPECT_EQ(items[2].Text, "C");
    EXPECT_EQ(items[2].Color, 0x00FF00u);
    EXPECT_EQ(ParseTickerText(QStringLiteral("3%x"))[0].Color, 0x0000FFu);
    // A number beyond the short codes is the colour value itself: 16711680 is 0xFF0000, which is
    // blue in this byte order.
    EXPECT_EQ(ParseTickerText(QStringLiteral("16711680%x"))[0].Color, 0xFF0000u);

    // A code counts only if a number that fits stands before the first "%" and some text follows
    // it. So "5%" is shown whole, and so is 99999999999, which exceeds 32 bits.
    const struct {
        const char *text;
        const char *shown;
        uint32_t colour;
    } single[] = {
        {"plain", "plain", 0x00FF00},
        {"final%", "final%", 0x00FF00},
        {"5%", "5%", 0x00FF00},
        // File names may hold "%": the text after the code is shown as it stands.
        {"65280%Lec%ture 50%.kiv", "Lec%ture 50%.kiv", 65280},
        {"3%x%y", "x%y", 0x0000FF},
        // Not a number before the "%": the whole item, in colour 1, no error.
        {"Lec%ture.kiv", "Lec%ture.kiv", 0x00FF00},
        {"%abc", "%abc", 0x00FF00},
        {"99999999999%x", "99999999999%x", 0x00FF00},
    };
    for (const auto &c : single) {
        const auto parsed = ParseTickerText(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.size(), 1u) << c.text;
        EXPECT_EQ(parsed[0].Text, QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(parsed[0].Color, c.colour) << c.text;
    }
    // An empty item ends the parsing: "a||b" yields only "a", and a leading separator yields
    // nothing.
    EXPECT_EQ(ParseTickerText(QStringLiteral("a||b")).size(), 1u);
    EXPECT_TRUE(ParseTickerText(QStringLiteral("|a")).empty());
    EXPECT_EQ(ParseTickerText(QString::fromUtf8("1%Лекция №5")).at(0).Text, QString::fromUtf8("Лекция №5"));

    TMarquee ticker;
    ticker.SetText(QStringLiteral("1%A|2%B|C"));
    // FullText puts a space after every item, the last one included, and the scroll tests measure
    // that width. Text returns the string as it was set, codes and all.
    EXPECT_EQ(ticker.FullText(), "A B C ");
    EXPECT_EQ(ticker.Text(), "1%A|2%B|C");
}

TEST(Marquee, TokenRoutines)
{
    QString text = QStringLiteral("a|b|c");
    // The token is cut out of the argument together with its separator, so repeated calls walk
    // through the string.
    EXPECT_EQ(w_strToken(text, u'|'), "a");
    EXPECT_EQ(text, "b|c");
    EXPECT_EQ(w_strTokenCount(QStringLiteral("a|b|c"), u'|'), 3);
    // Indexes count from zero, and one past the end gives an empty string.
    EXPECT_EQ(w_strTokenAt(QStringLiteral("a|b|c"), u'|', 1), "b");
    EXPECT_EQ(w_strTokenAt(QStringLiteral("a|b|c"), u'|', 5), "");
}

TEST(Marquee, ScrollsLeftAndWraps)
{
    TMarquee ticker;
    setUp(ticker, 100);
    ticker.SetText(QStringLiteral("1%AA|3%BB"));
    const int full = QFontMetrics(ticker.font()).horizontalAdvance(ticker.FullText());
    // A tick places the line using the current offset and only then advances the offset by 5, so
    // the first tick shows the line at 100 and leaves 5 behind.
    ticker.TimerFired();
    EXPECT_EQ(ticker.LineStart(), 100); // starts at the right edge
    EXPECT_EQ(ticker.ScrollPos(), 5);
    int ticks = 1;
    // The limit of 1000 ends the loop if the offset never returns to zero.
    while (ticker.ScrollPos() != 0 && ticks < 1000) {
        ticker.TimerFired();
        ++ticks;
    }
    // This is the distance divided by 5 and rounded up. With a text 41 pixels wide, 141 pixels
    // take (141 + 4) / 5 = 29 ticks.
    EXPECT_EQ(ticks, (full + 100 + 4) / 5); // wraps when the offset reaches text width + width
    ticker.TimerFired();
    EXPECT_EQ(ticker.LineStart(), 100);

    // Drawn: green first, red after it, moving left by 5 pixels per tick.
    for (int i = 0; i < 10; ++i)
        ticker.TimerFired();
    // The tick after the wrap put the line at 100 and ten more moved it by 50, so it now starts at
    // 50, with both items expected in view.
    const QImage before = shot(ticker);
    ticker.TimerFired();
    const QImage after = shot(ticker);
    const auto green = columnsOf(before, Green), red = columnsOf(before, Red);
    ASSERT_GE(green.first, 0);
    // If red were out of view its first column would be -1, and this check would fail as well.
    EXPECT_LT(green.second, red.first);
    EXPECT_EQ(columnsOf(after, Green).first, green.first - 5);
}

TEST(Marquee, ScrollsRightAndStandsStill)
{
    TMarquee ticker;
    setUp(ticker, 200);
    ticker.SetText(QStringLiteral("2%Y|1%G"));
    ticker.Direction = tdRight;
    ticker.TimerFired();
    EXPECT_EQ(ticker.LineStart(), 3);
    const QImage first = shot(ticker);
    ticker.TimerFired();
    EXPECT_EQ(ticker.LineStart(), 8);
    EXPECT_EQ(columnsOf(shot(ticker), Yellow).first, columnsOf(first, Yellow).first + 5);
    // The position grows while the text moves right, and the wrap sets it to a negative value,
    // which ends the loop.
    while (ticker.ScrollPos() > 0)
        ticker.TimerFired();
    const int full = QFontMetrics(ticker.font()).horizontalAdvance(ticker.FullText());
    EXPECT_EQ(ticker.ScrollPos(), ticker.ClearRect().left() - full); // wraps in from the left

    // Standing still: five items, two shown, the second first.
    ticker.SetText(QStringLiteral("1%G|3%R|2%Y|1%x|1%z"));
    // Direction is a plain field, so a tick follows the assignment before the picture is taken.
    ticker.Direction = tdNone;
    ticker.TimerFired();
    const QImage still = shot(ticker);
    EXPECT_LT(columnsOf(still, Red).second, columnsOf(still, Green).first);
    // Yellow is the third item, so its absence shows that the display stops after two.
    EXPECT_EQ(columnsOf(still, Yellow).first, -1);
    ticker.StillItemsOrder = toAscend;
    ticker.TimerFired();
    const QImage ascending = shot(ticker);
    // The items x and z are green too. If either were drawn to the right of the red one, the last
    // green column would lie beyond red and this would fail.
    EXPECT_LT(columnsOf(ascending, Green).second, columnsOf(ascending, Red).first);
}

TEST(Marquee, SpeedsAndTimer)
{
    TMarquee ticker;
    EXPECT_EQ(ticker.TimerInterval(), 250);
    ticker.SetSpeed(tsMedium);
    EXPECT_EQ(ticker.TimerInterval(), 60);
    // Setting the same speed again must not start the timer of an inactive ticker.
    ticker.SetSpeed(tsMedium);
    EXPECT_FALSE(ticker.TimerRunning()); // inactive stays inactive
    ticker.SetSpeed(tsFast);
    EXPECT_EQ(ticker.TimerInterval(), 30);
    ticker.SetActive(true);
    EXPECT_TRUE(ticker.TimerRunning());
    ticker.SetText(QStringLiteral("1%a"));
    // Neither a new text nor a new speed may stop a running ticker.
    EXPECT_TRUE(ticker.TimerRunning());
    ticker.SetSpeed(tsSlow);
    EXPECT_TRUE(ticker.TimerRunning());
    EXPECT_EQ(ticker.TimerInterval(), 250);
    ticker.SetActive(false);
    EXPECT_FALSE(ticker.TimerRunning());

    // The menu mirrors speed and direction and offers exit.
    QList<QAction *> top = ticker.PopupMenu()->actions();
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0]->text(), "S&peed");
    // The first speed entry is slow, the speed set last above.
    EXPECT_TRUE(top[0]->menu()->actions()[0]->isChecked());
    // The entry changes the ticker's field, and the check mark moves within the same menu: the
    // action pointers fetched earlier are read again afterwards.
    top[1]->menu()->actions()[1]->trigger();
    EXPECT_EQ(ticker.Direction, tdRight);
    EXPECT_TRUE(top[1]->menu()->actions()[1]->isChecked());
    EXPECT_FALSE(top[1]->menu()->actions()[0]->isChecked());
    bool exitRequested = false;
    // The handler holds a reference to a local flag, so it must run before the test returns;
    // trigger calls it at once.
    ticker.OnExitRequest = [&](QObject *) { exitRequested = true; };
    top[3]->trigger();
    EXPECT_TRUE(exitRequested);
}

TEST(Marquee, ResizeRestartsTheScroll)
{
    TMarquee ticker;
    setUp(ticker, 100);
    ticker.SetText(QStringLiteral("1%hello"));
    for (int i = 0; i < 4; ++i)
        ticker.TimerFired();
    // Four ticks of 5 pixels each: the scroll is under way before the size changes.
    ASSERT_EQ(ticker.ScrollPos(), 20);
    ticker.resize(120, 24);
    ticker.show();
    QApplication::processEvents();
    ticker.TimerFired();
    // The line is back at the right edge of the new width. Had the offset of 20 survived, it would
    // start at 100.
    EXPECT_EQ(ticker.LineStart(), 120);
}

TEST(Marquee, TitlesTakeTheCurrentColours)
{
    const QString colours[4] = {"1%", "2%", "3%", "4%"};
    // The leading code of each field is replaced by the colour for its position, and the fifth
    // field starts again with the first colour. Only that code is dropped, so the "%" in "50%"
    // stays. The hint carries the texts without codes.
    const TickerTitle section = ComposeTickerTitle(
        QStringLiteral("9%Lecture 50%.kiv|9%(Section: 2)|9%1.2.2026|9%10:00:00|9%Intro"), colours);
    EXPECT_EQ(section.Text, "1%Lecture 50%.kiv|2%(Section: 2)|3%1.2.2026|4%10:00:00|1%Intro");
    EXPECT_EQ(section.Hint, "Lecture 50%.kiv (Section: 2) 1.2.2026 10:00:00 Intro");
    const TickerTitle empty = ComposeTickerTitle(QStringLiteral("7%name.kiv|7% (empty)"), colours);
    EXPECT_EQ(empty.Text, "1%name.kiv|2% (empty)");
    // With two fields, four spaces go between them, and the fifth seen here is the second field's
    // own leading space. The five-field title above gets single spaces.
    EXPECT_EQ(empty.Hint, "name.kiv     (empty)");
    // An empty title stays empty instead of becoming a bare colour code, while text without a code
    // gets one put in front.
    EXPECT_EQ(ComposeTickerTitle(QString(), colours).Text, "");
    EXPECT_EQ(ComposeTickerTitle(QStringLiteral("plain"), colours).Text, "1%plain");
    // More separators than fields, or a separator without a code after it: it terminates.
    EXPECT_EQ(ComposeTickerTitle(QStringLiteral("a|b|c|d|e|f|g"), colours).Text, "1%a|2%b|3%c|4%d|1%e|f|g");
    EXPECT_FALSE(ComposeTickerTitle(QStringLiteral("%|%|%|%|%|"), colours).Text.isEmpty());
}
