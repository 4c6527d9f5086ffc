#include "skins/SkinPictures.h"

#include "base/SysUtils.h"
#include "fakes/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

void touch(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

// Every control of the table finds both of its pictures in the skin that comes with the program.
TEST(SkinPictures, EveryTableEntryHasBothPicturesInTheDefaultSkin)
{
    SkinPictureFiles files;
    files.Index(SkinFolderOf(std::string(QUORVEL_BIN_DIR) + "/", "Default"));
    ASSERT_EQ(SkinPictureTable().size(), 28u);
    for (const TSkinPicture &p : SkinPictureTable()) {
        EXPECT_TRUE(FileExists(files.PicturePath(p.Control, false))) << p.Control;
        EXPECT_TRUE(FileExists(files.PicturePath(p.Control, true))) << p.Control;
    }
    EXPECT_EQ(SkinPictureFile("playButton", true), "PlayA.BMP");
    EXPECT_EQ(SkinPictureFile("vorButton", false), "vorM.bmp");
    EXPECT_EQ(SkinPictureFile("Count", false), "") << "a control without pictures";
}

// Names are found without regard to case, from the list made when the folder was indexed.
TEST(SkinPictures, LookupsIgnoreCaseAndUseTheIndexMadeAtLoad)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    touch(folder + "playa.bmp");
    touch(folder + "Stopm.BMP");
    touch(folder + "StopM.bmp");
    SkinPictureFiles files;
    files.Index(folder);
    EXPECT_EQ(files.Folder(), folder);
    EXPECT_EQ(files.PicturePath("playButton", true), folder + "playa.bmp");
    EXPECT_EQ(files.Path("STOPM.BMP").substr(0, folder.size() + 4), folder + "Stop");
    EXPECT_EQ(files.Path("StopM.bmp"), folder + "StopM.bmp") << "the exact name wins";
    EXPECT_EQ(files.Path("RecM.bmp"), folder + "RecM.bmp") << "a missing file keeps its name";
    // A file added after the load is not seen until the next load lists the folder again.
    touch(folder + "recm.BMP");
    EXPECT_EQ(files.Path("RecM.bmp"), folder + "RecM.bmp");
    files.Index(folder);
    EXPECT_EQ(files.Path("RecM.bmp"), folder + "recm.BMP");
}
