/*
 * Keeps a menu item's visible text and icon in step with its caption, short-cut and pictures. The
 * item's setters recompute at once, and a menu does it again for an item added to it, since the
 * text depends on whether the item stands in a menu bar and the icon on the image lists above it.
 * An item finds its image list by climbing through the menus that hold it, while a host whose list
 * changes walks down through its submenus. The free functions also read plain actions and build
 * ready-made items and submenus.
 */
#include "Components/Uc/UcMenus.h"
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcSysUtils.h"

#include <QActionEvent>
#include <QKeySequence>
#include <QPointer>

namespace {

void UpdateItemString(QAction *action)
{
    if (auto *item = qobject_cast<TUcMenuItem *>(action)) {
        item->UpdateMenuString();
        item->UpdateImage();
    }
}

// The image list of the nearest menu holding the action that has one, going up through the
// items that open submenus.
const TUcMenuImages *ImagesAbove(const QAction *action, int depth)
{
    constexpr int deepest = 32; // a menu nested in itself ends here
    if (!action || depth > deepest)
        return nullptr;
    for (QObject *object : action->associatedObjects()) {
        // The action's own submenu lies below it, so a list found there must not serve the action
        // itself.
        if (object == action->menu())
            continue;
        // The image host is no QObject class, so qobject_cast could not find it. A host without a
        // list does not end the search; the climb goes on from its menu.
        if (auto *host = dynamic_cast<const TUcMenuImageHost *>(object); host && host->Images())
            return host->Images();
        // The menuAction of a submenu is the item that opens it, so each call climbs one level.
        if (auto *menu = qobject_cast<const QMenu *>(object))
            if (const TUcMenuImages *images = ImagesAbove(menu->menuAction(), depth + 1))
                return images;
    }
    return nullptr;
}

// Each item looks up its nearest list anew, so items under a submenu with its own list keep that
// one. Plain actions get no icon here, but their submenus are still visited.
void RefreshImages(const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        if (auto *item = qobject_cast<TUcMenuItem *>(action))
            item->UpdateImage();
        if (action->menu())
            RefreshImages(action->menu()->actions());
    }
}

bool HasValidIndex(const TUcMenuItem &item)
{
    const TUcMenuImages *images = item.GetImageList();
    return images && item.GetImageIndex() >= 0 && item.GetImageIndex() < images->size();
}

} // namespace

TUcMenuItem::TUcMenuItem(QObject *owner) : QAction(owner) {}

void TUcMenuItem::SetCaption(const WideString &caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    // The text is updated before the signal, so whoever listens already finds the new one.
    UpdateMenuString();
    emit CaptionChanged();
}

void TUcMenuItem::SetHint(const WideString &hint)
{
    FHint = hint;
    // A menu announces the item under the pointer with its status tip; the application takes
    // the long part as its hint.
    setStatusTip(WideToQString(hint));
    setToolTip(WideToQString(WideGetShortHint(hint)));
}

void TUcMenuItem::SetShortCut(TShortCut shortCut)
{
    if (shortCut == FShortCut)
        return;
    FShortCut = shortCut;
    // This makes the keys work; the short-cut's text behind the tab is written separately by
    // UpdateMenuString.
    setShortcut(ShortCutToKeySequence(shortCut));
    UpdateMenuString();
}

void TUcMenuItem::SetChecked(bool checked)
{
    // An action must be checkable to show a mark. Unchecking leaves it checkable, so only the mark
    // goes.
    if (checked)
        setCheckable(true);
    setChecked(checked);
}

QAction *TUcMenuItem::Find(const WideString &caption) const
{
    if (!menu())
        return nullptr;
    // Only the submenu's direct items are compared. Their captions come without short-cut text, so
    // "&Open" with "Ctrl+O" behind a tab still matches "open".
    for (QAction *action : menu()->actions())
        if (!action->isSeparator() && WideSameCaption(WideGetMenuItemCaption(action), caption))
            return action;
    return nullptr;
}

bool TUcMenuItem::IsTopLevelOfMainMenu() const
{
    for (QObject *object : associatedObjects())
        if (qobject_cast<QMenuBar *>(object))
            return true;
    return false;
}

void TUcMenuItem::UpdateMenuString()
{
    if (FUpdating)
        return;
    // setText announces a change to the menus and listeners; a call that comes back here from one
    // of them must end at once instead of starting over.
    FUpdating = true;
    WideString wanted = FCaption;
    // Caption "Open" with short-cut text "Ctrl+O" becomes "Open", a tab and "Ctrl+O". An item with
    // a submenu or in a menu bar's row shows the caption alone.
    if (!menu() && FShortCut != 0 && !IsTopLevelOfMainMenu()) {
        const WideString shortCutText = WideShortCutToText(FShortCut);
        if (!shortCutText.empty())
            wanted += u'\t' + shortCutText;
    }
    const QString text = WideToQString(wanted);
    if (this->text() != text)
        setText(text);
    FUpdating = false;
}

QPixmap TUcMenuItem::GetBitmap()
{
    // After this read MenuItemHasBitmap is true, while ItemHasValidImage still ignores the picture
    // as long as it is empty.
    if (!FBitmap)
        FBitmap = std::make_unique<QPixmap>();
    return *FBitmap;
}

void TUcMenuItem::SetBitmap(const QPixmap &bitmap)
{
    FBitmap = std::make_unique<QPixmap>(bitmap);
    UpdateImage();
}

void TUcMenuItem::SetImageIndex(int index)
{
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    UpdateImage();
}

const TUcMenuImages *TUcMenuItem::GetImageList() const { return ImagesAbove(this, 0); }

void TUcMenuItem::UpdateImage()
{
    if (HasValidIndex(*this))
        setIcon(QIcon(GetImageList()->at(FImageIndex)));
    else if (FBitmap && !FBitmap->isNull())
        setIcon(QIcon(*FBitmap));
    else
        setIcon(QIcon());
}

bool MenuItemHasBitmap(const TUcMenuItem *item) { return item && item->BitmapObject(); }

bool ItemHasValidImage(const TUcMenuItem *item)
{
    if (!item)
        throw EUcInternalError(u"UC Internal Error: ItemHasValidImage: item = nil");
    // Unlike MenuItemHasBitmap, a picture object alone is not enough here; it must also hold a
    // picture.
    return HasValidIndex(*item) || (item->BitmapObject() && !item->BitmapObject()->isNull());
}

void TUcMenuImageHost::SetImages(const TUcMenuImages &images)
{
    FImages = images;
    RefreshItemImages();
}

void TUcMenuImageHost::ClearImages()
{
    // The list must be gone before the refresh, because the items read it through Images(). They
    // then fall back to a list farther up or to their own picture.
    FImages.reset();
    RefreshItemImages();
}

void TUcMenuImageHost::RefreshItemImages() { RefreshImages(HostWidget().actions()); }

WideString WideGetMenuItemCaption(const QAction *item)
{
    if (!item)
        return {};
    if (auto *uc = qobject_cast<const TUcMenuItem *>(item))
        return uc->GetCaption();
    const QString text = item->text();
    // Only the part before the first tab is the caption; a text without a tab is taken whole.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return QStringToWide(tab < 0 ? text : text.left(tab));
}

WideString WideGetMenuItemHint(const QAction *item)
{
    if (!item)
        return {};
    if (auto *uc = qobject_cast<const TUcMenuItem *>(item))
        return uc->GetHint();
    // A linked hint wins even when it is empty, since validity only tells whether the property was
    // set.
    const QVariant linked = item->property("UcHint");
    return QStringToWide(linked.isValid() ? linked.toString() : item->statusTip());
}

TUcMenuItem *WideNewItem(const WideString &caption, TShortCut shortCut, bool checked, bool enabled,
                         const std::function<void()> &onClick, int helpContext, const QString &name)
{
    auto *item = new TUcMenuItem;
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    // Calling an empty function would throw, so none is connected. Setting the check mark below
    // emits toggled, not triggered, and so does not run the handler.
    if (onClick)
        QObject::connect(item, &QAction::triggered, item, [onClick] { onClick(); });
    item->setProperty("HelpContext", helpContext);
    item->SetChecked(checked);
    item->setEnabled(enabled);
    item->setObjectName(name);
    return item;
}

TUcMenuItem *WideNewSubMenu(const WideString &caption, int helpContext, const QString &name,
                            std::initializer_list<QAction *> items, bool enabled)
{
    auto *item = new TUcMenuItem;
    // The submenu belongs to the item and goes with it: at once, unless it is open and so may be
    // inside its own event handling, when it goes as soon as that has returned.
    auto *sub = new TUcPopupMenu;
    // The guarded pointer turns null when the submenu was deleted earlier by someone else, so it
    // is not deleted twice.
    QObject::connect(item, &QObject::destroyed, [menu = QPointer<TUcPopupMenu>(sub)] {
        if (!menu)
            return;
        if (menu->isVisible())
            menu->deleteLater();
        else
            delete menu.data();
    });
    for (QAction *action : items) {
        // The submenu becomes the parent and deletes the items with itself, so each must be one
        // that nobody else deletes.
        action->setParent(sub);
        sub->addAction(action);
    }
    item->setMenu(sub);
    item->SetCaption(caption);
    item->setProperty("HelpContext", helpContext);
    item->setObjectName(name);
    item->setEnabled(enabled);
    item->UpdateMenuString();
    return item;
}

TUcMainMenu::TUcMainMenu(QWidget *owner) : QMenuBar(owner) {}

void TUcMainMenu::actionEvent(QActionEvent *event)
{
    QMenuBar::actionEvent(event);
    // The item already counts the bar among its associated objects, so UpdateMenuString sees the
    // top row and leaves the short-cut text out. The text it sets comes back as a change event,
    // which this test ignores.
    if (event->type() == QEvent::ActionAdded)
        UpdateItemString(event->action());
}

TUcPopupMenu::TUcPopupMenu(QWidget *owner) : QMenu(owner) {}

void TUcPopupMenu::actionEvent(QActionEvent *event)
{
    QMenu::actionEvent(event);
    // An item built before it had a menu gets its icon here, from this menu's list or one above.
    if (event->type() == QEvent::ActionAdded)
        UpdateItemString(event->action());
}
