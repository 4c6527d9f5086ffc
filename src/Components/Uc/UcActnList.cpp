/*
 * Keeps the controls and menu items bound to an action in step with that action, and sends their
 * clicks back to it. A link is created as a child of its client and enters itself in the action's
 * FLinks, through which caption and hint changes are pushed before the action stores them.
 * Enabled, checked and visible states travel separately, on Qt's changed signal. In the other
 * direction, a click or a menu trigger calls Execute, which first refreshes the action through
 * Update and then runs OnExecute or a target found from the focused widget. Setting an action on a
 * client deletes the old link first, then creates a new one and copies the action's values over.
 */
#include "Components/Uc/UcActnList.h"

#include "Components/Uc/UcControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace {

// A menu item takes a caption or hint: a Unicode item through its own setters (which keep its
// short-cut text), any other as its text and tips.
void SetMenuItemCaption(QAction *item, const WideString &caption)
{
    if (auto *uc = qobject_cast<TUcMenuItem *>(item))
        uc->SetCaption(caption);
    else if (item)
        item->setText(WideToQString(caption));
}

void SetMenuItemHint(QAction *item, const WideString &hint)
{
    if (auto *uc = qobject_cast<TUcMenuItem *>(item)) {
        uc->SetHint(hint);
    } else if (item) {
        // The tool tip and the status tip each take only one part of a "short|long" hint, so the
        // property keeps the whole text.
        item->setProperty("UcHint", WideToQString(hint));
        item->setToolTip(WideToQString(WideGetShortHint(hint)));
        item->setStatusTip(WideToQString(WideGetLongHint(hint)));
    }
}

// A caption without its "&" marks ("&&" stands for one "&").
QString WithoutMarks(const QString &caption)
{
    QString out;
    // A doubled mark is consumed as a pair and leaves one "&", while a single one is dropped, also
    // at the end of the text. "&Save && E&xit" becomes "Save & Exit".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

bool SameCaptionIgnoringMarks(const WideString &a, const WideString &b)
{
    return WithoutMarks(WideToQString(a)).compare(WithoutMarks(WideToQString(b)), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- Actions ------------------------------------------------------------------------------------

TUcCustomAction::TUcCustomAction(QObject *owner) : QAction(owner)
{
    connect(this, &QAction::triggered, this, [this] { Execute(); });
    // Qt emits changed from setters such as setEnabled, setChecked and setVisible, so code that
    // alters the action's state need not call the links itself. Captions and hints cannot travel
    // this way, because by then the old value needed for the comparison is gone.
    connect(this, &QAction::changed, this, [this] {
        for (TUcActionLink *link : FLinks)
            link->SetState();
    });
}

// The links keep guarded pointers: they notice the action going.
TUcCustomAction::~TUcCustomAction() = default;

WideString TUcCustomAction::GetCaption() const { return QStringToWide(text()); }

void TUcCustomAction::SetCaption(const WideString &caption)
{
    if (caption == GetCaption())
        return;
    // The links are told before the caption is stored, so each compares its client with the old
    // caption.
    const std::vector<TUcActionLink *> links = FLinks;
    for (TUcActionLink *link : links)
        link->SetCaption(caption);
    // GetCaption reads this text, and IsCaptionLinked compares the client with it. With "Open"
    // changing to "Load", a client showing "Open" must be checked while the action still says
    // "Open"; stored earlier, "Load" would make that client look unlinked and it would keep the
    // old caption.
    setText(WideToQString(caption));
}

void TUcCustomAction::SetShortCut(TShortCut shortCut)
{
    FShortCut = shortCut;
    setShortcut(ShortCutToKeySequence(shortCut));
}

void TUcCustomAction::SetHint(const WideString &hint)
{
    if (hint == FHint)
        return;
    const std::vector<TUcActionLink *> links = FLinks;
    for (TUcActionLink *link : links)
        link->SetHint(hint);
    // Stored only after the links have run, for the same reason as the caption: IsHintLinked
    // compares the client's hint with FHint.
    FHint = hint;
    setToolTip(WideToQString(WideGetShortHint(hint)));
    setStatusTip(WideToQString(WideGetLongHint(hint)));
}

bool TUcCustomAction::Execute()
{
    // The enabled state may be out of date, so it is refreshed before it decides whether the
    // action runs. OnExecute takes precedence over a target, and false means the action was
    // disabled or nothing handled it.
    Update();
    if (!isEnabled())
        return false;
    if (OnExecute) {
        OnExecute(*this);
        return true;
    }
    if (QObject *target = FindTarget()) {
        ExecuteTarget(target);
        return true;
    }
    return false;
}

bool TUcCustomAction::Update()
{
    if (OnUpdate) {
        OnUpdate(*this);
        return true;
    }
    if (QObject *target = FindTarget()) {
        UpdateTarget(target);
        return true;
    }
    // Reached only without OnUpdate and without a target. The state is set both ways here: an
    // action with OnExecute is enabled again on each Update, so one that is to stay disabled needs
    // an OnUpdate handler or DisableIfNoHandler switched off.
    if (DisableIfNoHandler)
        setEnabled(static_cast<bool>(OnExecute));
    return false;
}

// These defaults accept no object, so FindTarget returns null for an action that does not override
// HandlesTarget, and only its handlers count.
bool TUcCustomAction::HandlesTarget(QObject *) const { return false; }
void TUcCustomAction::UpdateTarget(QObject *) {}
void TUcCustomAction::ExecuteTarget(QObject *) {}

QObject *TUcCustomAction::FindTarget() const
{
    // The search goes outwards from the focus, so the innermost widget that HandlesTarget accepts
    // wins. Without a focused widget there is no target.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (HandlesTarget(w))
            return w;
    return nullptr;
}

void TUcCustomAction::Assign(const QObject *source)
{
    if (const auto *action = qobject_cast<const QAction *>(source)) {
        setEnabled(action->isEnabled());
        // Checkable goes before checked because in Qt a checked state counts only on a checkable
        // action.
        setCheckable(action->isCheckable());
        setChecked(action->isChecked());
        setVisible(action->isVisible());
        setShortcut(action->shortcut());
        // A plain QAction has no such handlers, so assigning from one leaves this action's own in
        // place.
        if (const auto *own = qobject_cast<const TUcCustomAction *>(action)) {
            OnExecute = own->OnExecute;
            OnUpdate = own->OnUpdate;
            DisableIfNoHandler = own->DisableIfNoHandler;
        }
    }
    // For a widget as source this is the only step that copies anything, namely its caption and
    // hint.
    UcAction_AfterInherited_Assign(this, source);
}

bool IsUcAction(const QAction *action) { return qobject_cast<const TUcCustomAction *>(action) != nullptr; }

WideString UcAction_GetCaption(const QAction *action)
{
    if (!action)
        return {};
    if (const auto *own = qobject_cast<const TUcCustomAction *>(action))
        return own->GetCaption();
    return QStringToWide(action->text());
}

void UcAction_SetCaption(QAction *action, const WideString &caption)
{
    if (auto *own = qobject_cast<TUcCustomAction *>(action))
        own->SetCaption(caption);
    else if (action)
        action->setText(WideToQString(caption));
}

WideString UcAction_GetHint(const QAction *action)
{
    if (!action)
        return {};
    if (const auto *own = qobject_cast<const TUcCustomAction *>(action))
        return own->GetHint();
    // Qt derives a tool tip from the action's text when none was set, so a plain action without a
    // tip yields its caption here.
    return QStringToWide(action->toolTip());
}

void UcAction_SetHint(QAction *action, const WideString &hint)
{
    if (auto *own = qobject_cast<TUcCustomAction *>(action))
        own->SetHint(hint);
    else if (action)
        action->setToolTip(WideToQString(hint));
}

void UcAction_AfterInherited_Assign(QAction *action, const QObject *source)
{
    if (const auto *from = qobject_cast<const QAction *>(source)) {
        UcAction_SetCaption(action, UcAction_GetCaption(from));
        UcAction_SetHint(action, UcAction_GetHint(from));
    } else if (const auto *control = qobject_cast<const QWidget *>(source)) {
        UcAction_SetCaption(action, UcControl_GetText(control));
        UcAction_SetHint(action, UcControl_GetHint(control));
    }
}

// ---- Links --------------------------------------------------------------------------------------

TUcActionLink::TUcActionLink(QObject *client, TUcCustomAction *action) : QObject(client), FAction(action), FClient(client)
{
    if (action)
        action->FLinks.push_back(this);
}

TUcActionLink::~TUcActionLink()
{
    // The guarded pointer is null once the action has been destroyed, and its list went with it,
    // so there is nothing to leave.
    if (FAction) {
        auto &links = FAction->FLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
}

WideString TUcActionLink::ClientCaption() const { return UcControl_GetText(qobject_cast<const QWidget *>(FClient.data())); }
void TUcActionLink::SetClientCaption(const WideString &caption) { UcControl_SetText(qobject_cast<QWidget *>(FClient.data()), caption); }
WideString TUcActionLink::ClientHint() const { return UcControl_GetHint(qobject_cast<const QWidget *>(FClient.data())); }
void TUcActionLink::SetClientHint(const WideString &hint) { UcControl_SetHint(qobject_cast<QWidget *>(FClient.data()), hint); }

bool TUcActionLink::IsCaptionLinked() const { return FAction && FClient && FAction->GetCaption() == ClientCaption(); }
bool TUcActionLink::IsHintLinked() const { return FAction && FClient && FAction->GetHint() == ClientHint(); }

void TUcActionLink::SetCaption(const WideString &caption)
{
    if (IsCaptionLinked())
        SetClientCaption(caption);
}

void TUcActionLink::SetHint(const WideString &hint)
{
    if (IsHintLinked())
        SetClientHint(hint);
}

// isVisibleTo tells whether the control would show if its parent did, so a control in a window not
// yet shown is not mistaken for a hidden one. A client that is itself a window keeps its own
// visibility.
void TUcActionLink::SetState()
{
    auto *control = qobject_cast<QWidget *>(FClient.data());
    if (!FAction || !control)
        return;
    control->setEnabled(FAction->isEnabled());
    // A control left visible still waits for its window to be shown.
    if (!control->isWindow() && control->isVisibleTo(control->parentWidget()) != FAction->isVisible())
        control->setVisible(FAction->isVisible());
}

TUcButtonActionLink::TUcButtonActionLink(QObject *client, TUcCustomAction *action) : TUcWinControlActionLink(client, action)
{
    // Qt emits clicked for a click but not for setChecked, so passing on the checked state in
    // SetState does not run the action.
    if (auto *button = qobject_cast<QAbstractButton *>(client))
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (FAction)
                FAction->Execute();
        });
}

void TUcButtonActionLink::SetState()
{
    TUcActionLink::SetState();
    auto *button = qobject_cast<QAbstractButton *>(FClient.data());
    // An action that is not checkable leaves the button as it is, so a check box stays checkable.
    if (!FAction || !button || !FAction->isCheckable())
        return;
    button->setCheckable(true);
    button->setChecked(FAction->isChecked());
}

TUcMenuActionLink::TUcMenuActionLink(QAction *item, TUcCustomAction *action) : TUcActionLink(item, action)
{
    connect(item, &QAction::triggered, this, [this] {
        if (FAction)
            FAction->Execute();
    });
}

bool TUcMenuActionLink::IsCaptionLinked() const
{
    // An item showing "E&xit" still follows an action captioned "exit"; the new caption then
    // replaces the whole text, marks included.
    return FAction && FClient && SameCaptionIgnoringMarks(FAction->GetCaption(), ClientCaption());
}

WideString TUcMenuActionLink::ClientCaption() const
{
    return WideGetMenuItemCaption(qobject_cast<const QAction *>(FClient.data()));
}

void TUcMenuActionLink::SetClientCaption(const WideString &caption)
{
    SetMenuItemCaption(qobject_cast<QAction *>(FClient.data()), caption);
}

WideString TUcMenuActionLink::ClientHint() const
{
    return WideGetMenuItemHint(qobject_cast<const QAction *>(FClient.data()));
}

void TUcMenuActionLink::SetClientHint(const WideString &hint)
{
    SetMenuItemHint(qobject_cast<QAction *>(FClient.data()), hint);
}

void TUcMenuActionLink::SetState()
{
    auto *item = qobject_cast<QAction *>(FClient.data());
    if (!FAction || !item)
        return;
    item->setEnabled(FAction->isEnabled());
    item->setVisible(FAction->isVisible());
    item->setCheckable(FAction->isCheckable());
    item->setChecked(FAction->isChecked());
}

TUcActionLinkClass UcControl_GetActionLinkClass(const QWidget *control)
{
    // The order matters: a QToolButton is also a QAbstractButton, so the later test would catch it
    // too.
    if (qobject_cast<const QToolButton *>(control))
        return TUcActionLinkClass::ToolButton;
    if (qobject_cast<const QAbstractButton *>(control))
        return TUcActionLinkClass::Button;
    if (qobject_cast<const QLabel *>(control))
        return TUcActionLinkClass::Control;
    return TUcActionLinkClass::WinControl;
}

TUcActionLink *UcControl_ActionLink(const QWidget *control)
{
    // Only direct children are searched, since a container's inner controls may carry links of
    // their own.
    return control ? control->findChild<TUcActionLink *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void UcControl_SetAction(QWidget *control, TUcCustomAction *action)
{
    if (!control)
        return;
    // The old link leaves its action's list as it is deleted, so a control has one link at most.
    // With no new action the control keeps the caption, hint and state it last had.
    delete UcControl_ActionLink(control);
    if (!action)
        return;
    switch (UcControl_GetActionLinkClass(control)) {
    case TUcActionLinkClass::ToolButton: new TUcToolButtonActionLink(control, action); break;
    case TUcActionLinkClass::Button: new TUcButtonActionLink(control, action); break;
    case TUcActionLinkClass::Control: new TUcControlActionLink(control, action); break;
    case TUcActionLinkClass::WinControl: new TUcWinControlActionLink(control, action); break;
    }
    UcControl_ActionChange(control, action, false);
}

void UcMenuItem_SetAction(QAction *item, TUcCustomAction *action)
{
    if (!item)
        return;
    delete item->findChild<TUcActionLink *>(QString(), Qt::FindDirectChildrenOnly);
    if (!action)
        return;
    auto *link = new TUcMenuActionLink(item, action);
    // Set directly rather than through the link, which would pass the caption on only if the item
    // already showed it.
    SetMenuItemCaption(item, action->GetCaption());
    SetMenuItemHint(item, action->GetHint());
    if (auto *uc = qobject_cast<TUcMenuItem *>(item))
        uc->SetShortCut(action->GetShortCut());
    link->SetState();
}

void UcControl_BeforeInherited_ActionChange(QWidget *control, const QAction *sender, bool checkDefaults)
{
    if (!control || !IsUcAction(sender))
        return;
    const WideString text = UcControl_GetText(control);
    // With checkDefaults on, a control named "Button1" that shows "Button1" takes the action's
    // caption, while one showing "Go" keeps its own.
    if (!checkDefaults || text.empty() || text == QStringToWide(control->objectName()))
        UcControl_SetText(control, UcAction_GetCaption(sender));
    if (!checkDefaults || UcControl_GetHint(control).empty())
        UcControl_SetHint(control, UcAction_GetHint(sender));
}

void UcControl_ActionChange(QWidget *control, TUcCustomAction *sender, bool checkDefaults)
{
    UcControl_BeforeInherited_ActionChange(control, sender, checkDefaults);
    if (!control || !sender)
        return;
    // With CheckDefaults a control keeps a state that differs from the default one.
    if (!checkDefaults || control->isEnabled())
        control->setEnabled(sender->isEnabled());
    if (TUcActionLink *link = UcControl_ActionLink(control); link && (!checkDefaults || control->isVisibleTo(control->parentWidget())))
        link->SetState();
}

// ---- Action list --------------------------------------------------------------------------------

void TUcActionList::AddAction(TUcCustomAction *action)
{
    // Null and duplicate actions are ignored. The list does not own its actions: a destroyed one
    // leaves a null entry that ActionCount still counts.
    if (action && std::find(FActions.begin(), FActions.end(), action) == FActions.end())
        FActions.emplace_back(action);
}

void TUcActionList::RemoveAction(TUcCustomAction *action)
{
    // Later actions move down one index. Passing null clears out the entries of destroyed actions.
    FActions.erase(std::remove(FActions.begin(), FActions.end(), action), FActions.end());
}

TUcCustomAction *TUcActionList::Actions(int index) const
{
    // Null comes back for an index out of range and also for an action that has since been
    // destroyed.
    return index >= 0 && index < ActionCount() ? FActions[static_cast<size_t>(index)].data() : nullptr;
}

void TUcActionList::UpdateActions()
{
    for (const auto &action : FActions)
        if (action)
            action->Update();
}
