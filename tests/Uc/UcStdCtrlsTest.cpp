/*
 * Drives the memo, edit, combo box and list box through their UTF-16 interface and checks the
 * result against the Qt widget beneath. Positions and lengths count UTF-16 units, and a line break
 * in a memo counts as two. Line and item edits go through the TUcStrings object that a control
 * returns from Lines() or Items(), so each edit must show up in the control itself. The
 * owner-drawing tests set handlers, grab the widget into an image and compare its pixels, which
 * makes painting happen at a known moment.
 */
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcComboBox.h"
#include "Components/Uc/UcEdit.h"
#include "Components/Uc/UcListBox.h"
#include "Components/Uc/UcMemo.h"
#include "Components/Uc/UcOutOfResources.h"

#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Text with a character above U+FFFF (a surrogate pair), a CJK and a Cyrillic character: four
// UTF-16 units.
const WideString Wide = u"\U0001D11E\u8b1b\u0436";

// Packs a small number into the pointer slot of an item. The pointer is compared and must not be
// dereferenced.
void *Tag(quintptr value) { return reinterpret_cast<void *>(value); }

// The first and last columns of rect in which the image differs from the colour; (-1, -1) when
// nowhere.
std::pair<int, int> InkColumns(const QImage &image, const QRect &rect, QColor background)
{
    // Columns are scanned from left to right. One differing pixel settles a column, so first is
    // set once while last moves on with every further inked column.
    int first = -1, last = -1;
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (image.pixelColor(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

TEST(UcMemo, PositionsCountTwoPerLineBreak)
{
    struct Case {
        WideString text;
        int start, length;
        WideString selected;
    };
    // In the first row a and b stand at 0 and 1, the break takes 2 and 3, and c is therefore at 4.
    // In the rows with Wide the surrogate pair counts two, so the break begins at 4.
    const Case cases[] = {
        {u"ab\r\nc", 4, 1, u"c"},
        {u"ab\r\nc", 1, 3, u"b\r\n"},
        {u"ab\r\n\r\ncd", 6, 2, u"cd"},
        {Wide + u"\r\nx", 4, 3, u"\r\nx"},
        {Wide + u"\r\nx", 0, 4, Wide},
    };
    for (const Case &c : cases) {
        TUcMemo memo;
        memo.SetText(c.text);
        EXPECT_EQ(memo.GetText(), c.text);
        // The start is set first because the length is counted from it.
        memo.SetSelStart(c.start);
        memo.SetSelLength(c.length);
        EXPECT_EQ(memo.GetSelStart(), c.start);
        EXPECT_EQ(memo.GetSelLength(), c.length);
        EXPECT_EQ(memo.GetSelText(), c.selected);
    }
}

TEST(UcMemo, SelTextReplacesWithBreaksKept)
{
    TUcMemo memo;
    memo.SetText(u"ab\r\ncd");
    // Units 1 to 4 are b, the two of the break, and c. Replacing them leaves a in front and d
    // behind the new text.
    memo.SetSelStart(1);
    memo.SetSelLength(4);
    memo.SetSelText(u"X\r\nY" + Wide);
    EXPECT_EQ(memo.GetText(), u"aX\r\nY" + Wide + u"d");
    EXPECT_EQ(memo.Lines().GetCount(), 2);
}

TEST(UcMemo, LineCountIgnoresTrailingEmptyLine)
{
    // A break closes a line and doesn't open a countable one after it: ab with one break is 1
    // line, with two breaks 2 lines. A lone break is 1 empty line, while empty text has none.
    const std::pair<WideString, int> cases[] = {
        {u"", 0}, {u"ab", 1}, {u"ab\r\n", 1}, {u"ab\r\n\r\n", 2}, {u"\r\n", 1}, {u"a\r\nb", 2},
    };
    for (const auto &[text, count] : cases) {
        TUcMemo memo;
        memo.SetText(text);
        EXPECT_EQ(memo.Lines().GetCount(), count) << QString::fromStdU16String(text).toStdString();
    }
}

TEST(UcMemo, LineRules)
{
    // Each case changes the memo through its Lines() object and is judged by the memo's whole
    // text, so a lost or doubled break shows.
    struct Case {
        const char *what;
        WideString text;
        std::function<void(TUcStrings &)> edit;
        WideString expected;
    };
    // Where the inserted line's break goes depends on the end of the text. After ab without a
    // break, one is put in front of c and none behind it. After ab with a break, c fills the empty
    // last line and gets its own break. Indexes past that point or below zero change nothing and
    // raise no error.
    const Case cases[] = {
        {"insert at an existing line", u"ab\r\ncd", [](TUcStrings &l) { l.Insert(1, Wide); },
         u"ab\r\n" + Wide + u"\r\ncd"},
        {"insert at the count appends after the last line", u"ab", [](TUcStrings &l) { l.Insert(1, u"c"); },
         u"ab\r\nc"},
        {"insert at the empty line after a break", u"ab\r\n", [](TUcStrings &l) { l.Insert(1, u"c"); },
         u"ab\r\nc\r\n"},
        {"insert past the count does nothing", u"ab", [](TUcStrings &l) { l.Insert(2, u"c"); }, u"ab"},
        {"insert after an empty line does nothing", u"ab\r\n\r\n",
         [](TUcStrings &l) { l.Insert(3, u"c"); }, u"ab\r\n\r\n"},
        {"insert at a negative index does nothing", u"ab", [](TUcStrings &l) { l.Insert(-1, u"c"); }, u"ab"},
        {"insert into an empty memo", u"", [](TUcStrings &l) { l.Insert(0, u"c"); }, u"c\r\n"},
        {"put keeps the break", u"ab\r\ncd", [](TUcStrings &l) { l.Put(0, Wide); }, Wide + u"\r\ncd"},
        {"put at a missing line does nothing", u"ab", [](TUcStrings &l) { l.Put(5, u"x"); }, u"ab"},
        {"delete a middle line", u"a\r\nb\r\nc", [](TUcStrings &l) { l.Delete(1); }, u"a\r\nc"},
        {"delete the last line keeps the break before it", u"a\r\nb", [](TUcStrings &l) { l.Delete(1); },
         u"a\r\n"},
        {"add appends a line", u"a", [](TUcStrings &l) { l.Add(u"b"); }, u"a\r\nb"},
        {"clear", u"a\r\nb", [](TUcStrings &l) { l.Clear(); }, u""},
        {"text with LF breaks is stored with CR LF", u"", [](TUcStrings &l) { l.SetTextStr(u"a\nb\rc"); },
         u"a\r\nb\r\nc"},
    };
    for (const Case &c : cases) {
        TUcMemo memo;
        memo.SetText(c.text);
        c.edit(memo.Lines());
        EXPECT_EQ(memo.GetText(), c.expected) << c.what;
    }
}

TEST(UcMemo, LinesReadBackAndMissingLinesAreEmpty)
{
    TUcMemo memo;
    memo.SetText(Wide + u"\r\n\r\nx");
    TUcStrings &lines = memo.Lines();
    ASSERT_EQ(lines.GetCount(), 3);
    EXPECT_EQ(lines.Get(0), Wide);
    EXPECT_EQ(lines.Get(1), u"");
    EXPECT_EQ(lines.Get(2), u"x");
    EXPECT_EQ(lines.Get(3), u"");
    EXPECT_EQ(lines.Get(-1), u"");
    // Wide takes units 0 to 3 and its break 4 and 5; the empty line starts at 6 and its break ends
    // at 7, which puts x at 8. A line that doesn't exist has the start -1.
    EXPECT_EQ(memo.LineStart(2), 8);
    EXPECT_EQ(memo.LineStart(3), -1);
    EXPECT_EQ(memo.LineLength(0), 4);
    EXPECT_EQ(memo.LineLength(-1, -2), 0);
}

TEST(UcMemo, EqualTextKeepsUndoAndModifiedFlag)
{
    TUcMemo memo;
    memo.SetText(u"a\r\nb");
    // Position 4 is the end of the text, after a, the two units of the break, and b.
    memo.SetSelStart(4);
    memo.SetSelText(u"c");
    // These two assertions make sure there is an undo step and a modified flag to lose before the
    // equal text is set.
    ASSERT_TRUE(memo.document()->isUndoAvailable());
    ASSERT_TRUE(memo.document()->isModified());
    // With its LF turned into CR LF this equals the memo's present text, so the document must be
    // left alone. Replacing it would drop the undo history and reset the flag.
    memo.Lines().SetTextStr(u"a\nbc");
    EXPECT_TRUE(memo.document()->isUndoAvailable());
    EXPECT_TRUE(memo.document()->isModified());
    memo.Lines().SetTextStr(u"other");
    EXPECT_EQ(memo.GetText(), u"other");
}

TEST(UcMemo, LongLineReadsWhole)
{
    TUcMemo memo;
    // 70000 units are more than a 16-bit length can count, so a line fetched through such a length
    // would come back cut.
    const WideString line(70000, u'\u0436');
    memo.SetText(u"a\r\n" + line);
    EXPECT_EQ(memo.Lines().Get(1), line);
}

TEST(UcEdit, SelectionAndWideText)
{
    TUcEdit edit;
    edit.SetText(u"ab" + Wide + u"cd");
    EXPECT_EQ(edit.GetText(), u"ab" + Wide + u"cd");
    edit.SetSelStart(2);
    // Four units from position 2 cover Wide exactly, with its surrogate pair whole.
    edit.SetSelLength(4);
    EXPECT_EQ(edit.GetSelStart(), 2);
    EXPECT_EQ(edit.GetSelLength(), 4);
    EXPECT_EQ(edit.GetSelText(), Wide);
    edit.SetSelText(u"\U0001F600");
    EXPECT_EQ(edit.GetText(), u"ab\U0001F600cd");
    // A start beyond the end is clamped. The text now has 2 + 2 + 2 = 6 units, since the emoji is
    // a surrogate pair, and setting the start leaves nothing selected.
    edit.SetSelStart(99);
    EXPECT_EQ(edit.GetSelStart(), 6);
    EXPECT_EQ(edit.GetSelLength(), 0);
    edit.SetHint(Wide);
    EXPECT_EQ(edit.toolTip().toStdU16String(), Wide);
}

TEST(UcEdit, PasswordCharacter)
{
    TUcEdit edit;
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
    edit.SetPasswordChar(u'\u25cf');
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    // The mask character reaches Qt through the style hint, which is where QLineEdit looks it up
    // when painting a password.
    EXPECT_EQ(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit), 0x25cf);
    // A mask character that has no narrow form is replaced by an asterisk; one that has, such as
    // #, is kept.
    EXPECT_EQ(TUcEdit::NarrowPasswordChar(u'\u25cf'), '*');
    EXPECT_EQ(TUcEdit::NarrowPasswordChar(u'#'), '#');
    edit.SetPasswordChar(0);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
}

TEST(UcComboBox, ClearKeepsTextAndAddingSelectsNothing)
{
    TUcComboBox combo;
    // This text matches no item. It has to survive both the additions and the later Clear, and the
    // index stays at -1 although items were added to an empty box.
    combo.SetText(Wide);
    combo.Items().Add(u"one");
    combo.Items().Add(u"two");
    EXPECT_EQ(combo.GetText(), Wide);
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.GetText(), u"two");
    combo.SetText(u"typed " + Wide);
    combo.Items().Clear();
    EXPECT_EQ(combo.Items().GetCount(), 0);
    EXPECT_EQ(combo.GetText(), u"typed " + Wide);
}

TEST(UcComboBox, ItemRules)
{
    TUcComboBox combo;
    TUcStrings &items = combo.Items();
    items.AddObject(Wide, Tag(7));
    items.Add(u"Beta");
    // Index -1 appends and index 0 puts in front, so the order becomes first, Wide, Beta, last.
    items.Insert(-1, u"last");
    items.Insert(0, u"first");
    EXPECT_EQ(items.GetCount(), 4);
    EXPECT_EQ(items.Get(1), Wide);
    EXPECT_EQ(items.GetObject(1), Tag(7));
    EXPECT_EQ(items.Get(3), u"last");
    // Reading a missing combo box item gives an empty string, whereas the list box raises an error
    // for the same request.
    EXPECT_EQ(items.Get(9), u"");
    // The search ignores case but compares whole items, so bet doesn't find Beta.
    EXPECT_EQ(items.IndexOf(u"BETA"), 2);
    EXPECT_EQ(items.IndexOf(u"bet"), -1);
    EXPECT_EQ(items.IndexOf(Wide), 1);
    EXPECT_THROW(items.Insert(9, u"x"), EOutOfResources);
    items.Delete(0);
    EXPECT_EQ(items.Get(0), Wide);
}

TEST(UcComboBox, StyleDecidesTheEditFieldAndDeleteChecksTheIndex)
{
    TUcComboBox combo;
    EXPECT_EQ(combo.Style(), TUcCustomComboBox::csDropDown);
    EXPECT_NE(combo.lineEdit(), nullptr);
    combo.Items().Add(u"one");
    combo.Items().Add(Wide);
    // The selected item is set before the style changes, because items and selection must outlive
    // the loss of the edit field.
    combo.SetItemIndex(1);

    combo.SetStyle(TUcCustomComboBox::csDropDownList);
    EXPECT_EQ(combo.lineEdit(), nullptr) << "a drop-down list has no edit field";
    EXPECT_EQ(combo.Items().GetCount(), 2);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(combo.GetSelText(), u"");
    // Without an edit field the text can't be free, so setting it selects the item that matches.
    combo.SetText(u"one");
    EXPECT_EQ(combo.ItemIndex(), 0) << "the text picks an item";

    combo.SetStyle(TUcCustomComboBox::csSimple);
    ASSERT_NE(combo.lineEdit(), nullptr);
    EXPECT_EQ(combo.GetText(), u"one");
    combo.SetText(u"typed");
    EXPECT_EQ(combo.GetText(), u"typed");

    try {
        // The message must carry the index that was asked for. FAIL is reached only if Delete
        // returns without raising.
        combo.Items().Delete(2);
        FAIL() << "no item 2";
    } catch (const EStringListError &e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_THROW(combo.Items().Delete(-1), EStringListError);
    EXPECT_EQ(combo.Items().GetCount(), 2);
}

TEST(UcComboBox, BadIndexLeavesTheBoxUpdating)
{
    TUcComboBox combo;
    combo.Items().AddObject(u"a", Tag(1));
    combo.Items().AddObject(Wide, Tag(2));
    // The bad index is once the second argument and once the first, so the error can arise at
    // different points of the exchange. In either case the update count has to return to 0, or the
    // box would stay frozen.
    EXPECT_THROW(combo.Items().Exchange(0, 5), EStringListError);
    EXPECT_THROW(combo.Items().Exchange(5, 1), EStringListError);
    EXPECT_THROW(combo.Items().Put(5, u"x"), EStringListError);
    EXPECT_EQ(combo.Items().UpdateCount(), 0);
    EXPECT_TRUE(combo.updatesEnabled()) << "the box must paint again";
    combo.Items().Exchange(0, 1);
    EXPECT_EQ(combo.Items().Get(0), Wide);
    EXPECT_EQ(combo.Items().GetObject(0), Tag(2));
    EXPECT_TRUE(combo.updatesEnabled());
}

TEST(UcComboBox, PickingAnItemSetsTextThenClickAndChange)
{
    TUcComboBox combo;
    combo.Items().Add(Wide);
    std::vector<std::string> events;
    QObject::connect(&combo, &TUcComboBox::Click, [&] {
        // Records the text as it is during the signal, which proves that it is already the new one
        // when Click arrives.
        events.push_back("click " + QString::fromStdU16String(combo.GetText()).toStdString());
    });
    QObject::connect(&combo, &TUcComboBox::Change, [&] { events.push_back("change"); });
    combo.setCurrentIndex(0);
    // QComboBox emits activated for a choice made by the user, so the emission here stands for the
    // pick. Exactly one Click and one Change may result from both lines together.
    emit combo.activated(0);
    EXPECT_EQ(events, (std::vector<std::string>{"click " + QString::fromStdU16String(Wide).toStdString(), "change"}));
}

TEST(UcComboBox, SimpleStyleShowsItsListOpenUnderTheEdit)
{
    TUcComboBox combo;
    combo.Items().Add(u"one");
    combo.Items().Add(Wide);
    combo.Items().Add(u"three");
    // Kept for the end of the test, where returning to the drop-down style must give back the same
    // height.
    const int dropDownHeight = combo.sizeHint().height();
    EXPECT_EQ(combo.SimpleList(), nullptr);
    combo.SetStyle(TUcCustomComboBox::csSimple);
    EXPECT_GT(combo.sizeHint().height(), dropDownHeight + 3 * combo.fontMetrics().height());
    combo.resize(160, 140);
    combo.show();
    QListView *list = combo.SimpleList();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(combo.lineEdit(), nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_LE(combo.lineEdit()->geometry().bottom(), list->geometry().top()) << "the list stands under the edit";
    // The list spans the full width and everything from its top down to the bottom of the 140
    // pixel box.
    EXPECT_EQ(list->geometry(), QRect(0, list->geometry().top(), 160, 140 - list->geometry().top()));
    EXPECT_LT(list->geometry().top(), 50);
    EXPECT_EQ(list->model()->rowCount(), 3);
    // The list is already in view in this style, so asking for the popup must do nothing.
    combo.showPopup();
    EXPECT_FALSE(combo.view()->isVisible()) << "nothing drops down";

    std::vector<std::string> events;
    QObject::connect(&combo, &TUcComboBox::Click, [&] { events.push_back("click"); });
    QObject::connect(&combo, &TUcComboBox::Change, [&] { events.push_back("change"); });
    // Item views take mouse events in their viewport, and visualRect gives coordinates there, so
    // the click goes to the viewport at the centre of row 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(combo.GetText(), Wide);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "change"}));
    combo.SetItemIndex(2);
    EXPECT_EQ(list->currentIndex().row(), 2) << "the list shows the selected item";
    combo.Items().Add(u"four");
    EXPECT_EQ(list->model()->rowCount(), 4);
    EXPECT_LE(combo.lineEdit()->geometry().bottom(), list->geometry().top()) << "the edit stays above the list";
    // Adding an item must refresh the list without disturbing the text of the current selection.
    EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("three"));

    combo.SetStyle(TUcCustomComboBox::csDropDown);
    EXPECT_EQ(combo.SimpleList(), nullptr);
    EXPECT_EQ(combo.sizeHint().height(), dropDownHeight);
}

TEST(UcComboBox, OwnerDrawnStylesDrawEveryItemThroughDrawItem)
{
    TUcComboBox combo;
    combo.Items().Add(u"red");
    combo.Items().Add(u"green");
    combo.Items().Add(u"blue");
    combo.SetStyle(TUcCustomComboBox::csOwnerDrawFixed);
    EXPECT_EQ(combo.lineEdit(), nullptr) << "an owner-drawn box has no edit field";
    EXPECT_EQ(combo.GetSelText(), u"");
    combo.SetItemHeight(20);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    std::vector<std::pair<int, TOwnerDrawState>> drawn;
    // The handler can be called with a negative index when the face has no item to show, so the
    // colour table is used from 0 upwards.
    combo.OnDrawItem = [&](QWidget &control, int index, const QRect &rect, TOwnerDrawState state) {
        EXPECT_EQ(&control, &combo);
        ASSERT_NE(combo.Canvas(), nullptr);
        combo.Canvas()->Painter->fillRect(rect, index >= 0 ? colours[index] : QColor(Qt::black));
        drawn.emplace_back(index, state);
    };
    combo.resize(120, 30);
    combo.SetItemIndex(1);
    // Grabbing paints the widget at once, so the drawn vector is filled when the next line looks
    // at it.
    const QImage face = combo.grab().toImage();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, 1);
    // This flag is what lets a handler tell the closed box's face from a row of the list; the rows
    // below must not carry it.
    EXPECT_TRUE(drawn[0].second & odComboBoxEdit);
    EXPECT_EQ(face.pixelColor(30, 15), QColor(Qt::green)) << "the box's face shows the selected item";
    // The canvas exists while an item is being drawn and is gone again afterwards.
    EXPECT_EQ(combo.Canvas(), nullptr);

    // The list's items, each as high as the item height, or as measured.
    combo.OnMeasureItem = [](QWidget &, int index, int &height) { height = 10 * (index + 1); };
    // The same measuring handler is set for both styles. The fixed style must ignore it and keep
    // 20 for each row, while the variable one gives 10, 20 and 30.
    for (auto style : {TUcCustomComboBox::csOwnerDrawFixed, TUcCustomComboBox::csOwnerDrawVariable}) {
        combo.SetStyle(style);
        drawn.clear();
        combo.showPopup();
        QAbstractItemView *view = combo.view();
        const QImage list = view->viewport()->grab().toImage();
        for (int i = 0; i < 3; ++i) {
            const QRect rect = view->visualRect(view->model()->index(i, 0));
            EXPECT_EQ(rect.height(), style == TUcCustomComboBox::csOwnerDrawFixed ? 20 : 10 * (i + 1)) << i;
            EXPECT_EQ(list.pixelColor(rect.center()), colours[i]) << i;
        }
        for (const auto &[index, state] : drawn)
            EXPECT_FALSE(state & odComboBoxEdit) << index;
        combo.hidePopup();
    }

    // Without a handler an item is filled with the brush of its state and its text written.
    combo.OnDrawItem = nullptr;
    combo.SetStyle(TUcCustomComboBox::csOwnerDrawFixed);
    combo.showPopup();
    QAbstractItemView *view = combo.view();
    const QImage list = view->viewport()->grab().toImage();
    const QPalette palette = view->palette();
    // Row 1 is still the selected item and so has the highlight fill; row 0 has the plain
    // background.
    for (int i : {0, 1}) {
        const QRect rect = view->visualRect(view->model()->index(i, 0));
        const QColor fill = palette.color(i == 1 ? QPalette::Highlight : QPalette::Base);
        // The sample is taken close to the right edge, which the short text doesn't reach, so it
        // sees the fill alone.
        EXPECT_EQ(list.pixelColor(rect.right() - 2, rect.center().y()), fill) << i;
        const auto [first, last] = InkColumns(list, rect, fill);
        // The text must begin at least 2 pixels in and end before the middle, which shows that it
        // is aligned to the left.
        EXPECT_GE(first, rect.left() + 2) << i;
        EXPECT_LT(last, rect.center().x()) << i;
    }
    combo.hidePopup();
}

TEST(UcListBox, OwnerDrawnStylesDrawAndMeasureEveryItem)
{
    TUcListBox list;
    for (const WideString &text : {WideString(u"W"), Wide, WideString(u"W")})
        list.Items().Add(text);
    list.resize(150, 200);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    list.OnDrawItem = [&](QWidget &control, int index, const QRect &rect, TOwnerDrawState) {
        EXPECT_EQ(&control, &list);
        list.Canvas()->Painter->fillRect(rect, colours[index]);
    };
    // The height arrives holding the list's item height and is changed in place, so the rows
    // become 12, 18 and 24 high.
    list.OnMeasureItem = [](QWidget &, int index, int &height) { height += 6 * index; };
    list.SetItemHeight(12);
    list.SetStyle(TUcCustomListBox::lbOwnerDrawVariable);
    list.show();
    QImage image = list.viewport()->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        const QRect rect = list.visualItemRect(list.item(i));
        EXPECT_EQ(rect.height(), 12 + 6 * i) << i;
        EXPECT_EQ(image.pixelColor(rect.center()), colours[i]) << i;
    }
    list.SetStyle(TUcCustomListBox::lbOwnerDrawFixed);
    // Going back to the fixed style must drop the measured heights: row 2 falls from 24 to 12.
    EXPECT_EQ(list.visualItemRect(list.item(2)).height(), 12);

    // Without a handler: the fill, and the text 2 pixels in from the side the reading starts at.
    list.OnDrawItem = nullptr;
    list.SetItemHeight(20);
    const QColor base = list.palette().color(QPalette::Base);
    for (auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        list.setLayoutDirection(direction);
        image = list.viewport()->grab().toImage();
        const QRect rect = list.visualItemRect(list.item(0));
        const auto [first, last] = InkColumns(image, rect, base);
        // InkColumns gives -1 when nothing was written, and that would satisfy some of the
        // comparisons below by accident.
        ASSERT_GE(first, 0) << direction;
        if (direction == Qt::LeftToRight) {
            EXPECT_GE(first, rect.left() + 2);
            EXPECT_LT(last, rect.center().x());
        } else {
            // Reading from the right mirrors the rule: the text ends 2 or more pixels before the
            // right edge and stays in the right half.
            EXPECT_LE(last, rect.right() - 2);
            EXPECT_GT(first, rect.center().x());
        }
    }
    list.SetStyle(TUcCustomListBox::lbStandard);
    EXPECT_EQ(list.Canvas(), nullptr);
}

TEST(UcListBox, EditsKeepDataAndSelection)
{
    struct Case {
        const char *what;
        std::function<void(TUcStrings &)> edit;
        std::vector<WideString> texts;
        std::vector<quintptr> objects;
        int selected;
    };
    // The list starts as a(1) b(2) c(3) with b selected.
    const Case cases[] = {
        {"put", [](TUcStrings &l) { l.Put(1, Wide); }, {u"a", Wide, u"c"}, {1, 2, 3}, 1},
        {"exchange the selected item", [](TUcStrings &l) { l.Exchange(1, 2); }, {u"a", u"c", u"b"}, {1, 3, 2}, 2},
        {"exchange onto the selected item", [](TUcStrings &l) { l.Exchange(0, 1); }, {u"b", u"a", u"c"}, {2, 1, 3}, 0},
        {"move the selected item", [](TUcStrings &l) { l.Move(1, 0); }, {u"b", u"a", u"c"}, {2, 1, 3}, 0},
        {"move another item across it", [](TUcStrings &l) { l.Move(2, 0); }, {u"c", u"a", u"b"}, {3, 1, 2}, 2},
        {"move to itself", [](TUcStrings &l) { l.Move(1, 1); }, {u"a", u"b", u"c"}, {1, 2, 3}, 1},
    };
    for (const Case &c : cases) {
        TUcListBox list;
        list.AddItem(u"a", Tag(1));
        list.AddItem(u"b", Tag(2));
        list.AddItem(u"c", Tag(3));
        list.SetItemIndex(1);
        c.edit(list.Items());
        // The count is asserted first because Get raises an error for a missing row.
        ASSERT_EQ(list.Items().GetCount(), 3) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(list.Items().Get(i), c.texts[i]) << c.what;
            EXPECT_EQ(list.Items().GetObject(i), Tag(c.objects[i])) << c.what;
        }
        EXPECT_EQ(list.ItemIndex(), c.selected) << c.what;
    }
}

TEST(UcListBox, ItemRules)
{
    TUcListBox list;
    TUcStrings &items = list.Items();
    items.Add(Wide);
    items.Add(u"Beta");
    items.Insert(-1, u"last");
    EXPECT_EQ(items.Get(2), u"last");
    EXPECT_EQ(items.IndexOf(u"beta"), 1);
    EXPECT_EQ(items.IndexOf(Wide), 0);
    EXPECT_EQ(items.IndexOf(u"nope"), -1);
    // One past the last item and -1 both raise here. Insert takes -1 as a request to append, yet
    // refuses 7 in a list of three with a different error.
    EXPECT_THROW(items.Get(3), EStringListError);
    EXPECT_THROW(items.Get(-1), EStringListError);
    EXPECT_THROW(items.Insert(7, u"x"), EOutOfResources);
    items.Delete(0);
    EXPECT_EQ(items.Get(0), u"Beta");
    items.Clear();
    EXPECT_EQ(items.GetCount(), 0);
}
