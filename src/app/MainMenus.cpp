/*
 * Builds the main window's menus and the tray menu from tables of entries. Fill turns each entry
 * into an action or separator at the end of a menu, NewMenu makes an empty named menu, and SubMenu
 * hangs a filled one into its parent. Because everything is appended, the order of the calls is
 * the order on screen. The actions get names, captions and flags here but are connected to
 * nothing, so handlers have to be attached to them afterwards.
 */
#include "app/MainMenus.h"
#include "Components/Uc/UcMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

// One entry: an item (name and caption), a separator (no name), or a submenu.
struct Entry {
    // Becomes the action's object name; null marks a separator, and the other fields are then
    // ignored.
    const char *name;
    const char *caption;
    // Key_unknown means no short-cut. Rows that set a later field must spell it out, because the
    // fields are filled by position.
    QKeyCombination key = Qt::Key_unknown; // short-cut shown beside the item
    bool checkable = false;
    // Such a caption is read as UTF-8, the others as Latin-1.
    bool unicode = false; // a TUcMenuItem with a wide caption
};
constexpr Entry Separator{nullptr, nullptr};

// Appends to whatever the menu already holds, so it can be called again on the same menu after a
// submenu was added. It returns its argument so that it can wrap NewMenu in one expression.
QMenu *Fill(QMenu *menu, std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries) {
        if (!entry.name) {
            menu->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        if (entry.unicode) {
            // Adding an existing action does not make the menu its owner, unlike the text overload
            // in the other branch, which creates an action owned by the menu. The item is
            // therefore given the menu when it is constructed.
            auto *item = new TUcMenuItem(menu);
            item->SetCaption(UTF8Decode(entry.caption));
            menu->addAction(item);
            action = item;
        } else {
            action = menu->addAction(QString::fromLatin1(entry.caption));
        }
        // The name is what QObject::findChild can look the action up by, so renaming an entry
        // affects any such lookup.
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setCheckable(entry.checkable);
        // key() leaves out the modifiers: Ctrl+X compares as Key_X, and only an entry without a
        // short-cut equals Key_unknown.
        if (entry.key.key() != Qt::Key_unknown) {
            action->setShortcut(QKeySequence(entry.key));
            // Shown only: the window's own key handlers run these keys.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    }
    return menu;
}

// The parent owns the menu; with a null parent the caller does. The title matters for submenus,
// where it is the text shown in the parent menu, and is left empty for the others.
QMenu *NewMenu(QWidget *parent, const char *name, const char *title = "")
{
    auto *menu = new QMenu(QString::fromLatin1(title), parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// The submenu is a child of its parent menu and is deleted with it. It lands below the entries
// added so far, so the place of the call decides its position.
QMenu *SubMenu(QMenu *parent, const char *name, const char *title, std::initializer_list<Entry> entries)
{
    QMenu *sub = NewMenu(parent, name, title);
    // addMenu returns the action that opens the submenu. It gets the same name as the menu itself,
    // so a lookup by name has to ask for the type it wants, QAction or QMenu.
    parent->addMenu(sub)->setObjectName(QString::fromLatin1(name));
    return Fill(sub, entries);
}

} // namespace

// The menus become children of the given widget, and the returned struct only points to them.
// Commands offered in several menus have a separate action in each, told apart by the digit in the
// name, as with Mixer1 and Mixer2; a change of state or caption in one does not reach the other.
TMainMenus CreateMainMenus(QWidget *parent)
{
    TMainMenus m;
    m.FileMenu = Fill(NewMenu(parent, "FileMenu"), {
                                                       {"New1", "New"},
                                                       {"Open2", "Open ..."},
                                                       {"Save1", "Save"},
                                                       {"SaveAs1", "Save As ..."},
                                                       Separator,
                                                       {"Export1", "Export ..."},
                                                       {"Import1", "Import"},
                                                       Separator,
                                                       {"Print1", "Print ..."},
                                                       Separator,
                                                       {"Close1", "Close File"},
                                                       {"Exit2", "Exit"},
                                                   });

    m.EditMenu = Fill(NewMenu(parent, "EditMenu"), {
                                                       {"Cut1", "Cut", Qt::CTRL | Qt::Key_X},
                                                       {"Copy1", "Copy", Qt::CTRL | Qt::Key_C},
                                                       {"Paste1", "Paste  ", Qt::CTRL | Qt::Key_V},
                                                       Separator,
                                                       {"AudioEditor1", "Audio Editor ..."},
                                                   });

    // Built in steps because an entry list cannot hold a submenu: two items, then Volume Control,
    // then the rest.
    m.OptionsMenu = NewMenu(parent, "OptionsMenu");
    Fill(m.OptionsMenu, {{"Compress2", "Compress Lecture file ..."}, {"PreviousReview1", "Previous Lecture Review ..."}});
    // These three are TUcMenuItem objects, while their counterparts under Volumes1 are plain
    // actions, so code that needs SetCaption can use it only on this set.
    SubMenu(m.OptionsMenu, "VolumeControl1", "Volume Control",
            {{"Mixer1", "Mixer", Qt::Key_unknown, false, true},
             {"Playback1", "Playback", Qt::Key_unknown, false, true},
             {"Recording1", "Recording", Qt::Key_unknown, false, true}});
    // Checkable items start unchecked, as QAction does by default; the current settings have to be
    // put in after the menus are made.
    Fill(m.OptionsMenu, {
                            Separator,
                            {"AlwaysonTop3", "Always on Top", Qt::Key_unknown, true},
                            {"Loop2", "Loop Section", Qt::Key_unknown, true},
                            Separator,
                            {"TranscriptionMode1", "Transcription Playback Mode", Qt::Key_unknown, true},
                            {"TranscriptionSettings1", "Transcription Playback Settings ..."},
                            Separator,
                            {"Settings3", "Settings ..."},
                        });

    m.HelpMenu = Fill(NewMenu(parent, "HelpMenu"), {
                                                       {"Support2", "Contact Technical Support"},
                                                       {"Homepage2", "Visit Program Homepage"},
                                                       Separator,
                                                       {"AvailableSpace2", "Show Startup Dialog"},
                                                       {"AvailableShortcuts1", "Available Shortcuts ...", Qt::Key_F12},
                                                       {"Help3", "Help", Qt::Key_F1},
                                                       Separator,
                                                       {"About3", "About"},
                                                   });

    m.EMailMenu = Fill(NewMenu(parent, "EMailMenu"), {
                                                         {"EMailAll2", "Complete Lecture file"},
                                                         {"EMailAudio2", "Audio Data only"},
                                                         {"EMailText2", "Text Data only"},
                                                     });

    // Again filled in turns, so that the e-mail submenu comes first and Volume Controls sits
    // between the compress and on-top items.
    m.PopupMenu2 = NewMenu(parent, "PopupMenu2");
    SubMenu(m.PopupMenu2, "SendEmail1", "Send File by EMail",
            {{"EMailAll1", "Complete Lecture file"}, {"EMailAudio1", "Audio Data only"}, {"EMailText1", "Text Data only"}});
    Fill(m.PopupMenu2, {
                           {"Support1", "Contact Technical Support"},
                           {"Homepage1", "Visit Program Homepage"},
                           {"About2", "About KIV"},
                           {"Help2", "Help", Qt::Key_F1},
                           Separator,
                           {"Compress1", "Compress Lecture file ..."},
                       });
    SubMenu(m.PopupMenu2, "Volumes1", "Volume Controls",
            {{"Mixer2", "Mixer"}, {"Playback2", "Playback"}, {"Recording2", "Recording"}});
    Fill(m.PopupMenu2, {
                           {"AlwaysonTop1", "Always on Top", Qt::Key_unknown, true},
                           Separator,
                           {"AvailableSpace1", "Show Startup Dialog"},
                           {"Shortcuts1", "Available Shortcuts ...", Qt::Key_F12},
                           {"Settings2", "Settings ..."},
                       });

    // The list ends with a separator so that the Speed and Direction submenus, appended next,
    // stand apart from the section commands.
    m.PopupMenu3 = Fill(NewMenu(parent, "PopupMenu3"), {
                                                           {"delMsg", "Delete Section"},
                                                           {"DeleteCassette1", "Delete All Sections"},
                                                           Separator,
                                                           {"RearrangeCassette1", "Rearrange Sections ..."},
                                                           {"ListNotations1", "Go To Section ..."},
                                                           {"EnterNote1", "Edit Section Name ..."},
                                                           Separator,
                                                       });
    // No QActionGroup joins the three speeds, nor the three directions below, so checking one
    // leaves the other two as they are.
    SubMenu(m.PopupMenu3, "Speed1", "Speed",
            {{"Slow1", "Slow", Qt::Key_unknown, true}, {"Medium1", "Medium", Qt::Key_unknown, true}, {"Fast1", "Fast", Qt::Key_unknown, true}});
    SubMenu(m.PopupMenu3, "Direction1", "Direction",
            {{"Left1", "Left", Qt::Key_unknown, true}, {"Right1", "Right", Qt::Key_unknown, true}, {"None1", "None", Qt::Key_unknown, true}});
    return m;
}

// Kept apart from TMainMenus: the caller gets this menu directly. Its checkable items, such as
// AlwaysonTop2 and Loop1, mirror ones in the main menus but are separate actions with a check mark
// of their own.
QMenu *CreateTrayMenu(QWidget *parent)
{
    return Fill(NewMenu(parent, "PopupMenu1"), {
                                                   {"ShowMainWindow1", "Show KIV"},
                                                   {"AlwaysonTop2", "Always on Top", Qt::Key_unknown, true},
                                                   Separator,
                                                   {"Record1", "Start Recording"},
                                                   Separator,
                                                   {"Play1", "Play Section"},
                                                   {"Loop1", "Loop Section", Qt::Key_unknown, true},
                                                   {"TranscriptionMode2", "Transcription Mode", Qt::Key_unknown, true},
                                                   Separator,
                                                   {"Settings1", "Settings ..."},
                                                   {"Help1", "Help", Qt::Key_F1},
                                                   Separator,
                                                   {"About1", "About KIV"},
                                                   Separator,
                                                   {"Exit1", "Exit"},
                                               });
}
