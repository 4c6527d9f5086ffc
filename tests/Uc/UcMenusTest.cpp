// Short-cut texts over the program's one key table, the hot-key routines and the wide menu items.
#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcMenus.h"
#include "Components/Uc/UcSysUtils.h"
#include "platform/HotKeyCodes.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <gtest/gtest.h>

#include <memory>
#include <set>

TEST(UcShortCut, EveryNamedKeyWithEveryModifierSetReadsBack)
{
    int named = 0;
    std::set<WideString> texts;
    for (int key = 0; key <= 255; ++key) {
        // An empty text means the key has no name, so it has nothing to read back.
        if (WideShortCutToText(TShortCut(key)).empty())
            continue;
        ++named;
        // These are all eight combinations of the three modifier bits: 0x2000 for Shift, 0x4000
        // for Ctrl and 0x8000 for Alt.
        for (TShortCut flags : {0, 0x2000, 0x4000, 0x8000, 0x6000, 0xA000, 0xC000, 0xE000}) {
            const TShortCut shortCut = TShortCut(key | flags);
            const WideString text = WideShortCutToText(shortCut);
            // The keypad's digits share their names with the digit keys, which are read first.
            const bool keypadDigit = key >= 0x60 && key <= 0x69;
            // insert reports true only for a text not seen before. The loop reaches the digit keys
            // at 0x30 first, so the keypad digits from 0x60 on must find their names taken.
            EXPECT_EQ(texts.insert(text).second, !keypadDigit) << "two keys share the text " << UTF8Encode(text);
            // A keypad digit reads back as the plain digit key: 0x64 is written as "4", which is
            // read as 0x34, exactly 0x30 lower. The modifier bits are not affected.
            EXPECT_EQ(WideTextToShortCut(text), keypadDigit ? TShortCut(shortCut - 0x30) : shortCut)
                << UTF8Encode(text);
            // The same key as Qt reports it in a key event (a modifier key itself aside: Qt folds
            // its own modifier into the key).
            if (key >= HotKeyCodes::VK_SHIFT && key <= HotKeyCodes::VK_MENU)
                continue;
            const QKeyCombination combination = ShortCutToKeySequence(shortCut)[0];
            const QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
            // Unlike the text, the key event must give back the exact key, so a keypad digit
            // returns as itself here.
            EXPECT_EQ(MessageToShortCut(event), shortCut) << UTF8Encode(text);
        }
    }
    // Keys without a name are skipped above, so an empty table would pass the loop without a
    // single check.
    EXPECT_GT(named, 100);
}

TEST(UcShortCut, TextsAndHowTheyAreRead)
{
    // Modifiers are written in the order Shift, Ctrl, Alt. A key without a name gives an empty
    // text even with a modifier, so 0x400A does not become a bare "Ctrl+".
    const struct {
        TShortCut shortCut;
        const char16_t *text;
    } written[] = {
        {0x4041, u"Ctrl+A"},          {0x2000 | 0x0D, u"Shift+Enter"}, {0xE000 | 0x2E, u"Shift+Ctrl+Alt+Del"},
        {0x08, u"BkSp"},              {0x1B, u"Esc"},                  {0x21, u"PgUp"},
        {0x22, u"PgDn"},              {0x2D, u"Ins"},                  {0x7B, u"F12"},
        {0x87, u"F24"},               {0x8000 | 0x64, u"Alt+4"},       {0x4000 | 0xBA, u"Ctrl+;"},
        {0x07, u""},                  {0xFF, u""},                     {0x4000 | 0x0A, u""},
    };
    for (const auto &c : written)
        EXPECT_EQ(WideShortCutToText(c.shortCut), c.text) << c.shortCut;

    // The modifiers may come in any order and may repeat, and "^" stands for Ctrl. Their spelling
    // is case-sensitive while key names are not, so "Ctrl+a" is read but "ctrl+A" gives 0, the
    // value for unreadable text. In "Ctrl+Shift" the last part is taken as the key itself, 0x10,
    // giving 0x4010.
    const struct {
        const char16_t *text;
        TShortCut shortCut;
    } read[] = {
        {u"^A", 0x4041},           {u"Alt+Shift+Ctrl+Del", 0xE02E}, {u"Ctrl+a", 0x4041},
        {u"Ctrl+Alt+enter", 0xC00D}, {u"Shift+Shift+A", 0x2041},    {u"Ctrl+Shift", 0x4010},
        {u"ctrl+A", 0},            {u"CTRL+ALT+Enter", 0},          {u"Shift+alt+A", 0},
        {u"^^a", 0x4041},
        {u"Ctrl+", 0},             {u"Ctrl+Nothing", 0},            {u"", 0},
        {u"num 4", 0},             {u"4", 0x34},                      {u"Alt+F1", 0x8070},
    };
    for (const auto &c : read)
        EXPECT_EQ(WideTextToShortCut(c.text), c.shortCut) << UTF8Encode(c.text);
}

// The hot keys grab what the short-cut texts name: every key a hot key can grab has a name in the
// same table row.
TEST(UcShortCut, TheHotKeysReadTheSameTable)
{
    for (int key = 0; key <= 255; ++key) {
        // A result of 0 means the key cannot be grabbed as a hot key, so it need not have a name.
        if (HotKeyCodes::KeySymForVirtualKey(key) != 0) {
            EXPECT_FALSE(WideShortCutToText(TShortCut(key)).empty()) << key;
        }
    }
    EXPECT_EQ(HotKeyCodes::VirtualKeyForQtKey(Qt::Key_Enter, true), HotKeyCodes::VK_RETURN);
    // The second argument says whether the key is on the keypad. It separates the two "4" keys,
    // 0x64 and 0x34, but makes no difference to the arrow's result.
    EXPECT_EQ(HotKeyCodes::VirtualKeyForQtKey(Qt::Key_4, true), 0x64);
    EXPECT_EQ(HotKeyCodes::VirtualKeyForQtKey(Qt::Key_4, false), '4');
    EXPECT_EQ(HotKeyCodes::VirtualKeyForQtKey(Qt::Key_Left, true), HotKeyCodes::VK_LEFT) << "arrows on the keypad";
    EXPECT_EQ(HotKeyCodes::VirtualKeyForQtKey(Qt::Key_unknown, false), 0);
}

TEST(UcHotKey, MarksOfCaptions)
{
    // A doubled "&" is a literal ampersand, and with several marks the last one gives the hot key,
    // so "&a&b" yields "b". In a Far East locale a whole "(&F)" group is dropped, while otherwise
    // only the mark goes and "(F)" stays.
    const struct {
        const char16_t *caption;
        const char16_t *hotKey, *stripped, *strippedFarEast;
    } cases[] = {
        {u"&File", u"F", u"File", u"File"},
        {u"Save &As ...", u"A", u"Save As ...", u"Save As ..."},
        {u"Fish && Chips", u"", u"Fish & Chips", u"Fish & Chips"},
        {u"Trailing&", u"", u"Trailing", u"Trailing"},
        {u"&", u"", u"", u""},
        {u"&a&b", u"b", u"ab", u"ab"},
        {u"\u6587\u4ef6(&F)", u"F", u"\u6587\u4ef6(F)", u"\u6587\u4ef6"},
        {u"(&F)", u"F", u"(F)", u""},
        {u"&(F)", u"(", u"(F)", u"(F)"}, // the "&" opens no group
        {u"\U0001D11E &\u0416", u"\u0416", u"\U0001D11E \u0416", u"\U0001D11E \u0416"},
    };
    for (const auto &c : cases) {
        // The locale switch is global state, so each row sets it both ways itself instead of
        // relying on what the row before left.
        SetFarEastLocale(false);
        EXPECT_EQ(WideGetHotkey(c.caption), c.hotKey) << UTF8Encode(c.caption);
        EXPECT_EQ(WideStripHotkey(c.caption), c.stripped) << UTF8Encode(c.caption);
        SetFarEastLocale(true);
        EXPECT_EQ(WideStripHotkey(c.caption), c.strippedFarEast) << UTF8Encode(c.caption);
    }
    SetFarEastLocale(false);
    // WideSameCaption ignores both the marks and the case of letters; WideSameCaptionStr ignores
    // only the marks.
    EXPECT_TRUE(WideSameCaption(u"&Open", u"oPEN"));
    EXPECT_FALSE(WideSameCaptionStr(u"&Open", u"oPEN"));
    EXPECT_TRUE(WideSameCaptionStr(u"&Open", u"Op&en"));
}

TEST(UcMenuItem, TextInMenusAndMenuBars)
{
    TUcPopupMenu popup;
    TUcMainMenu bar;
    auto *item = WideNewItem(u"\u0421\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c \U0001F4BE", 0x4041, false, true,
                             nullptr, 0, QStringLiteral("Save1"));
    // The item is made without a parent and addAction does not take ownership, so the popup is
    // made its parent to have it deleted.
    item->setParent(&popup);
    popup.addAction(item);
    // Qt shows the part of a menu text after a tab in the short-cut column.
    EXPECT_EQ(item->text(), QString::fromUtf16(u"\u0421\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c \U0001F4BE\tCtrl+A"));
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));

    // An item of the menu bar's own row shows only its caption; so does an item with a submenu.
    auto *top = new TUcMenuItem(&bar);
    // The item does have a short cut, Ctrl+F, so the bare caption below shows that the menu bar
    // leaves it out of the text.
    top->SetShortCut(0x4046);
    top->SetCaption(u"&\u0424\u0430\u0439\u043b");
    bar.addAction(top);
    EXPECT_EQ(top->text(), QString::fromUtf16(u"&\u0424\u0430\u0439\u043b"));
    auto *sub = WideNewSubMenu(u"Volume Control", 0, QStringLiteral("VolumeControl1"),
                               {WideNewItem(u"&Mixer", 0, false, true, nullptr, 0, QStringLiteral("Mixer1")),
                                WideNewItem(u"Playback", 0, false, true, nullptr, 0, QStringLiteral("Playback1"))});
    sub->SetShortCut(0x4042);
    popup.addAction(sub);
    EXPECT_EQ(sub->text(), QStringLiteral("Volume Control"));
    // Find compares captions without marks or case, so "mixer" finds "&Mixer".
    EXPECT_EQ(sub->Find(u"mixer")->objectName(), QStringLiteral("Mixer1"));
    EXPECT_EQ(sub->Find(u"Recording"), nullptr);

    // An equal caption changes nothing.
    int changes = 0;
    QObject::connect(item, &TUcMenuItem::CaptionChanged, [&] { ++changes; });
    item->SetCaption(item->GetCaption());
    EXPECT_EQ(changes, 0);
    item->SetCaption(u"Save");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(item->text(), QStringLiteral("Save\tCtrl+A"));
    EXPECT_EQ(WideGetMenuItemCaption(item), u"Save");
    // The submenu item was added to the popup but never given a parent, so the test has to delete
    // it.
    delete sub;
}

TEST(UcMenuItem, TheItemUnderThePointerSetsTheApplicationHint)
{
    UcApplication().Install();
    TUcPopupMenu popup;
    auto *item = new TUcMenuItem(&popup);
    item->SetCaption(u"Mixer");
    item->SetHint(u"Mixer|Opens the \u0433\u0440\u043e\u043c\u043a\u043e\u0441\u0442\u044c mixer");
    popup.addAction(item);
    QAction *plain = popup.addAction(QStringLiteral("Plain"));
    // The tool-tip takes only the short part, while GetHint still returns the whole text.
    EXPECT_EQ(item->toolTip(), QStringLiteral("Mixer"));
    EXPECT_EQ(WideGetMenuItemHint(item), item->GetHint());
    // What the menu does for the item the pointer rests on.
    item->showStatusText(&popup);
    EXPECT_EQ(UcApplication().GetHint(), u"Opens the \u0433\u0440\u043e\u043c\u043a\u043e\u0441\u0442\u044c mixer");
    // This item has no status tip, so an empty one is sent and the previous item's hint is
    // cleared.
    plain->showStatusText(&popup);
    EXPECT_EQ(UcApplication().GetHint(), u"");
}

TEST(UcMenuItem, SubmenusOfAMenuBarAndItemsWithoutOwnerSetTheApplicationHint)
{
    UcApplication().Install();
    QWidget window;
    auto *bar = new TUcMainMenu(&window);
    auto *mixer = WideNewItem(u"&Mixer", 0, false, true, nullptr, 0, QStringLiteral("Mixer1"));
    mixer->SetHint(u"Mixer|Opens the \u0433\u0440\u043e\u043c\u043a\u043e\u0441\u0442\u044c mixer");
    auto *playback = WideNewItem(u"Playback", 0, false, true, nullptr, 0, QStringLiteral("Playback1"));
    auto *volume = WideNewSubMenu(u"&Volume", 0, QStringLiteral("Volume1"), {mixer, playback});
    volume->SetHint(u"Volume|Volume controls");
    // The bar becomes the owner of the submenu item, which was made without one.
    volume->setParent(bar);
    bar->addAction(volume);
    window.resize(300, 200);
    window.show();

    UcApplication().SetHint(u"");
    // Making an item of the bar active opens its submenu, which needs the window to be shown. The
    // hint was cleared just before, so the text checked below must come from this step.
    bar->setActiveAction(volume);
    QMenu *menu = volume->menu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(UcApplication().GetHint(), u"Volume controls");
    menu->setActiveAction(mixer);
    EXPECT_EQ(UcApplication().GetHint(), u"Opens the \u0433\u0440\u043e\u043c\u043a\u043e\u0441\u0442\u044c mixer");
    menu->setActiveAction(playback);
    EXPECT_EQ(UcApplication().GetHint(), u"");
    // The item before has no hint, so this one is made active again; otherwise the hint would
    // already be empty and closing the menu would prove nothing.
    menu->setActiveAction(mixer);
    menu->close();
    EXPECT_EQ(UcApplication().GetHint(), u"") << "closing the menu clears the hint";

    // The same items in a popup menu opened on its own.
    TUcPopupMenu popup;
    auto *own = WideNewItem(u"Recording", 0, false, true, nullptr, 0, QStringLiteral("Recording1"));
    own->SetHint(u"Recording|Recording level \u8b1b");
    popup.addAction(own);
    popup.popup(QPoint(10, 10));
    popup.setActiveAction(own);
    EXPECT_EQ(UcApplication().GetHint(), u"Recording level \u8b1b");
    popup.close();
    EXPECT_EQ(UcApplication().GetHint(), u"");
    // This item was never given a parent, so the popup does not delete it.
    delete own;
}

TEST(UcMenuItem, AnItemMadeUncheckedCanBeCheckedLater)
{
    // Qt ignores setChecked on an action that is not checkable, so an item made unchecked must
    // still be checkable from the start.
    for (bool made : {false, true}) {
        std::unique_ptr<TUcMenuItem> item(WideNewItem(u"Mixer", 0, made, true, nullptr, 0, QStringLiteral("Mixer1")));
        EXPECT_EQ(item->GetChecked(), made);
        item->SetChecked(true);
        EXPECT_TRUE(item->GetChecked()) << made;
        item->SetChecked(false);
        EXPECT_FALSE(item->GetChecked()) << made;
    }
}

TEST(UcMenuItem, BitmapsAndImageListPictures)
{
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    TUcPopupMenu popup;
    auto *item = new TUcMenuItem(&popup);
    popup.addAction(item);
    // These checks come before GetBitmap is called, because reading the picture creates an empty
    // one and changes the answer of MenuItemHasBitmap.
    EXPECT_FALSE(MenuItemHasBitmap(item));
    EXPECT_FALSE(ItemHasValidImage(item));
    EXPECT_TRUE(item->GetBitmap().isNull());
    EXPECT_TRUE(MenuItemHasBitmap(item)) << "reading the picture gives the item one";
    EXPECT_FALSE(ItemHasValidImage(item)) << "an empty picture is no image";
    item->SetBitmap(red);
    EXPECT_TRUE(ItemHasValidImage(item));
    EXPECT_FALSE(item->icon().isNull());

    // An item of a submenu takes the image list of the menu above when its own menu has none.
    auto *inner = WideNewItem(u"Mixer", 0, false, true, nullptr, 0, QStringLiteral("Mixer1"));
    auto *volume = WideNewSubMenu(u"Volume", 0, QStringLiteral("Volume1"), {inner});
    volume->setParent(&popup);
    popup.addAction(volume);
    // The list holds two pictures, so only the indexes 0 and 1 are valid. The images are set on
    // the outer popup alone, so the inner item has to find them through the menu above its own.
    const struct {
        const char *what;
        int index;
        bool images;
        bool valid;
    } cases[] = {
        {"an index within the list", 1, true, true},
        {"the first", 0, true, true},
        {"past the end", 2, true, false},
        {"no index", -1, true, false},
        {"no list", 1, false, false},
    };
    for (const auto &c : cases) {
        if (c.images)
            popup.SetImages({red, blue});
        else
            popup.ClearImages();
        inner->SetImageIndex(c.index);
        EXPECT_EQ(inner->GetImageList() != nullptr, c.images) << c.what;
        EXPECT_EQ(ItemHasValidImage(inner), c.valid) << c.what;
        EXPECT_EQ(inner->icon().isNull(), !c.valid) << c.what;
        // A picture from the image list never counts as a bitmap of the item's own.
        EXPECT_FALSE(MenuItemHasBitmap(inner)) << c.what;
    }
    // The index is set while there is no list, the reverse of the loop's order, so the icon must
    // be refreshed when the images arrive. Index 1 is the blue picture.
    inner->SetImageIndex(1);
    popup.SetImages({red, blue});
    EXPECT_EQ(inner->icon().pixmap(16, 16).toImage().pixel(8, 8), QColor(Qt::blue).rgb());
    // A null item is reported by an exception, not by the answer false.
    EXPECT_THROW(ItemHasValidImage(nullptr), EUcInternalError);
}
