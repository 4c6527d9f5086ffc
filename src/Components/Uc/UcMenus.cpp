#include "Components/Uc/UcMenus.h"
#include "Components/Uc/UcForms.h"

#include <QActionEvent>
#include <QKeySequence>

namespace {

// The long part of a hint "short|long"; the whole hint when it has no bar.
WideString LongHint(const WideString &hint)
{
    const size_t bar = hint.find(u'|');
    return bar == WideString::npos ? hint : hint.substr(bar + 1);
}

void UpdateItemString(QAction *action)
{
    if (auto *item = qobject_cast<TUcMenuItem *>(action))
        item->UpdateMenuString();
}

} // namespace

TUcMenuItem::TUcMenuItem(QObject *owner) : QAction(owner)
{
    // The item under the pointer tells the application its long hint.
    connect(this, &QAction::hovered, this, [this] { UcApplication().SetHint(LongHint(FHint)); });
}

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
    setStatusTip(WideToQString(LongHint(hint)));
}

void TUcMenuItem::SetShortCut(TShortCut shortCut)
{
    if (shortCut == FShortCut)
        return;
    FShortCut = shortCut;
    setShortcut(ShortCutToKeySequence(shortCut));
    UpdateMenuString();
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
    return QStringToWide(item->statusTip());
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
    item->setCheckable(checked);
    item->setChecked(checked);
    item->setEnabled(enabled);
    item->setObjectName(name);
    return item;
}

TUcMenuItem *WideNewSubMenu(const WideString &caption, int helpContext, const QString &name,
                            std::initializer_list<QAction *> items, bool enabled)
{
    auto *item = new TUcMenuItem;
    // The submenu belongs to the item and goes with it.
    auto *sub = new TUcPopupMenu;
    QObject::connect(item, &QObject::destroyed, sub, &QObject::deleteLater);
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

TUcPopupMenu::TUcPopupMenu(QWidget *owner) : QMenu(owner)
{
    // A plain item clears the hint; an item of ours sets it itself. A closed menu leaves none.
    connect(this, &QMenu::hovered, this, [](QAction *action) {
        if (!qobject_cast<TUcMenuItem *>(action))
            UcApplication().SetHint({});
    });
    connect(this, &QMenu::aboutToHide, this, [] { UcApplication().SetHint({}); });
}

void TUcPopupMenu::actionEvent(QActionEvent *event)
{
    QMenu::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        UpdateItemString(event->action());
}
