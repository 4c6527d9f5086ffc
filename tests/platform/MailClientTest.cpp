// The xdg-email client: started with an argument list, subject and paths unchanged; missing or
// reporting a missing tool means no mail client.
#include "fakes/TempDir.h"
#include "platform/MailClient.h"

#include <QFile>
#include <QFileDevice>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
// A stand-in for xdg-email that writes one argument a line and ends with the given code.
std::string writeScript(const TempDir &dir, int exitCode)
{
    const std::string path = dir.file("xdg-email");
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir.file("args")
                        << "'\nexit " << exitCode << "\n";
    QFile::setPermissions(QString::fromStdString(path),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST(MailClient, SubjectAndAttachmentPassAsSingleArgumentsWithoutAShell)
{
    TempDir dir;
    XdgEmailClient client(writeScript(dir, 0));
    ASSERT_TRUE(client.Available());
    EXPECT_EQ(client.Logon(), SUCCESS_SUCCESS);
    TMailMessage message;
    message.Subject = "Lecture: week 3.kiv; $(touch pwned) `x`";
    message.Attachments = {dir.file("week 3.kiv")};
    message.Cc = {"a@example.org"};
    message.To = {"b@example.org"};
    std::ofstream(message.Attachments[0]) << "x";
    EXPECT_EQ(client.Send(message), SUCCESS_SUCCESS);
    EXPECT_EQ(readAll(dir.file("args")), "--cc\na@example.org\n--subject\nLecture: week 3.kiv; $(touch pwned) `x`\n"
                                         "--attach\n" + dir.file("week 3.kiv") + "\nb@example.org\n");
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST(MailClient, ExitCodesMapToMapiCodes)
{
    TempDir dir;
    TMailMessage message;
    message.Subject = "s";
    EXPECT_EQ(XdgEmailClient(writeScript(dir, 4)).Send(message), MAPI_E_FAILURE);
    EXPECT_THROW(XdgEmailClient(writeScript(dir, 3)).Send(message), EMapiUnavailable);
}

TEST(MailClient, AMissingProgramIsUnavailable)
{
    TempDir dir;
    XdgEmailClient client(dir.file("no-such-xdg-email"));
    EXPECT_FALSE(client.Available());
    EXPECT_THROW(client.Send(TMailMessage {}), EMapiUnavailable);
    XdgEmailClient byName("quorvel-no-such-mail-program");
    EXPECT_FALSE(byName.Available());
    try {
        byName.Send(TMailMessage {});
        FAIL();
    } catch (const EMapiUnavailable &e) {
        EXPECT_STREQ(e.what(), "MAPI services are not available on this system");
    }
}
