// Main-window methods whose components are not part of the program yet. Each one moves to its
// subsystem's folder when that subsystem lands, and this file shrinks to nothing.
#include "KIVMainForm.h"
