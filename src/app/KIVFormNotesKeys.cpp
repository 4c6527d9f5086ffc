// The notes fields' formatting keys: Ctrl+B and Ctrl+U in the digest or the notes switch bold
// and underline for the selection.
#include "KIVMainForm.h"

#include "controls/LrRichEdit.h"
#include "notes/FormatToolbar.h"

// The digest or notes field when it has the focus, else none.
TLrRichEdit *TKIVForm::FocusedNotesEdit() const
{
    QWidget *focused = focusWidget();
    if (focused && (focused == Notes.reDigest || focused == Notes.reNotes))
        return static_cast<TLrRichEdit *>(focused);
    return nullptr;
}

// Bold or underline on or off for the selection of a notes field through the formatting toolbar:
// the key went to that field, so it is the active one.
void TKIVForm::ToggleNotesStyle(TLrRichEdit *edit, TFontStyles style)
{
    if (!edit || !edit->isEnabled() || !Notes.Toolbar)
        return;
    const TActiveRTF stat = edit == Notes.reDigest ? arDigest : arNotes;
    if (Notes.FrtfStat != stat)
        SetrtfStat(stat);
    Notes.Toolbar->StyleShortCut(edit, style & fsBold ? fbBold : fbUnderline);
}
