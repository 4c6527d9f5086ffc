#pragma once
// Actions with a wide caption and hint, the links that carry them to controls and menu items,
// and the action list.
//
// An action's caption is its text and its hint its "short|long" hint text. A link passes a new
// caption (hint) on to its client only while the client still shows the action's old one: a
// client whose caption was changed on its own keeps it.
#include "Components/Uc/UcMenus.h"
#include "Components/Uc/UcSystem.h"

#include <QAction>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;
class TUcActionLink;

// The Unicode action: every action of this layer derives from it (a plain QAction is a narrow
// action, whose caption and hint the routines below read and write as they are).
class TUcCustomAction : public QAction {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
    Q_PROPERTY(QString Hint READ HintText WRITE SetHintText)

public:
    explicit TUcCustomAction(QObject *owner = nullptr);
    ~TUcCustomAction() override;

    WideString GetCaption() const;
    void SetCaption(const WideString &caption);
    WideString GetHint() const { return FHint; }
    void SetHint(const WideString &hint);
    // The action's short-cut (0: none); the action answers its key sequence.
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);

    // Runs OnExecute when it is set; otherwise the target's action (see ExecuteTarget) on the
    // first target found. Returns whether anything handled it.
    virtual bool Execute();
    // Runs OnUpdate when it is set; otherwise UpdateTarget on the first target found. Without
    // either the action is disabled when DisableIfNoHandler says so and it has no OnExecute.
    virtual bool Update();

    // Standard actions: which objects they act on, how that enables them and what they do there.
    virtual bool HandlesTarget(QObject *target) const;
    virtual void UpdateTarget(QObject *target);
    virtual void ExecuteTarget(QObject *target);
    // Where a standard action looks for its target: the focused widget and its parents.
    virtual QObject *FindTarget() const;

    // Copies another action's (or a control's) caption, hint, state and handlers.
    virtual void Assign(const QObject *source);

    std::function<void(TUcCustomAction &)> OnExecute;
    std::function<void(TUcCustomAction &)> OnUpdate;
    bool DisableIfNoHandler = true;

    // Links through which this action reaches its clients (managed by the links themselves).
    const std::vector<TUcActionLink *> &Links() const { return FLinks; }

private:
    friend class TUcActionLink;
    QString CaptionText() const { return WideToQString(GetCaption()); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
    QString HintText() const { return WideToQString(FHint); }
    void SetHintText(const QString &text) { SetHint(QStringToWide(text)); }

    WideString FHint;
    TShortCut FShortCut = 0;
    std::vector<TUcActionLink *> FLinks;
};

class TUcAction : public TUcCustomAction {
    Q_OBJECT

public:
    using TUcCustomAction::TUcCustomAction;
};

// Whether the action is one of this layer's (wide) actions.
bool IsUcAction(const QAction *action);
// Caption and hint of any action: a narrow action's own values.
WideString UcAction_GetCaption(const QAction *action);
void UcAction_SetCaption(QAction *action, const WideString &caption);
WideString UcAction_GetHint(const QAction *action);
void UcAction_SetHint(QAction *action, const WideString &hint);
// After an assignment: the wide caption and hint of the source action or control.
void UcAction_AfterInherited_Assign(QAction *action, const QObject *source);

// ---- Links --------------------------------------------------------------------------------------

// Binds one client (a control, or a menu item's QAction) to one action. The link lives as a child
// of its client, so it goes with it; it leaves its action's list when either goes.
class TUcActionLink : public QObject {
    Q_OBJECT

public:
    TUcActionLink(QObject *client, TUcCustomAction *action);
    ~TUcActionLink() override;

    TUcCustomAction *Action() const { return FAction; }
    QObject *Client() const { return FClient; }

    // Whether the client shows the action's caption (hint) and so follows its changes.
    virtual bool IsCaptionLinked() const;
    virtual bool IsHintLinked() const;
    // A new caption (hint) of the action: the client takes it while it is linked.
    virtual void SetCaption(const WideString &caption);
    virtual void SetHint(const WideString &hint);
    // The action's enabled, checked and visible state, passed on to the client.
    virtual void SetState();

protected:
    virtual WideString ClientCaption() const;
    virtual void SetClientCaption(const WideString &caption);
    virtual WideString ClientHint() const;
    virtual void SetClientHint(const WideString &hint);

    QPointer<TUcCustomAction> FAction;
    QPointer<QObject> FClient;
};

// A control that draws itself without a native window of its own (labels).
class TUcControlActionLink : public TUcActionLink {
    Q_OBJECT
public:
    using TUcActionLink::TUcActionLink;
};
// Any other control.
class TUcWinControlActionLink : public TUcActionLink {
    Q_OBJECT
public:
    using TUcActionLink::TUcActionLink;
};
// A push button, check box or radio button: it also takes the checked state, and a click runs
// the action.
class TUcButtonActionLink : public TUcWinControlActionLink {
    Q_OBJECT
public:
    TUcButtonActionLink(QObject *client, TUcCustomAction *action);
    void SetState() override;
};
class TUcToolButtonActionLink : public TUcButtonActionLink {
    Q_OBJECT
public:
    using TUcButtonActionLink::TUcButtonActionLink;
};
// A menu item (its QAction). Captions that differ only in "&" marks or letter case still count as
// linked; hints are compared exactly.
class TUcMenuActionLink : public TUcActionLink {
    Q_OBJECT
public:
    TUcMenuActionLink(QAction *item, TUcCustomAction *action);
    bool IsCaptionLinked() const override;
    void SetState() override;

protected:
    WideString ClientCaption() const override;
    void SetClientCaption(const WideString &caption) override;
    WideString ClientHint() const override;
    void SetClientHint(const WideString &hint) override;
};

enum class TUcActionLinkClass { Control, WinControl, Button, ToolButton };
// The kind of link a control gets: tool button, other button, label, any other control.
TUcActionLinkClass UcControl_GetActionLinkClass(const QWidget *control);

// Gives a control (none: removes) its action: the client takes the action's caption, hint and
// state as UcControl_BeforeInherited_ActionChange says with CheckDefaults off.
void UcControl_SetAction(QWidget *control, TUcCustomAction *action);
void UcMenuItem_SetAction(QAction *item, TUcCustomAction *action);
TUcActionLink *UcControl_ActionLink(const QWidget *control);

// The control takes the Unicode action's caption when CheckDefaults is off, or its caption is
// empty or equals its object name; and its hint when CheckDefaults is off or its hint is empty.
void UcControl_BeforeInherited_ActionChange(QWidget *control, const QAction *sender, bool checkDefaults);
// The whole change: the wide values above, then enabled and visible (and a button's checked
// state) unless CheckDefaults keeps a changed one.
void UcControl_ActionChange(QWidget *control, TUcCustomAction *sender, bool checkDefaults);

// ---- Action list --------------------------------------------------------------------------------

class TUcActionList : public QObject {
    Q_OBJECT

public:
    explicit TUcActionList(QObject *owner = nullptr) : QObject(owner) {}

    void AddAction(TUcCustomAction *action);
    void RemoveAction(TUcCustomAction *action);
    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TUcCustomAction *Actions(int index) const;
    // Updates every action (as the class library does when the program goes idle).
    void UpdateActions();

private:
    std::vector<QPointer<TUcCustomAction>> FActions;
};
