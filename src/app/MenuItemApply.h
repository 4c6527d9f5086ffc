#pragma once
// Applies menu rules to the window's actions, found by their object names below `root`.
#include "app/MenuRules.h"

class QObject;

// Returns how many of the named items were found.
int ApplyMenuItemStates(QObject *root, const MenuItemStates &items);
