/*
 * Hangs mouse handlers and tooltips on the panel's controls, testing a control for null before
 * binding to it, so a panel may lack some of them. The handlers run later and hold references to
 * the form and its panel, so the form has to outlive the controls' events. The handlers of the
 * surface and of the ticker work together through the ticker's active flag, which one sets and the
 * other clears.
 */
#include "app/PanelMouse.h"

#include "KIVMainForm.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"

void BindPanelMouse(TKIVForm &form)
{
    TControlPanel &panel = form.Panel;
    const std::pair<TProImage *, const char *> hints[] = {
        {panel.rewButton, "Rewind"}, {panel.forwButton, "Forward"}, {panel.saveButton, "Save"}, {panel.printButton, "Print"},
        {panel.recButton, "Record (Ctrl-Alt-Rec for Insert Recording)"}};
    for (const auto &[button, hint] : hints)
        if (button)
            button->setToolTip(QString::fromLatin1(hint));

    // Save and Print show their active picture while the mouse button is down on them; Off only
    // while it may act.
    for (TProImage *button : {panel.saveButton, panel.printButton, panel.exitButton}) {
        if (!button)
            continue;
        const bool off = button == panel.exitButton;
        // The button and the flag are captured by value, since the loop's variables are gone when
        // the handler runs. The exit state is read at each press, not at binding.
        button->OnMouseDown = [&form, button, off](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (!off || form.Doc().Buttons.ExitButtonState != sbsRunning)
                form.ShowButtonPicture(button, true);
        };
        button->OnMouseUp = [&form, button, off](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (!off || form.Doc().Buttons.ExitButtonState != sbsRunning)
                form.ShowButtonPicture(button, false);
        };
    }

    if (panel.playButton)
        panel.playButton->OnMouseDown = [&form](QObject *, Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) {
            form.Keys.FPlayCtrlDown = shift.testFlag(Qt::ControlModifier);
        };

    if (panel.RbShapedForm1) {
        // A click on the surface puts back the settings button's picture at rest, should its
        // hover picture have stayed (the mouse left the button without a leave event).
        panel.RbShapedForm1->OnClick = [&form, &panel](void *) {
            if (!form.View.FMoreButtonHot)
                return;
            form.ShowButtonPicture(panel.moreButton, false);
            form.View.FMoreButtonHot = false;
        };
        panel.RbShapedForm1->OnDblClick = [&panel](void *) {
            if (panel.mname)
                panel.mname->SetActive(false);
        };
        panel.RbShapedForm1->OnMouseMove = [&form, &panel](QObject *, Qt::KeyboardModifiers, int, int) {
            // Only the change from stopped to running reloads the direction, so a run of move
            // events does not repeat it.
            if (panel.mname && !panel.mname->Active()) {
                panel.mname->SetActive(true);
                form.LoadTickerDirection();
            }
        };
        panel.RbShapedForm1->OnMouseUp = [&form, &panel](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            // A plain click also ends in a mouse-up, but without a drag there is no new position
            // to store.
            if (panel.RbShapedForm1->DragActive())
                form.SaveWindowPosition();
        };
    }
    if (panel.mname)
        panel.mname->OnMouseMove = [&panel](QObject *, Qt::KeyboardModifiers, int, int) { panel.mname->SetActive(false); };
}
