/*
 * Checks for enough free disk space, from the remembered figure where that suffices.
 */
#include "recorder/FreeSpaceWatch.h"

bool FreeSpaceWatch::Enough(int64_t stored, int64_t held, int64_t minBytes, int64_t refreshBytes)
{
    if (FLooked && stored >= FStoredAt && stored - FStoredAt < refreshBytes) {
        if (FFree < 0)
            return true; // not known at the last look either
        // With FFree 100, 30 stored since and 20 held, a minBytes up to 50 passes.
        if (FFree - (stored - FStoredAt) - held >= minBytes)
            return true;
    }
    FFree = FQuery();
    FStoredAt = stored;
    FNeeded = held + minBytes;
    FLooked = true;
    ++FQueries;
    return FFree < 0 || FFree - held >= minBytes;
}
