/*
 * Registers a skin's font file with Qt and remembers the outcome for each path, so that later
 * calls for the same path answer from memory.
 */
#include "skins/SkinFont.h"

#include <QFontDatabase>
#include <map>

#include "base/SysUtils.h"
#include "skins/SkinFiles.h"
#include "skins/SkinPictures.h"

bool InstallSkinFont(const std::string &programFolder, const std::string &skinName, const std::string &,
                     const std::string &fontFile)
{
    // A bare file name of the skin folder only.
    if (fontFile.empty() || fontFile.find('/') != std::string::npos || fontFile.find('\\') != std::string::npos ||
        fontFile == "." || fontFile == "..")
        return false;
    const std::string path = FindFileNoCase(SkinFolderOf(programFolder, skinName), fontFile);
    if (!IsRegularFile(path))
        return false;
    // Failures are kept too: addApplicationFont returns -1 for a file it cannot load, and the next
    // call then answers false without another try.
    static std::map<std::string, int> added;
    const auto known = added.find(path);
    if (known != added.end())
        return known->second >= 0;
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
    added[path] = id;
    return id >= 0;
}
