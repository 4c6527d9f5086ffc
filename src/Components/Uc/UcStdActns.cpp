/*
 * Implements the ready-made actions for status bar hints, edits, MDI windows and help. Each group
 * answers the same questions: FindTarget picks an object, HandlesTarget says whether one fits,
 * UpdateTarget sets the enabled state and ExecuteTarget does the work. Edit actions go through
 * EditTarget, which hides the differences between Qt's three edit classes. Window actions cast
 * their target to QMdiArea and do nothing when it is something else, while help actions work on
 * the application object.
 */
#include "Components/Uc/UcStdActns.h"

#include "Components/Uc/UcForms.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextEdit>

#include <algorithm>

void UcStdActn_AfterInherited_Assign(QAction *action, const QObject *source) { UcAction_AfterInherited_Assign(action, source); }

// ---- Hint action --------------------------------------------------------------------------------

TUcHintAction::TUcHintAction(QObject *owner) : TUcCustomAction(owner) { DisableIfNoHandler = false; }

bool TUcHintAction::HandlesTarget(QObject *target) const { return qobject_cast<QStatusBar *>(target) != nullptr; }

void TUcHintAction::ExecuteTarget(QObject *target)
{
    // No timeout is passed, so the hint stays until another message replaces it or it is cleared.
    if (auto *bar = qobject_cast<QStatusBar *>(target))
        bar->showMessage(WideToQString(GetHint()));
}

QObject *TUcHintAction::FindTarget() const
{
    // Null while no window of the application is active, which leaves the action without a target.
    QWidget *window = QApplication::activeWindow();
    return window ? window->findChild<QStatusBar *>() : nullptr;
}

// ---- Edit actions -------------------------------------------------------------------------------

namespace {

// The three kinds of edit the edit actions work on, behind one face.
struct EditTarget {
    // At most one of the three is set, as none of these classes derives from another; all stay
    // null for any other object.
    QLineEdit *line = nullptr;
    QPlainTextEdit *plain = nullptr;
    QTextEdit *rich = nullptr;

    explicit EditTarget(QObject *target)
        : line(qobject_cast<QLineEdit *>(target)), plain(qobject_cast<QPlainTextEdit *>(target)),
          rich(qobject_cast<QTextEdit *>(target))
    {
    }
    bool Valid() const { return line || plain || rich; }
    // Falls through to rich without a check, as do the queries below, Apply and
    // DeleteSelectionOrNext, so they need a target for which Valid() holds.
    bool ReadOnly() const { return line ? line->isReadOnly() : plain ? plain->isReadOnly() : rich->isReadOnly(); }
    bool HasSelection() const
    {
        return line ? line->hasSelectedText() : plain ? plain->textCursor().hasSelection() : rich->textCursor().hasSelection();
    }
    bool HasText() const
    {
        return line ? !line->text().isEmpty() : plain ? !plain->document()->isEmpty() : !rich->document()->isEmpty();
    }
    bool CanUndo() const
    {
        return line ? line->isUndoAvailable() : plain ? plain->document()->isUndoAvailable() : rich->document()->isUndoAvailable();
    }
    // Takes two operations because QLineEdit shares no editing base with the others. textOp is
    // called with either text edit class, so callers pass a generic lambda.
    template <typename LineOp, typename TextOp>
    void Apply(LineOp lineOp, TextOp textOp)
    {
        if (line)
            lineOp(*line);
        else if (plain)
            textOp(*plain);
        else
            textOp(*rich);
    }
    // Removes the selection, or the character after the caret when nothing is selected (nothing
    // at the end of the text).
    void DeleteSelectionOrNext()
    {
        if (line) {
            if (line->hasSelectedText())
                line->del();
            else if (line->cursorPosition() < line->text().size()) {
                // Selects the character after the caret and then deletes the selection: in "abc"
                // with the caret at 1, "b" goes. At the end the position equals the size and this
                // branch is skipped.
                line->cursorForward(true, 1);
                line->del();
            }
            return;
        }
        // textCursor() returns a copy. Removing text through it changes the document, but the
        // edit's own caret and selection are set only by handing the copy back below.
        QTextCursor cursor = plain ? plain->textCursor() : rich->textCursor();
        // At the end of the text the move fails, the selection stays empty and the removal does
        // nothing.
        if (!cursor.hasSelection())
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (plain)
            plain->setTextCursor(cursor);
        else
            rich->setTextCursor(cursor);
    }
};

bool ClipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

bool TUcEditAction::HandlesTarget(QObject *target) const
{
    // A set Control is the only target accepted, with or without focus. Otherwise the target must
    // be one of the three edit kinds and hold the focus.
    if (Control)
        return target == Control;
    auto *widget = qobject_cast<QWidget *>(target);
    return widget && EditTarget(target).Valid() && (widget->hasFocus() || widget == QApplication::focusWidget());
}

QObject *TUcEditAction::FindTarget() const
{
    if (Control)
        return Control.data();
    return TUcCustomAction::FindTarget();
}

void TUcEditCut::UpdateTarget(QObject *target) { setEnabled(EditTarget(target).HasSelection()); }

void TUcEditCut::ExecuteTarget(QObject *target)
{
    EditTarget(target).Apply([](QLineEdit &e) { e.cut(); }, [](auto &e) { e.cut(); });
}

void TUcEditCopy::UpdateTarget(QObject *target) { setEnabled(EditTarget(target).HasSelection()); }

void TUcEditCopy::ExecuteTarget(QObject *target)
{
    EditTarget(target).Apply([](QLineEdit &e) { e.copy(); }, [](auto &e) { e.copy(); });
}

// Depends on the clipboard alone; the target plays no part.
void TUcEditPaste::UpdateTarget(QObject *) { setEnabled(ClipboardHasText()); }

void TUcEditPaste::ExecuteTarget(QObject *target)
{
    EditTarget(target).Apply([](QLineEdit &e) { e.paste(); }, [](auto &e) { e.paste(); });
}

void TUcEditSelectAll::UpdateTarget(QObject *target) { setEnabled(EditTarget(target).HasText()); }

void TUcEditSelectAll::ExecuteTarget(QObject *target)
{
    EditTarget(target).Apply([](QLineEdit &e) { e.selectAll(); }, [](auto &e) { e.selectAll(); });
}

void TUcEditUndo::UpdateTarget(QObject *target) { setEnabled(EditTarget(target).CanUndo()); }

void TUcEditUndo::ExecuteTarget(QObject *target)
{
    EditTarget(target).Apply([](QLineEdit &e) { e.undo(); }, [](auto &e) { e.undo(); });
}

// Needs no selection, because Delete then takes the next character. Whether the edit can be
// changed is checked on execution.
void TUcEditDelete::UpdateTarget(QObject *) { setEnabled(true); }

void TUcEditDelete::ExecuteTarget(QObject *target)
{
    EditTarget edit(target);
    // A read-only edit keeps its text.
    if (!edit.Valid() || edit.ReadOnly())
        return;
    edit.DeleteSelectionOrNext();
}

// ---- Window actions -----------------------------------------------------------------------------

bool TUcWindowAction::HandlesTarget(QObject *target) const
{
    // A set Form is the only target accepted; without one, any QMdiArea will do.
    if (Form)
        return target == Form;
    return qobject_cast<QMdiArea *>(target) != nullptr;
}

void TUcWindowAction::UpdateTarget(QObject *target)
{
    // The cast gives null for a null target or another class, and the action is then disabled.
    const auto *area = qobject_cast<QMdiArea *>(target);
    setEnabled(area && !area->subWindowList().isEmpty());
}

QObject *TUcWindowAction::FindTarget() const
{
    if (Form)
        return Form.data();
    QWidget *window = QApplication::activeWindow();
    return window ? window->findChild<QMdiArea *>() : nullptr;
}

void TUcWindowClose::UpdateTarget(QObject *target)
{
    // Stricter than the inherited check: an area can hold windows while none of them is active.
    const auto *area = qobject_cast<QMdiArea *>(target);
    setEnabled(area && area->activeSubWindow());
}

void TUcWindowClose::ExecuteTarget(QObject *target)
{
    if (auto *area = qobject_cast<QMdiArea *>(target))
        area->closeActiveSubWindow();
}

void TUcWindowCascade::ExecuteTarget(QObject *target)
{
    if (auto *area = qobject_cast<QMdiArea *>(target))
        area->cascadeSubWindows();
}

namespace {

// Places the area's visible, not minimized windows in equal strips.
void Tile(QMdiArea &area, bool sideBySide)
{
    // Hidden and minimized windows are left out first, so that they take no strip and the count
    // matches the windows placed.
    std::vector<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : area.subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows.push_back(w);
    if (windows.empty())
        return;
    const QRect r = area.viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        // Leaves the maximized state first, so that the geometry set next applies to a normal
        // window.
        windows[static_cast<size_t>(i)]->showNormal();
        if (sideBySide) {
            // Each strip ends where the next begins, and multiplying before dividing spreads the
            // remainder: a width of 1000 for three windows gives edges 0, 333, 666 and 1000, with
            // no gap at the right.
            const int left = r.width() * i / n, right = r.width() * (i + 1) / n;
            windows[static_cast<size_t>(i)]->setGeometry(left, 0, right - left, r.height());
        } else {
            const int top = r.height() * i / n, bottom = r.height() * (i + 1) / n;
            windows[static_cast<size_t>(i)]->setGeometry(0, top, r.width(), bottom - top);
        }
    }
}

} // namespace

void TUcWindowTileHorizontal::ExecuteTarget(QObject *target)
{
    // Horizontal means strips of full width, one below the other.
    if (auto *area = qobject_cast<QMdiArea *>(target))
        Tile(*area, false);
}

void TUcWindowTileVertical::ExecuteTarget(QObject *target)
{
    // Vertical means strips of full height, side by side.
    if (auto *area = qobject_cast<QMdiArea *>(target))
        Tile(*area, true);
}

void TUcWindowMinimizeAll::ExecuteTarget(QObject *target)
{
    auto *area = qobject_cast<QMdiArea *>(target);
    if (!area)
        return;
    // Kept in a variable because subWindowList() returns a new list on each call, and rbegin() and
    // rend() must belong to the same one.
    const QList<QMdiSubWindow *> windows = area->subWindowList();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        (*it)->showMinimized();
}

void TUcWindowArrange::ExecuteTarget(QObject *target)
{
    auto *area = qobject_cast<QMdiArea *>(target);
    if (!area)
        return;
    // Lines the minimized windows up in one row along the bottom edge, in list order. In an area
    // 600 high, windows of 160 by 30 land at (0, 570), (160, 570) and so on.
    int left = 0;
    const int bottom = area->viewport()->height();
    for (QMdiSubWindow *w : area->subWindowList()) {
        if (!w->isMinimized())
            continue;
        w->move(left, bottom - w->height());
        left += w->width();
    }
}

// ---- Help actions -------------------------------------------------------------------------------

bool TUcHelpAction::HandlesTarget(QObject *target) const { return target == &UcApplication(); }

// Without a help file set on the application, all help actions are disabled.
void TUcHelpAction::UpdateTarget(QObject *) { setEnabled(!UcApplication().HelpFile.empty()); }

// The application object is the target, so help needs no active window or focused control.
QObject *TUcHelpAction::FindTarget() const { return &UcApplication(); }

void TUcHelpContents::ExecuteTarget(QObject *) { UcApplication().HelpCommand(HELP_FINDER); }

void TUcHelpTopicSearch::ExecuteTarget(QObject *) { UcApplication().HelpCommand(HELP_PARTIALKEY); }

void TUcHelpOnHelp::ExecuteTarget(QObject *) { UcApplication().HelpCommand(HELP_HELPONHELP); }
