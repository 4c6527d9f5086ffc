/*
 * Maps image buttons to their picture files and finds those files on disk. SkinPictureFile turns a
 * control name and state into a file name from the table; SkinPictureFiles turns that name into a
 * path from its index. Index must run before Path can find a folder's files, and again when the
 * folder's contents change.
 */
#include "skins/SkinPictures.h"

#include <QDir>

namespace {

// Used both when indexing and when looking up, so that the two sides fold case alike.
std::string lowerCase(const std::string &name) { return QString::fromStdString(name).toLower().toStdString(); }

} // namespace

std::string SkinFolderOf(const std::string &programFolder, const std::string &skinName)
{
    return programFolder + "Skin/" + skinName + "/";
}

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid.
const std::vector<TSkinPicture> &SkinPictureTable()
{
    static const std::vector<TSkinPicture> table{
        {"norButton", "norM.bmp", "norA.bmp"},
        {"vorButton", "vorM.bmp", "vorA.bmp"},
        {"PauseButton", "PauseM.bmp", "PauseA.BMP"},
        {"playButton", "PlayM.bmp", "PlayA.BMP"},
        {"recButton", "RecM.bmp", "RecA.BMP"},
        {"stopButton", "StopM.bmp", "StopA.BMP"},
        {"moreButton", "MoreM.bmp", "MoreA.bmp"},
        {"rewSButton", "FastBackwardM.bmp", "FastBackwardA.bmp"},
        {"rewButton", "BackwardM.bmp", "BackwardA.bmp"},
        {"forwButton", "ForwardM.bmp", "ForwardA.bmp"},
        {"forwEButton", "FastForwardM.bmp", "FastForwardA.bmp"},
        {"exitButton", "OffM.bmp", "OffA.bmp"},
        {"VolPlusButton", "VolPlusM.bmp", "VolPlusA.bmp"},
        {"VolMinusButton", "VolMinusM.bmp", "VolMinusA.bmp"},
        {"delButton", "DelM.bmp", "DelA.bmp"},
        {"fileButton", "FileM.bmp", "FileA.bmp"},
        {"editButton", "EditM.bmp", "EditA.bmp"},
        {"optionsButton", "OptionsM.bmp", "OptionsA.bmp"},
        {"helpButton", "HelpM.bmp", "HelpA.bmp"},
        {"saveButton", "SaveM.bmp", "SaveA.bmp"},
        {"printButton", "PrintM.bmp", "PrintA.bmp"},
        {"sendButton", "SendM.bmp", "SendA.bmp"},
        {"boldButton", "SBoldM.bmp", "SBoldA.bmp"},
        {"italicButton", "SItalicM.bmp", "SItalicA.bmp"},
        {"underlineButton", "SUnderlineM.bmp", "SUnderlineA.bmp"},
        {"leftButton", "JLeftM.bmp", "JLeftA.bmp"},
        {"centerButton", "JCenterM.bmp", "JCenterA.bmp"},
        {"rightButton", "JRightM.bmp", "JRightA.bmp"},
    };
    return table;
}

std::string SkinPictureFile(const std::string &control, bool active)
{
    // The comparison is by text and respects case, so the control name must be spelled as in the
    // table.
    for (const TSkinPicture &p : SkinPictureTable())
        if (control == p.Control)
            return active ? p.Active : p.Normal;
    return {};
}

void SkinPictureFiles::Index(const std::string &folder)
{
    FFolder = folder;
    // Both containers are emptied, or names from the folder indexed before would still be found.
    FNames.clear();
    FExact.clear();
    const QDir dir(QString::fromStdString(folder));
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const std::string name = entry.toStdString();
        FExact.insert(name);
        // emplace keeps the first name listed when two differ only in case; the other is still
        // found by its exact spelling through FExact.
        FNames.emplace(lowerCase(name), name);
    }
}

// With only "pausea.bmp" on disk, asking for "PauseA.BMP" misses the exact set and finds it
// through the lower-case key. An empty name gives the folder itself.
std::string SkinPictureFiles::Path(const std::string &name) const
{
    // The file named exactly wins over others that differ only in case.
    if (name.empty() || FExact.count(name))
        return FFolder + name;
    const auto found = FNames.find(lowerCase(name));
    return FFolder + (found == FNames.end() ? name : found->second);
}
