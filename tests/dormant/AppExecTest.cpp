// The process-launch component: folder and command-line rules, error texts, and a real program
// started with arguments holding blanks, quotes and shell characters, none of them interpreted.
#include <gtest/gtest.h>

#include "dormant/AppExec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

TEST(AppExec, FolderAndCommandLineRules)
{
    TAppExec exec;
    const struct {
        const char *in, *out;
    } paths[] = {{"C:\\x\\", "C:\\x"}, {"C:\\", "C:\\"}, {"\\", "\\"}, {"/tmp/x/", "/tmp/x"}, {"/", "/"}};
    for (const auto &p : paths) {
        exec.SetExePath(p.in);
        EXPECT_EQ(exec.ExePath(), p.out) << p.in;
    }
    exec.ExeName = "name";
    EXPECT_EQ(exec.CommandLine(), "name");
    exec.ExeParams = {"p1", "p2"};
    EXPECT_EQ(exec.CommandLine(), "name p1 p2");
    EXPECT_EQ(exec.ErrNo(), -1);
    EXPECT_EQ(exec.GetErrorString(), "No execution");
    exec.SetWindowState(wsMaximized);
    EXPECT_EQ(exec.ShowCommand(), 3);
    EXPECT_TRUE(exec.ChangeDir);
}

TEST(AppExec, MissingProgramsAndOverlongLinesRaise)
{
    TAppExec exec;
    exec.ExeName = "/no/such/folder/program";
    EXPECT_THROW(exec.Execute(), EAppExecWinExec);
    EXPECT_EQ(exec.ErrNo(), 3);
    exec.ExeName = "quorvel-no-such-program-anywhere";
    try {
        exec.Execute();
        FAIL();
    } catch (const EAppExecWinExec &e) {
        EXPECT_EQ(std::string(e.what()).rfind("File was not found", 0), 0u);
    }
    EXPECT_EQ(exec.ErrNo(), 2);
    exec.ExeName = "true";
    exec.ExeParams = {std::string(600, 'a')};
    EXPECT_THROW(exec.Execute(), EAppExec);
    EXPECT_EQ(exec.ErrNo(), 2); // unchanged
    exec.Clear();
    EXPECT_EQ(exec.GetErrorString(), "No execution");
    EXPECT_TRUE(exec.ExeParams.empty());
    exec.SetExePath("/no/such/folder");
    exec.ExeName = "true";
    EXPECT_THROW(exec.Execute(), EAppExecChDir);
    TAppExec codes;
    EXPECT_EQ(codes.GetErrorString(), "No execution");
}

TEST(AppExec, StartsARealProgramWithBlanksAndQuotesWithoutAShell)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    TAppExec exec;
    exec.ExeName = "touch";
    // Quoted parameters keep their blanks; shell characters stay literal characters.
    exec.ExeParams = {"\"a file with blanks.txt\"", "\"it's; $(echo x) `y` | z\"", "plain"};
    exec.SetExePath(dir.path().toStdString() + "/");
    exec.Wait = true;
    exec.Execute();
    EXPECT_EQ(exec.ErrNo(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("a file with blanks.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("it's; $(echo x) `y` | z")));
    EXPECT_TRUE(QFile::exists(dir.filePath("plain")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir::currentPath(), before); // the folder was the program's, not ours

    // Without waiting the program is started detached.
    TAppExec detached;
    detached.ExeName = "touch";
    detached.ExeParams = {"\"" + dir.filePath("later file").toStdString() + "\""};
    detached.ChangeDir = false;
    detached.Execute();
    EXPECT_EQ(detached.ErrNo(), -1);
    for (int i = 0; i < 200 && !QFile::exists(dir.filePath("later file")); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(dir.filePath("later file")));
}
