#pragma once
// The binary skin file: a 32-byte header, the skin definition tree as typed records, then tagged
// data blocks per window (background bitmap, mask, alpha layer, picture strip) whose positions are
// written back into the window records. The file is built in memory and replaces the old one only
// when complete; reading checks every count, position and size against the bytes of the file.
#include <QObject>

#include <cstdint>
#include <string>

class TMvSkinStruct;
class TMvSkinWindow;
class TMvPicContainer;
class TMvBackgroundLayer;
class QByteArray;

inline constexpr uint32_t MvTagBitmap = 0xFEFEFEF1;
inline constexpr uint32_t MvTagMask = 0xFEFEFEF3;
inline constexpr uint32_t MvTagAlpha = 0xFEFEFEF5;
inline constexpr uint32_t MvTagStrip = 0xFEFEFEFA;
// The largest skin file read.
inline constexpr int64_t MvMaxSkinFileBytes = int64_t(512) << 20;

extern const char MvSkinFileHeader[33];

class TMvSkinFile : public QObject {
public:
    explicit TMvSkinFile(QObject *owner = nullptr);

    std::string SkinFileName;
    std::string ExpectedAppName;
    bool WriteMaskBlock = false;
    bool WriteAlphaBlock = false;
    TMvPicContainer *OwnPicContainer;
    TMvBackgroundLayer *OwnLayer;

    void SetFileName(const std::string &name) { SkinFileName = name; }

    // Texts are 8-bit in the ANSI code page in the file and UTF-8 in the tree.
    // Each returns whether everything asked was read. A file that cannot be opened raises
    // EFOpenError; a damaged file reads as far as it is sound.
    bool LoadSkinStruct(TMvSkinStruct &tree);
    bool LoadSkinWin(TMvSkinStruct &tree, TMvSkinWindow &window);
    bool LoadSkinAll(TMvSkinStruct &tree);
    // Each validates the tree (names and values of at most 255 bytes) before anything is written
    // (EMvFormatError), builds the file in memory and replaces the old one atomically (EFCreateError
    // or EWriteError when that fails, the old file then untouched). Windows whose blocks are not
    // written anew keep their blocks, copied from the file the tree was read from or last saved to
    // (the tree's BlockFileName), or get no block (-1, 0). The tree's blocks then point into the
    // file written.
    void SaveSkinWin(TMvSkinStruct &tree, TMvSkinWindow &window);
    void SaveSkinAll(TMvSkinStruct &tree);
    // Header and tree only; the windows' addresses are kept as they are in memory.
    void SavePilot(TMvSkinStruct &tree);

    // The same on bytes in memory (the file operations' work).
    static bool ReadStructure(const QByteArray &bytes, TMvSkinStruct &tree, const std::string &expectedAppName);
    static bool ReadWindowData(const QByteArray &bytes, TMvSkinWindow &window);
    QByteArray BuildFile(TMvSkinStruct &tree, TMvSkinWindow *onlyWindow, bool blocks, const QByteArray &oldFile);

private:
    QByteArray readFile() const;
    QByteArray blockSource(const TMvSkinStruct &tree) const;
    void writeFile(const QByteArray &bytes) const;
};
