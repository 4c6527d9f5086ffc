// Sending the open document by e-mail: the user's file ends whole, partial forms go out as
// private copies with the same file name.
#include "fakes/FakeMailClient.h"
#include "fakes/TempDir.h"
#include "notes/LectureMailSender.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

namespace {

// A two-section PCM document with notes, saved as "week 3.kiv".
struct MailHost : ILectureMailHost {
    explicit MailHost(const std::string &workFolder, const std::string &docsFolder)
        : folder(workFolder + "/"), file(docsFolder + "/week 3.kiv")
    {
        cassette = fixture::audio(4000) + fixture::header(fixture::pcmWord()) +
                   fixture::entry(1, 0, 1500, "1%a|2%b|1%First") + fixture::entry(2, 1500, 4000, "1%a|2%b|1%Second");
        fixture::write(WorkingFiles::Cassette(folder), cassette);
        parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        texts = {"Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "{\\rtf1 digest of week three}",
                 "{\\rtf1 notes of week three}"};
        for (size_t i = 0; i < 3; ++i)
            fixture::write(parts[i], texts[i]);
    }
    std::string CurrentFile() const override { return file; }
    bool SaveWhole() override
    {
        ++saves;
        if (writeDirectly) {
            fixture::write(file, wholeFile());
            return true;
        }
        return saveWorks && LectureContainer::Write(ContainerSource(), file, smFull, nullptr) == wrCopied;
    }
    TContainerSource ContainerSource() override
    {
        TContainerSource s;
        s.Cassette = WorkingFiles::Cassette(folder);
        s.FormatWord = fixture::pcmWord();
        s.TextParts = parts;
        return s;
    }
    void ShowError(const std::string &text) override { errors.push_back(text); }

    std::string wholeFile() const { return fixture::lecture(cassette, texts[0], texts[1], texts[2]); }

    std::string folder, file, cassette;
    std::array<std::string, 3> parts, texts;
    std::vector<std::string> errors;
    int saves = 0;
    bool saveWorks = true;
    bool writeDirectly = false; // for names too long for the writer's temporary file
};

} // namespace

TEST(LectureMailSender, CompleteThenAudioOnlyAttachTheWholeFileThenAPrivateAudioCopy)
{
    TempDir work, docs, copies, received;
    MailHost host(work.path(), docs.path());
    FakeMailClient client;
    client.copyFolder = received.path();
    TEmail mail(client);
    LectureMailSender sender(mail, host, copies.path() + "/quorvel-mail");

    ASSERT_EQ(sender.Send(smFull), msSent);
    ASSERT_EQ(sender.Send(smAudioOnly), msSent);
    ASSERT_EQ(client.sent.size(), 2u);
    for (const auto &message : client.sent) {
        EXPECT_EQ(message.Subject, "Lecture: week 3.kiv");
        ASSERT_EQ(message.Attachments.size(), 1u);
        EXPECT_TRUE(message.ShowDialog);
    }
    EXPECT_EQ(client.sent[0].Attachments[0], host.file);
    EXPECT_EQ(fixture::read(received.file("1/week 3.kiv")), host.wholeFile());

    // The audio-only attachment is a copy elsewhere with the same name: both sections, no text.
    const std::string audioCopy = client.sent[1].Attachments[0];
    EXPECT_NE(audioCopy, host.file);
    EXPECT_EQ(audioCopy.rfind(copies.path(), 0), 0u);
    EXPECT_EQ(std::filesystem::path(audioCopy).filename(), "week 3.kiv");
    const std::string sent = fixture::read(received.file("2/week 3.kiv"));
    EXPECT_EQ(fixture::lectureAudio(sent), host.cassette);
    bool found = false;
    const auto sections = fixture::pcmSections(fixture::lectureAudio(sent), found);
    EXPECT_TRUE(found);
    EXPECT_EQ(sections.size(), 2u);
    EXPECT_EQ(sent.find("week three"), std::string::npos);
    EXPECT_EQ(sent.find("Physics"), std::string::npos);
    // The copy stays for the client, which may read it after the send has returned.
    EXPECT_EQ(fixture::read(audioCopy), sent);

    // The user's file is whole and the message is cleared for the next send.
    EXPECT_EQ(fixture::read(host.file), host.wholeFile());
    EXPECT_TRUE(mail.Attachment.empty() && mail.Subject().empty());
    EXPECT_TRUE(host.errors.empty());

    LectureMailSender::PurgeCopies(copies.path() + "/quorvel-mail");
    EXPECT_FALSE(std::filesystem::exists(audioCopy));
}

TEST(LectureMailSender, TextOnlyCopyHoldsTheNotesAndNoAudio)
{
    TempDir work, docs, copies;
    MailHost host(work.path(), docs.path());
    FakeMailClient client;
    TEmail mail(client);
    LectureMailSender sender(mail, host, copies.path());
    ASSERT_EQ(sender.Send(smTextOnly), msSent);
    const std::string sent = fixture::read(sender.LastAttachment());
    EXPECT_NE(sent.find("notes of week three"), std::string::npos);
    EXPECT_EQ(sent.find(host.cassette.substr(0, 64)), std::string::npos);
    EXPECT_EQ(fixture::read(host.file), host.wholeFile());
}

TEST(LectureMailSender, NothingIsSavedOrSentWithoutAClientOrALogonOrASave)
{
    TempDir work, docs, copies;
    MailHost host(work.path(), docs.path());
    FakeMailClient client;
    TEmail mail(client);
    LectureMailSender sender(mail, host, copies.path());

    client.available = false;
    EXPECT_THROW(sender.Send(smAudioOnly), EMapiUnavailable);
    EXPECT_EQ(host.saves, 0);

    client.available = true;
    client.logonResult = MAPI_E_LOGIN_FAILURE;
    EXPECT_EQ(sender.Send(smAudioOnly), msLogonFailed);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Unable to logon to default mail client."});
    EXPECT_EQ(host.saves, 0);

    client.logonResult = SUCCESS_SUCCESS;
    host.saveWorks = false;
    EXPECT_EQ(sender.Send(smAudioOnly), msNotSaved);
    EXPECT_TRUE(client.sent.empty());
    EXPECT_FALSE(std::filesystem::exists(host.file));
}

TEST(LectureMailSender, ALongFileNameGivesASubjectOf255Characters)
{
    TempDir work, docs, copies;
    MailHost host(work.path(), docs.path());
    host.file = docs.file(std::string(247, 'n') + ".kiv"); // 251 characters: within a name's limit
    host.writeDirectly = true;
    FakeMailClient client;
    TEmail mail(client);
    LectureMailSender sender(mail, host, copies.path());
    ASSERT_EQ(sender.Send(smFull), msSent);
    EXPECT_EQ(client.sent[0].Subject, ("Lecture: " + std::string(247, 'n')).substr(0, 255));
    EXPECT_EQ(client.sent[0].Subject.size(), 255u);
}
