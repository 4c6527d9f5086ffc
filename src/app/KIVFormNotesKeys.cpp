// The notes fields' formatting keys: Ctrl+B and Ctrl+U in the digest or the notes switch bold
// and underline for the selection.
#include "KIVMainForm.h"

#include "controls/LrRichEdit.h"

TLrRichEdit *TKIVForm::FocusedNotesEdit() const
{
    QWidget *focused = focusWidget();
    if (focused && (focused == reDigest || focused == reNotes))
        return static_cast<TLrRichEdit *>(focused);
    return nullptr;
}

void TKIVForm::ToggleNotesStyle(TLrRichEdit *edit, TFontStyles style)
{
    if (!edit || !edit->isEnabled())
        return;
    const TFontStyles now = edit->SelAttributes.GetStyle();
    edit->SelAttributes.SetStyle(now & style ? now & ~style : now | style);
    SyncFormatToolbar();
}
