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
#include "StartJournal.h"
#include "app/KIVMainForm.h"
#include "app/TerminationSignals.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/AudioVirtualCard.h"
#include "conversion/MvOggVorbis.h"
#include "app/KIVMessages.h"
#include "app/SettingsKeys.h"
#include "platform/AudioFormat.h"
#include "platform/Registry.h"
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

// A session's window on a fresh virtual sound card, its documents and working files in docs.
std::unique_ptr<TKIVForm> sessionWindow(const std::string &docs)
{
    VirtualSoundCard::Instance().Reset();
    auto form = std::make_unique<TKIVForm>();
    form->FDefaultFolder = docs + "/";
    form->Settings.FTempFolderSelection = tfmCurrent;
    return form;
}

// A session says it is ready in the file ready, fails on any box it was shown, and waits to be killed.
[[noreturn]] void readyUntilKilled(const std::string &ready, const std::vector<MessageRequest> &shown)
{
    TMemoryStream().SaveToFile(ready);
    for (const auto &box : shown)
        ADD_FAILURE() << "box: " << box.text.toStdString();
    for (;;)
        QThread::sleep(1);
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
    ScopedScriptedDialogs boxes;
    auto form = sessionWindow(docs);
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

// A session that keeps its working files beside its document: it makes QUORVEL_CHILD_DOCS/<name>.kiv
// (compressed when QUORVEL_CHILD_OGG is set) with a recording of a second, saves it, then
// "recording": records on until it is killed; "saved": waits to be killed; "changed": records three
// seconds more, stops without saving and waits to be killed. It says "<name>-ready" then.
void SavesThenWorksOn()
{
    const std::string docs = qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString();
    const std::string name = qEnvironmentVariable("QUORVEL_CHILD_NAME").toStdString();
    const std::string end = qEnvironmentVariable("QUORVEL_CHILD_END").toStdString();
    const bool ogg = !qEnvironmentVariableIsEmpty("QUORVEL_CHILD_OGG");
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    ScopedScriptedDialogs boxes;
    auto form = sessionWindow(docs);
    form->Settings.FNewFileTypeOgg = ogg;
    const TWaveFormat format{ogg ? 2 : 1, 44100, ogg ? 16 : 8};
    form->Doc().SetFormat(format);
    form->SetCurrentFolder(docs + "/");
    ASSERT_EQ(form->Doc().FTempFolder, docs + "/");
    form->Doc().SetFormat(format);
    const std::string document = docs + "/" + name + ".kiv";
    form->NewCassette(document);
    const auto record = [&](int ms, bool stop) {
        form->recButtonClick();
        ASSERT_TRUE(form->FRecording);
        WaitForTheStartJournal(form->Doc().FTempFolder);
        card.RunFor(ms);
        if (stop)
            form->stopButtonClick();
    };
    record(1000, true);
    ASSERT_TRUE(form->SaveCassette(document, smFull));
    if (end != "saved")
        record(3000, end == "changed");
    readyUntilKilled(docs + "/" + name + "-ready", boxes->shown);
}
[[maybe_unused]] const bool worksOnRegistered = RegisterChildProcess("SavesThenWorksOn", SavesThenWorksOn);

// A session started with a document on its command line, as the desktop starts it: one user's,
// so its cache folder is QUORVEL_CHILD_CACHE's; its documents folder is QUORVEL_CHILD_DOCS and its
// working folder the one QUORVEL_CHILD_WORK chooses ("CUR": the current folder, "SYS": the cache
// folder, else that folder as the custom one). It opens QUORVEL_CHILD_DOCUMENT, records
// QUORVEL_CHILD_SECONDS seconds without stopping, writes the folder its working files are in to
// <docs>/A-working and waits to be killed.
void StartsWithDocumentAndRecords()
{
    qputenv("XDG_CACHE_HOME", qgetenv("QUORVEL_CHILD_CACHE"));
    const std::string docs = qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString();
    const std::string work = qEnvironmentVariable("QUORVEL_CHILD_WORK").toStdString();
    const std::string document = qEnvironmentVariable("QUORVEL_CHILD_DOCUMENT").toStdString();
    const int seconds = qEnvironmentVariable("QUORVEL_CHILD_SECONDS").toInt();
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    ScopedScriptedDialogs boxes;
    auto form = sessionWindow(docs);
    if (work == "SYS") {
        form->Settings.FTempFolderSelection = tfmSystem;
    } else if (work != "CUR") {
        form->Settings.FTempFolderSelection = tfmCustom;
        form->Settings.FTempFolderCustom = work;
    }
    form->SetTempFolder(docs + "/");
    form->OpenStartDocument(document);
    ASSERT_EQ(form->Doc().CurrentKIVFile, document);
    ASSERT_EQ(form->Doc().FSectionCount, 1);
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    ASSERT_TRUE(WaitForTheStartJournal(form->Doc().FTempFolder));
    card.RunFor(seconds * 1000);
    for (const auto &box : boxes->shown)
        ADD_FAILURE() << "box: " << box.text.toStdString();
    // Written under another name first, so that whoever sees A-working reads it whole.
    fixture::write(docs + "/A-working.part", form->Doc().FTempFolder);
    ASSERT_TRUE(RenameFile(docs + "/A-working.part", docs + "/A-working"));
    for (;;)
        QThread::sleep(1);
}
[[maybe_unused]] const bool commandLineRegistered =
    RegisterChildProcess("StartsWithDocumentAndRecords", StartsWithDocumentAndRecords);

// A session that opens QUORVEL_CHILD_DOCS/<name>.kiv with its working files beside it, changes
// nothing, says "<name>-ready" and waits to be killed.
void OpensAndChangesNothing()
{
    const std::string docs = qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString();
    const std::string name = qEnvironmentVariable("QUORVEL_CHILD_NAME").toStdString();
    ScopedScriptedDialogs boxes;
    auto form = sessionWindow(docs);
    form->OpenCheckedDocument(docs + "/" + name + ".kiv");
    ASSERT_EQ(form->Doc().FTempFolder, docs + "/");
    ASSERT_FALSE(form->Doc().FModified);
    readyUntilKilled(docs + "/" + name + "-ready", boxes->shown);
}
[[maybe_unused]] const bool opensRegistered = RegisterChildProcess("OpensAndChangesNothing", OpensAndChangesNothing);

// A session that works in QUORVEL_CHILD_WORK on a new compressed document, records a second into
// it, saves it As QUORVEL_CHILD_DOCS/<name>.kiv (its working files follow it there), records on
// for QUORVEL_CHILD_SECONDS seconds, says "<name>-ready" and waits to be killed, still recording.
void SavesCompressedAsThenRecords()
{
    const std::string docs = qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString();
    const std::string work = qEnvironmentVariable("QUORVEL_CHILD_WORK").toStdString();
    const std::string name = qEnvironmentVariable("QUORVEL_CHILD_NAME").toStdString();
    const int seconds = qEnvironmentVariable("QUORVEL_CHILD_SECONDS").toInt();
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    ScopedScriptedDialogs boxes;
    auto form = sessionWindow(work);
    form->Settings.FNewFileTypeOgg = true;
    const TWaveFormat format{2, 44100, 16};
    form->Doc().SetFormat(format);
    form->SetCurrentFolder(work + "/");
    ASSERT_EQ(form->Doc().FTempFolder, work + "/");
    form->Doc().SetFormat(format);
    form->NewCassette(work + "/" + name + ".kiv");
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(1000);
    form->stopButtonClick();
    const std::string document = docs + "/" + name + ".kiv";
    boxes->saveFile = [&](std::string &chosen) {
        chosen = document;
        return true;
    };
    ASSERT_TRUE(form->SaveAsDocument());
    ASSERT_EQ(form->Doc().FTempFolder, docs + "/");
    ASSERT_TRUE(form->Doc().CassTypeIsVorbis());
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(seconds * 1000);
    readyUntilKilled(docs + "/" + name + "-ready", boxes->shown);
}
[[maybe_unused]] const bool savesAsRegistered =
    RegisterChildProcess("SavesCompressedAsThenRecords", SavesCompressedAsThenRecords);

double oggSeconds(const std::string &oggFile)
{
    TMvOggVorbis reader;
    reader.ConvertPCMOnDecode = false;
    if (!reader.PrepareDecode(oggFile))
        return -1;
    const double seconds = static_cast<double>(reader.TotalInSeconds());
    reader.FinishDecode();
    return seconds;
}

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
    QProcess &Start(const char *name, int seconds, const char *end = "save", const char *child = "SessionInSharedFolder",
                    bool ogg = false, const std::vector<std::pair<QString, QString>> &more = {})
    {
        auto session = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_CHILD_DOCS", QString::fromStdString(docs.path()));
        env.insert("QUORVEL_CHILD_NAME", name);
        env.insert("QUORVEL_CHILD_SECONDS", QString::number(seconds));
        env.insert("QUORVEL_CHILD_END", end);
        env.insert("QUORVEL_CHILD_OGG", ogg ? "1" : "");
        env.insert("QUORVEL_CHILD_WORK", QString::fromStdString(other.path()));
        // A child's own settings come last: they stand over the defaults above.
        for (const auto &[key, value] : more)
            env.insert(key, value);
        session->setProcessEnvironment(env);
        session->setProcessChannelMode(QProcess::ForwardedChannels);
        session->start(QCoreApplication::applicationFilePath(), {ChildProcessArgument(child)});
        EXPECT_TRUE(session->waitForStarted());
        sessions.push_back(std::move(session));
        return *sessions.back();
    }
    // Starts SavesThenWorksOn as session A in the documents folder, waits until it is where its
    // end says, and kills it (kill -9).
    void KillWorkingSession(const char *end, bool ogg)
    {
        DeleteFile(docs.file("A.kiv"));
        DeleteFile(docs.file("A-ready"));
        QProcess &a = Start("A", 0, end, "SavesThenWorksOn", ogg);
        ASSERT_TRUE(waitFor(docs.file("A-ready"), 60000)) << "session A never got ready";
        a.kill();
        ASSERT_TRUE(a.waitForFinished(30000));
        ASSERT_TRUE(FileExists(docs.file(WorkingFiles::LockName)));
    }
    // The next start, with the settings naming the documents folder as the working folder and
    // lastDocument as the last document.
    std::unique_ptr<TKIVForm> NextStartInTheFolder(const std::string &lastDocument)
    {
        const std::string key = SettingsKeyPath(AppVersion);
        Registry::WriteString(Hive::CurrentUser, key, "CurrentKIVFile", lastDocument);
        Registry::WriteString(Hive::CurrentUser, key, "CurrentFolder", docs.path() + "/");
        Registry::WriteString(Hive::CurrentUser, key, "TempFolderSelection", "CUR");
        auto form = std::make_unique<TKIVForm>();
        form->FDefaultFolder = docs.path() + "/";
        return form;
    }
    // The seconds of each section of a lecture file, opened in form.
    std::vector<double> SectionSeconds(TKIVForm &form, const std::string &file)
    {
        std::vector<double> seconds;
        form.OpenCheckedDocument(file);
        EXPECT_EQ(form.Doc().CurrentKIVFile, file);
        for (int n = 1; n <= form.Doc().FSectionCount; ++n) {
            if (form.Doc().CassTypeIsVorbis()) {
                seconds.push_back(oggSeconds(form.Doc().SectionTempFileName(n)));
            } else {
                form.GoToSection(n);
                seconds.push_back(static_cast<double>(form.Doc().GetMessageEnd() - form.Doc().GetMessageStart()) /
                                  form.Doc().OneSecondBytes());
            }
        }
        return seconds;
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

    TempDir docs, other;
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

// A is killed while it records into its document's working files; B works in another folder
// (it ran already, or it started after A died with the settings' current folder moved there), then
// opens A's document. Before B takes the folder, what A recorded becomes a lecture file of its own
// and B says where; B then opens the document as it was saved.
TEST_F(SharedFolderSessions, OpeningTheDocumentOfASessionKilledWhileRecordingRecoversItFirst)
{
    TempDir other;
    const auto startInOtherFolder = [&] {
        Registry::WriteString(Hive::CurrentUser, SettingsKeyPath(AppVersion), "CurrentFolder", other.path() + "/");
        Registry::WriteString(Hive::CurrentUser, SettingsKeyPath(AppVersion), "TempFolderSelection", "CUR");
        auto form = std::make_unique<TKIVForm>();
        form->FDefaultFolder = other.path() + "/";
        form->SetCurrentFolder(other.path() + "/");
        form->OpenStartDocument(std::string());
        return form;
    };
    for (const bool ogg : {false, true})
        for (const bool runningBefore : {true, false}) {
            SCOPED_TRACE(std::string(ogg ? "compressed" : "PCM") + (runningBefore ? ", B ran" : ", B started after"));
            ScopedScriptedDialogs boxes;
            std::unique_ptr<TKIVForm> form;
            if (runningBefore)
                form = startInOtherFolder();
            KillWorkingSession("recording", ogg);
            ASSERT_TRUE(FileExists(docs.file(WorkingFiles::JournalName)));
            if (!runningBefore)
                form = startInOtherFolder();
            ASSERT_EQ(form->Doc().FTempFolder, other.path() + "/");
            ASSERT_TRUE(boxes->shown.empty());

            form->OpenCheckedDocument(docs.file("A.kiv"));
            const std::string recovered = docs.file("A (recovered).kiv");
            ASSERT_EQ(boxes->shown.size(), 1u);
            EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Recovered Lecture file");
            EXPECT_NE(boxes->shown[0].text.toStdString().find("\t" + recovered), std::string::npos)
                << boxes->shown[0].text.toStdString();
            EXPECT_EQ(form->Doc().FTempFolder, docs.path() + "/");
            EXPECT_EQ(form->Doc().FSectionCount, 1) << "the document opens as it was saved";
            EXPECT_FALSE(FileExists(docs.file(WorkingFiles::JournalName)));

            const auto seconds = SectionSeconds(*form, recovered);
            ASSERT_EQ(seconds.size(), 2u);
            EXPECT_NEAR(seconds[0], 1.0, 0.1);
            // A compressed recording cut off keeps what reached the disk: all but about its last second.
            EXPECT_NEAR(seconds[1], 3.0, ogg ? 1.2 : 0.05);
            EXPECT_EQ(boxes->shown.size(), 1u);
            form->Doc().CloseCassetteStream();
            form.reset();
            DeleteFile(recovered);
        }
}

// A saved its document, or changed it after saving, and was killed while another session's
// document was the last the settings name. The next start takes the folder's working files: a
// saved document is not recovered again, and a changed one is recovered under its own name.
TEST_F(SharedFolderSessions, TheNextStartTellsASavedSessionFromAChangedOneByWhatItLeft)
{
    struct Case {
        const char *end;
        bool ogg;
        bool oldLockFile; // the lock file names no document, as one of an earlier version
        const char *lastDocument; // what the settings name as the last document
        bool recovered;
    };
    for (const Case &c : {Case{"saved", false, false, "B.kiv", false}, Case{"saved", true, false, "B.kiv", false},
                          Case{"changed", false, false, "B.kiv", true}, Case{"changed", true, false, "B.kiv", true},
                          Case{"saved", false, true, "A.kiv", false}}) {
        SCOPED_TRACE(std::string(c.end) + (c.ogg ? " compressed" : " PCM") + (c.oldLockFile ? " old lock file" : ""));
        KillWorkingSession(c.end, c.ogg);
        if (c.oldLockFile)
            fixture::write(docs.file(WorkingFiles::LockName), "");

        // The next start works in the folder the settings name, and recovers what it holds.
        ScopedScriptedDialogs boxes;
        auto form = NextStartInTheFolder(docs.file(c.lastDocument));
        ASSERT_EQ(form->Doc().FTempFolder, docs.path() + "/");
        const std::string recovered = form->RecoverLeftWorkingFiles();
        if (!c.recovered) {
            EXPECT_EQ(recovered, std::string());
            EXPECT_TRUE(boxes->shown.empty());
            for (const auto &box : boxes->shown)
                ADD_FAILURE() << box.text.toStdString();
        } else {
            EXPECT_EQ(recovered, docs.file("A (recovered).kiv"));
            ASSERT_EQ(boxes->shown.size(), 1u);
            const auto seconds = SectionSeconds(*form, recovered);
            ASSERT_EQ(seconds.size(), 2u);
            EXPECT_NEAR(seconds[1], 3.0, c.ogg ? 0.6 : 0.05);
        }
        EXPECT_FALSE(FileExists(docs.file("B (recovered).kiv")));
        form->Doc().CloseCassetteStream();
        form.reset();
        DeleteFile(docs.file("A (recovered).kiv"));
    }
}

// A session died while it recorded into a document it had been started with, its working files
// wherever its settings and the other sessions put them; another session that runs meanwhile then
// opens that document. Whichever folder the dead session worked in, the opening finds its lock
// file naming the document, recovers the recording into a lecture file of its own, says where,
// and opens the document as it was saved.
TEST_F(SharedFolderSessions, OpeningADocumentRecoversWhatADeadSessionLeftForItInAnyFolder)
{
    TempDir elsewhere, own;
    const std::string document = elsewhere.path() + "/lecture.kiv";
    const std::string recovered = elsewhere.path() + "/lecture (recovered).kiv";
    const std::string cache = WorkingFiles::SystemTempFolder();
    ASSERT_FALSE(cache.empty());
    struct Case {
        const char *what;
        bool bHoldsDocuments; // else B works in a custom folder of its own
        std::string aWorks;   // A's working folder setting
        bool cacheHeld;       // a living session holds the cache folder
    };
    const Case cases[] = {
        {"B holds the documents folder, A chose the current folder", true, "CUR", false},
        {"A in the cache folder", false, "SYS", false},
        {"A in a session folder of the cache folder", false, "SYS", true},
        {"A in the documents folder", false, docs.path(), false},
        {"A beside the document, B elsewhere", false, elsewhere.path(), false},
    };
    // Each case on its own: one that fails ends there, and the next still runs.
    const auto run = [&](const Case &c) {
        fixture::write(document, lectureBytes());
        DeleteFile(docs.file("A-working"));
        WorkingFiles::FolderLock cacheLock;
        if (c.cacheHeld) {
            ASSERT_TRUE(cacheLock.Take(cache));
        }
        ScopedScriptedDialogs boxes;
        auto b = sessionWindow(docs.path());
        if (!c.bHoldsDocuments) {
            b->Settings.FTempFolderSelection = tfmCustom;
            b->Settings.FTempFolderCustom = own.path();
        }
        b->SetTempFolder(docs.path() + "/");
        b->OpenStartDocument(std::string());
        ASSERT_EQ(b->Doc().FTempFolder, (c.bHoldsDocuments ? docs.path() : own.path()) + "/");

        QProcess &a = Start("A", 3, "", "StartsWithDocumentAndRecords", false,
                            {{"QUORVEL_CHILD_CACHE", qEnvironmentVariable("XDG_CACHE_HOME")},
                             {"QUORVEL_CHILD_WORK", QString::fromStdString(c.aWorks)},
                             {"QUORVEL_CHILD_DOCUMENT", QString::fromStdString(document)}});
        ASSERT_TRUE(waitFor(docs.file("A-working"), 60000)) << "session A never recorded";
        a.kill();
        ASSERT_TRUE(a.waitForFinished(30000));
        const std::string aFolder = fixture::read(docs.file("A-working"));
        SCOPED_TRACE("A worked in " + aFolder);
        for (const char *name : {WorkingFiles::CassetteName, WorkingFiles::JournalName, WorkingFiles::LockName})
            ASSERT_TRUE(FileExists(aFolder + name)) << name;
        if (c.cacheHeld) {
            EXPECT_EQ(aFolder.rfind(cache + "session-", 0), 0u);
        }
        ASSERT_TRUE(boxes->shown.empty());

        b->OpenCheckedDocument(document);
        ASSERT_EQ(boxes->shown.size(), 1u) << "no box: A's recording stays in " << aFolder;
        EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Recovered Lecture file");
        EXPECT_NE(boxes->shown[0].text.toStdString().find("\t" + recovered), std::string::npos)
            << boxes->shown[0].text.toStdString();
        EXPECT_EQ(b->Doc().CurrentKIVFile, document);
        EXPECT_EQ(b->Doc().FSectionCount, 1) << "the document opens as it was saved";
        // A's recording is out of its working files (B may work in that folder now).
        EXPECT_FALSE(FileExists(aFolder + WorkingFiles::JournalName));
        if (aFolder != b->Doc().FTempFolder) {
            EXPECT_FALSE(FileExists(aFolder + WorkingFiles::CassetteName));
        }

        const auto seconds = SectionSeconds(*b, recovered);
        ASSERT_EQ(seconds.size(), 2u);
        EXPECT_NEAR(seconds[0], 1.0, 0.05);
        EXPECT_NEAR(seconds[1], 3.0, 0.05);
        EXPECT_EQ(boxes->shown.size(), 1u);
        b->Doc().CloseCassetteStream();
        b.reset();
        DeleteFile(recovered);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
}

// Session 1 opens x.kiv (PCM) in the shared folder, changes nothing, and is killed. Session 2
// saves a compressed b.kiv As into that folder, records on, and is killed while recording. The
// next start recovers b whole, as the compressed document it is: x's unchanged working files
// went before b's came into the folder, and nothing of b's recording is lost or mixed with x.
TEST_F(SharedFolderSessions, UnchangedFilesOfADeadSessionNeverMixWithADocumentSavedIntoTheirFolder)
{
    const std::string x = docs.file("x.kiv");
    const std::string audio = fixture::audio(5 * kRate, 9);
    const std::string saved = fixture::lecture(audio + fixture::header(MakePcmFormatWord(1, 8, kRate)) +
                                                   fixture::entry(1, 0, 5 * kRate),
                                               "Course\r\n0\r\n\r\n\r\n", "", "");
    fixture::write(x, saved);
    QProcess &one = Start("x", 0, "hold", "OpensAndChangesNothing");
    ASSERT_TRUE(waitFor(docs.file("x-ready"), 60000)) << "session 1 never opened x.kiv";
    one.kill();
    ASSERT_TRUE(one.waitForFinished(30000));
    ASSERT_TRUE(FileExists(docs.file(WorkingFiles::CassetteName)));

    QProcess &two = Start("b", 4, "hold", "SavesCompressedAsThenRecords");
    ASSERT_TRUE(waitFor(docs.file("b-ready"), 60000)) << "session 2 never recorded";
    two.kill();
    ASSERT_TRUE(two.waitForFinished(30000));
    EXPECT_FALSE(FileExists(docs.file(WorkingFiles::CassetteName))) << "x's unchanged cassette was left in b's folder";

    ScopedScriptedDialogs boxes;
    auto form = NextStartInTheFolder(x);
    ASSERT_EQ(form->Doc().FTempFolder, docs.path() + "/");
    const std::string recovered = form->RecoverLeftWorkingFiles();
    EXPECT_EQ(recovered, docs.file("b (recovered).kiv"));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.toStdString().find("\t" + recovered), std::string::npos);
    const auto seconds = SectionSeconds(*form, recovered);
    EXPECT_TRUE(form->Doc().CassTypeIsVorbis()) << "b is a compressed document";
    ASSERT_EQ(seconds.size(), 2u);
    EXPECT_NEAR(seconds[0], 1.0, 0.1);
    EXPECT_NEAR(seconds[1], 4.0, 1.2);
    EXPECT_EQ(fixture::read(x), saved);
    EXPECT_FALSE(FileExists(docs.file("x (recovered).kiv")));
    form->Doc().CloseCassetteStream();
    form.reset();
    // Nothing of either session stays behind, no lock file either.
    for (const char *name : {WorkingFiles::CassetteName, WorkingFiles::LockName, WorkingFiles::JournalName,
                             WorkingFiles::FooterName})
        EXPECT_FALSE(FileExists(docs.file(name))) << name;
}
