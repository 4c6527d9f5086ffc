#pragma once
// The skin's menu buttons (File, Edit, Options, Help, E-mail) and the settings button: the
// pictures and the rest timer while the pointer is over one, the menu that is due with its place
// under the button, and the recorder's state the menus' enabling rules read. The window's menu
// handlers forward here.
#include <QPoint>

#include "app/MenuRules.h"

class QMenu;
class TKIVForm;

// What the menu rules (and the hold rules) read of the recorder, and of the document.
TransportState MenuTransportState(const TKIVForm &form);
DocumentState MenuDocumentState(const TKIVForm &form);

// button: 0 File, 1 Edit, 2 Options, 3 Help, 4 E-mail.
void MenuButtonMouseEnter(TKIVForm &form, int button);
void MenuButtonMouseLeave(TKIVForm &form, int button);
void MenuButtonMouseDown(TKIVForm &form, int button);
// Applies the enabling rules and returns the due button's menu with its place on the screen
// (under the button); PopupButtonMenu then runs it.
QMenu *PrepareButtonMenu(TKIVForm &form, QPoint &at);
// Where the settings menu opens for the keyboard: at the settings button, on the screen.
QPoint SettingsMenuPoint(const TKIVForm &form);
