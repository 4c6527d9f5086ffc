#pragma once
// The panel's mouse handling beside the holds: the pressed pictures of Save, Print and Off, the
// buttons' hints, Ctrl on Play, and the skin surface and ticker (a click puts the settings
// button's picture at rest, a double click stops the ticker, moving over the ticker holds it,
// moving over the surface starts it again; the end of a drag stores the window's position).
class TKIVForm;

void BindPanelMouse(TKIVForm &form);
