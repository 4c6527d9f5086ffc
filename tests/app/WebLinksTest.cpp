// Links handed to the desktop: which are opened, how they are encoded, and the main window's
// link commands.
#include "FormFolders.h"
#include "app/MvBrowseWeb.h"
#include "app/SettingsChoice.h"
#include "fakes/TempDir.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Swaps the opener used by Shell for one that keeps the link texts and reports success, so no test
// starts a real program. The installed function holds a pointer to this object, so the object must
// stay where it was built; the destructor takes the function out before that pointer goes stale.
struct RecordingOpener {
    std::vector<std::string> opened;
    RecordingOpener()
    {
        Shell::SetOpener([this](const std::string &t) {
            opened.push_back(t);
            return true;
        });
    }
    ~RecordingOpener() { Shell::SetOpener(nullptr); }
};

// Makes an empty file together with its folders. A failed assertion here ends this helper but not
// the calling test, which then runs on without the file.
void Touch(const std::string &path)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(WebLinks, BrowserProgramFromARegisteredCommandLine)
{
    // The program is cut out of the line without quotes or arguments and in lower case, even
    // behind leading blanks and a doubled quote. A line that names no .exe comes back whole, so
    // "firefox %u" keeps its argument.
    const std::pair<const char *, const char *> cases[] = {
        {R"("C:\P\Br.exe" -url "%1")", R"(c:\p\br.exe)"},
        {R"(  ""C:\Program Files\X.EXE" %1)", R"(c:\program files\x.exe)"},
        {R"(C:\Br.exe -nohome)", R"(c:\br.exe)"},
        {"firefox %u", "firefox %u"},
        {"", ""},
    };
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(TMvBrowseWeb::BrowserFromCommandLine(line), expected) << line;
}

TEST(WebLinks, OnlyWebAndMailLinksAndTheOwnHelpPageAreOpened)
{
    TempDir dir;
    const std::string help = dir.file("My Prögram/Help/index.html");
    Touch(help);
    const std::string script = dir.file("run.sh");
    Touch(script);
    RecordingOpener opener;
    const std::pair<std::string, bool> cases[] = {
        {"https://www.quorvel.org/", true},
        {"http://example.org/a b/ü?x=ä ö", true},
        {"MAILTO:someone@example.org", true},
        {"file://" + script, false},
        {script, false},
        {dir.file("My Prögram/Help/../Help/other.html"), false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"ftp://example.org/", false},
        {"x-scheme-handler:foo", false},
        {"http://", false},
        {help, true},
        {QUrl::fromLocalFile(QString::fromStdString(help)).toString().toStdString(), true},
    };
    for (const auto &[link, allowed] : cases) {
        TMvBrowseWeb web;
        web.SetHelpFile(help);
        web.SetUrl(link);
        opener.opened.clear();
        // Execute answers true for failure, hence the negation: an allowed link must give false
        // and one recorded call, a refused one true and none.
        EXPECT_EQ(web.Execute(), !allowed) << link;
        EXPECT_EQ(opener.opened.size(), allowed ? 1u : 0u) << link;
    }
    // An empty link opens nothing and is no failure.
    TMvBrowseWeb web;
    web.SetUrl("");
    opener.opened.clear();
    EXPECT_FALSE(web.Execute());
    EXPECT_TRUE(opener.opened.empty());
}

TEST(WebLinks, LinksWithBlanksAndNonAsciiBecomeValidEncodedUrls)
{
    RecordingOpener opener;
    TMvBrowseWeb web;
    web.SetUrl("https://www.quorvel.org/Vorlesung Übersicht/ä.html");
    EXPECT_FALSE(web.Execute());
    ASSERT_EQ(opener.opened.size(), 1u);
    // Blanks become %20 and other letters their UTF-8 bytes: Ü is C3 9C and so %C3%9C, ä is C3 A4
    // and so %C3%A4. The slashes stay as they are.
    EXPECT_EQ(opener.opened[0], "https://www.quorvel.org/Vorlesung%20%C3%9Cbersicht/%C3%A4.html");
    EXPECT_TRUE(QUrl(QString::fromStdString(opener.opened[0]), QUrl::StrictMode).isValid());

    // The help page beside a program folder with blanks and non-ASCII letters, found in any case.
    TempDir dir;
    const std::string folder = dir.file("Lecture Tools ü") + "/";
    Touch(folder + "help/Index.HTML");
    const std::string page = TMvBrowseWeb::HelpPage(folder);
    EXPECT_EQ(page, folder + "help/Index.HTML");
    const QString encoded = QString::fromStdString(TMvBrowseWeb::EncodedLink(page));
    EXPECT_TRUE(encoded.startsWith("file:///"));
    EXPECT_FALSE(encoded.contains(' '));
    // Decoding the link must lead back to the very same path, which shows that nothing was encoded
    // twice or lost.
    EXPECT_EQ(QUrl(encoded, QUrl::StrictMode).toLocalFile().toStdString(), page);
}

TEST(WebLinks, SupportMailCarriesTheSubjectWithTwoBlanksAtEachJoint)
{
    const std::string link = TMvBrowseWeb::SupportMailLink("Quorvel", "Version 4.5 (build: 45081016)");
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path().toStdString(), QuorvelSupportAddress);
    // FullyDecoded turns %20 back into blanks, so the two blanks at each joint can be compared as
    // the mail program would show them.
    EXPECT_EQ(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded).toStdString(),
              "Support request:  Quorvel  Version 4.5 (build: 45081016)");
    EXPECT_FALSE(link.find(' ') != std::string::npos);

    RecordingOpener opener;
    TMvBrowseWeb web;
    web.SetEmailSubject("Hallo Welt");
    EXPECT_FALSE(web.SendEMail());
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], std::string("mailto:") + QuorvelSupportAddress + "?subject=Hallo%20Welt");
}

TEST(WebLinks, TheTitleLinkFallsBackToTheHomePageForAnythingButWebAndMail)
{
    EXPECT_EQ(TMvBrowseWeb::TitleLink("https://uni.example/kurs"), "https://uni.example/kurs");
    EXPECT_EQ(TMvBrowseWeb::TitleLink("mailto:prof@uni.example"), "mailto:prof@uni.example");
    // Local paths, an empty text and schemes that carry script or data all end at the home page
    // instead of being passed on.
    for (const char *bad : {"", "file:///etc/passwd", "/usr/bin/xterm", "evil.desktop", "javascript:x", "data:,x"})
        EXPECT_EQ(TMvBrowseWeb::TitleLink(bad), QuorvelHomePage) << bad;
    // With no link of the user's the title image opens the home page, as Homepage does.
    EXPECT_EQ(TMvBrowseWeb::TitleLink(SettingsDefaults().UserURL), QuorvelHomePage);
}

// The main window's link commands where the desktop opens nothing (its opener, a stand-in for
// xdg-open on the search path, ends with "no method available"): each says so in a box with the
// command's caption, naming the link and what to install.
class WebLinkCommands : public WindowInTestFolders {};

TEST_F(WebLinkCommands, ALinkNothingOpenedIsToldInABox)
{
    TempDir bin;
    QFile script(QString::fromStdString(bin.file("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    // The script must be closed before it is run: its text may still be buffered, and Linux
    // refuses to execute a file that is open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A shared pointer runs its deleter even when it holds null, so the old PATH comes back
    // however the test ends, a failed ASSERT included. The value is saved here, before the next
    // line changes it.
    const std::shared_ptr<void> restorePath(nullptr, [saved = qgetenv("PATH")](void *) { qputenv("PATH", saved); });
    // The test's folder goes in front, so its xdg-open is found before an installed one, while the
    // script's shell and other tools remain reachable.
    qputenv("PATH", QByteArray::fromStdString(bin.path()) + ":" + qgetenv("PATH"));
    // The expected help text below contains this path, and the page has to exist, or the command
    // would not get as far as trying a browser.
    const std::string help = TMvBrowseWeb::HelpPage(form->FProgramFolder);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(help))) << help;
    struct Case {
        const char *caption;
        void (TKIVForm::*command)();
        std::string text;
    };
    const Case cases[] = {
        {"Help", &TKIVForm::Help1Click,
         "Cannot show the help page \"" + help + "\": no web browser opened it (\"xdg-open\" failed).\n"
         "Install a web browser, or make one the desktop's default, to read the help."},
        {"Visit Program Homepage", &TKIVForm::Homepage1Click,
         "Cannot open \"https://www.quorvel.org/\": no web browser opened it (\"xdg-open\" failed).\n"
         "Install a web browser, or make one the desktop's default, to visit the page."},
        {"Contact Technical Support", &TKIVForm::Support1Click,
         "Cannot write to support@quorvel.org: no mail program opened a message (\"xdg-open\" failed).\n"
         "Install a mail program, or write to support@quorvel.org from another one."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        boxes->shown.clear();
        (form.get()->*c.command)();
        // The box may come after the command has returned, so events are run until it appears, for
        // up to 30 seconds. The list was emptied before the command, so a box from the case before
        // cannot satisfy the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes->shown.empty(); }, 30000)) << "no box";
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].caption, c.caption);
        EXPECT_EQ(boxes->shown[0].text.toStdString(), c.text);
        EXPECT_EQ(boxes->shown[0].type, TMsgDlgType::mtWarning);
    }
}
