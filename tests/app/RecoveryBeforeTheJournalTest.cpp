// A PCM recording killed (kill -9) before the journal of its start is on the disk, with the disk
// never taking that journal: the audio recorded meanwhile is not only in memory, and the next
// start puts it in the recovered lecture file after the sections that were there.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FormFolders.h"
#include "app/KIVMainForm.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"

namespace {

constexpr int kSeconds = 3;
constexpr int64_t kSecond = 44100; // bytes of a second of 8-bit mono audio at 44100 Hz

// Records two one-second sections into a new PCM document, then a recording (an insert into the
// middle of section 1 when QUORVEL_CHILD_INSERT is set) whose syncs never return, so that the
// journal of its start never reaches the disk; says it is ready and waits to be killed.
void RecordsWhileTheJournalWaits()
{
    const std::string work = qEnvironmentVariable("QUORVEL_CHILD_WORK").toStdString();
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    form->Settings.FNewFileTypeOgg = false;
    form->WriteSetting("NewFileType", "PCM");
    form->Doc().SetFormat({1, 44100, 8});
    OpenInTestFolders(*form, qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString(), work);
    form->Doc().SetFormat({1, 44100, 8});
    for (int n = 0; n < 2; ++n) {
        form->recButtonClick();
        card.RunFor(1000);
        form->stopButtonClick();
    }
    ASSERT_EQ(form->Doc().FSectionCount, 2);
    RecordingSession &session = form->TheTransport().Session;
    session.WaitForTheDisk();
    session.SyncAudio = [](int) -> int {
        for (;;)
            QThread::sleep(1);
    };
    if (!qEnvironmentVariableIsEmpty("QUORVEL_CHILD_INSERT")) {
        form->GoToSection(1);
        form->Doc().SetCurrentPos((form->Doc().GetMessageStart() + form->Doc().GetMessageEnd()) / 2);
        form->TheTransport().InsertRecording = true;
    }
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(kSeconds * 1000);
    TMemoryStream().SaveToFile(work + "/ready");
    for (;;)
        QThread::sleep(1);
}
[[maybe_unused]] const bool registered = RegisterChildProcess("RecordsWhileTheJournalWaits", RecordsWhileTheJournalWaits);

TEST(RecoveryBeforeTheJournal, AKilledRecordingWhoseJournalNeverReachedTheDiskIsFiledAfterTheLastSection)
{
    // An insert writes its journal before its first audio (RecordingSessionTest), so only a normal
    // recording can be killed with its journal still waiting for the disk.
    for (const bool insert : {false}) {
        SCOPED_TRACE(insert ? "insert" : "normal");
        TempDir work, docs;
        ScopedScriptedDialogs boxes;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_CHILD_WORK", QString::fromStdString(work.path()));
        env.insert("QUORVEL_CHILD_DOCS", QString::fromStdString(docs.path()));
        if (insert)
            env.insert("QUORVEL_CHILD_INSERT", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("RecordsWhileTheJournalWaits")});
        ASSERT_TRUE(child.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!FileExists(work.file("ready")) && t.elapsed() < 30000 && child.state() == QProcess::Running)
            QThread::msleep(50);
        ASSERT_TRUE(FileExists(work.file("ready"))) << "the recording process never got ready";
        child.kill();
        child.waitForFinished();
        const std::string folder = work.path() + "/";
        ASSERT_FALSE(FileExists(WorkingFiles::Journal(folder))) << "the journal reached the disk after all";
        DeleteFile(work.file("ready"));

        auto form = std::make_unique<TKIVForm>();
        form->WriteSetting("CurrentKIVFile", "");
        form->FDefaultFolder = docs.path() + "/";
        form->Settings.FTempFolderSelection = tfmCustom;
        form->Settings.FTempFolderCustom = work.path();
        form->SetTempFolder(docs.path());
        const std::string recovered = form->RecoverLeftWorkingFiles();
        ASSERT_FALSE(recovered.empty());
        ASSERT_EQ(boxes->shown.size(), 1u);
        const std::string text = boxes->shown[0].text.toStdString();
        EXPECT_NE(text.find("The recording that was running then is its section 3, after the last one, titled "),
                  std::string::npos)
            << text;
        EXPECT_FALSE(FileExists(WorkingFiles::Insert(folder)));

        form->OpenStartDocument(recovered);
        ASSERT_EQ(form->Doc().CurrentKIVFile, recovered);
        ASSERT_EQ(form->Doc().FSectionCount, 3);
        for (int n = 1; n <= 3; ++n) {
            form->GoToSection(n);
            const int64_t length = form->Doc().GetMessageEnd() - form->Doc().GetMessageStart();
            // Every byte recorded is there; the card still held less than a buffer.
            const int64_t seconds = n == 3 ? kSeconds : 1;
            EXPECT_LE(length, seconds * kSecond) << "section " << n;
            EXPECT_GT(length, seconds * kSecond - 1024) << "section " << n;
        }
        form->Doc().CloseCassetteStream();
        form.reset();
    }
}

} // namespace
