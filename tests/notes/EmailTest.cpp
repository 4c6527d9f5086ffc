// The mail component over a recording mail client.
#include "fakes/FakeMailClient.h"
#include "fakes/TempDir.h"
#include "notes/Email.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(Email, TruncAttachmentFN)
{
    const struct {
        const char *name, *expected;
    } cases[] = {
        {"week3.kiv", "week3.kiv"},
        {"abcdefgh.kiv", "abcdefgh.kiv"},              // 12 characters are kept
        {"abcdefghijklmnopq.ext", "jklmnopq.ext"},     // first dot 18th: the 8 before it and the extension
        {"abcdef.ghijklmno", "ef.ghijklmno"},          // first dot 7th: the last 12
        {"abcd..efghijklmn", "efghijklmn"},            // leading dots of the result go
        {"abcdefghijklmnop", "efghijklmnop"},          // no dot: the last 12
    };
    for (const auto &c : cases)
        EXPECT_EQ(TEmail::TruncAttachmentFN(c.name), c.expected) << c.name;
}

TEST(Email, ClearEmptiesTheMessageAndSubjectAndTextAreShortStrings)
{
    FakeMailClient client;
    TEmail mail(client);
    mail.Recipient = {"a@example.org"};
    mail.CC = {"b"};
    mail.Bcc = {"c"};
    mail.Attachment = {"/x"};
    mail.Acknowledge = true;
    mail.SetSubject(std::string(300, 's'));
    EXPECT_EQ(mail.Subject().size(), 255u);
    mail.SetText(std::string(256, 't'));
    EXPECT_EQ(mail.Text().size(), 255u);
    EXPECT_EQ(mail.SetLongText(std::string(1000, 'l')), 1000u);
    EXPECT_TRUE(mail.Text().empty());
    mail.Clear();
    EXPECT_TRUE(mail.Recipient.empty() && mail.CC.empty() && mail.Bcc.empty() && mail.Attachment.empty());
    EXPECT_TRUE(mail.Subject().empty() && mail.Text().empty() && mail.GetLongText().empty());
    EXPECT_FALSE(mail.Acknowledge);
    EXPECT_STREQ(TEmail::Version(), "2.09.02");
}

TEST(Email, AMissingAttachmentGives11AndSendsNothing)
{
    TempDir dir;
    std::ofstream(dir.file("a.kiv")) << "a";
    FakeMailClient client;
    TEmail mail(client);
    mail.Attachment = {dir.file("a.kiv"), dir.file("gone.kiv")};
    EXPECT_EQ(mail.SendMail(), MAPI_E_ATTACHMENT_NOT_FOUND);
    EXPECT_TRUE(client.sent.empty());
    mail.Attachment = {dir.file("a.kiv")};
    mail.SetSubject("Lecture: a.kiv");
    EXPECT_EQ(mail.SendMail(), SUCCESS_SUCCESS);
    ASSERT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(client.sent[0].Attachments, std::vector<std::string>{dir.file("a.kiv")});
    EXPECT_EQ(client.sent[0].Subject, "Lecture: a.kiv");
    EXPECT_TRUE(client.sent[0].ShowDialog); // no recipients: the user completes it in the client
}

TEST(Email, NoMailClientRaisesOnLogonAndSend)
{
    FakeMailClient client;
    client.available = false;
    TEmail mail(client);
    EXPECT_FALSE(mail.MapiAvail());
    EXPECT_THROW(mail.Logon(), EMapiUnavailable);
    EXPECT_THROW(mail.SendMail(), EMapiUnavailable);
    mail.Clear(); // needs no client
}

TEST(Email, AFailedLogonIsTriedOnceMoreAndReported)
{
    FakeMailClient client;
    client.logonResult = MAPI_E_LOGIN_FAILURE;
    TEmail mail(client);
    EXPECT_EQ(mail.Logon(), MAPI_E_LOGIN_FAILURE);
    EXPECT_EQ(client.logons, 2);
    EXPECT_EQ(mail.SendMail(), MAPI_E_LOGIN_FAILURE);
    EXPECT_TRUE(client.sent.empty());
}
