/*
 * Gathers small helpers for captions, shell folders and help keys; the two folder functions differ
 * only in the flag that has a missing folder created.
 */
#include "ShellUtils.h"

#include <QKeyEvent>

#include "platform/Shell.h"

// Doubled marks go too: "A&&B" gives "AB".
std::string StripAmpersands(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != '&')
            result += c;
    return result;
}

std::string GetShellFolderPath(int csidl) { return Shell::FolderPath(csidl, false); }

std::string GetSpecialFolderPath(int csidl) { return Shell::FolderPath(csidl, true); }

bool OpenHelpOnKey(const QKeyEvent *event, const std::string &programFolder)
{
    const bool help = event->key() == Qt::Key_F1 || event->key() == Qt::Key_F11 ||
                      (event->key() == Qt::Key_H && (event->modifiers() & Qt::AltModifier));
    // The path is joined without a separator, so programFolder must end in "/".
    if (help)
        Shell::Open(programFolder + "Help/index.html");
    return help;
}
