#pragma once
// Routines shared by the Pro controls: opening a link, looking for an installed font and making a
// free component name.
#include <QString>

class QWidget;

// Opens an http, https or mailto link (a bare "www." address as http) with the desktop's handler.
// Anything else (a file, a script or a program) is refused. True when the link was handed over.
bool OpenURL(const QString &address);
// The link OpenURL hands over for an address, or empty when it refuses it.
QString AllowedUrl(const QString &address);

bool FontInstalled(const QString &faceName);
bool FontTahomaInstalled();

// The first of base + "1", base + "2", ... that no object of the form carries as its name.
QString GetNewComponentName(const QWidget *form, const QString &baseName);
