// The shell's folders and what it agrees to open.
#include "platform/Shell.h"
#include "fakes/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(Shell, FoldersAreCreatedOnlyWhenAskedAndTheTempPathEndsInASlash)
{
    const std::string music = Shell::FolderPath(Shell::CSIDL_MYMUSIC, false);
    ASSERT_FALSE(music.empty());
    QDir(QString::fromStdString(music)).removeRecursively();
    EXPECT_EQ(Shell::FolderPath(Shell::CSIDL_MYMUSIC, false), music);
    EXPECT_FALSE(QDir(QString::fromStdString(music)).exists());
    EXPECT_EQ(Shell::FolderPath(Shell::CSIDL_MYMUSIC, true), music);
    EXPECT_TRUE(QDir(QString::fromStdString(music)).exists());

    TempDir temp;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temp.path()));
    EXPECT_EQ(Shell::TempPath(), temp.path() + "/");
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}

TEST(Shell, AnExistingFileIsOpenedButAFolderIsNot)
{
    TempDir dir;
    const std::string page = dir.file("index.html");
    QFile f(QString::fromStdString(page));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    std::vector<std::string> opened;
    Shell::SetOpener([&](const std::string &t) { opened.push_back(t); return true; });
    EXPECT_TRUE(Shell::Open(page));
    EXPECT_FALSE(Shell::Open(dir.path()));
    Shell::SetOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{page});
}
