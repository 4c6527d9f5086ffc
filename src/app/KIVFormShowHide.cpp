// Showing and hiding the main window: the ticker runs only while the window is shown, the notes
// are saved when it goes, and the focused field gets its focus and selection back when it returns.
#include "app/KIVMainForm.h"

#include <QTimer>

#include "skins/Marquee.h"

void TKIVForm::FormShow()
{
    ClearScope();
    if (Panel.mname)
        Panel.mname->SetActive(true);
    ApplyTickerDirection();
    // Notes that could not be written as the window went are only in the fields: they stay.
    if (!Notes.FUnwrittenWhileHidden)
        LoadNotes();
    Notes.FUnwrittenWhileHidden = false;
}

void TKIVForm::FormHide()
{
    if (Notes.WriteRTFTimer)
        Notes.WriteRTFTimer->stop();
    Notes.FUnwrittenWhileHidden = !SaveNotes();
    if (Panel.mname)
        Panel.mname->SetActive(false);
    Window.KeepFocus(focusWidget());
}
