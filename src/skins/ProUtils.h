#pragma once
// Routines shared by the Pro controls: opening a link, looking for an installed font and making a
// free component name.
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// Opens an http, https or mailto link (a bare "www." address as http) with the desktop's handler.
// Anything else (a file, a script or a program) is refused. True when the link was handed over.
bool OpenURL(const QString &address);
// The link OpenURL hands over for an address, or empty when it refuses it.
QString AllowedUrl(const QString &address);

// A millisecond counter that wraps round after 2^32 ms, as the system's tick count does.
uint32_t TickCount();
// Waits while handling the program's events until the counter has advanced by the given time,
// or has wrapped round (then it returns at once rather than wait for another 49 days).
void Delay(uint32_t milliseconds, const std::function<uint32_t()> &tickCount = TickCount);

bool FontInstalled(const QString &faceName);
bool FontTahomaInstalled();

// The first of base + "1", base + "2", ... that no object of the form carries as its name.
QString GetNewComponentName(const QWidget *form, const QString &baseName);
