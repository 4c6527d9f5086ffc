// Sending the open document by e-mail: the user's file ends whole, partial forms go out as
// private copies with the same file name.
#include "fakes/FakeMailClient.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include "notes/LectureMailSender.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A two-section PCM document with notes, saved as "week 3.kiv".
struct MailHost : ILectureMailHost {
    explicit MailHost(const std::string &workFolder, const std::string &docsFolder, size_t audioBytes = 4000)
        : folder(workFolder + "/"), file(docsFolder + "/week 3.kiv")
    {
        cassette = fixture::audio(audioBytes) + fixture::header(fixture::pcmWord()) +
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

    // A purge keeps the copies of the run that is still going.
    LectureMailSender::PurgeCopies(copies.path() + "/quorvel-mail");
    EXPECT_EQ(fixture::read(audioCopy), sent);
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

namespace {

// Sets an environment variable for one test.
struct ScopedEnv {
    ScopedEnv(const char *name, const std::string &value) : name(name)
    {
        if (const char *old = std::getenv(name))
            before = old, had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { had ? ::setenv(name, before.c_str(), 1) : ::unsetenv(name); }
    const char *name;
    std::string before;
    bool had = false;
};

// Another run of the program: a process that sends the audio-only form into copyFolder and
// tells the copy's path, then ends or waits to be killed.
struct OtherRun {
    OtherRun(const std::string &work, const std::string &docs, const std::string &copyFolder, bool stays)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            MailHost host(work, docs);
            FakeMailClient client;
            TEmail mail(client);
            LectureMailSender sender(mail, host, copyFolder);
            const std::string path = sender.Send(smAudioOnly) == msSent ? sender.LastAttachment() : std::string();
            (void)!::write(fds[1], path.data(), path.size());
            ::close(fds[1]);
            if (stays)
                ::pause();
            ::_exit(0);
        }
        ::close(fds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            copy.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
        if (!stays)
            End(0);
    }
    ~OtherRun() { End(SIGKILL); }
    void End(int signal)
    {
        if (pid <= 0)
            return;
        if (signal)
            ::kill(pid, signal);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t pid = -1;
    std::string copy;
};

} // namespace

// The copies live on disk in the user's private cache folder, not in the memory-backed runtime
// folder; a send that does not fit says so, naming that folder, and leaves nothing behind.
TEST(LectureMailSender, CopiesGoToThePrivateCacheFolderAndASendThatDoesNotFitNamesIt)
{
    SmallDisk cache("3m");
    if (!cache.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    TempDir runtime, work, docs;
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path()), runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    const std::string folder = LectureMailSender::DefaultCopyFolder();
    EXPECT_EQ(folder, cache.path() + "/Quorvel/mail");

    MailHost small(work.path(), docs.path());
    FakeMailClient client;
    TEmail mail(client);
    ASSERT_EQ(LectureMailSender(mail, small, folder).Send(smTextOnly), msSent);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(client.sent.back().Attachments[0].rfind(folder + "/", 0), 0u);

    // Four megabytes of audio onto a disk of three.
    TempDir work2, docs2;
    MailHost large(work2.path(), docs2.path(), 4000000);
    LectureMailSender sender(mail, large, folder);
    EXPECT_EQ(sender.Send(smAudioOnly), msCopyFailed);
    ASSERT_EQ(large.errors.size(), 1u);
    // The folder, and what its disk answered in the system's words.
    EXPECT_EQ(large.errors[0].rfind("Low disk free space in the folder " + folder + ".\r\n", 0), 0u) << large.errors[0];
    EXPECT_NE(large.errors[0].find("There is not enough free space in " + folder + "/: "), std::string::npos) << large.errors[0];
    EXPECT_NE(large.errors[0].find("No space left on device.\r\nNo Lecture file was sent."), std::string::npos) << large.errors[0];
    EXPECT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(fixture::read(large.file), large.wholeFile());
    int copies = 0; // the text-only one alone
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        copies += entry.is_regular_file() && entry.path().filename() == "week 3.kiv";
    EXPECT_EQ(copies, 1);
}

// The purge at start removes what runs that have ended left, and keeps the copies of every run
// still going, whose mail program may not have read them yet.
TEST(LectureMailSender, PurgeRemovesOnlyTheCopiesOfRunsThatHaveEnded)
{
    TempDir work, docs, copies;
    const std::string folder = copies.path() + "/mail";
    OtherRun ended(work.path(), docs.path(), folder, false);
    OtherRun killed(work.path(), docs.path(), folder, true);
    ASSERT_FALSE(ended.copy.empty());
    ASSERT_FALSE(killed.copy.empty());
    ASSERT_NE(ended.copy, killed.copy);

    MailHost host(work.path(), docs.path());
    FakeMailClient client;
    TEmail mail(client);
    LectureMailSender sender(mail, host, folder);
    ASSERT_EQ(sender.Send(smAudioOnly), msSent);
    const std::string own = sender.LastAttachment();

    LectureMailSender::PurgeCopies(folder);
    EXPECT_FALSE(std::filesystem::exists(ended.copy));
    EXPECT_TRUE(std::filesystem::exists(killed.copy));
    EXPECT_TRUE(std::filesystem::exists(own));

    killed.End(SIGKILL);
    LectureMailSender::PurgeCopies(folder);
    EXPECT_FALSE(std::filesystem::exists(killed.copy));
    EXPECT_TRUE(std::filesystem::exists(own));
    // A later send of this run still finds its folder.
    ASSERT_EQ(sender.Send(smTextOnly), msSent);
    EXPECT_TRUE(std::filesystem::exists(sender.LastAttachment()));
}
