// Showing and hiding the main window: the ticker runs only while the window is shown, the notes
// are saved when it goes, and the focused field gets its focus and selection back when it returns.
#include "app/KIVMainForm.h"

#include <QLineEdit>
#include <QTimer>

#include "controls/LrRichEdit.h"
#include "skins/Marquee.h"

void TKIVForm::FormShow()
{
    ClearScope();
    if (mname)
        mname->SetActive(true);
    ApplyTickerDirection();
    LoadNotes();
}

void TKIVForm::FormHide()
{
    if (WriteRTFTimer)
        WriteRTFTimer->stop();
    SaveNotes();
    if (mname)
        mname->SetActive(false);
    QWidget *focused = focusWidget();
    if (!focused)
        return;
    FSavedActiveControl = focused;
    if (auto *edit = qobject_cast<QLineEdit *>(focused)) {
        const bool selected = edit->hasSelectedText();
        FSavedSelStart = selected ? edit->selectionStart() : edit->cursorPosition();
        FSavedSelLength = selected ? edit->selectionLength() : 0;
    } else if (auto *rich = qobject_cast<TLrRichEdit *>(focused)) {
        FSavedSelStart = rich->GetSelStart();
        FSavedSelLength = rich->GetSelLength();
    }
    FRestoreFocus = true;
}

void TKIVForm::RestoreFocus()
{
    if (!FRestoreFocus)
        return;
    FRestoreFocus = false;
    QWidget *control = FSavedActiveControl;
    if (!control || !control->isEnabled() || !control->isVisibleTo(this))
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setSelection(FSavedSelStart, FSavedSelLength);
    else if (auto *rich = qobject_cast<TLrRichEdit *>(control)) {
        rich->SetSelStart(FSavedSelStart);
        rich->SetSelLength(FSavedSelLength);
    }
    control->setFocus(Qt::OtherFocusReason);
}
