// Main-window methods whose components are not part of the program yet. Each one moves to its
// subsystem's folder when that subsystem lands, and this file shrinks to nothing.
#include "KIVMainForm.h"

// The formatting toolbar joins with its own work; until then nothing follows the caret.
void TKIVForm::SyncFormatToolbar() {}
