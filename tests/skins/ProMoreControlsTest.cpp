// The further Pro controls: button kinds with their captions in every language, the hyperlink
// label and picture (web and mail links only), the labelled edit, the list box's scroll extent,
// the panel's bevel, the cursors and the clock label's date format.
#include "platform/Shell.h"
#include "skins/ProButton.h"
#include "skins/ProClockLabel.h"
#include "skins/ProCursors.h"
#include "skins/ProLabelEdit.h"
#include "skins/ProListBox.h"
#include "skins/ProPanel.h"
#include "skins/ProUrlImage.h"
#include "skins/ProUrlLabel.h"
#include "skins/ProUtils.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

// Records what would have been opened instead of opening it.
struct RecordedOpens {
    // Redirects the opener for as long as this object lives. The function holds this, so the
    // object has to stay where it is; the destructor takes the function out again before the list
    // goes. Returning true reports a successful open to the caller.
    RecordedOpens()
    {
        Shell::SetOpener([this](const std::string &target) {
            opened.push_back(target);
            return true;
        });
    }
    ~RecordedOpens() { Shell::SetOpener(nullptr); }
    std::vector<std::string> opened;
};

} // namespace

TEST(ProButton, CaptionsOfEveryLanguageAreDecodedFromTheirCodePage)
{
    // A choice of captions with letters outside ASCII in several scripts. The expected text is
    // UTF-8 in the source, and the & before a letter is part of the caption.
    const std::pair<TProButtonKind, const char *> cases[] = {
        {pbkOk, "OK"},
        {pbkCancel, "Cancel"},
        {pbkNoGer, "&Nein"},
        {pbkRetryFr, "&Réessayer"},
        {pbkCloseGer, "&Schließen"},
        {pbkFinishPol, "&Zakończ"},
        {pbkCancelTur, "&İptal"},
        {pbkHelpTur, "&Yardım"},
        {pbkCancelRus, "Отмена"},
        {pbkNextUkr, "Да&лi >"},
        {pbkNoPor, "&Não"},
        {pbkCancelSwe, "&Återgå"},
        {pbkHelpDan, "&Hjælp"},
        {pbkAbortSlk, "&Zruš"},
        {pbkYesSlk, "Án&o"},
        {pbkPrevHun, "< &Elôzô"},
        {pbkPrevEsp, "< &Atrás"},
    };
    for (const auto &[kind, caption] : cases) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(ProButtonCaption(kind), QString::fromUtf8(caption));
        TProButton button;
        // A button that is not loading takes its kind's caption, so the same text must arrive by
        // this way too.
        button.SetKind(kind);
        EXPECT_EQ(button.Caption(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(ProButtonCaptionId(pbkOk), 30100);
    EXPECT_EQ(ProButtonCaptionId(pbkCancel), 30101);
    // Ids run in blocks of 14 from 30100: block 20, place 13 gives 30100 + 280 + 13 = 30393.
    EXPECT_EQ(ProButtonCaptionId(pbkFinishSlk), 30100 + 20 * 14 + 13);
    // This id lies outside 30380 to 30393, the block of the line above, so that sum does not hold
    // for this kind. Keep the case when changing how ids are found.
    EXPECT_EQ(ProButtonCaptionId(pbkYesSlk), 30138);
    // Every kind has a caption.
    for (int k = pbkOk; k < PRO_BUTTON_KIND_COUNT; ++k)
        EXPECT_FALSE(ProButtonCaption(static_cast<TProButtonKind>(k)).isEmpty()) << k;
}

TEST(ProButton, KindSetsFlagsAndResultAndFallsBackToCustomWhenOneChanges)
{
    TProButton button;
    // A kind of another language sets the same things as the plain one: No cancels, is not the
    // default and answers 7.
    button.SetKind(pbkNoGer);
    EXPECT_TRUE(button.Cancel());
    EXPECT_FALSE(button.Default());
    EXPECT_EQ(button.ModalResult(), 7);
    EXPECT_EQ(button.GetKind(), pbkNoGer);
    EXPECT_FALSE(button.IsCustom());
    EXPECT_FALSE(button.IsCustomCaption());
    // One property that no longer fits is enough for GetKind to answer pbkCustom.
    button.SetModalResult(1);
    EXPECT_EQ(button.GetKind(), pbkCustom);

    // A stored caption survives loading; a button that is not loading takes the kind's caption.
    TProButton loaded;
    loaded.SetCaption("Mine");
    // Has to be set before SetKind, which would otherwise replace the caption with that of pbkYes.
    loaded.Loading = true;
    loaded.SetKind(pbkYes);
    EXPECT_EQ(loaded.Caption(), "Mine");
    EXPECT_TRUE(loaded.IsCustomCaption());
}

TEST(ProButton, HelpCloseAndResultClicks)
{
    QDialog form;
    // The help button finds its context on the form it sits on; 0 stands for none.
    form.setProperty("HelpContext", 0);
    auto *help = new TProButton(&form);
    help->SetKind(pbkHelp);
    int clicks = 0, shownContext = -1;
    help->OnClick = [&](void *) { ++clicks; };
    // Shared by all buttons and holding references to locals of this test, so it is cleared again
    // below.
    TProButton::ShowHelp = [&](int context) { shownContext = context; };
    help->Click();
    EXPECT_EQ(clicks, 1); // no help context anywhere: a normal click
    EXPECT_EQ(shownContext, -1);
    form.setProperty("HelpContext", 42);
    help->Click();
    // With a context the help is shown instead of the click being reported, so the count stays at
    // 1.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shownContext, 42);
    TProButton::ShowHelp = nullptr;

    auto *yes = new TProButton(&form);
    yes->SetKind(pbkYesGer);
    form.show();
    yes->Click();
    EXPECT_EQ(form.result(), 6);

    // Shown again so that the close button starts from a visible form.
    form.show();
    auto *close = new TProButton(&form);
    close->SetKind(pbkCloseFr);
    close->OnClick = [&](void *) { ++clicks; };
    close->Click();
    EXPECT_FALSE(form.isVisible());
    // The close button hides the form without calling OnClick.
    EXPECT_EQ(clicks, 1);
}

TEST(ProUrl, OnlyWebAndMailLinksAreOpened)
{
    // Upper case, a missing scheme before www and a space in the path are accepted. A scheme with
    // nothing after it is refused, and blanks around a file link do not get it through.
    const std::pair<const char *, bool> cases[] = {
        {"https://www.quorvel.org/", true},    {"http://example.com/a b", true}, {"mailto:support@quorvel.org", true},
        {"www.quorvel.org", true},             {"HTTPS://EXAMPLE.COM", true},    {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},        {"/usr/bin/xterm", false},        {"ftp://example.com/", false},
        {"", false},                           {"mailto:", false},               {"http://", false},
        {"vbscript:msgbox", false},            {"data:text/html,x", false},      {"  file:/tmp/x  ", false},
    };
    RecordedOpens opens;
    for (const auto &[link, allowed] : cases) {
        SCOPED_TRACE(link);
        EXPECT_EQ(OpenURL(QString::fromUtf8(link)), allowed);
        // AllowedUrl answers an empty string for a refused link, so it must agree with OpenURL in
        // each case.
        EXPECT_EQ(AllowedUrl(QString::fromUtf8(link)).isEmpty(), !allowed);
    }
    // Five of the fifteen links are allowed; the other ten never reached the opener.
    EXPECT_EQ(opens.opened.size(), 5u);
}

TEST(ProUrl, LabelOpensOnAClickInsideAndShowsItsStates)
{
    RecordedOpens opens;
    QWidget window;
    auto *label = new TProUrlLabel(&window);
    label->SetCaption("Quorvel");
    label->URL = "https://www.quorvel.org/";
    label->resize(80, 20);
    window.show();
    // The label's colour shows its state: blue is unvisited, red pressed, navy visited, and white
    // under the pointer.
    EXPECT_EQ(label->FontColor(), QColor(0, 0, 255));
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);

    // Pressed, then released outside: nothing opens, still unvisited.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(label->FontColor(), QColor(255, 0, 0));
    // x 200 is beyond the label's width of 80. The press alone must neither open the link nor mark
    // it visited.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_TRUE(opens.opened.empty());
    EXPECT_EQ(label->FontColor(), QColor(0, 0, 255));
    EXPECT_FALSE(label->Visited());

    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(opens.opened.size(), 1u);
    EXPECT_EQ(opens.opened[0], "https://www.quorvel.org/");
    EXPECT_TRUE(label->Visited());
    EXPECT_EQ(label->FontColor(), QColor(0, 0, 128));

    // A script link (or a caption that is one) is never handed over.
    label->URL = "javascript:alert(1)";
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    // With no URL the caption serves as the link, so it has to pass the same check.
    label->URL.clear();
    label->SetCaption("file:///etc/passwd");
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opens.opened.size(), 1u);

    // Hovering: underline only under the pointer, white there.
    label->SetCanHover(true);
    EXPECT_FALSE(label->font().underline());
    // Called directly, so the test does not depend on where the real pointer is.
    label->MouseEnter();
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(label->FontColor(), QColor(255, 255, 255));
    label->MouseLeave();
    EXPECT_FALSE(label->font().underline());
    // Leaving goes back to the visited colour, not to the blue of the start.
    EXPECT_EQ(label->FontColor(), QColor(0, 0, 128));
}

TEST(ProUrl, ImageFiresItsClickThenOpensItsLink)
{
    RecordedOpens opens;
    QWidget window;
    auto *image = new TProUrlImage(&window);
    image->resize(30, 30);
    window.show();
    std::vector<std::string> order;
    // Looks at the recorded opens at the moment of the click: an empty list shows that OnClick
    // runs before the link is opened.
    image->OnClick = [&](void *) { order.push_back(opens.opened.empty() ? "click first" : "click after open"); };
    image->URL = "mailto:support@quorvel.org";
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(order, std::vector<std::string> {"click first"});
    EXPECT_EQ(opens.opened, std::vector<std::string> {"mailto:support@quorvel.org"});
    image->URL = "file:///bin/sh";
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opens.opened.size(), 1u);
    // The refused link stops only the opening; OnClick was still called for the second click.
    EXPECT_EQ(order.size(), 2u);
}

TEST(ProControls, LabelEditListBoxPanelCursorsAndClock)
{
    TProLabelEdit edit;
    EXPECT_EQ(edit.Caption(), "LabelEdit:");
    EXPECT_EQ(edit.width(), 250);
    EXPECT_EQ(edit.height(), edit.Edit()->height());
    edit.SetLabelWidth(100);
    edit.SetGap(4);
    // Label width plus gap: 100 + 4 = 104. The edit takes the remaining 146 of the 250 pixels.
    EXPECT_EQ(edit.Edit()->x(), 104);
    EXPECT_EQ(edit.Edit()->x() + edit.Edit()->width(), 250);
    EXPECT_EQ(edit.LabelHeight(), edit.height());

    TProListBox list;
    const QFontMetrics fm(list.font());
    const QString wide = QStringLiteral("a rather wide item of the list");
    list.AddItem("a");
    list.AddItem(wide);
    EXPECT_EQ(list.HorizontalExtent(), fm.horizontalAdvance(wide + "I"));
    list.SetHorzScrollExtent(10);
    EXPECT_EQ(list.HorizontalExtent(), fm.horizontalAdvance(wide + "I") + 10);
    list.DeleteItem(1);
    // Deleting the widest item has to measure the rest again; the old maximum would leave too much
    // to scroll.
    EXPECT_EQ(list.HorizontalExtent(), fm.horizontalAdvance("aI") + 10);
    list.SetHorzScrollExtent(0x1FFFF); // summed in 16 bits
    // 0x1FFFF is cut to 0xFFFF before the sum, and the sum is cut again. If the text were 9 wide,
    // 65535 + 9 = 65544 would become 8.
    EXPECT_EQ(list.HorizontalExtent(), (0xFFFF + fm.horizontalAdvance("aI")) & 0xFFFF);

    TProPanel panel;
    panel.SetBevelWidth(5);
    panel.SetBevelCtl3D(true);
    EXPECT_EQ(panel.BevelWidth(), 2);
    panel.SetBevelWidth(5);
    // Aligning the children must not bring the refused width of 5 back.
    panel.AlignControls();
    EXPECT_EQ(panel.BevelWidth(), 2);

    std::map<int, QCursor> table;
    RegisterProCursors([&](int id, const QCursor &c) { table[id] = c; });
    ASSERT_EQ(table.size(), 5u);
    // The map is sorted by id, so this also checks that crProHandPoint is the lowest of the five.
    EXPECT_EQ(table.begin()->first, crProHandPoint);
    EXPECT_EQ(table[crProHandPoint].shape(), Qt::PointingHandCursor);
    EXPECT_EQ(table[crProDragHand].shape(), Qt::ClosedHandCursor);

    const QDateTime at(QDate(2007, 3, 5), QTime(9, 4, 2));
    // mm is the month here and nn the minutes.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", at), "2007-03-05 09:04:02");
    // Straight after h, mm means minutes. Single letters print without a leading zero, and quoted
    // text is copied as it is.
    EXPECT_EQ(FormatDateTime("d.m.yy 'at' h:mm", at), "5.3.07 at 9:04");
    TProClockLabel clock;
    EXPECT_EQ(clock.Format(), "c");
    EXPECT_EQ(clock.Interval(), 1000);
    clock.SetFormat("yyyy");
    // A new format shows at once, without waiting for a tick.
    EXPECT_EQ(clock.Caption(), QString::number(QDate::currentDate().year()));
    int ticks = 0;
    clock.OnTimer = [&](void *) { ++ticks; };
    clock.TimerExpired();
    EXPECT_EQ(ticks, 1);
}

TEST(ProUtils, DelayKeepsTheProgramRunningUntilTheTimeHasPassedOrTheCounterWraps)
{
    const struct {
        std::vector<uint32_t> ticks; // what the counter reads, one value per look
        size_t looks;                // how many looks until Delay returns
    } cases[] = {
        {{100, 150, 1099, 1100, 5000}, 4},                  // 1000 ms passed at the fourth look
        {{0xFFFFFF00u, 0xFFFFFFF0u, 0x00000010u, 900u}, 3}, // the counter wrapped round
    };
    // In the first case counting starts at 100: 1099 is 999 ms later and 1100 exactly 1000, so
    // 5000 is never read. In the second, 0x10 is less than the starting value, which ends the wait
    // after only 272 ms instead of risking an endless one.
    for (const auto &c : cases) {
        size_t looks = 0;
        bool ran = false;
        // Runs only if events are handled, so ran shows that Delay does not simply block.
        QTimer::singleShot(0, [&] { ran = true; });
        // Stays on the last value once the list is used up, so extra looks give a failed check and
        // not a read past the end.
        Delay(1000, [&] { return c.ticks[std::min(looks++, c.ticks.size() - 1)]; });
        EXPECT_EQ(looks, c.looks);
        EXPECT_TRUE(ran) << "events are handled while waiting";
    }
}
