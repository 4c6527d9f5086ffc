// The mail component over a recording mail client, and over a recording xdg-email.
#include "fakes/FakeMailClient.h"
#include "fakes/TempDir.h"
#include "notes/Email.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {
// Every event of the component, in order: its name, or "error <code>" / "unavailable <text>".
std::vector<std::string> &recordEvents(TEmail &mail)
{
    // One static list serves every component, so the handlers capture no list and can still fire
    // late, when a hand-over ends after SendMail has returned. Each call empties it, so a second
    // component recorded in the same test would wipe and then share the first one's events.
    static std::vector<std::string> events;
    events.clear();
    // The handler keeps only the pointer to the name, which holds because every name passed is a
    // string literal and lives as long as the program.
    const auto note = [](const char *name) { return [name](TEmail &) { events.push_back(name); }; };
    mail.OnBeforeLogon = note("BeforeLogon");
    mail.OnAfterLogon = note("AfterLogon");
    mail.OnBeforeLogoff = note("BeforeLogoff");
    mail.OnAfterLogoff = note("AfterLogoff");
    mail.OnBeforeSendMail = note("BeforeSendMail");
    mail.OnAfterSendMail = note("AfterSendMail");
    mail.OnMapiError = [](TEmail &, int code) { events.push_back("error " + std::to_string(code)); };
    mail.OnMapiUnavailable = [](TEmail &, const std::string &text) { events.push_back("unavailable " + text); };
    return events;
}
// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST(Email, TruncAttachmentFN)
{
    // The limit is 12 characters. In the fifth case the 16 characters are cut to "..efghijklmn"
    // and the two dots then go, which leaves 10.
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
    // 256 is the shortest text that is over the limit, so exactly one character is dropped here.
    mail.SetText(std::string(256, 't'));
    EXPECT_EQ(mail.Text().size(), 255u);
    // The long text is not held to 255 characters, and setting it empties the short text stored
    // just before.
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
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before SendMail looks for it.
    std::ofstream(dir.file("a.kiv")) << "a";
    FakeMailClient client;
    TEmail mail(client);
    const auto &events = recordEvents(mail);
    // One file exists and one does not: a single missing attachment stops the whole message, not
    // just that file.
    mail.Attachment = {dir.file("a.kiv"), dir.file("gone.kiv")};
    EXPECT_EQ(mail.SendMail(), MAPI_E_ATTACHMENT_NOT_FOUND);
    EXPECT_TRUE(client.sent.empty());
    // The attachments are checked only after the logon, and the error still leads through a
    // logoff, so the same component can send again below.
    EXPECT_EQ(events, (std::vector<std::string> {"BeforeLogon", "AfterLogon", "error 11", "BeforeLogoff", "AfterLogoff"}));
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
    // A missing client is an exception, not a result code; only the query MapiAvail answers
    // without throwing.
    EXPECT_THROW(mail.SendMail(), EMapiUnavailable);
    mail.Clear(); // needs no client
}

TEST(Email, AFailedLogonIsTriedOnceMoreAndReported)
{
    FakeMailClient client;
    client.logonResult = MAPI_E_LOGIN_FAILURE;
    TEmail mail(client);
    const auto &events = recordEvents(mail);
    EXPECT_EQ(mail.Logon(), MAPI_E_LOGIN_FAILURE);
    // The second try is silent: two logons at the client, but one BeforeLogon and one error among
    // the events.
    EXPECT_EQ(client.logons, 2);
    EXPECT_EQ(events, (std::vector<std::string> {"BeforeLogon", "error 3"}));
    EXPECT_EQ(mail.SendMail(), MAPI_E_LOGIN_FAILURE);
    EXPECT_TRUE(client.sent.empty());
    // SendMail logs on by itself, since the first logon failed. The list goes from two events to
    // five: BeforeLogon and the logon's error, then the error once more for the send.
    EXPECT_EQ(events, (std::vector<std::string> {"BeforeLogon", "error 3", "BeforeLogon", "error 3", "error 3"}));
}

// Recipients, copies and blind copies reach xdg-email behind their options, each line as the
// message takes it; a long attachment name reaches it as a copy under the short name.
TEST(Email, RecipientsAndAShortenedAttachmentReachARecordingXdgEmail)
{
    TempDir dir, copies;
    const std::string script = dir.file("xdg-email");
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir.file("args") << "'\n";
    QFile::setPermissions(QString::fromStdString(script), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::string original = dir.file("Lecture of week three.kiv");
    std::ofstream(original) << "lecture";

    XdgEmailClient client(script);
    TEmail mail(client);
    mail.AttachmentCopies = copies.path();
    const auto &events = recordEvents(mail);
    // Two of the five lines name nobody. Neither becomes a --to option, only one error 14 is
    // expected for them, and the message still goes to the other three.
    mail.Recipient = {"bob@example.org", "", "Jane Doe [jane@example.org]", "-dash@example.org", " "};
    mail.CC = {"carol@example.org"};
    mail.Bcc = {"[dave@example.org]"};
    mail.SetSubject("Lecture: week three");
    mail.Attachment = {original};
    ASSERT_EQ(mail.SendMail(), SUCCESS_SUCCESS);
    // AfterSendMail is not in the list yet: the script's end is noticed only when the event loop
    // runs, in the wait below. Reading the arguments before that could find them missing or
    // incomplete.
    EXPECT_EQ(events, (std::vector<std::string> {"BeforeLogon", "AfterLogon", "error 14", "BeforeSendMail", "BeforeLogoff",
                                                 "AfterLogoff"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.back() == "AfterSendMail"; }, 30000));

    std::vector<std::string> args;
    std::istringstream lines(readAll(dir.file("args")));
    for (std::string line; std::getline(lines, line);)
        args.push_back(line);
    // One for --utf8, six for three recipients, and two each for the copy, the blind copy, the
    // subject and the attachment make 15. The last is the path of the copy, checked on its own
    // below.
    ASSERT_EQ(args.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.end() - 1),
              (std::vector<std::string> {"--utf8", "--to", "bob@example.org", "--to", "Jane Doe jane@example.org", "--to",
                                         "-dash@example.org", "--cc", "carol@example.org", "--bcc", "dave@example.org",
                                         "--subject", "Lecture: week three", "--attach"}));
    const std::filesystem::path attached = args.back();
    // The dot is the 22nd character of the original name, so the 8 characters before it, "ek
    // three", and the extension remain.
    EXPECT_EQ(attached.filename(), "ek three.kiv");
    EXPECT_EQ(attached.string().rfind(copies.path() + "/", 0), 0u);
    EXPECT_EQ(readAll(attached), "lecture");
    // The folder two levels above the copy must be open to its owner alone, with no rights for
    // group or others.
    EXPECT_EQ(std::filesystem::status(attached.parent_path().parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(mail.Recipient[2], "Jane Doe [jane@example.org]"); // the list keeps the line as typed

    // Without shortening the file itself is attached.
    mail.TruncAttFN = false;
    ASSERT_EQ(mail.SendMail(), SUCCESS_SUCCESS);
    // The first send left seven events, the last of them AfterSendMail; the size check makes sure
    // that the one seen here belongs to the second send.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.back() == "AfterSendMail" && events.size() > 7; }, 30000));
    EXPECT_EQ(readAll(dir.file("args")).substr(readAll(dir.file("args")).rfind("--attach\n")), "--attach\n" + original + "\n");
}

TEST(Email, CheckRecipientTakesALineAsTheMessageWould)
{
    FakeMailClient client;
    TEmail mail(client);
    const auto &events = recordEvents(mail);
    const struct {
        const char *name, *resolved;
        int code;
    } cases[] = {{"bob@example.org", "bob@example.org", SUCCESS_SUCCESS},
                 {"Jane [jane@example.org]", "Jane [jane@example.org]", SUCCESS_SUCCESS},
                 {"-dash@example.org", "-dash@example.org", SUCCESS_SUCCESS},
                 {"[]", "", MAPI_E_UNKNOWN_RECIPIENT},
                 {"  ", "", MAPI_E_UNKNOWN_RECIPIENT}};
    for (const auto &c : cases) {
        // The old value shows that a line naming nobody empties the result rather than leaving it
        // alone. A good line keeps its brackets here, though they are dropped in the arguments for
        // xdg-email.
        std::string resolved = "old";
        EXPECT_EQ(mail.CheckRecipient(c.name, resolved), c.code) << c.name;
        EXPECT_EQ(resolved, c.resolved) << c.name;
    }
    EXPECT_EQ(std::count(events.begin(), events.end(), "error 14"), 2);
}

// The hand-over's end comes later: a failure as OnMapiError, a missing client with its message,
// and nothing at all once the component is gone.
TEST(Email, TheHandOversEndFiresItsEvent)
{
    FakeMailClient client;
    TEmail mail(client);
    const auto &events = recordEvents(mail);
    const struct {
        TMailHandOver end;
        const char *event;
    } cases[] = {{{SUCCESS_SUCCESS, false}, "AfterSendMail"},
                 {{MAPI_E_FAILURE, false}, "error 2"},
                 {{MAPI_E_FAILURE, true}, "unavailable No e-mail program is set up for xdg-email on this system"}};
    for (const auto &c : cases) {
        // Success here means only that the message was handed over; the same result comes back in
        // the two cases whose hand-over then fails.
        ASSERT_EQ(mail.SendMail(), SUCCESS_SUCCESS);
        EXPECT_EQ(events.back(), "AfterLogoff");
        client.EndHandOvers(c.end);
        // With the flag set, the same failure code gives the unavailable message instead of error
        // 2.
        EXPECT_EQ(events.back(), c.event);
    }
    {
        TEmail gone(client);
        ASSERT_EQ(gone.SendMail(), SUCCESS_SUCCESS);
    }
    // The component was destroyed with its hand-over still open. Nothing is compared afterwards:
    // the call just has to end that hand-over without reaching the component.
    client.EndHandOvers();
}

// What needs a mail store, an address book or a read receipt is refused, before anything is sent.
TEST(Email, WhatTheDesktopsMailHandOverCannotDoIsNotAvailable)
{
    FakeMailClient client;
    TEmail mail(client);
    std::string id;
    // The read receipt comes last because it leaves Acknowledge set on the shared component.
    const struct {
        std::function<void()> operation;
        const char *message;
    } cases[] = {
        {[&] { mail.SaveMail(); }, "Saving a message is not available through xdg-email"},
        {[&] { mail.ReadMail(); }, "Reading a message is not available through xdg-email"},
        {[&] { mail.DeleteMail(); }, "Deleting a message is not available through xdg-email"},
        {[&] { mail.GetNextMessageId(id); }, "Finding a message is not available through xdg-email"},
        {[&] { mail.CountUnread(); }, "Counting unread messages is not available through xdg-email"},
        {[&] { mail.Address(); }, "The address book is not available through xdg-email"},
        {[&] {
             mail.Acknowledge = true;
             mail.SendMail();
         },
         "Asking for a read receipt is not available through xdg-email"},
    };
    for (const auto &c : cases) {
        try {
            c.operation();
            // Reached only when the operation did not throw. It does not stop the loop, so the
            // remaining operations are still tried.
            ADD_FAILURE() << c.message;
        } catch (const EMapiNotSupported &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_TRUE(client.sent.empty());
}
