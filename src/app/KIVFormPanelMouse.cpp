// The panel's mouse handling beside the holds: the pressed pictures of Save, Print and Off, the
// buttons' hints, Ctrl on Play, and the skin surface and ticker (a double click stops the
// ticker, moving over the ticker holds it, moving over the surface starts it again; the end of a
// drag stores the window's position).
#include "KIVMainForm.h"

#include "base/SysUtils.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"

void TKIVForm::BindPanelMouse()
{
    const std::pair<TProImage *, const char *> hints[] = {
        {rewButton, "Rewind"}, {forwButton, "Forward"}, {saveButton, "Save"}, {printButton, "Print"},
        {recButton, "Record (Ctrl-Alt-Rec for Insert Recording)"}};
    for (const auto &[button, hint] : hints)
        if (button)
            button->setToolTip(QString::fromLatin1(hint));

    // Save and Print show their active picture while the mouse button is down on them; Off only
    // while it may act.
    for (TProImage *button : {saveButton, printButton, exitButton}) {
        if (!button)
            continue;
        const bool off = button == exitButton;
        button->OnMouseDown = [this, button, off](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (!off || FDocument.Buttons.ExitButtonState != sbsRunning)
                ShowButtonPicture(button, true);
        };
        button->OnMouseUp = [this, button, off](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (!off || FDocument.Buttons.ExitButtonState != sbsRunning)
                ShowButtonPicture(button, false);
        };
    }

    if (playButton)
        playButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) {
            FPlayCtrlDown = shift.testFlag(Qt::ControlModifier);
        };

    if (RbShapedForm1) {
        RbShapedForm1->OnDblClick = [this](void *) {
            if (mname)
                mname->SetActive(false);
        };
        RbShapedForm1->OnMouseMove = [this](QObject *, Qt::KeyboardModifiers, int, int) {
            if (mname && !mname->Active()) {
                mname->SetActive(true);
                LoadTickerDirection();
            }
        };
        RbShapedForm1->OnMouseUp = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (RbShapedForm1->DragActive())
                SaveWindowPosition();
        };
    }
    if (mname)
        mname->OnMouseMove = [this](QObject *, Qt::KeyboardModifiers, int, int) { mname->SetActive(false); };
}

void TKIVForm::SaveWindowPosition()
{
    WriteSetting("KIVX", IntToStr(x()));
    WriteSetting("KIVY", IntToStr(y()));
}
