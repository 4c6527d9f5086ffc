// The xdg-email client: started with an argument list, subject, recipients and paths unchanged;
// the window's thread never waits for the mail program, whose end comes through the event loop;
// missing or reporting a missing tool means no mail client.
#include "fakes/TempDir.h"
#include "platform/MailClient.h"

#include <QFile>
#include <QFileDevice>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace {
void makeExecutable(const std::string &path)
{
    QFile::setPermissions(QString::fromStdString(path),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
// A stand-in for xdg-email that writes one argument a line, waits until the file "gate" exists
// (at most about 10 s) and ends with the given code.
std::string writeScript(const TempDir &dir, int exitCode, bool gated = false)
{
    const std::string path = dir.file("xdg-email");
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir.file("args.part")
                        << "'\nmv '" << dir.file("args.part") << "' '" << dir.file("args") << "'\n"
                        << (gated ? "n=0; while [ ! -e '" + dir.file("gate") + "' ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n+1)); done\n" : "")
                        << "exit " << exitCode << "\n";
    makeExecutable(path);
    return path;
}
std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Hands the message over and lets the event loop run until the hand-over has ended.
std::optional<TMailHandOver> sendAndWait(MailClient &client, const TMailMessage &message)
{
    std::optional<TMailHandOver> ended;
    client.Send(message, [&](const TMailHandOver &result) { ended = result; });
    if (!QTest::qWaitFor([&] { return ended.has_value(); }, 30000))
        return std::nullopt;
    return ended;
}
} // namespace

TEST(MailClient, SubjectRecipientsAndAttachmentPassAsSingleArgumentsWithoutAShell)
{
    TempDir dir;
    XdgEmailClient client(writeScript(dir, 0));
    ASSERT_TRUE(client.Available());
    EXPECT_EQ(client.Logon(), SUCCESS_SUCCESS);
    TMailMessage message;
    message.Subject = "Lecture: week 3.kiv; $(touch pwned) `x`";
    message.Attachments = {dir.file("week 3.kiv")};
    message.Cc = {"a@example.org"};
    message.To = {"-b@example.org", "c@example.org"};
    message.Bcc = {"--d@example.org"};
    std::ofstream(message.Attachments[0]) << "x";
    const auto ended = sendAndWait(client, message);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->Code, SUCCESS_SUCCESS);
    EXPECT_FALSE(ended->ClientMissing);
    EXPECT_EQ(readAll(dir.file("args")), "--utf8\n--to\n-b@example.org\n--to\nc@example.org\n--cc\na@example.org\n"
                                         "--bcc\n--d@example.org\n--subject\nLecture: week 3.kiv; $(touch pwned) `x`\n"
                                         "--attach\n" + dir.file("week 3.kiv") + "\n");
    EXPECT_FALSE(QFile::exists("pwned"));
}

// The desktop's own xdg-email, with a hook that stands in for the mail client: recipients that
// begin with "-" or hold no "@" reach the client's mailto address, and so do values xdg-email
// would otherwise answer itself.
TEST(MailClient, TheDesktopsXdgEmailTakesEveryRecipient)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xdg-email")))
        GTEST_SKIP() << "needs xdg-email";
    TempDir dir;
    const std::string hook = dir.file("xdg-email-hook.sh");
    std::ofstream(hook) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << dir.file("mailto") << "'\n";
    makeExecutable(hook);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.path()) + ":" + path);
    TMailMessage message;
    message.To = {"-b@example.org", "Jane Doe"};
    message.Cc = {"-c@example.org"};
    message.Bcc = {"--help"};
    message.Subject = "week 3";
    message.Text = "--version";
    XdgEmailClient client("/usr/bin/xdg-email");
    const auto ended = sendAndWait(client, message);
    qputenv("PATH", path);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->Code, SUCCESS_SUCCESS);
    EXPECT_EQ(readAll(dir.file("mailto")),
              "mailto:?bcc=--help&body=--version&to=-b@example.org&to=Jane%20Doe&cc=-c@example.org&subject=week%203");
}

// While the mail program takes its time the event loop runs on (a timer keeps firing); its end
// and exit code come afterwards.
TEST(MailClient, TheHandOverReturnsAtOnceAndItsEndComesThroughTheEventLoop)
{
    const struct {
        int exitCode;
        int code;
        bool clientMissing;
    } cases[] = {{0, SUCCESS_SUCCESS, false}, {4, MAPI_E_FAILURE, false}, {3, MAPI_E_FAILURE, true}};
    for (const auto &c : cases) {
        TempDir dir;
        XdgEmailClient client(writeScript(dir, c.exitCode, true));
        std::optional<TMailHandOver> ended;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        TMailMessage message;
        message.Subject = "s";
        client.Send(message, [&](const TMailHandOver &result) { ended = result; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(dir.file("args"))); }, 30000));
        const int ticksWhileWaiting = ticks;
        QTest::qWait(50);
        EXPECT_FALSE(ended) << c.exitCode; // the mail program still waits for its gate
        EXPECT_GT(ticks, ticksWhileWaiting) << c.exitCode;
        std::ofstream(dir.file("gate")) << "";
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 30000)) << c.exitCode;
        EXPECT_EQ(ended->Code, c.code) << c.exitCode;
        EXPECT_EQ(ended->ClientMissing, c.clientMissing) << c.exitCode;
    }
}

TEST(MailClient, AMissingProgramIsUnavailable)
{
    TempDir dir;
    XdgEmailClient client(dir.file("no-such-xdg-email"));
    EXPECT_FALSE(client.Available());
    EXPECT_THROW(client.Send(TMailMessage {}, {}), EMapiUnavailable);
    XdgEmailClient byName("quorvel-no-such-mail-program");
    EXPECT_FALSE(byName.Available());
    try {
        byName.Send(TMailMessage {}, {});
        FAIL();
    } catch (const EMapiUnavailable &e) {
        EXPECT_STREQ(e.what(), "No e-mail program is set up for xdg-email on this system");
    }
    // A program that cannot be started at all tells so once the event loop runs.
    const std::string broken = dir.file("xdg-email");
    std::ofstream(broken) << "#!/no/such/interpreter\n";
    makeExecutable(broken);
    XdgEmailClient unstartable(broken);
    const auto ended = sendAndWait(unstartable, TMailMessage {});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->ClientMissing);
}
