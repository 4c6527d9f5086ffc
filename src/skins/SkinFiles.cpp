/*
 * Finds skin files on disk without regard to case and holds the default window outline.
 * FindSkinSets lists the set files and uses FindFileNoCase to check each set's folder for its
 * background picture. IsRegularFile is the test behind both lookups.
 */
#include "skins/SkinFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

#include "base/SysUtils.h"
#include "skins/SkinPictures.h"

bool IsRegularFile(const std::string &path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes; a folder, a FIFO or a
    // failed stat does not.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FindFileNoCase(const std::string &folder, const std::string &name)
{
    const std::string exact = folder + name;
    // An exact hit saves listing the folder. An empty name gives back the folder itself.
    if (name.empty() || IsRegularFile(exact))
        return exact;
    const QDir dir(QString::fromStdString(folder));
    const QString wanted = QString::fromStdString(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0 && IsRegularFile(folder + entry.toStdString()))
            return folder + entry.toStdString();
    return exact;
}

std::vector<std::string> FindSkinSets(const std::string &programFolder)
{
    std::vector<std::string> names;
    const std::string skinFolder = programFolder + "Skin/";
    const QDir dir(QString::fromStdString(skinFolder));
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!entry.endsWith(QStringLiteral(".set"), Qt::CaseInsensitive))
            continue;
        // "Blue.set" gives "Blue"; a file called just ".set" leaves an empty name and is skipped.
        const std::string name = entry.left(entry.size() - 4).toStdString();
        if (name.empty())
            continue;
        if (IsRegularFile(FindFileNoCase(SkinFolderOf(programFolder, name), "KIVA.bmp")))
            names.push_back(name);
    }
    return names;
}

// The corners run down the left side, along the bottom, up the right side and back along the top.
const std::array<QPoint, DefaultOutlinePointCount> DefaultWindowOutline = {{
    {9, 0},     {9, 1},     {6, 1},     {6, 2},     {4, 2},     {4, 3},     {3, 3},     {3, 4},     {2, 4},
    {2, 6},     {1, 6},     {1, 9},     {0, 9},     {0, 451},   {1, 451},   {1, 454},   {2, 454},   {2, 456},
    {3, 456},   {3, 457},   {4, 457},   {4, 458},   {6, 458},   {6, 459},   {9, 459},   {9, 460},   {631, 460},
    {631, 459}, {634, 459}, {634, 458}, {636, 458}, {636, 457}, {637, 457}, {637, 456}, {638, 456}, {638, 454},
    {639, 454}, {639, 451}, {640, 451}, {640, 8},   {639, 8},   {638, 6},   {638, 6},   {638, 4},   {637, 4},
    {637, 3},   {636, 3},   {636, 2},   {634, 2},   {634, 1},   {631, 1},   {631, 0},   {9, 0},
}};
