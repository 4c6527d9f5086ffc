/*
 * Turns pointer events on the skin's five menu buttons into the popup that is due. Entering a
 * button records its index and starts the rest timer, leaving stops the timer, and a press goes
 * straight to the popup. PrepareButtonMenu later reads the recorded index to choose the menu and
 * its place. The two state functions condense the form into the plain values the menu rules take.
 */
#include "app/MenuButtons.h"

#include "KIVMainForm.h"
#include "app/MenuItemApply.h"
#include "recorder/Transport.h"
#include "skins/ProControls.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

TransportState MenuTransportState(const TKIVForm &form)
{
    TransportState t;
    t.playing = form.FPlaying;
    t.recording = form.FRecording;
    // Without a transport both paused flags keep their default, false.
    if (form.View.FTransport) {
        t.playPaused = form.View.FTransport->Player.PlayPaused;
        t.recordPaused = form.View.FTransport->Recorder.RecordPaused;
    }
    return t;
}

DocumentState MenuDocumentState(const TKIVForm &form)
{
    DocumentState d;
    d.cassetteIn = form.Doc().FCassetteIn;
    d.sectionCount = form.Doc().FSectionCount;
    d.hasAudio = form.Doc().FCassetteIn && form.Doc().FSectionCount > 0;
    d.hasText = !form.IsTextEmpty();
    d.vorbis = form.Doc().FCassTypeIsVorbis;
    d.currentSectionEmpty = form.Doc().FMessageStart == form.Doc().FMessageEnd;
    return d;
}

namespace {
TProImage *MenuButton(TKIVForm &form, int button)
{
    const TControlPanel &p = form.Panel;
    TProImage *buttons[] = {p.fileButton, p.editButton, p.optionsButton, p.helpButton, p.sendButton};
    return button >= 0 && button < 5 ? buttons[button] : nullptr;
}
} // namespace

void MenuButtonMouseEnter(TKIVForm &form, int button)
{
    // The window system reports the pointer entering again when a popup closes over the button.
    if (form.FMenus.FMenuClosedOnButton == button)
        return;
    form.FMenus.FActiveMenuButton = uint8_t(button);
    form.FMenus.MenuTimer->start();
    form.ShowButtonPicture(MenuButton(form, button), true);
}

void MenuButtonMouseLeave(TKIVForm &form, int button)
{
    form.FMenus.FMenuClosedOnButton = -1;
    form.FMenus.MenuTimer->stop();
    form.ShowButtonPicture(MenuButton(form, button), false);
}

void MenuButtonMouseDown(TKIVForm &form, int button)
{
    // Clear the mark before the call below, or MenuButtonMouseEnter would return early. With the
    // mark on 2 and File (0) still recorded, a press on 2 would then open File.
    form.FMenus.FMenuClosedOnButton = -1;
    if (form.FMenus.FActiveMenuButton != button)
        MenuButtonMouseEnter(form, button);
    form.PopupButtonMenu();
}

QMenu *PrepareButtonMenu(TKIVForm &form, QPoint &at)
{
    ApplyMenuItemStates(&form, MenuRules::FileMenu(MenuTransportState(form), MenuDocumentState(form)));
    const TMainMenus &m = form.FMenus;
    // A press can come before the rest time is over; a timer left running would still fire after
    // it.
    m.MenuTimer->stop();
    QMenu *menus[] = {m.FileMenu, m.EditMenu, m.OptionsMenu, m.HelpMenu, m.EMailMenu};
    // An index outside 0 to 4 falls back to File, which keeps the array access in bounds.
    const int index = m.FActiveMenuButton < 5 ? m.FActiveMenuButton : 0;
    if (index == 0)
        form.BuildRecentFilesMenu(m.FileMenu);
    // Under the button: its bottom-left corner on the screen.
    if (TProImage *button = MenuButton(form, index))
        at = button->mapToGlobal(QPoint(0, button->height()));
    else
        at = QCursor::pos();
    return menus[index];
}

QPoint SettingsMenuPoint(const TKIVForm &form)
{
    return form.Panel.moreButton ? form.Panel.moreButton->mapToGlobal(QPoint(0, 0)) : form.mapToGlobal(QPoint(0, 0));
}
