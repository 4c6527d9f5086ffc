// The main window's popup menus: every item the handlers and the menu rules name exists once,
// with its caption, and the File menu keeps room for the recent files after its fixed items.
#include "app/MainMenus.h"
#include "app/MenuItemApply.h"
#include "app/MenuRules.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Builds the popup menus under a bare widget and checks them through object names, the same link
// the menu rules use. Item searches all descendants of the owner, records a failure unless exactly
// one action has the name, and returns null when there is none. The first test compares captions,
// shortcuts and submenu titles with fixed values. The second applies every listed rule to freshly
// made menus and compares the number of items found with the number named.
QAction *Item(QWidget &owner, const char *name)
{
    const auto found = owner.findChildren<QAction *>(QString::fromLatin1(name));
    EXPECT_EQ(found.size(), 1) << name;
    return found.isEmpty() ? nullptr : found.first();
}
} // namespace

TEST(MainMenus, ItemsCaptionsAndKeys)
{
    QWidget owner;
    const TMainMenus menus = CreateMainMenus(&owner);
    // Captions are compared exactly, so the two trailing spaces in "Paste  " are part of the
    // expected text.
    const struct {
        const char *name, *caption;
    } rows[] = {
        {"New1", "New"}, {"Open2", "Open ..."}, {"Save1", "Save"}, {"SaveAs1", "Save As ..."},
        {"Export1", "Export ..."}, {"Import1", "Import"}, {"Print1", "Print ..."}, {"Close1", "Close File"},
        {"Exit2", "Exit"}, {"Cut1", "Cut"}, {"Copy1", "Copy"}, {"Paste1", "Paste  "},
        {"AudioEditor1", "Audio Editor ..."}, {"PreviousReview1", "Previous Lecture Review ..."},
        {"Mixer1", "Mixer"}, {"Playback2", "Playback"}, {"AlwaysonTop3", "Always on Top"},
        {"Loop2", "Loop Section"}, {"TranscriptionMode1", "Transcription Playback Mode"},
        {"TranscriptionSettings1", "Transcription Playback Settings ..."}, {"Settings3", "Settings ..."},
        {"Support2", "Contact Technical Support"}, {"Homepage1", "Visit Program Homepage"},
        {"AvailableSpace2", "Show Startup Dialog"}, {"AvailableShortcuts1", "Available Shortcuts ..."},
        {"Help3", "Help"}, {"About3", "About"}, {"About2", "About KIV"}, {"EMailAll2", "Complete Lecture file"},
        {"EMailText1", "Text Data only"}, {"AlwaysonTop1", "Always on Top"}, {"Shortcuts1", "Available Shortcuts ..."},
        {"Settings2", "Settings ..."}, {"delMsg", "Delete Section"}, {"DeleteCassette1", "Delete All Sections"},
        {"RearrangeCassette1", "Rearrange Sections ..."}, {"ListNotations1", "Go To Section ..."},
        {"EnterNote1", "Edit Section Name ..."}, {"Medium1", "Medium"}, {"None1", "None"},
    };
    for (const auto &row : rows) {
        // Item has already recorded the failure when it returns null; skipping the row avoids a
        // null dereference and lets the other rows run.
        if (QAction *action = Item(owner, row.name)) {
            EXPECT_EQ(action->text(), QString::fromLatin1(row.caption)) << row.name;
        }
    }
    EXPECT_EQ(Item(owner, "Shortcuts1")->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(Item(owner, "Help2")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(Item(owner, "Cut1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    // The object name belongs to the action that opens the submenu, while the title is read from
    // the menu attached to it.
    EXPECT_EQ(Item(owner, "SendEmail1")->menu()->title(), QStringLiteral("Send File by EMail"));
    EXPECT_EQ(Item(owner, "Volumes1")->menu()->title(), QStringLiteral("Volume Controls"));
    EXPECT_EQ(Item(owner, "VolumeControl1")->menu()->title(), QStringLiteral("Volume Control"));

    // Ends the test if the menu is too short, before last() is called on it. The next check then
    // demands the exact count, since a new menu holds no recent files yet.
    ASSERT_GE(menus.FileMenu->actions().size(), FileMenuFixedItems);
    EXPECT_EQ(menus.FileMenu->actions().size(), FileMenuFixedItems);
    // Exit2 closes the fixed block at index FileMenuFixedItems - 1, so entries added behind that
    // block come after it.
    EXPECT_EQ(menus.FileMenu->actions().last()->objectName(), QStringLiteral("Exit2"));
}

TEST(MainMenus, EveryRuleFindsItsItems)
{
    QWidget owner;
    CreateMainMenus(&owner);
    // Default states are enough here: the test is about whether the names resolve, not about which
    // items end up enabled.
    TransportState t;
    DocumentState d;
    const MenuItemStates all[] = {MenuRules::FileMenu(t, d),      MenuRules::SettingsMenu(t, d),
                                  MenuRules::OptionsMenu(t, d),   MenuRules::EditMenu(t, d),
                                  MenuRules::SectionMenu(t, d),   MenuRules::EMailMenu(true, d),
                                  MenuRules::OnTopChecks(true),   MenuRules::LoopChecks(true)};
    for (const MenuItemStates &rule : all) {
        // The returned count is the only sign of a misspelled or missing name, so it is compared
        // for each rule separately.
        const int found = ApplyMenuItemStates(&owner, rule);
        // The tray's own items are not among the window's popups.
        int expected = 0;
        // Adds 1 for each name outside the tray's two. A rule of three items with AlwaysonTop2
        // among them would expect 2.
        for (const auto &item : rule)
            expected += item.name != "AlwaysonTop2" && item.name != "Loop1";
        EXPECT_EQ(found, expected) << rule.front().name;
    }
    // The on-top rule was applied with true, and both window copies of the item must carry the
    // check mark, not just the first one found.
    EXPECT_TRUE(Item(owner, "AlwaysonTop3")->isChecked());
    EXPECT_TRUE(Item(owner, "AlwaysonTop1")->isChecked());
}
