// The utility routines on files read from and written to disk: initialisation values, text loaded
// as lines, saves that replace a file only when complete, the shell's open and print, file names,
// and the delay that keeps handling events.
#include <gtest/gtest.h>

#include "dormant/xProcs.h"
#include "dormant/xProcsDesktopCanvas.h"
#include "dormant/xProcsStartUp.h"
#include "dormant/xProcsSystem.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {
std::string writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName().toStdString();
}
QByteArray readFile(const std::string &name)
{
    QFile f(QString::fromStdString(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(XProcsTextFiles, ProfileValues)
{
    QTemporaryDir dir;
    const std::string ini = writeFile(dir, "x.ini",
                                      "; comment\r\n[Other]\r\nKey=wrong\r\n[ Main ]\r\n  Name =  \"quoted, value\"  \r\n"
                                      "Plain= a b \r\nLong=" + QByteArray(300, 'v') + "\r\nSingle='x'\r\n");
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"Main", "Name", "quoted, value"}, {"MAIN", "name", "quoted, value"}, {"Main", "Plain", "a b"},
        {"Main", "Single", "x"},           {"Main", "Key", "default"},        {"Missing", "Name", "default"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(strProfile(ini, c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(strProfile(ini, "Main", "Long", ""), std::string(254, 'v')); // cut to the buffer
    EXPECT_EQ(strProfile(dir.filePath("none.ini").toStdString(), "Main", "Name", "d"), "d");
}

TEST(XProcsTextFiles, LoadAsLines)
{
    QTemporaryDir dir;
    EXPECT_EQ(strFileLoad(writeFile(dir, "a.txt", "one\ntwo\r\nthree")), "one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(strFileLoad(writeFile(dir, "e.txt", "")), "");
    EXPECT_THROW(strFileLoad(dir.filePath("missing.txt").toStdString()), EFOpenError);
    EXPECT_THROW(strFileLoad(dir.path().toStdString()), EFOpenError);
    // A file above the cap is refused from its size, before anything is read (a sparse file here).
    QFile big(dir.filePath("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kTextFileCap + 1));
    big.close();
    EXPECT_THROW(strFileLoad(big.fileName().toStdString()), EReadError);
}

TEST(XProcsTextFiles, SaveReplacesOnlyWhenComplete)
{
    QTemporaryDir dir;
    const std::string name = dir.filePath("s.txt").toStdString();
    const std::string bytes("a\nb\0c\r\n", 7);
    strFileSave(name, bytes);
    EXPECT_EQ(readFile(name), QByteArray(bytes.data(), 7)); // exactly the bytes, no line ends added
    strFileSave(name, "old copy");
    EXPECT_EQ(readFile(name), "old copy");

    // A save that cannot be written completely (the file-size limit stops the write) leaves the
    // old copy and no temporary file behind.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const std::string bigSource = writeFile(dir, "big.bin", QByteArray(100000, 'b'));
    const std::string copyTarget = writeFile(dir, "copy.bin", "old target");
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        strFileSave(name, std::string(100000, 'n'));
    } catch (const EWriteError &) {
        threw = true;
    }
    const bool copied = fileCopy(bigSource, copyTarget); // the same for a copy over an older file
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_FALSE(copied);
    EXPECT_EQ(readFile(name), "old copy");
    EXPECT_EQ(readFile(copyTarget), "old target");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"big.bin", "copy.bin", "s.txt"}));

    // Names that cannot take a file are refused before anything is written.
    EXPECT_THROW(strFileSave(dir.path().toStdString(), "x"), EFCreateError);
    EXPECT_THROW(strFileSave(dir.filePath("no/such/folder.txt").toStdString(), "x"), EFCreateError);
    EXPECT_THROW(strFileSave("", "x"), EFCreateError);
    EXPECT_EQ(readFile(name), "old copy");
}

TEST(XProcsTextFiles, ShellOpenPrintAndNames)
{
    std::vector<std::string> opened;
    Shell::SetOpener([&opened](const std::string &target) {
        opened.push_back(target);
        return true;
    });
    QTemporaryDir dir;
    const std::string text = writeFile(dir, "notes.txt", "hello\n");
    EXPECT_TRUE(fileShellOpen("https://example.org/a?b"));
    EXPECT_TRUE(fileShellOpen(text));
    EXPECT_FALSE(fileShellOpen("javascript:alert(1)"));
    EXPECT_FALSE(fileShellOpen("file:///etc/passwd; rm -rf ~"));
    EXPECT_FALSE(fileShellOpen(dir.filePath("missing.txt").toStdString()));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a?b", text}));
    Shell::SetOpener(nullptr);

    // Printing hands an existing file, as an absolute path, to the print program; nothing else.
    const std::string savedProgram = xPrintProgram();
    xPrintProgram() = "true";
    EXPECT_TRUE(fileShellPrint(text));
    EXPECT_FALSE(fileShellPrint(dir.filePath("missing.txt").toStdString()));
    EXPECT_FALSE(fileShellPrint("https://example.org/x.pdf"));
    xPrintProgram() = "quorvel-no-such-printer";
    EXPECT_FALSE(fileShellPrint(text));
    xPrintProgram() = savedProgram;

    EXPECT_EQ(fileLongName(text), "notes.txt");
    EXPECT_EQ(fileLongName("/no/such/File.Name"), "/no/such/File.Name");
    EXPECT_EQ(fileShortName(text), text);
    EXPECT_EQ(fileTypeName("/no/such/readme.txt"), "TXT File");
    EXPECT_NE(fileTypeName(text), "TXT File"); // an existing file gets its content type's name
    EXPECT_FALSE(fileTypeName(text).empty());
}

TEST(XProcsTextFiles, StartUpSeedsTheOneGeneratorOnce)
{
    xProcsStartUp();
    const std::mt19937 afterFirst = ProcessRandom();
    xProcsStartUp(); // counted only: the generator keeps its state
    EXPECT_TRUE(ProcessRandom() == afterFirst);
    (void)Random(100);
    EXPECT_FALSE(ProcessRandom() == afterFirst);
    xProcsShutDown();
    xProcsShutDown();
    EXPECT_EQ(xProcsStartCount(), 0);
}

TEST(XProcsTextFiles, DesktopCanvas)
{
    TDesktopCanvas desktop;
    if (desktop.Picture().isNull())
        GTEST_SKIP() << "this platform gives no picture of its screen";
    EXPECT_TRUE(desktop.Canvas().isActive());
    desktop.Canvas().fillRect(0, 0, 2, 2, Qt::red);
    EXPECT_EQ(desktop.Picture().toImage().pixelColor(1, 1), QColor(Qt::red));
}

TEST(XProcsTextFiles, DelayHandlesEvents)
{
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    sysDelay(0); // the first check comes before any event is handled
    EXPECT_FALSE(fired);
    QElapsedTimer clock;
    clock.start();
    sysDelay(60);
    EXPECT_GE(clock.elapsed(), 60);
    EXPECT_TRUE(fired);
    sysBeep(); // offscreen: no sound, no crash
    EXPECT_GE(sysColorDepth(), 1);
}
