// The notes fields' formatting keys: Ctrl+B and Ctrl+U in the digest or the notes switch bold
// and underline for the selection.
#include "KIVMainForm.h"

#include "controls/LrRichEdit.h"

// The digest or notes field when it has the focus, else none.
TLrRichEdit *TKIVForm::FocusedNotesEdit() const
{
    QWidget *focused = focusWidget();
    if (focused && (focused == Notes.reDigest || focused == Notes.reNotes))
        return static_cast<TLrRichEdit *>(focused);
    return nullptr;
}

// Bold or underline on or off for the selection of a notes field (app/KIVFormNotesKeys.cpp).
void TKIVForm::ToggleNotesStyle(TLrRichEdit *edit, TFontStyles style)
{
    if (!edit || !edit->isEnabled())
        return;
    const TFontStyles now = edit->SelAttributes.GetStyle();
    edit->SelAttributes.SetStyle(now & style ? now & ~style : now | style);
    SyncFormatToolbar();
}
