// The fakes are header-only; this unit gives the fakes library something to build.
#include "FakeDisk.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
