#pragma once
// The desktop's counterparts of the start-with-Windows value and the file-type association: an
// XDG autostart entry, and a MIME type for ".kiv" documents with a desktop entry that opens them.
// Everything goes under the user's own XDG folders.
#include <string>

namespace DesktopIntegration {
std::string AutostartFile();   // $XDG_CONFIG_HOME/autostart/quorvel.desktop
std::string MimePackageFile(); // $XDG_DATA_HOME/mime/packages/quorvel-kiv.xml
std::string DesktopFile();     // $XDG_DATA_HOME/applications/quorvel.desktop

// Writes or removes the autostart entry that starts executable; true on success.
bool SetAutostart(bool on, const std::string &executable);
// Writes the MIME type and the desktop entry (only when they changed); true on success.
bool RegisterDocumentType(const std::string &executable, const std::string &iconFile,
                          const std::string &description);
} // namespace DesktopIntegration
