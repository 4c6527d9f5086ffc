#pragma once
// The standard actions with wide captions and hints: the hint line, the edit commands on the
// focused edit, the window arrangement of a multiple-document window and the help commands.
#include "Components/Uc/UcActnList.h"

#include <QPointer>

class QMdiArea;
class QWidget;

// Shows the hint in the status bars of the active window.
class TUcHintAction : public TUcCustomAction {
    Q_OBJECT
public:
    explicit TUcHintAction(QObject *owner = nullptr);
    bool HandlesTarget(QObject *target) const override;
    void ExecuteTarget(QObject *target) override;
    QObject *FindTarget() const override;
};

// ---- Edit actions -------------------------------------------------------------------------------

// Acts on the focused single-line or multi-line edit, or only on Control when that is set.
class TUcEditAction : public TUcCustomAction {
    Q_OBJECT
public:
    using TUcCustomAction::TUcCustomAction;
    QPointer<QWidget> Control;

    bool HandlesTarget(QObject *target) const override;
    QObject *FindTarget() const override;
};

// Enabled while text is selected.
class TUcEditCut : public TUcEditAction {
    Q_OBJECT
public:
    using TUcEditAction::TUcEditAction;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

class TUcEditCopy : public TUcEditAction {
    Q_OBJECT
public:
    using TUcEditAction::TUcEditAction;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

// Enabled while the clipboard holds text.
class TUcEditPaste : public TUcEditAction {
    Q_OBJECT
public:
    using TUcEditAction::TUcEditAction;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

// Enabled while the edit holds text.
class TUcEditSelectAll : public TUcEditAction {
    Q_OBJECT
public:
    using TUcEditAction::TUcEditAction;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

// Enabled while the edit can undo.
class TUcEditUndo : public TUcEditAction {
    Q_OBJECT
public:
    using TUcEditAction::TUcEditAction;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

// Deletes the selection, or the one character after the caret when nothing is selected. Enabled
// whatever the edit's state; in a read-only edit it changes nothing.
class TUcEditDelete : public TUcEditAction {
    Q_OBJECT
public:
    using TUcEditAction::TUcEditAction;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

// ---- Window actions -----------------------------------------------------------------------------

// Acts on the multiple-document area of the active window; enabled while it holds a window.
class TUcWindowAction : public TUcCustomAction {
    Q_OBJECT
public:
    using TUcCustomAction::TUcCustomAction;
    QPointer<QMdiArea> Form;

    bool HandlesTarget(QObject *target) const override;
    void UpdateTarget(QObject *target) override;
    QObject *FindTarget() const override;
};

// Closes the active document window.
class TUcWindowClose : public TUcWindowAction {
    Q_OBJECT
public:
    using TUcWindowAction::TUcWindowAction;
    void UpdateTarget(QObject *target) override;
    void ExecuteTarget(QObject *target) override;
};

class TUcWindowCascade : public TUcWindowAction {
    Q_OBJECT
public:
    using TUcWindowAction::TUcWindowAction;
    void ExecuteTarget(QObject *target) override;
};

// The windows one above the other, each the full width.
class TUcWindowTileHorizontal : public TUcWindowAction {
    Q_OBJECT
public:
    using TUcWindowAction::TUcWindowAction;
    void ExecuteTarget(QObject *target) override;
};

// The windows side by side, each the full height.
class TUcWindowTileVertical : public TUcWindowAction {
    Q_OBJECT
public:
    using TUcWindowAction::TUcWindowAction;
    void ExecuteTarget(QObject *target) override;
};

// Minimizes every document window, the last first.
class TUcWindowMinimizeAll : public TUcWindowAction {
    Q_OBJECT
public:
    using TUcWindowAction::TUcWindowAction;
    void ExecuteTarget(QObject *target) override;
};

// Lines the minimized windows up along the bottom of the area.
class TUcWindowArrange : public TUcWindowAction {
    Q_OBJECT
public:
    using TUcWindowAction::TUcWindowAction;
    void ExecuteTarget(QObject *target) override;
};

// ---- Help actions -------------------------------------------------------------------------------

// Enabled while the application names a help file; each asks the application's help for a view.
class TUcHelpAction : public TUcCustomAction {
    Q_OBJECT
public:
    using TUcCustomAction::TUcCustomAction;
    bool HandlesTarget(QObject *target) const override;
    void UpdateTarget(QObject *target) override;
    QObject *FindTarget() const override;
};

class TUcHelpContents : public TUcHelpAction {
    Q_OBJECT
public:
    using TUcHelpAction::TUcHelpAction;
    void ExecuteTarget(QObject *target) override;
};

class TUcHelpTopicSearch : public TUcHelpAction {
    Q_OBJECT
public:
    using TUcHelpAction::TUcHelpAction;
    void ExecuteTarget(QObject *target) override;
};

class TUcHelpOnHelp : public TUcHelpAction {
    Q_OBJECT
public:
    using TUcHelpAction::TUcHelpAction;
    void ExecuteTarget(QObject *target) override;
};

// The standard actions' assignment: exactly what UcAction_AfterInherited_Assign does.
void UcStdActn_AfterInherited_Assign(QAction *action, const QObject *source);
