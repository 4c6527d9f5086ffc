/*
 * Keeps one focused field with its selection and gives it back once; without a preceding
 * KeepFocus, RestoreFocus does nothing.
 */
#include "app/WindowState.h"

#include <QLineEdit>

#include "controls/LrRichEdit.h"

void TMainWindowState::KeepFocus(QWidget *focused)
{
    if (!focused)
        return;
    FSavedActiveControl = focused;
    if (auto *edit = qobject_cast<QLineEdit *>(focused)) {
        const bool selected = edit->hasSelectedText();
        // QLineEdit reports -1 as the start when nothing is selected, so the cursor position is
        // kept instead.
        FSavedSelStart = selected ? edit->selectionStart() : edit->cursorPosition();
        FSavedSelLength = selected ? edit->selectionLength() : 0;
    } else if (auto *rich = qobject_cast<TLrRichEdit *>(focused)) {
        FSavedSelStart = rich->GetSelStart();
        FSavedSelLength = rich->GetSelLength();
    }
    FRestoreFocus = true;
}

void TMainWindowState::RestoreFocus(const QWidget &window)
{
    if (!FRestoreFocus)
        return;
    // Cleared before the checks, so a field that cannot take the focus now is not tried again
    // later.
    FRestoreFocus = false;
    QWidget *control = FSavedActiveControl;
    // The QPointer is null if the field was deleted meanwhile.
    if (!control || !control->isEnabled() || !control->isVisibleTo(&window))
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setSelection(FSavedSelStart, FSavedSelLength);
    else if (auto *rich = qobject_cast<TLrRichEdit *>(control)) {
        rich->SetSelStart(FSavedSelStart);
        rich->SetSelLength(FSavedSelLength);
    }
    control->setFocus(Qt::OtherFocusReason);
}
