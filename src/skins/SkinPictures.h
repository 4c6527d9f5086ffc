#pragma once
// The pictures of the skinned controls. One table names, for every image button, its picture at
// rest and when active; the skin loader and the transport both take the file names from it. The
// files of a skin folder are found without regard to case (skin definitions mix cases); the
// folder is listed once per skin load and every later lookup is answered from that index.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The folder of a skin set: <program folder>Skin/<name>/.
std::string SkinFolderOf(const std::string &programFolder, const std::string &skinName);

struct TSkinPicture {
    const char *Control; // the object name of the image button
    const char *Normal;  // its picture at rest
    const char *Active;  // its picture while running, pressed or chosen
};
const std::vector<TSkinPicture> &SkinPictureTable();
// The picture file of a control in a state; empty for a control without pictures.
std::string SkinPictureFile(const std::string &control, bool active);

class SkinPictureFiles {
public:
    // Lists folder (ending in "/") once; later lookups use the list.
    void Index(const std::string &folder);
    const std::string &Folder() const { return FFolder; }
    // The path of the folder's file named name without regard to case; folder + name (which does
    // not exist) when there is none.
    std::string Path(const std::string &name) const;
    // The path of a control's picture in a state.
    std::string PicturePath(const std::string &control, bool active) const
    {
        return Path(SkinPictureFile(control, active));
    }

private:
    std::string FFolder;
    std::unordered_set<std::string> FExact;               // the names on disk
    std::unordered_map<std::string, std::string> FNames; // lower-case name -> a name on disk
};
