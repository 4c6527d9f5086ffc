#pragma once
// Menu items with wide captions and hints, the menus that host them, and the wide short-cut and
// hot-key text routines. A short-cut is the 16-bit value of the class library: the virtual-key
// code in the low byte and the flags scShift, scCtrl and scAlt; its key names come from the
// program's one key table (platform/HotKeyCodes), which the global hot keys read as well.
#include "Components/Uc/UcSystem.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QKeyEvent;
class QKeySequence;

using TShortCut = uint16_t;
// The pictures a menu lends its items by index.
using TUcMenuImages = QList<QPixmap>;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// "Shift+", "Ctrl+", "Alt+" (in this order, as flagged) and the key's name; empty for a key the
// table does not name.
WideString WideShortCutToText(TShortCut shortCut);
// The reverse: modifier prefixes in any order and number, written exactly as "Shift+", "Ctrl+"
// (or "^") and "Alt+", then a key name compared without case ("ctrl+A" is no short-cut). 0 when no
// key has that name or none is left.
TShortCut WideTextToShortCut(const WideString &text);
// The short-cut of a key event: its key with the modifiers held; 0 for a key the table lacks.
TShortCut MessageToShortCut(const QKeyEvent &event);
// The Qt key sequence of a short-cut (empty for 0 or an unknown key).
QKeySequence ShortCutToKeySequence(TShortCut shortCut);

// Whether the locale groups hot keys as "(&X)" after the caption (Chinese, Japanese, Korean).
// Follows the system locale until set.
bool FarEastLocale();
void SetFarEastLocale(bool farEast);

// The character after the last single "&" of a caption ("&&" is a literal ampersand, a trailing
// "&" marks nothing); empty when there is none.
WideString WideGetHotkey(const WideString &caption);
// The caption without its hot-key marks: "&&" leaves one "&"; in a Far-East locale a group
// "(&X)" that does not start the caption goes as a whole.
WideString WideStripHotkey(const WideString &caption);
// The two captions alike once their hot-key marks are gone: without, respectively with, case.
bool WideSameCaption(const WideString &a, const WideString &b);
bool WideSameCaptionStr(const WideString &a, const WideString &b);

// A menu item whose caption and hint are wide text. Its text in a menu is the caption, with a tab
// and the short-cut's text after it when it has no submenu and is not an item of a menu bar.
class TUcMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TUcMenuItem(QObject *owner = nullptr);

    WideString GetCaption() const { return FCaption; }
    // Setting the caption it already has changes nothing.
    void SetCaption(const WideString &caption);
    WideString GetHint() const { return FHint; }
    void SetHint(const WideString &hint);
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);
    // The check mark. Any item can be checked at any time: checking one that shows no mark yet
    // gives it one.
    bool GetChecked() const { return isChecked(); }
    void SetChecked(bool checked);

    // The first item of the submenu whose caption matches, hot-key marks and case aside.
    QAction *Find(const WideString &caption) const;
    // Brings the item's text in a menu in step with its caption and short-cut.
    void UpdateMenuString();
    // Whether the item stands in a menu bar's own row.
    bool IsTopLevelOfMainMenu() const;

    // The item's own picture. Reading it gives the item an empty one when it has none yet.
    QPixmap GetBitmap();
    void SetBitmap(const QPixmap &bitmap);
    // The picture object the item has, without making one; none when it has none.
    const QPixmap *BitmapObject() const { return FBitmap.get(); }
    // The picture of the image list to show, -1 for none.
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    // The image list of the nearest menu above the item that has one; none when no menu has.
    const TUcMenuImages *GetImageList() const;
    // Shows the image-list picture as the item's icon when its index is valid, else the item's
    // own picture when that is not empty, else no icon.
    void UpdateImage();

signals:
    void CaptionChanged();

private:
    WideString FCaption;
    WideString FHint;
    TShortCut FShortCut = 0;
    bool FUpdating = false;
    std::unique_ptr<QPixmap> FBitmap;
    int FImageIndex = -1;
};

// Whether the item has a picture object of its own, empty or not.
bool MenuItemHasBitmap(const TUcMenuItem *item);
// Whether the item has a picture to show: a valid index into its menu's image list, or a
// non-empty picture of its own. EUcInternalError without an item.
bool ItemHasValidImage(const TUcMenuItem *item);

// The image list a menu lends its items (and the items of its submenus that have none of their
// own); setting or clearing it refreshes the icons of the menu's items.
class TUcMenuImageHost {
public:
    virtual ~TUcMenuImageHost() = default;
    const TUcMenuImages *Images() const { return FImages ? &*FImages : nullptr; }
    void SetImages(const TUcMenuImages &images);
    void ClearImages();

protected:
    virtual QWidget &HostWidget() = 0;

private:
    void RefreshItemImages();
    std::optional<TUcMenuImages> FImages;
};

// The caption and hint of any menu item: the wide ones of a TUcMenuItem, else its text (without
// the short-cut part) and its linked or status-tip hint.
WideString WideGetMenuItemCaption(const QAction *item);
WideString WideGetMenuItemHint(const QAction *item);

// A new item without owner: caption, short-cut, click handler, help context, checked, enabled and
// name set in this order.
TUcMenuItem *WideNewItem(const WideString &caption, TShortCut shortCut, bool checked, bool enabled,
                         const std::function<void()> &onClick, int helpContext, const QString &name);
// A new item without owner holding a submenu with the given items (in order).
TUcMenuItem *WideNewSubMenu(const WideString &caption, int helpContext, const QString &name,
                            std::initializer_list<QAction *> items, bool enabled = true);

// A menu bar whose items keep their wide captions (no short-cut text in its own row).
class TUcMainMenu : public QMenuBar, public TUcMenuImageHost {
    Q_OBJECT
public:
    explicit TUcMainMenu(QWidget *owner = nullptr);

protected:
    void actionEvent(QActionEvent *event) override;
    QWidget &HostWidget() override { return *this; }
};

// A popup menu whose items keep their wide captions. As in every menu, the item under the pointer
// gives the application its long hint (through the application's event filter).
class TUcPopupMenu : public QMenu, public TUcMenuImageHost {
    Q_OBJECT
public:
    explicit TUcPopupMenu(QWidget *owner = nullptr);

protected:
    void actionEvent(QActionEvent *event) override;
    QWidget &HostWidget() override { return *this; }
};
