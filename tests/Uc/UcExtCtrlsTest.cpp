#include "Components/Uc/UcExtCtrls.h"
#include "Components/Uc/UcFiler.h"
#include "Components/Uc/UcForms.h"

#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

void Fill(TUcCustomRadioGroup &group, int count)
{
    group.Items().BeginUpdate();
    group.Items().Clear();
    for (int i = 0; i < count; ++i)
        group.Items().Add(u"Item \u0416" + QString::number(i + 1).toStdU16String());
    group.Items().EndUpdate();
}

std::vector<int> CheckedButtons(const TUcCustomRadioGroup &group)
{
    std::vector<int> checked;
    for (int i = 0; i < group.ButtonCount(); ++i)
        if (group.GetButtons(i)->isChecked())
            checked.push_back(i);
    return checked;
}

} // namespace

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
        const int perCol = (c.items + c.columns - 1) / c.columns;
        const int buttonWidth = (c.width - 10) / c.columns;
        const int free = std::max(c.height - fontHeight - 5, 0);
        const int buttonHeight = free / perCol;
        const int topMargin = fontHeight + 1 + (free % perCol) / 2;
        for (int i = 0; i < c.items; ++i) {
            int left = (i / perCol) * buttonWidth + 8;
            if (c.rightToLeft)
                left = c.width - left - buttonWidth;
            const QRect expected(left, (i % perCol) * buttonHeight + topMargin, buttonWidth, buttonHeight);
            EXPECT_EQ(group->GetButtons(i)->geometry(), expected) << c.items << " items, button " << i;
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
    const std::pair<int, int> columns[] = {{0, 1}, {-3, 1}, {16, 16}, {17, 16}, {1000, 16}, {4, 4}};
    for (const auto &[set, got] : columns) {
        group.SetColumns(set);
        EXPECT_EQ(group.Columns(), got) << set;
    }
    Fill(group, 4);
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
    QTest::mouseClick(group->GetButtons(2), Qt::LeftButton, {}, QPoint(5, group->GetButtons(2)->height() / 2));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(CheckedButtons(*group), std::vector<int>{2});
    group->GetButtons(0)->click();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(group->ItemIndex(), 0);
}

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
            TUcWriter writer(stream);
            writer.WritePropName("Caption");
            writer.WriteString("Volume");
            writer.WritePropName("ItemIndex");
            writer.WriteInteger(c.storedIndex);
            writer.WritePropName("Items");
            writer.WriteListBegin();
            for (int i = 0; i < c.items; ++i)
                writer.WriteWideString(u"\u97f3" + QString::number(i).toStdU16String());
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
    EXPECT_EQ(back.GetButtons(0)->GetCaption(), u"Master \U0001D11E");
    EXPECT_EQ(back.GetButtons(1)->GetCaption(), u"Wave \u8b1b");
}

TEST(UcRadioGroup, GroupThatRefusesChangesKeepsItsSelection)
{
    struct Locked : TUcRadioGroup {
        bool CanModify() const override { return false; }
    };
    TUcForm form;
    auto *group = new Locked;
    group->setParent(&form);
    group->resize(200, 120);
    Fill(*group, 2);
    group->SetItemIndex(0);
    form.show();
    QSignalSpy clicks(group, &TUcCustomRadioGroup::Click);
    group->GetButtons(1)->click();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_EQ(CheckedButtons(*group), std::vector<int>{0});
}

TEST(UcPanel, PaintsBevelsFillAndCaption)
{
    struct Case {
        const char *what;
        TBevelCut outer;
        QRgb topLeft, bottomRight;
    };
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
        const QImage image = panel.grab().toImage();
        EXPECT_EQ(image.pixel(0, 10), c.topLeft) << c.what;
        EXPECT_EQ(image.pixel(40, 0), c.topLeft) << c.what;
        EXPECT_EQ(image.pixel(79, 10), c.bottomRight) << c.what;
        EXPECT_EQ(image.pixel(40, 29), c.bottomRight) << c.what;
        EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 0)) << c.what;
        // An empty caption paints nothing over the fill.
        bool onlyFill = true;
        for (int x = 2; x < 78; ++x)
            onlyFill &= image.pixel(x, 15) == qRgb(0, 255, 0);
        EXPECT_TRUE(onlyFill) << c.what;
        panel.SetCaption(u"\u8b1b\u7fa9 W");
        const QImage captioned = panel.grab().toImage();
        bool drawn = false;
        for (int x = 2; x < 78; ++x)
            drawn |= captioned.pixel(x, 15) != qRgb(0, 255, 0);
        EXPECT_TRUE(drawn) << c.what;
    }
}
