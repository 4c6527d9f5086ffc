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
    if (Panel.mname)
        Panel.mname->SetActive(true);
    ApplyTickerDirection();
    LoadNotes();
}

void TKIVForm::FormHide()
{
    if (Notes.WriteRTFTimer)
        Notes.WriteRTFTimer->stop();
    SaveNotes();
    if (Panel.mname)
        Panel.mname->SetActive(false);
    QWidget *focused = focusWidget();
    if (!focused)
        return;
    Window.FSavedActiveControl = focused;
    if (auto *edit = qobject_cast<QLineEdit *>(focused)) {
        const bool selected = edit->hasSelectedText();
        Window.FSavedSelStart = selected ? edit->selectionStart() : edit->cursorPosition();
        Window.FSavedSelLength = selected ? edit->selectionLength() : 0;
    } else if (auto *rich = qobject_cast<TLrRichEdit *>(focused)) {
        Window.FSavedSelStart = rich->GetSelStart();
        Window.FSavedSelLength = rich->GetSelLength();
    }
    Window.FRestoreFocus = true;
}

void TKIVForm::RestoreFocus()
{
    if (!Window.FRestoreFocus)
        return;
    Window.FRestoreFocus = false;
    QWidget *control = Window.FSavedActiveControl;
    if (!control || !control->isEnabled() || !control->isVisibleTo(this))
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setSelection(Window.FSavedSelStart, Window.FSavedSelLength);
    else if (auto *rich = qobject_cast<TLrRichEdit *>(control)) {
        rich->SetSelStart(Window.FSavedSelStart);
        rich->SetSelLength(Window.FSavedSelLength);
    }
    control->setFocus(Qt::OtherFocusReason);
}
