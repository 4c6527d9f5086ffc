// A recording in a real process that is killed (kill -9) or told to end (SIGTERM, SIGHUP) loses
// no audio: the next start turns what the working folder holds into a lecture file.
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

#include "../recorder/DocumentFixtures.h"
#include "ChildProcess.h"
#include "FormFolders.h"
#include "app/SettingsKeys.h"
#include "platform/Registry.h"
#include "recorder/RecordingEngineSession.h"
#include "app/KIVMainForm.h"
#include "app/TerminationSignals.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/SectionDirectory.h"
#include "recorder/TransportButtons.h"
#include "recorder/WorkingFiles.h"
#include "recorder/Transport.h"
#include "app/CompressDialogUnit.h"
#include "conversion/MvOggVorbis.h"
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

constexpr int kSeconds = 3;

// The recording process: it opens a new document in the folders it is given, types a course,
// records three seconds on the virtual card and then waits to be killed, or runs its event loop
// until a signal ends it.

std::vector<SectionDirectory> directoryOf(const std::string &cassette)
{
    TFileStream s(cassette, fmOpenRead);
    auto d = SectionDirectory::ReadFrom(s, s.GetSize(), DIRECTORY_SCAN_LIMIT);
    return d ? std::vector<SectionDirectory>{*d} : std::vector<SectionDirectory>{};
}

class Recovery : public ::testing::Test {
protected:
    // Starts the recording process and waits until it has recorded.
    void StartRecorder(const char *end, const char *ogg = "")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_CHILD_OGG", ogg);
        env.insert("QUORVEL_CHILD_WORK", QString::fromStdString(work.path()));
        env.insert("QUORVEL_CHILD_DOCS", QString::fromStdString(docs.path()));
        env.insert("QUORVEL_CHILD_END", end);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("RecordsUntilItEnds")});
        ASSERT_TRUE(child.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!FileExists(work.file("ready")) && t.elapsed() < 30000 && child.state() == QProcess::Running)
            QThread::msleep(50);
        ASSERT_TRUE(FileExists(work.file("ready"))) << "the recording process never recorded";
    }
    // The next start: the same folders, and the recovery the start runs before the document opens.
    std::string NextStart()
    {
        form = std::make_unique<TKIVForm>();
        form->WriteSetting("CurrentKIVFile", "");
        form->FDefaultFolder = docs.path() + "/";
        form->Settings.FTempFolderSelection = tfmCustom;
        form->Settings.FTempFolderCustom = work.path();
        form->SetTempFolder(docs.path());
        return form->RecoverLeftWorkingFiles();
    }
    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        if (form)
            form->Doc().CloseCassetteStream();
        form.reset();
    }

    TempDir work, docs;
    QProcess child;
    ScopedScriptedDialogs boxes;
    std::unique_ptr<TKIVForm> form;
};

// The recording process that the recovery tests start, then kill or end with a signal.
void RecordsUntilItEnds()
{
    const std::string work = qEnvironmentVariable("QUORVEL_CHILD_WORK").toStdString();
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    // A compressed document, stereo: "ogg" records into it, "ogg-stopped" stops the recording,
    // "ogg-insert" records two sections and is inside an insert into the first, "compressed"
    // records a PCM document and compresses it.
    const QString ogg = qEnvironmentVariable("QUORVEL_CHILD_OGG");
    form->Settings.FNewFileTypeOgg = !ogg.isEmpty() && ogg != "compressed";
    form->WriteSetting("NewFileType", form->Settings.FNewFileTypeOgg ? "OGG" : "PCM");
    form->Doc().SetFormat({ogg.isEmpty() ? 1 : 2, 44100, ogg.isEmpty() ? 8 : 16});
    OpenInTestFolders(*form, qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString(), work);
    form->Doc().SetFormat({ogg.isEmpty() ? 1 : 2, 44100, ogg.isEmpty() ? 8 : 16});
    InstallTerminationSignals(form.get());
    form->Notes.edClass->setText(QStringLiteral("Physics"));
    form->SaveNotes();
    if (ogg == "ogg-insert" || ogg == "compressed") {
        for (int n = 0; n < 2; ++n) {
            form->recButtonClick();
            card.RunFor(2000);
            form->stopButtonClick();
        }
        ASSERT_EQ(form->Doc().FSectionCount, 2);
    }
    if (ogg == "compressed") {
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<TCompressDialog *>(w); dialog && dialog->isVisible())
                    dialog->btnOk->click();
        });
        form->Compress1Click();
        ASSERT_TRUE(form->Doc().CassTypeIsVorbis());
    } else {
        if (ogg == "ogg-insert") {
            form->GoToSection(1);
            form->Doc().SetCurrentPos(form->Doc().GetMessageEnd() / 2);
            form->TheTransport().InsertRecording = true;
        }
        form->recButtonClick();
        ASSERT_TRUE(form->FRecording);
        card.RunFor(kSeconds * 1000);
        if (ogg == "ogg-stopped")
            form->stopButtonClick();
    }
    TMemoryStream().SaveToFile(work + "/ready");
    if (qEnvironmentVariable("QUORVEL_CHILD_END") == "kill") {
        for (;;)
            QThread::sleep(1);
    }
    QCoreApplication::exec();
    EXPECT_FALSE(form->FRecording);
    form.reset();
}
[[maybe_unused]] const bool recorderRegistered = RegisterChildProcess("RecordsUntilItEnds", RecordsUntilItEnds);

} // namespace

TEST_F(Recovery, KilledDuringARecordingTheNextStartSavesItAsALectureFile)
{
    StartRecorder("kill");
    child.kill(); // SIGKILL: nothing of the program runs any more
    child.waitForFinished();
    ASSERT_TRUE(FileExists(WorkingFiles::Journal(work.path() + "/")));

    const std::string recovered = NextStart();
    ASSERT_FALSE(recovered.empty());
    EXPECT_TRUE(FileExists(recovered));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.toStdString().find(recovered), std::string::npos);
    EXPECT_NE(boxes->shown[0].text.toStdString().find("section 1"), std::string::npos);
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(work.path() + "/")));

    form->OpenStartDocument(recovered);
    EXPECT_EQ(form->Doc().CurrentKIVFile, recovered);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    const int64_t second = int64_t(form->Doc().FSampleRate) * form->Doc().CassChannels * form->Doc().CassBits / 8;
    // Every byte the recording had stored is there; the card still held less than a buffer.
    const int64_t length = form->Doc().GetMessageEnd() - form->Doc().GetMessageStart();
    EXPECT_LE(length, kSeconds * second);
    EXPECT_GT(length, kSeconds * second - 1024);
    EXPECT_EQ(form->Notes.edClass->text(), QStringLiteral("Physics")) << "the notes come along";

    // A second start after that finds nothing more to recover.
    form.reset();
    boxes->shown.clear();
    EXPECT_TRUE(NextStart().empty());
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(Recovery, TerminateAndHangUpFileTheRecordingAndKeepItForTheNextStart)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        DeleteFile(work.file("ready"));
        StartRecorder("signal");
        ::kill(static_cast<pid_t>(child.processId()), signal);
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        // Filed before the end: the directory is back in the cassette, the journal is gone.
        const std::string folder = work.path() + "/";
        EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
        const auto directory = directoryOf(WorkingFiles::Cassette(folder));
        ASSERT_EQ(directory.size(), 1u);
        EXPECT_EQ(directory[0].SectionCount(), 1);

        boxes->shown.clear();
        const std::string recovered = NextStart();
        EXPECT_TRUE(FileExists(recovered));
        ASSERT_EQ(boxes->shown.size(), 1u);
        form->OpenStartDocument(recovered);
        EXPECT_EQ(form->Doc().FSectionCount, 1);
        form->Doc().CloseCassetteStream();
        form.reset();
        DeleteFile(recovered);
    }
}

// The program itself: at start it finds a recording cut off by a kill, saves it, and says so in
// a box; a terminate signal while that box is open still ends it at once, in order.
TEST_F(Recovery, TheProgramRecoversAtStartAndATerminateDuringItsBoxEndsIt)
{
    const std::string key = SettingsKeyPath("4.5");
    Registry::WriteString(Hive::CurrentUser, key, "TempFolderSelection", "USR");
    Registry::WriteString(Hive::CurrentUser, key, "TempFolderCustom", work.path() + "/");
    const std::string lecture = docs.file("Lecture.kiv");
    Registry::WriteString(Hive::CurrentUser, key, "CurrentKIVFile", lecture);
    const std::string folder = work.path() + "/";
    fixture::write(WorkingFiles::Cassette(folder), fixture::header(MakePcmFormatWord(1, 8, 44100)));
    {
        RecordingSession session;
        ASSERT_EQ(session.Begin(WorkingFiles::Cassette(folder), WorkingFiles::Insert(folder), false, 0, 0, 0, 0, 1),
                  RecordingSession::TStart::Ok);
        const std::string audio = fixture::audio(44100);
        ASSERT_TRUE(session.Write(reinterpret_cast<const uint8_t *>(audio.data()), audio.size()));
    } // gone without its stop, as a killed process

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUORVEL_BIN_DIR "/quorvel"), {});
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (!FileExists(lecture) && t.elapsed() < 15000)
        QThread::msleep(50);
    ASSERT_TRUE(FileExists(lecture)) << "the recording was not saved at start";
    QThread::msleep(500); // the box is up now
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(15000)) << "the program did not end on the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));

    form = std::make_unique<TKIVForm>();
    form->OpenCassetteOrNew(lecture);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    EXPECT_EQ(form->Doc().GetMessageEnd() - form->Doc().GetMessageStart(), 44100);
}

namespace {

double secondsOf(const std::string &oggFile, int *channels = nullptr)
{
    TMvOggVorbis reader;
    reader.ConvertPCMOnDecode = false;
    if (!reader.PrepareDecode(oggFile))
        return -1;
    const double seconds = static_cast<double>(reader.TotalInSeconds());
    if (channels)
        *channels = reader.Channels;
    reader.FinishDecode();
    return seconds;
}

} // namespace

// A compressed document killed at every stage that holds unsaved audio: the next start saves it
// all as a lecture file, says so, and the working files it came from are gone only then.
TEST_F(Recovery, ACompressedDocumentKilledWithUnsavedAudioIsRecoveredWhole)
{
    struct Case {
        const char *mode;
        bool running;              // a recording was cut off
        int sections;              // in the recovered document
        std::vector<double> seconds; // of each section, about
        const char *said = "";       // what the box says became of the running recording
    };
    for (const Case &c : {Case{"ogg", true, 1, {3}, "The recording that was running then is its section 1, titled "},
                          Case{"ogg-stopped", false, 1, {3}},
                          Case{"ogg-insert", true, 2, {5, 2},
                               "The insert recording that was running then is in section 1, where it was made."},
                          Case{"compressed", false, 2, {2, 2}}}) {
        SCOPED_TRACE(c.mode);
        const std::string folder = work.path() + "/";
        DeleteFile(work.file("ready"));
        StartRecorder("kill", c.mode);
        child.kill();
        child.waitForFinished();
        ASSERT_TRUE(FileExists(WorkingFiles::Footer(folder)));

        boxes->shown.clear();
        const std::string recovered = NextStart();
        ASSERT_FALSE(recovered.empty());
        ASSERT_EQ(boxes->shown.size(), 1u);
        const std::string text = boxes->shown[0].text.toStdString();
        EXPECT_NE(text.find(recovered), std::string::npos);
        EXPECT_EQ(text.find("that was running then") != std::string::npos, c.running) << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_EQ(text.find(", titled ") != std::string::npos, c.mode == std::string("ogg")) << text;
        EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
        EXPECT_FALSE(FileExists(WorkingFiles::Insert(folder)));

        form->OpenStartDocument(recovered);
        EXPECT_EQ(form->Doc().CurrentKIVFile, recovered);
        ASSERT_TRUE(form->Doc().CassTypeIsVorbis());
        ASSERT_EQ(form->Doc().FSectionCount, c.sections);
        EXPECT_EQ(form->Doc().CassChannels, 2);
        form->Doc().CloseCassetteStream();
        for (int n = 1; n <= c.sections; ++n) {
            int channels = 0;
            const double s = secondsOf(WorkingFiles::SectionFile(folder, n), &channels);
            EXPECT_NEAR(s, c.seconds[static_cast<size_t>(n - 1)], 0.6) << "section " << n;
            EXPECT_EQ(channels, 2);
        }
        EXPECT_EQ(form->Notes.edClass->text(), QStringLiteral("Physics"));
        form.reset();
        boxes->shown.clear();
        EXPECT_TRUE(NextStart().empty()) << "recovered twice";
        EXPECT_TRUE(boxes->shown.empty());
        form->WriteSetting("NewFileType", "PCM");
        form.reset();
        DeleteFile(recovered);
    }
}
