// Two sessions (other logins, or other machines) that open documents in one shared folder, each
// keeping its working files beside the document: neither touches the working files the other
// holds, so neither loses what it recorded, and the start-up recovery of one never takes the
// working files of the other while it lives. Each session is a process of its own; every test
// process has its own HOME and XDG folders (the test start gives each one fresh ones).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

#include "../recorder/DocumentFixtures.h"
#include "ChildProcess.h"
#include "app/KIVMainForm.h"
#include "app/TerminationSignals.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/WorkingFiles.h"

namespace {

constexpr uint32_t kRate = 44100; // 8-bit mono: one byte a sample

// A lecture file of one section of a second of audio.
std::string lectureBytes()
{
    const std::string audio = fixture::audio(kRate);
    return fixture::lecture(audio + fixture::header(MakePcmFormatWord(1, 8, kRate)) + fixture::entry(1, 0, kRate),
                            "Course\r\n0\r\n\r\n\r\n", "", "");
}

bool waitFor(const std::string &file, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!FileExists(file) && t.elapsed() < ms)
        QThread::msleep(50);
    return FileExists(file);
}

// A session: opens QUORVEL_CHILD_DOCS/<name>.kiv with the working files in the document's
// folder, records QUORVEL_CHILD_SECONDS seconds as a new section and says so in <name>-recorded;
// then either saves when <name>-save appears and ends ("save"), or runs until a signal ends it
// ("hold").
void SessionInSharedFolder()
{
    const std::string docs = qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString();
    const std::string name = qEnvironmentVariable("QUORVEL_CHILD_NAME").toStdString();
    const int seconds = qEnvironmentVariable("QUORVEL_CHILD_SECONDS").toInt();
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    form->FDefaultFolder = docs + "/";
    form->Settings.FTempFolderSelection = tfmCurrent;
    form->OpenCheckedDocument(docs + "/" + name + ".kiv");
    ASSERT_EQ(form->Doc().FSectionCount, 1);
    InstallTerminationSignals(form.get());
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(seconds * 1000);
    form->stopButtonClick();
    ASSERT_EQ(form->Doc().FSectionCount, 2);
    TMemoryStream().SaveToFile(docs + "/" + name + "-recorded");
    if (qEnvironmentVariable("QUORVEL_CHILD_END") == "hold") {
        QCoreApplication::exec();
        form.reset();
        return;
    }
    ASSERT_TRUE(waitFor(docs + "/" + name + "-save", 60000));
    EXPECT_TRUE(form->SaveDocument());
    for (const auto &box : boxes->shown)
        ADD_FAILURE() << "box: " << box.text.toStdString();
    form.reset();
}
[[maybe_unused]] const bool sessionRegistered = RegisterChildProcess("SessionInSharedFolder", SessionInSharedFolder);

class SharedFolderSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"A", "B"})
            fixture::write(docs.file(std::string(name) + ".kiv"), lectureBytes());
    }
    void TearDown() override
    {
        for (auto &session : sessions)
            if (session->state() != QProcess::NotRunning) {
                session->kill();
                session->waitForFinished();
            }
    }
    QProcess &Start(const char *name, int seconds, const char *end = "save")
    {
        auto session = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_CHILD_DOCS", QString::fromStdString(docs.path()));
        env.insert("QUORVEL_CHILD_NAME", name);
        env.insert("QUORVEL_CHILD_SECONDS", QString::number(seconds));
        env.insert("QUORVEL_CHILD_END", end);
        session->setProcessEnvironment(env);
        session->setProcessChannelMode(QProcess::ForwardedChannels);
        session->start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("SessionInSharedFolder")});
        EXPECT_TRUE(session->waitForStarted());
        sessions.push_back(std::move(session));
        return *sessions.back();
    }
    // The lengths in bytes of the sections of a saved lecture file.
    std::vector<size_t> SectionLengths(const std::string &file)
    {
        bool found = false;
        std::vector<size_t> lengths;
        for (const auto &s : fixture::pcmSections(fixture::lectureAudio(fixture::read(file)), found))
            lengths.push_back(s.samples.size());
        return lengths;
    }

    TempDir docs;
    std::vector<std::unique_ptr<QProcess>> sessions;
};

} // namespace

// A records into its document and keeps it open unsaved; meanwhile B opens a document of the
// same folder, records, saves and ends; then A saves. Both files hold all their audio.
TEST_F(SharedFolderSessions, EachSessionSavesAllItRecordedWhileTheOtherWorksInTheSameFolder)
{
    QProcess &a = Start("A", 2);
    ASSERT_TRUE(waitFor(docs.file("A-recorded"), 60000)) << "session A never recorded";
    EXPECT_TRUE(FileExists(docs.file(WorkingFiles::CassetteName))) << "A keeps the folder's working files";
    QProcess &b = Start("B", 3);
    ASSERT_TRUE(waitFor(docs.file("B-recorded"), 60000)) << "session B never recorded";
    fixture::write(docs.file("B-save"), "");
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(b.exitCode(), 0);
    fixture::write(docs.file("A-save"), "");
    ASSERT_TRUE(a.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0);

    const size_t second = kRate;
    const auto lengthsA = SectionLengths(docs.file("A.kiv")), lengthsB = SectionLengths(docs.file("B.kiv"));
    ASSERT_EQ(lengthsA.size(), 2u);
    ASSERT_EQ(lengthsB.size(), 2u);
    EXPECT_EQ(lengthsA[0], second);
    EXPECT_NEAR(static_cast<double>(lengthsA[1]), 2.0 * second, 2048);
    EXPECT_EQ(lengthsB[0], second);
    EXPECT_NEAR(static_cast<double>(lengthsB[1]), 3.0 * second, 2048);
    // Both ended in order: no working file and no lock is left in the folder.
    for (const char *name : {WorkingFiles::CassetteName, WorkingFiles::LockName, WorkingFiles::JournalName})
        EXPECT_FALSE(FileExists(docs.file(name))) << name;
}

// While A lives with unsaved audio in the folder's working files, another process's start-up
// recovery over that folder takes nothing; once A is killed (its lock file left behind), the
// next start recovers A's audio.
TEST_F(SharedFolderSessions, TheStartUpRecoveryLeavesTheWorkingFilesOfALivingSession)
{
    QProcess &a = Start("A", 2, "hold");
    ASSERT_TRUE(waitFor(docs.file("A-recorded"), 60000)) << "session A never recorded";
    const std::string cassette = docs.file(WorkingFiles::CassetteName);
    const std::string held = fixture::read(cassette);
    ASSERT_FALSE(held.empty());

    ScopedScriptedDialogs boxes;
    const auto start = [&] {
        auto form = std::make_unique<TKIVForm>();
        form->WriteSetting("CurrentKIVFile", "");
        form->FDefaultFolder = docs.path() + "/";
        form->Settings.FTempFolderSelection = tfmCurrent;
        form->SetTempFolder(docs.path());
        return form;
    };
    {
        auto form = start();
        EXPECT_EQ(form->RecoverLeftWorkingFiles(), std::string());
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_NE(form->Doc().FTempFolder, docs.path() + "/");
        form->OpenStartDocument(std::string());
        EXPECT_EQ(fixture::read(cassette), held) << "the living session's cassette is untouched";
    }
    EXPECT_EQ(fixture::read(cassette), held) << "and stays so when the other session ends";

    a.kill(); // SIGKILL: its lock file stays, its lock goes
    ASSERT_TRUE(a.waitForFinished(30000));
    ASSERT_TRUE(FileExists(docs.file(WorkingFiles::LockName)));
    auto form = start();
    EXPECT_EQ(form->Doc().FTempFolder, docs.path() + "/");
    const std::string recovered = form->RecoverLeftWorkingFiles();
    ASSERT_TRUE(FileExists(recovered));
    const auto lengths = SectionLengths(recovered);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(static_cast<double>(lengths[1]), 2.0 * kRate, 2048);
    form->Doc().CloseCassetteStream();
}
