/*
 * Tests the visual controls by laying them out, sending them mouse and key events and reading back
 * geometry, signals and painted pixels. Expected positions are worked out in the tests or listed
 * in case tables, and the font height is measured at run time because it depends on the platform.
 * Painting is checked by giving palette roles strong, distinct colours and grabbing the widget
 * into an image, so a pixel's colour tells which role drew it. Drags are sent as a press, moves
 * and a release that must arrive in that order.
 */
#include "Components/Uc/UcExtCtrls.h"
#include "Components/Uc/UcFiler.h"
#include "Components/Uc/UcForms.h"
#include "RightToLeftCaption.h"

#include <QFontMetrics>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Replaces all items inside one update bracket, so the clearing and the additions count as a
// single change to the list. The Cyrillic letter in each name keeps the items outside plain ASCII.
void Fill(TUcCustomRadioGroup &group, int count)
{
    group.Items().BeginUpdate();
    group.Items().Clear();
    for (int i = 0; i < count; ++i)
        group.Items().Add(u"Item \u0416" + QString::number(i + 1).toStdU16String());
    group.Items().EndUpdate();
}

// A mouse event at a point of the widget's parent.
void SendMouse(QWidget *widget, QEvent::Type type, QPoint inParent)
{
    // Callers give points in the parent's coordinates because a widget may move under the mouse
    // during a drag. The local point is worked out anew for each event, so the pointer stays where
    // the caller put it even after the widget has followed it.
    const QPoint local = widget->mapFromParent(inParent);
    // The buttons argument is the state after the event: empty for a release, still holding the
    // left button for a press or a move. Without it a move would look like hovering and not like
    // dragging.
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Asks the buttons themselves and not ItemIndex, so a test can notice when the two disagree or
// when more than one button is checked. The result is empty when nothing is selected.
std::vector<int> CheckedButtons(const TUcCustomRadioGroup &group)
{
    std::vector<int> checked;
    for (int i = 0; i < group.ButtonCount(); ++i)
        if (group.GetButtons(i)->isChecked())
            checked.push_back(i);
    return checked;
}

} // namespace

// Recomputes the layout independently and compares it with each button's geometry. The cases cover
// uneven columns, more columns than items, a mirrored layout and a group too low for its caption.
TEST(UcRadioGroup, ButtonPositionsFollowTheColumnFormulas)
{
    struct Case {
        int items, columns, width, height;
        bool rightToLeft;
    };
    const Case cases[] = {
        {5, 2, 210, 120, false}, {5, 2, 210, 120, true}, {1, 1, 100, 60, false},
        {7, 3, 305, 97, false},  {4, 16, 500, 80, false}, {3, 1, 120, 10, false},
    };
    for (const Case &c : cases) {
        TUcForm form;
        auto *group = new TUcRadioGroup(&form);
        group->setLayoutDirection(c.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        group->resize(c.width, c.height);
        group->SetColumns(c.columns);
        Fill(*group, c.items);
        ASSERT_EQ(group->ButtonCount(), c.items);
        const int fontHeight = QFontMetrics(group->font()).height();
        // Rounds up, so the last column is the one that runs short: 5 items in 2 columns give (5 +
        // 1) / 2 = 3 per column, and 4 items in 16 columns give 1.
        const int perCol = (c.items + c.columns - 1) / c.columns;
        const int buttonWidth = (c.width - 10) / c.columns;
        // The group that is only 10 pixels high has no room left under its caption line; the limit
        // at 0 keeps the button height from going negative.
        const int free = std::max(c.height - fontHeight - 5, 0);
        const int buttonHeight = free / perCol;
        // Rows have whole heights, so the division can leave pixels over; half of them go above
        // the first row. With 101 free pixels and 3 rows, each row is 33 high, 2 pixels remain and
        // the top moves down by 1.
        const int topMargin = fontHeight + 1 + (free % perCol) / 2;
        for (int i = 0; i < c.items; ++i) {
            // For 5 items in 2 columns at width 210 a button is 100 wide, so button 3 starts at 1
            // * 100 + 8 = 108. Mirrored, it starts at 210 - 108 - 100 = 2.
            int left = (i / perCol) * buttonWidth + 8;
            if (c.rightToLeft)
                left = c.width - left - buttonWidth;
            const QRect expected(left, (i % perCol) * buttonHeight + topMargin, buttonWidth, buttonHeight);
            EXPECT_EQ(group->GetButtons(i)->geometry(), expected) << c.items << " items, button " << i;
            // The form is not shown here, so isVisible would be false for every button; isHidden
            // tells only whether a button itself was hidden.
            EXPECT_FALSE(group->GetButtons(i)->isHidden());
        }
    }
    // Five items in two columns: three in the first column, two in the second.
    TUcRadioGroup group;
    group.resize(210, 120);
    group.SetColumns(2);
    Fill(group, 5);
    EXPECT_EQ(group.GetButtons(2)->x(), group.GetButtons(0)->x());
    EXPECT_GT(group.GetButtons(3)->x(), group.GetButtons(2)->x());
    EXPECT_EQ(group.GetButtons(3)->y(), group.GetButtons(0)->y());
}

TEST(UcRadioGroup, ColumnsAndItemIndexAreLimited)
{
    TUcRadioGroup group;
    EXPECT_EQ(group.Columns(), 1);
    EXPECT_EQ(group.ItemIndex(), -1);
    // Column counts are held between 1 and 16, and a value outside moves to the nearer end.
    const std::pair<int, int> columns[] = {{0, 1}, {-3, 1}, {16, 16}, {17, 16}, {1000, 16}, {4, 4}};
    for (const auto &[set, got] : columns) {
        group.SetColumns(set);
        EXPECT_EQ(group.Columns(), got) << set;
    }
    Fill(group, 4);
    // With four items the index is held between -1, meaning no selection, and 3: so 9 becomes 3
    // and -5 becomes -1.
    const std::pair<int, int> indexes[] = {{2, 2}, {-5, -1}, {9, 3}, {0, 0}, {-1, -1}};
    for (const auto &[set, got] : indexes) {
        group.SetItemIndex(set);
        EXPECT_EQ(group.ItemIndex(), got) << set;
        EXPECT_EQ(CheckedButtons(group), got < 0 ? std::vector<int>{} : std::vector<int>{got}) << set;
    }
    // Deleting items so that the index is past the end moves it to the last remaining item.
    group.SetItemIndex(3);
    group.Items().Delete(3);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(CheckedButtons(group), std::vector<int>{2});
    group.Items().Clear();
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.ButtonCount(), 0);
}

// Click stands for the user's choice: it fires for a mouse click or a button's click(), but not
// when code sets ItemIndex.
TEST(UcRadioGroup, ClickFiresOnceAndCodeChangesFireNothing)
{
    TUcForm form;
    auto *group = new TUcRadioGroup(&form);
    group->resize(200, 120);
    Fill(*group, 3);
    form.show();
    QSignalSpy clicks(group, &TUcCustomRadioGroup::Click);
    group->SetItemIndex(1);
    EXPECT_EQ(clicks.count(), 0);
    // The point lies near the left edge at half height, because a radio button may not react to
    // clicks in the empty space right of its text.
    QTest::mouseClick(group->GetButtons(2), Qt::LeftButton, {}, QPoint(5, group->GetButtons(2)->height() / 2));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(CheckedButtons(*group), std::vector<int>{2});
    group->GetButtons(0)->click();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(group->ItemIndex(), 0);
    // The button already selected, clicked again, changes nothing and fires nothing.
    QTest::mouseClick(group->GetButtons(0), Qt::LeftButton, {}, QPoint(5, group->GetButtons(0)->height() / 2));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(CheckedButtons(*group), std::vector<int>{0});
}

// A stored index may not fit the items stored with it. The stream is written by hand here, since a
// group would have clamped such an index before writing it.
TEST(UcRadioGroup, ItemIndexReadFromAStreamIsClamped)
{
    struct Case {
        const char *what;
        int storedIndex, items, expected;
    };
    const Case cases[] = {
        {"beyond the items", 7, 3, 2},
        {"just past the end", 3, 3, 2},
        {"inside", 1, 3, 1},
        {"no items", 4, 0, -1},
        {"none selected", -1, 2, -1},
    };
    for (const Case &c : cases) {
        TMemoryStream stream;
        {
            // The writer lives only inside this block, so it is gone before the stream is rewound
            // and read.
            TUcWriter writer(stream);
            writer.WritePropName("Caption");
            writer.WriteString("Volume");
            // The index is stored ahead of the items, so it is read while the group is still
            // empty. It has to be kept until the items are there: clamping it at once would turn
            // the valid index 1 of three items into -1.
            writer.WritePropName("ItemIndex");
            writer.WriteInteger(c.storedIndex);
            writer.WritePropName("Items");
            writer.WriteListBegin();
            for (int i = 0; i < c.items; ++i)
                writer.WriteWideString(u"\u97f3" + QString::number(i).toStdU16String());
            // The first end mark closes the list of items, the second closes the list of
            // properties.
            writer.WriteListEnd();
            writer.WriteListEnd();
        }
        stream.SetPosition(0);
        TUcRadioGroup group;
        TUcReader reader(stream);
        group.ReadState(reader);
        EXPECT_EQ(group.ButtonCount(), c.items) << c.what;
        EXPECT_EQ(group.ItemIndex(), c.expected) << c.what;
        EXPECT_EQ(CheckedButtons(group), c.expected < 0 ? std::vector<int>{} : std::vector<int>{c.expected})
            << c.what;
        EXPECT_EQ(group.GetCaption(), u"Volume") << c.what;
    }
}

TEST(UcRadioGroup, WrittenGroupReadsBackWithWideItems)
{
    TUcRadioGroup group;
    group.SetCaption(u"\u0413\u0440\u043e\u043c\u043a\u043e\u0441\u0442\u044c \U0001F50A");
    group.SetColumns(2);
    group.Items().Add(u"Master \U0001D11E");
    group.Items().Add(u"Wave \u8b1b");
    // The index can be set only after the items are added, because in an empty group it would be
    // clamped to -1.
    group.SetItemIndex(1);
    TMemoryStream stream;
    {
        TUcWriter writer(stream);
        group.WriteState(writer);
    }
    stream.SetPosition(0);
    TUcRadioGroup back;
    QObject owner;
    TUcReader reader(stream);
    reader.Owner = &owner;
    back.ReadState(reader);
    EXPECT_EQ(back.GetCaption(), group.GetCaption());
    EXPECT_EQ(back.Columns(), 2);
    EXPECT_EQ(back.ItemIndex(), 1);
    ASSERT_EQ(back.ButtonCount(), 2);
    // Looking at the captions of the buttons shows that the items were not just read but also
    // turned into buttons, with characters beyond the basic plane intact.
    EXPECT_EQ(back.GetButtons(0)->GetCaption(), u"Master \U0001D11E");
    EXPECT_EQ(back.GetButtons(1)->GetCaption(), u"Wave \u8b1b");
}

// A click checks the button before the group can object, so a group that refuses must also restore
// the earlier button and stay silent.
TEST(UcRadioGroup, GroupThatRefusesChangesKeepsItsSelection)
{
    struct Locked : TUcRadioGroup {
        bool CanModify() const override { return false; }
    };
    TUcForm form;
    auto *group = new Locked;
    // The local type has no constructor taking a parent, so the group is attached afterwards; from
    // then on the form owns and deletes it.
    group->setParent(&form);
    group->resize(200, 120);
    Fill(*group, 2);
    // CanModify guards against the user only; code may still set the index, as this line relies
    // on.
    group->SetItemIndex(0);
    form.show();
    QSignalSpy clicks(group, &TUcCustomRadioGroup::Click);
    group->GetButtons(1)->click();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_EQ(CheckedButtons(*group), std::vector<int>{0});
}

// Runs the same keys through an open and a locked group. Both report every key to the handlers,
// but the locked one neither presses its button nor lets a key travel on to the form.
TEST(UcRadioGroup, KeysTypedOnAButtonReachTheGroup)
{
    struct Group : TUcRadioGroup {
        bool locked = false;
        bool CanModify() const override { return !locked; }
    };
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked group" : "group open to changes");
        TUcForm form;
        auto *group = new Group;
        group->locked = locked;
        group->setParent(&form);
        group->resize(200, 120);
        Fill(*group, 2);
        group->SetItemIndex(0);
        form.show();
        std::vector<std::string> seen;
        group->OnKeyDown = [&](TUcCustomRadioGroup *, int &key, Qt::KeyboardModifiers) {
            seen.push_back("down " + std::to_string(key));
        };
        group->OnKeyPress = [&](TUcCustomRadioGroup *, QChar &key) { seen.push_back("press " + std::to_string(key.unicode())); };
        // What reaches the form after the button and its group.
        std::vector<int> atForm;
        // Records the key presses arriving at the form and returns false, so it observes them
        // without holding any back.
        struct Watch : QObject {
            std::vector<int> &keys;
            explicit Watch(std::vector<int> &k) : keys(k) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress)
                    keys.push_back(static_cast<QKeyEvent *>(e)->key());
                return false;
            }
        } watch(atForm);
        form.installEventFilter(&watch);
        TUcGroupButton *button = group->GetButtons(1);

        // Press and release are sent apart so that the state in between, the button held down, can
        // be checked. The selection is read only after the release.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(button, &space);
        EXPECT_EQ(button->isDown(), !locked) << "a locked group's button is not pressed by the blank";
        QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(button, &spaceUp);
        EXPECT_EQ(group->ItemIndex(), locked ? 0 : 1);

        QTest::keyClick(button, Qt::Key_Backspace);
        // Each key is reported twice, first as a key code and then as a character: 32 for the
        // blank and 8 for Backspace. The list is the same whether the group is locked or not.
        EXPECT_EQ(seen, (std::vector<std::string>{"down " + std::to_string(Qt::Key_Space), "press 32",
                                                  "down " + std::to_string(Qt::Key_Backspace), "press 8"}));
        // The open group lets at least one key through to the form; in the locked group the list
        // must stay empty, for the blank as well.
        EXPECT_EQ(atForm.empty(), locked) << "a cleared Backspace goes no further";
    }
}

TEST(UcPanel, PaintsBevelsFillAndCaption)
{
    struct Case {
        const char *what;
        TBevelCut outer;
        QRgb topLeft, bottomRight;
    };
    // Light is red and Dark is blue in the palette below, so a raised bevel is red at the top left
    // and blue at the bottom right, and a lowered one the reverse. Without a bevel the green fill
    // reaches the edge.
    const Case cases[] = {
        {"raised", bvRaised, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"lowered", bvLowered, qRgb(0, 0, 255), qRgb(255, 0, 0)},
        {"none", bvNone, qRgb(0, 255, 0), qRgb(0, 255, 0)},
    };
    for (const Case &c : cases) {
        TUcPanel panel;
        panel.resize(80, 30);
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Light, Qt::red);
        palette.setColor(QPalette::Dark, Qt::blue);
        panel.setPalette(palette);
        panel.Color = Qt::green;
        panel.BevelOuter = c.outer;
        // Grabbing renders the panel without showing it. At 80 by 30 the outermost pixels are
        // columns 0 and 79 and rows 0 and 29.
        const QImage image = panel.grab().toImage();
        EXPECT_EQ(image.pixel(0, 10), c.topLeft) << c.what;
        EXPECT_EQ(image.pixel(40, 0), c.topLeft) << c.what;
        EXPECT_EQ(image.pixel(79, 10), c.bottomRight) << c.what;
        EXPECT_EQ(image.pixel(40, 29), c.bottomRight) << c.what;
        EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 0)) << c.what;
        // An empty caption paints nothing over the fill.
        bool onlyFill = true;
        // Walks the middle row and leaves out two pixels at either end, where the bevel may lie.
        for (int x = 2; x < 78; ++x)
            onlyFill &= image.pixel(x, 15) == qRgb(0, 255, 0);
        EXPECT_TRUE(onlyFill) << c.what;
        panel.SetCaption(u"\u8b1b\u7fa9 W");
        const QImage captioned = panel.grab().toImage();
        bool drawn = false;
        // One pixel differing from the fill is enough, so the check does not depend on the font.
        for (int x = 2; x < 78; ++x)
            drawn |= captioned.pixel(x, 15) != qRgb(0, 255, 0);
        EXPECT_TRUE(drawn) << c.what;
    }
}

TEST(UcPanel, RightToLeftMirrorsTheCaptionAlignmentAndReadsRightToLeft)
{
    // The rules themselves are in the helper; this function only renders a panel for the caption,
    // alignment and direction it is handed.
    ExpectRightToLeftCaptionRules([](const WideString &caption, Qt::Alignment alignment, Qt::LayoutDirection direction) {
        TUcPanel panel;
        panel.resize(200, 30);
        // With no bevel and a white ground, the caption is the only thing left to show in the
        // image.
        panel.BevelOuter = bvNone;
        panel.Color = Qt::white;
        panel.Alignment = alignment;
        panel.setLayoutDirection(direction);
        panel.SetCaption(caption);
        return panel.grab().toImage();
    });
}

TEST(UcBevel, ShapesAndStylesDrawTheirEdges)
{
    // F: the first colour (shadow when lowered, highlight when raised), S: the second, W: nothing.
    struct Case {
        TBevelShape shape;
        const char *at; // the roles of the points below
    };
    // The points come in pairs across each edge: left outer and inner, right inner and outer, top
    // outer and inner, bottom inner and outer, and last the centre. Each letter of a case answers
    // the point at the same position.
    const QPoint points[] = {{0, 10}, {1, 10}, {38, 10}, {39, 10}, {20, 0}, {20, 1}, {20, 18}, {20, 19}, {20, 10}};
    // A box has single-pixel edges, first colour at the left and top, second at the right and
    // bottom. A frame and the single lines are two pixels thick, with the first colour always on
    // the left or upper pixel of the pair.
    const Case cases[] = {
        {bsBox, "FWWSFWWSW"},      {bsFrame, "FSFSFSFSW"},    {bsTopLine, "WWWWFSWWW"},
        {bsBottomLine, "WWWWWWFSW"}, {bsLeftLine, "FSWWWWWWW"}, {bsRightLine, "WWFSWWWWW"},
        {bsSpacer, "WWWWWWWWW"},
    };
    for (const Case &c : cases) {
        for (TBevelStyle style : {bsLowered, bsRaised}) {
            TUcBevel bevel;
            bevel.resize(40, 20);
            QPalette palette = bevel.palette();
            palette.setColor(QPalette::Light, Qt::red);
            palette.setColor(QPalette::Dark, Qt::blue);
            palette.setColor(QPalette::Window, Qt::white);
            bevel.setPalette(palette);
            bevel.SetShape(c.shape);
            bevel.SetStyle(style);
            const QImage image = bevel.grab().toImage();
            // Raising the bevel only swaps the two colours, so one string of roles serves both
            // styles.
            const QRgb first = style == bsLowered ? qRgb(0, 0, 255) : qRgb(255, 0, 0);
            const QRgb second = style == bsLowered ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            for (size_t i = 0; i < std::size(points); ++i) {
                const QRgb want = c.at[i] == 'F' ? first : c.at[i] == 'S' ? second : qRgb(255, 255, 255);
                EXPECT_EQ(image.pixel(points[i]), want)
                    << "shape " << c.shape << " style " << style << " at " << points[i].x() << "," << points[i].y();
            }
        }
    }
}

// Drags a splitter beside a neighbour on each of the four sides. At the right and bottom the
// neighbour grows when the splitter moves toward smaller coordinates: a drag of -40 turns 100 into
// 140 and puts the splitter at 400 - 140 - 5 = 255.
TEST(UcSplitter, DraggingResizesTheNeighbourWithinTheMinimumSizes)
{
    struct Case {
        TAlign align;
        QRect control, splitter;
        int drag;      // along the axis, in pixels
        int size;      // the neighbour's size after it
        QRect placed;  // the splitter after it
        bool autoSnap = false;
    };
    // A parent of 400 by 200; MinSize 30.
    const Case cases[] = {
        {alLeft, {0, 0, 100, 200}, {100, 0, 5, 200}, 50, 150, {150, 0, 5, 200}},
        {alLeft, {0, 0, 100, 200}, {100, 0, 5, 200}, -90, 30, {30, 0, 5, 200}},
        // The room right of the splitter keeps MinSize: 400 - 30 - 5.
        {alLeft, {0, 0, 100, 200}, {100, 0, 5, 200}, 500, 365, {365, 0, 5, 200}},
        {alRight, {300, 0, 100, 200}, {295, 0, 5, 200}, -40, 140, {255, 0, 5, 200}},
        {alRight, {300, 0, 100, 200}, {295, 0, 5, 200}, -500, 365, {30, 0, 5, 200}},
        {alTop, {0, 0, 400, 50}, {0, 50, 400, 5}, 20, 70, {0, 70, 400, 5}},
        {alBottom, {0, 150, 400, 50}, {0, 145, 400, 5}, 100, 30, {0, 165, 400, 5}},
        // With AutoSnap a drag below MinSize closes the neighbour; down to MinSize it does not.
        {alLeft, {0, 0, 100, 200}, {100, 0, 5, 200}, -90, 0, {0, 0, 5, 200}, true},
        {alLeft, {0, 0, 100, 200}, {100, 0, 5, 200}, -70, 30, {30, 0, 5, 200}, true},
        {alBottom, {0, 150, 400, 50}, {0, 145, 400, 5}, 100, 0, {0, 195, 400, 5}, true},
        {alRight, {300, 0, 100, 200}, {295, 0, 5, 200}, -500, 365, {30, 0, 5, 200}, true},
    };
    for (const Case &c : cases) {
        QWidget parent;
        parent.resize(400, 200);
        auto *control = new QWidget(&parent);
        control->setGeometry(c.control);
        auto *splitter = new TUcSplitter(&parent);
        splitter->SetAlign(c.align);
        splitter->setGeometry(c.splitter);
        splitter->Control = control;
        splitter->AutoSnap = c.autoSnap;
        QSignalSpy moved(splitter, &TUcSplitter::Moved);
        const bool horizontal = c.align == alLeft || c.align == alRight;
        const QPoint start = c.splitter.center();
        // The drag is sent as two equal moves. All distances in the table are even, so halving
        // loses no pixel: -90 becomes twice -45.
        const QPoint step = horizontal ? QPoint(c.drag / 2, 0) : QPoint(0, c.drag / 2);
        SendMouse(splitter, QEvent::MouseButtonPress, start);
        SendMouse(splitter, QEvent::MouseMove, start + step);
        SendMouse(splitter, QEvent::MouseMove, start + step * 2);
        SendMouse(splitter, QEvent::MouseButtonRelease, start + step * 2);
        EXPECT_EQ(splitter->ControlSize(), c.size) << c.align << " drag " << c.drag << " snap " << c.autoSnap;
        EXPECT_EQ(horizontal ? control->width() : control->height(), c.size) << c.align;
        EXPECT_EQ(splitter->geometry(), c.placed) << c.align << " drag " << c.drag;
        // How many times the signal comes during a drag is left open here; the test of the resize
        // styles counts it exactly.
        EXPECT_GE(moved.count(), 1) << c.align;
    }

    // A handler may refuse a size.
    QWidget parent;
    parent.resize(400, 200);
    auto *control = new QWidget(&parent);
    control->setGeometry(0, 0, 100, 200);
    // Declared after the parent, the splitter is destroyed first and leaves the parent's list of
    // children. The other way round, the parent would try to delete an object on the stack.
    TUcSplitter splitter(&parent);
    splitter.setGeometry(100, 0, 5, 200);
    splitter.Control = control;
    // The room would allow 250, since the limit is 400 - 30 - 5 = 365, so only the handler can be
    // what refuses it. The neighbour then keeps its 150.
    splitter.OnCanResize = [](int &size, bool &accept) { accept = size < 200; };
    EXPECT_TRUE(splitter.ResizeControl(150));
    EXPECT_FALSE(splitter.ResizeControl(250));
    EXPECT_EQ(control->width(), 150);
}

TEST(UcSplitter, ResizeStyleSaysWhetherADragResizesAtOnceOrOnRelease)
{
    struct Case {
        TResizeStyle style;
        bool resizedWhileDragging;
        bool feedback;  // the would-be place is painted while dragging
    };
    const Case cases[] = {
        {rsUpdate, true, false}, {rsLine, false, true}, {rsPattern, false, true}, {rsNone, false, false}};
    for (const Case &c : cases) {
        QWidget parent;
        parent.resize(400, 200);
        QPalette palette = parent.palette();
        // White ground and a black Shadow role make the feedback countable: the black pixels in
        // the grabbed strip are those of the line or pattern.
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::Shadow, Qt::black);
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        auto *control = new QWidget(&parent);
        control->setGeometry(0, 0, 100, 200);
        auto *splitter = new TUcSplitter(&parent);
        splitter->setGeometry(100, 0, 5, 200);
        splitter->Control = control;
        splitter->ResizeStyle = c.style;
        QSignalSpy moved(splitter, &TUcSplitter::Moved);
        SendMouse(splitter, QEvent::MouseButtonPress, QPoint(102, 100));
        // Moves 100 pixels from the press, so the neighbour is to become 200 wide and the splitter
        // is to stand at 200.
        SendMouse(splitter, QEvent::MouseMove, QPoint(202, 100));
        EXPECT_EQ(control->width(), c.resizedWhileDragging ? 200 : 100) << c.style;
        // The pixels where the splitter would go: the line is solid, the pattern hatched.
        const QImage shown = parent.grab(QRect(200, 0, 5, 200)).toImage();
        int dark = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 5; ++x)
                dark += shown.pixel(x, y) == qRgb(0, 0, 0);
        // The count covers 20 rows of 5 pixels: a solid line fills all 100, a pattern of every
        // other pixel 50. The tolerance of 10 leaves room for how the edges are drawn.
        const int expected = c.style == rsLine ? 100 : c.style == rsPattern ? 50 : 0;
        if (c.feedback)
            EXPECT_NEAR(dark, expected, 10) << c.style;
        else
            EXPECT_EQ(dark, 0) << c.style;
        SendMouse(splitter, QEvent::MouseButtonRelease, QPoint(202, 100));
        // Once released, the styles no longer differ: even the one without feedback has resized
        // the neighbour.
        EXPECT_EQ(control->width(), 200) << c.style;
        EXPECT_EQ(splitter->geometry(), QRect(200, 0, 5, 200)) << c.style;
        // The style that resizes while dragging must not report again on release, as the size no
        // longer changes then.
        EXPECT_EQ(moved.count(), 1) << c.style;
        // Nothing of the feedback is left behind.
        EXPECT_EQ(parent.findChildren<QWidget *>().size(), 2) << c.style;
    }
}

// A band is a grip followed by its control, so a band's left is the control's x less GripWidth.
// The test reads both sides after each drag to see that bookkeeping and child widgets agree.
TEST(UcControlBar, GripsMoveBandsAlongTheirRowAndToOtherRows)
{
    TUcControlBar bar;
    bar.resize(300, 80);
    auto *first = new QPushButton(QStringLiteral("One"), &bar);
    first->setGeometry(TUcControlBar::GripWidth, 2, 50, 22);
    auto *second = new QPushButton(QStringLiteral("Two"), &bar);
    second->setGeometry(80, 2, 50, 22);
    // Takes the bands from where the children stand now, so it has to follow their placing.
    bar.ArrangeBands();
    EXPECT_EQ(bar.BandRow(first), 0);
    EXPECT_EQ(bar.BandLeft(first), 0);
    EXPECT_EQ(bar.BandLeft(second), 80 - TUcControlBar::GripWidth);
    QSignalSpy moved(&bar, &TUcControlBar::BandMoved);

    // Dragged onto the first band, the second takes its place and pushes it along.
    const QPoint grip(bar.BandLeft(second) + 3, 10);
    QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
    // The move would carry the band past the left edge, since 80 - GripWidth - 100 is below 0, so
    // it stops at 0.
    SendMouse(&bar, QEvent::MouseMove, grip - QPoint(100, 0));
    SendMouse(&bar, QEvent::MouseButtonRelease, grip - QPoint(100, 0));
    EXPECT_EQ(bar.BandLeft(second), 0);
    EXPECT_EQ(second->pos(), QPoint(TUcControlBar::GripWidth, 2));
    // The displaced band starts where the other ends, after one grip and 50 pixels of button.
    EXPECT_EQ(bar.BandLeft(first), TUcControlBar::GripWidth + 50);
    EXPECT_EQ(first->x(), 2 * TUcControlBar::GripWidth + 50);
    EXPECT_EQ(moved.count(), 1);

    // Dragged down a row, the band starts a row of its own.
    const QPoint firstGrip(bar.BandLeft(first) + 3, 10);
    SendMouse(&bar, QEvent::MouseButtonPress, firstGrip);
    SendMouse(&bar, QEvent::MouseMove, firstGrip + QPoint(-20, bar.RowSize()));
    SendMouse(&bar, QEvent::MouseButtonRelease, firstGrip + QPoint(-20, bar.RowSize()));
    EXPECT_EQ(bar.BandRow(first), 1);
    // The sideways part of the drag counts too: the band leaves its old place by 20 to the left
    // while it changes rows.
    EXPECT_EQ(bar.BandLeft(first), TUcControlBar::GripWidth + 50 - 20);
    EXPECT_EQ(first->y(), bar.RowSize() + 2);
    EXPECT_EQ(bar.BandRow(second), 0);

    // A press beside the grips moves nothing.
    SendMouse(&bar, QEvent::MouseButtonPress, QPoint(250, 60));
    // The left button still counts as held in this move, so only the place of the press keeps it
    // from being a drag.
    SendMouse(&bar, QEvent::MouseMove, QPoint(10, 10));
    EXPECT_EQ(bar.BandRow(first), 1);
    EXPECT_EQ(moved.count(), 2);
}

TEST(UcControlBar, RowSnapSetsBandsToTheRowsOrLeavesThemWhereDropped)
{
    TUcControlBar bar;
    bar.resize(300, 100);
    auto *band = new QPushButton(QStringLiteral("One"), &bar);
    band->setGeometry(40, 30, 50, 40);
    bar.ArrangeBands();
    // Snapped: the band takes the top and height of the row its top lies in.
    EXPECT_EQ(bar.BandRow(band), 0); // the only row closes up to the first
    // A snapped control keeps 2 pixels free above and below within its row, hence the height of
    // RowSize - 4 in place of its own 40.
    EXPECT_EQ(band->geometry(), QRect(40, 2, 50, bar.RowSize() - 4));

    // A drag of less than half a row keeps the row; more goes to the next.
    const auto drag = [&](QPoint by) {
        // The grip is looked up again for each drag, because the band stands elsewhere after the
        // one before.
        const QPoint grip(bar.BandLeft(band) + 3, band->y() + 5);
        SendMouse(&bar, QEvent::MouseButtonPress, grip);
        SendMouse(&bar, QEvent::MouseMove, grip + by);
        SendMouse(&bar, QEvent::MouseButtonRelease, grip + by);
    };
    // Empty rows close up, so a lone band could not stay in a second row; this one holds the first
    // row open.
    auto *other = new QPushButton(QStringLiteral("Two"), &bar);
    other->setGeometry(200, 2, 50, 22);
    bar.ArrangeBands();
    drag(QPoint(0, 10));
    EXPECT_EQ(band->y(), 2);
    drag(QPoint(0, 16));
    EXPECT_EQ(bar.BandRow(band), 1);
    EXPECT_EQ(band->y(), bar.RowSize() + 2);

    // Without snapping a band stays at the height it is dropped at and keeps its own height.
    bar.SetRowSnap(false);
    // Switching snapping off moves nothing by itself: the band keeps the place and height that
    // snapping gave it.
    EXPECT_EQ(band->geometry(), QRect(40, bar.RowSize() + 2, 50, bar.RowSize() - 4));
    band->resize(50, 30);
    drag(QPoint(0, 10));
    // Dropped 10 pixels below RowSize + 2, the band stays there and keeps the height of 30 it was
    // just given.
    EXPECT_EQ(band->geometry(), QRect(40, bar.RowSize() + 12, 50, 30));
    // Dragged up beside the other band, it shares the row and does not overlap it.
    drag(QPoint(150, -bar.RowSize() - 12));
    // The drag ends at RowSize + 12 - RowSize - 12 = 0, yet the band rests at the upper margin of
    // 2.
    EXPECT_EQ(band->y(), 2);
    EXPECT_EQ(bar.BandRow(band), bar.BandRow(other));
    // Dropped at x 190, the band would cover the other at 200. Either may end up on the left, so
    // the check takes the smaller and larger x: between them must fit one button of 50 and the
    // next band's grip.
    EXPECT_GE(std::max(band->x(), other->x()),
              std::min(band->x(), other->x()) + 50 + TUcControlBar::GripWidth);

    // Snapping again puts it back on a row's top and height.
    bar.SetRowSnap(true);
    // The remainder gives the offset within a row, so the check holds whichever row the band lands
    // in.
    EXPECT_EQ(band->y() % bar.RowSize(), 2);
    EXPECT_EQ(band->height(), bar.RowSize() - 4);
}

// Checks the rectangle the picture is drawn into for combinations of the layout switches, then
// automatic sizing and transparency on painted pixels.
TEST(UcImage, StretchCenterProportionalAndAutoSize)
{
    TUcPicture picture;
    picture.Graphic = QImage(40, 20, QImage::Format_RGB32);
    picture.Graphic.fill(Qt::red);
    // A single pixel of another colour, needed at the end to show that transparency removes only
    // the red.
    picture.Graphic.setPixel(20, 10, qRgb(0, 255, 0));
    struct Case {
        const char *what;
        QSize size;
        bool stretch, center, proportional;
        QRect dest;
    };
    // For the 40 by 20 picture, keeping the aspect in 100 by 100 takes the smaller factor, 2.5,
    // and gives 100 by 50; centring then leaves (100 - 50) / 2 = 25 above. In 20 by 30 the factor
    // is 0.5, giving 20 by 10. Without stretching, proportional drawing never enlarges.
    const Case cases[] = {
        {"plain", {100, 100}, false, false, false, {0, 0, 40, 20}},
        {"centred", {100, 100}, false, true, false, {30, 40, 40, 20}},
        {"stretched", {100, 100}, true, false, false, {0, 0, 100, 100}},
        {"stretched keeping the aspect", {100, 100}, true, false, true, {0, 0, 100, 50}},
        {"stretched, aspect kept, centred", {100, 100}, true, true, true, {0, 25, 100, 50}},
        {"proportional does not grow", {100, 100}, false, false, true, {0, 0, 40, 20}},
        {"proportional shrinks to fit", {20, 30}, false, false, true, {0, 0, 20, 10}},
    };
    for (const Case &c : cases) {
        TUcImage image;
        image.resize(c.size);
        image.SetPicture(picture);
        image.SetStretch(c.stretch);
        image.SetCenter(c.center);
        image.SetProportional(c.proportional);
        EXPECT_EQ(image.DestRect(), c.dest) << c.what;
    }

    TUcImage image;
    image.resize(100, 100);
    // Automatic sizing is on before the picture arrives, so setting the picture must itself bring
    // the control from 100 by 100 to 40 by 20.
    image.SetAutoSize(true);
    image.SetPicture(picture);
    EXPECT_EQ(image.size(), QSize(40, 20));
    QPalette palette = image.palette();
    palette.setColor(QPalette::Window, Qt::white);
    image.setPalette(palette);
    EXPECT_EQ(image.grab().toImage().pixel(0, 0), qRgb(255, 0, 0));
    // Transparent leaves out the bottom-left pixel's colour.
    image.SetTransparent(true);
    // The bottom-left pixel is red, so red is left out everywhere and the white window colour
    // shows at the top left, while the green pixel stays.
    const QImage shown = image.grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(20, 10), qRgb(0, 255, 0));
}
