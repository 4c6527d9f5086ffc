// The notes' formatting toolbar on the main window: the skin's six formatting buttons and the
// delete-section button, their hints and pictures, and the window commands that reach the toolbar.
#include "app/KIVMainForm.h"

#include "notes/FormatToolbar.h"
#include "skins/ProControls.h"

#include <exception>

// Connects the toolbar to the skin's buttons, the window's pictures and the document.
void TKIVForm::BindFormatToolbar()
{
    TFormatToolbar *toolbar = Notes.Toolbar;
    TProImage *buttons[FormatButtonCount] = {Panel.boldButton, Panel.italicButton, Panel.underlineButton,
                                             Panel.leftButton, Panel.centerButton, Panel.rightButton};
    static const char *const hints[FormatButtonCount] = {"Bold",         "Italic",         "Underline",
                                                         "Justify Left", "Justify Center", "Justify Right"};
    static void (TFormatToolbar::*const clicks[FormatButtonCount])() = {
        &TFormatToolbar::boldButtonClick, &TFormatToolbar::italicButtonClick, &TFormatToolbar::underlineButtonClick,
        &TFormatToolbar::leftButtonClick, &TFormatToolbar::centerButtonClick, &TFormatToolbar::rightButtonClick};
    for (int i = 0; i < FormatButtonCount; ++i) {
        if (!buttons[i])
            continue;
        buttons[i]->setToolTip(QString::fromLatin1(hints[i]));
        buttons[i]->OnClick = [toolbar, click = clicks[i]](void *) { (toolbar->*click)(); };
    }
    toolbar->OnShowPicture = [this, buttons](TFormatButton button, bool pressed) {
        // A skin without the picture leaves the button as it is.
        try {
            ShowButtonPicture(buttons[button], pressed);
        } catch (const std::exception &) {
        }
    };
    toolbar->OnModified = [this] { Doc().FModified = true; };
    toolbar->DefaultCharset = [this] { return Settings.FDefaultFontCharset; };
    toolbar->DefaultColor = [this] { return TColor(Settings.FDefaultFontColor); };

    if (TProImage *del = Panel.delButton) {
        del->setToolTip(QStringLiteral("Delete Section"));
        // Pressed shows the active picture unless a file job, playback or recording runs.
        del->OnMouseDown = [this, del](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (!Doc().FBusy && !FPlaying && !FRecording)
                ShowButtonPicture(del, true);
        };
        del->OnMouseUp = [this, del](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            ShowButtonPicture(del, false);
        };
        del->OnClick = [this](void *) { delMsgClick(); };
    }
}

void TKIVForm::SyncFormatToolbar()
{
    if (Notes.Toolbar)
        Notes.Toolbar->SyncFormatToolbar();
}

// Ctrl+I, wherever it is typed: italic for the active notes field.
void TKIVForm::italicButtonClick()
{
    if (Notes.Toolbar)
        Notes.Toolbar->italicButtonClick();
}
