#include "Components/Uc/UcMenus.h"
#include "Components/Uc/UcControls.h"

#include <QActionEvent>
#include <QKeySequence>
#include <QPointer>

namespace {

void UpdateItemString(QAction *action)
{
    if (auto *item = qobject_cast<TUcMenuItem *>(action))
        item->UpdateMenuString();
}

} // namespace

TUcMenuItem::TUcMenuItem(QObject *owner) : QAction(owner) {}

void TUcMenuItem::SetCaption(const WideString &caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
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
    setShortcut(ShortCutToKeySequence(shortCut));
    UpdateMenuString();
}

void TUcMenuItem::SetChecked(bool checked)
{
    if (checked)
        setCheckable(true);
    setChecked(checked);
}

QAction *TUcMenuItem::Find(const WideString &caption) const
{
    if (!menu())
        return nullptr;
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
    FUpdating = true;
    WideString wanted = FCaption;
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

WideString WideGetMenuItemCaption(const QAction *item)
{
    if (!item)
        return {};
    if (auto *uc = qobject_cast<const TUcMenuItem *>(item))
        return uc->GetCaption();
    const QString text = item->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return QStringToWide(tab < 0 ? text : text.left(tab));
}

WideString WideGetMenuItemHint(const QAction *item)
{
    if (!item)
        return {};
    if (auto *uc = qobject_cast<const TUcMenuItem *>(item))
        return uc->GetHint();
    const QVariant linked = item->property("UcHint");
    return QStringToWide(linked.isValid() ? linked.toString() : item->statusTip());
}

TUcMenuItem *WideNewItem(const WideString &caption, TShortCut shortCut, bool checked, bool enabled,
                         const std::function<void()> &onClick, int helpContext, const QString &name)
{
    auto *item = new TUcMenuItem;
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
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
    QObject::connect(item, &QObject::destroyed, [menu = QPointer<TUcPopupMenu>(sub)] {
        if (!menu)
            return;
        if (menu->isVisible())
            menu->deleteLater();
        else
            delete menu.data();
    });
    for (QAction *action : items) {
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
    if (event->type() == QEvent::ActionAdded)
        UpdateItemString(event->action());
}

TUcPopupMenu::TUcPopupMenu(QWidget *owner) : QMenu(owner) {}

void TUcPopupMenu::actionEvent(QActionEvent *event)
{
    QMenu::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        UpdateItemString(event->action());
}
