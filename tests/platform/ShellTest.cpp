// The shell's folders and what it agrees to open.
#include "platform/Shell.h"
#include "fakes/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include <optional>

// The path comes back the same whether or not the folder exists; the second argument only decides
// whether a missing folder is made. Asking again after the folder is deleted shows both.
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
    // A null array means the variable was not set, an empty one that it was set to nothing, so the
    // restore below can tell the two apart.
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

TEST(Shell, MailLinksKeepAddressesSubjectAndBodyOnlyAndRunnableFilesAreRefused)
{
    TempDir dir;
    // Only the name speaks against the launcher: it gets no execute permission, and its ending is
    // in mixed case. All three files hold the same script text, so the page being opened shows
    // that content does not decide.
    const std::string script = dir.file("run.sh"), launcher = dir.file("Open Me.Desktop"), page = dir.file("page.html");
    for (const std::string &name : {script, launcher, page}) {
        QFile f(QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    QFile(QString::fromStdString(script)).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    std::vector<std::string> opened;
    Shell::SetOpener([&](const std::string &t) { opened.push_back(t); return true; });
    // Each pair is the link asked for and the link handed on. In the third, the scheme is put in
    // lower case, %61ttach counts as attach and is dropped, and cc moves up behind the question
    // mark; the %20 in the second stays encoded.
    const std::pair<std::string, std::string> mails[] = {
        {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
        {"mailto:a@example.org?subject=Hi%20there&attachment=file:///home/u/.ssh/id_rsa&body=x",
         "mailto:a@example.org?subject=Hi%20there&body=x"},
        {"MAILTO:a@example.org?%61ttach=/etc/passwd&cc=b@example.org", "mailto:a@example.org?cc=b@example.org"},
        {"mailto:a@example.org?ATTACH=x&to=c@example.org&bcc=d@example.org&x-attach=y",
         "mailto:a@example.org?to=c@example.org&bcc=d@example.org"},
    };
    for (const auto &[link, handed] : mails) {
        opened.clear();
        EXPECT_TRUE(Shell::Open(link)) << link;
        EXPECT_EQ(opened, std::vector<std::string>{handed}) << link;
    }
    opened.clear();
    EXPECT_FALSE(Shell::Open(script));
    EXPECT_FALSE(Shell::Open(launcher));
    EXPECT_TRUE(Shell::Open(page));
    Shell::SetOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{page});
}

// The desktop's opener (a stand-in for xdg-open on the search path) is watched to its end: the
// caller learns through the event loop whether anything opened the link, as xdg-open's exit code
// says (3 when the desktop has no program for it, 4 when the program failed). A refused target
// starts nothing and reports nothing.
TEST(Shell, TheOpenersEndSaysWhetherTheLinkWasOpened)
{
    TempDir dir;
    const QString opener = QString::fromStdString(dir.file("xdg-open"));
    // A shared_ptr runs its deleter even for a null pointer, so PATH is put back however the test
    // ends, also when an ASSERT returns early.
    const std::shared_ptr<void> restorePath(nullptr, [saved = qgetenv("PATH")](void *) { qputenv("PATH", saved); });
    qputenv("PATH", QByteArray::fromStdString(dir.path()) + ":" + qgetenv("PATH"));
    for (const auto &[code, opened] : {std::pair{0, true}, std::pair{3, false}, std::pair{4, false}}) {
        SCOPED_TRACE(code);
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(QString::fromStdString(dir.file("link")))
                         .arg(code)
                         .toUtf8());
        // The text must be written out before the start, and Linux refuses to run a file that is
        // still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        std::optional<bool> ended;
        // True here means only that the opener was started: codes 3 and 4 get it too, and their
        // failure arrives in the callback.
        EXPECT_TRUE(Shell::Open("https://example.org/a%20b", [&](bool result) { ended = result; }));
        EXPECT_FALSE(ended.has_value()) << "the end comes through the event loop";
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 30000));
        EXPECT_EQ(*ended, opened);
        QFile link(QString::fromStdString(dir.file("link")));
        ASSERT_TRUE(link.open(QIODevice::ReadOnly));
        EXPECT_EQ(link.readAll(), "https://example.org/a%20b");
    }
    bool reported = false;
    EXPECT_FALSE(Shell::Open("javascript:alert(1)", [&](bool) { reported = true; }));
    EXPECT_FALSE(reported);
}
