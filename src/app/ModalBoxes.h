#pragma once
// The main window around its modal boxes: a window that stays on top would cover the box it
// opened, so with OnTop "ON" it leaves the topmost band while the box is open; and the shaped
// window is held still while a window opened from a press on it is open.
#include <functional>

class QWidget;
class TETPForm;
class TKIVForm;

// Puts a window into the topmost band or takes it out, without re-creating it.
void SetTopmostBand(QWidget &window, bool onTop);
// Runs a modal box: with OnTop "ON" the window leaves the topmost band while run shows the
// box and returns to it afterwards; the key that closes the box is not taken again by the window.
int RunModalBox(TKIVForm &form, const std::function<int()> &run);
// Runs the exact time positioner over the window: the window stays where it is while the
// positioner is open and is movable again a moment after it closed (MoveableTimer).
void RunPositioner(TKIVForm &form, TETPForm &positioner);
// The same for any window opened from a press on the panel (Ctrl+Play's Sections list).
void RunHoldingStill(TKIVForm &form, const std::function<void()> &run);
// True while a modal box or dialog, a menu, or a loop of the program's own that waits for the
// user (a box of the desktop's, not a widget of ours) is open: what it shows and acts on must
// not change under it.
bool ModalOrMenuOpen();
