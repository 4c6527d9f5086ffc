/*
 * Keeps each first press as a key code in a set until the matching release removes it.
 */
#include "OwnKeyPresses.h"

#include <QKeyEvent>

void OwnKeyPresses::Pressed(const QKeyEvent &event)
{
    if (!event.isAutoRepeat())
        FKeys.insert(event.key());
}

bool OwnKeyPresses::Released(const QKeyEvent &event)
{
    if (event.isAutoRepeat())
        return false;
    return FKeys.erase(event.key()) > 0;
}
