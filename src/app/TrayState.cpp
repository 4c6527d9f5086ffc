/*
 * Tests the pointer first, since it is null until first use.
 */
#include "app/TrayState.h"

#include "app/TrayIconEx.h"

bool TTrayState::Available() const { return SysTrayIcon && SysTrayIcon->IconVisible() && TTrayIconEx::Available(); }
