// A recording in a real process that is killed (kill -9) or told to end (SIGTERM, SIGHUP) loses
// no audio: the next start turns what the working folder holds into a lecture file.
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <QDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "../recorder/DocumentFixtures.h"
#include "controls/LrRichEdit.h"
#include "ChildProcess.h"
#include "StartJournal.h"
#include "FormFolders.h"
#include "app/SettingsKeys.h"
#include "platform/Registry.h"
#include "recorder/RecordingEngineSession.h"
#include "app/KIVMainForm.h"
#include "app/StartUp.h"
#include "app/TerminationSignals.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionFiles.h"
#include "recorder/TransportButtons.h"
#include "recorder/WorkingFiles.h"
#include "recorder/Transport.h"
#include "app/CompressDialogUnit.h"
#include "recorder/LectureContainer.h"
#include "recorder/OggPlaySource.h"
#include "conversion/MvOggVorbis.h"
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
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
        env.insert("QUORVEL_CHILD_END", end);
        StartChild("RecordsUntilItEnds", env, QProcess::ForwardedErrorChannel);
    }
    // Starts the session that opens Lecture.kiv and does what says (OpensAndEndsOnASignal), and
    // waits until it is ready.
    void StartOpeningSession(const char *what)
    {
        DeleteFile(workPath + "/ready");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_CHILD_DO", what);
        StartChild("OpensAndEndsOnASignal", env, QProcess::ForwardedChannels);
    }
    // Starts the child process name in the test's folders and waits until it says it is ready.
    void StartChild(const char *name, QProcessEnvironment env, QProcess::ProcessChannelMode channels)
    {
        env.insert("QUORVEL_CHILD_WORK", QString::fromStdString(workPath));
        env.insert("QUORVEL_CHILD_DOCS", QString::fromStdString(docs.path()));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(channels);
        child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument(name)});
        ASSERT_TRUE(child.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!FileExists(workPath + "/ready") && t.elapsed() < 30000 && child.state() == QProcess::Running)
            QThread::msleep(50);
        ASSERT_TRUE(FileExists(workPath + "/ready")) << name << " never got ready";
    }
    // The next start: the same folders, and the recovery the start runs before the document opens.
    std::string NextStart()
    {
        form = std::make_unique<TKIVForm>();
        form->WriteSetting("CurrentKIVFile", "");
        form->FDefaultFolder = docs.path() + "/";
        form->Settings.FTempFolderSelection = tfmCustom;
        form->Settings.FTempFolderCustom = workPath;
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
    std::string workPath = work.path(); // the recording process's working folder
    QProcess child;
    ScopedScriptedDialogs boxes;
    std::unique_ptr<TKIVForm> form;
};

// Stops the process where a test kills it, once it has said it is ready.
[[noreturn]] void WaitToBeKilled(const std::string &work)
{
    TMemoryStream().SaveToFile(work + "/ready");
    for (;;)
        QThread::sleep(1);
}

// The progress display of a compress that stops it where the test kills the process: at its
// first advance, while the sections are being made ("encoding"), or as it ends, every section and
// the footer written and the cassette not yet gone ("encoded").
class StopsTheCompress : public IProgress {
public:
    StopsTheCompress(std::string work, QString at) : FWork(std::move(work)), FAt(std::move(at)) {}
    void Begin(const std::string &caption, int64_t) override { FCompressing = caption == "Compressing file..."; }
    void Advance(int64_t) override
    {
        if (FCompressing && FAt == "encoding")
            WaitToBeKilled(FWork);
    }
    void End() override
    {
        if (FCompressing && FAt == "encoded")
            WaitToBeKilled(FWork);
        FCompressing = false;
    }

private:
    std::string FWork;
    QString FAt;
    bool FCompressing = false;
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
    // records a PCM document and compresses it, "compress-encoding" and "compress-encoded" save
    // that document as Lecture.kiv first and stop in its compress (StopsTheCompress).
    const QString ogg = qEnvironmentVariable("QUORVEL_CHILD_OGG");
    const bool compress = ogg == "compressed" || ogg.startsWith("compress-");
    form->Settings.FNewFileTypeOgg = !ogg.isEmpty() && !compress;
    form->WriteSetting("NewFileType", form->Settings.FNewFileTypeOgg ? "OGG" : "PCM");
    form->Doc().SetFormat({ogg.isEmpty() ? 1 : 2, 44100, ogg.isEmpty() ? 8 : 16});
    OpenInTestFolders(*form, qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString(), work);
    form->Doc().SetFormat({ogg.isEmpty() ? 1 : 2, 44100, ogg.isEmpty() ? 8 : 16});
    InstallTerminationSignals(form.get());
    form->Notes.edClass->setText(QStringLiteral("Physics"));
    form->SaveNotes();
    if (ogg == "ogg-insert" || compress) {
        for (int n = 0; n < 2; ++n) {
            form->recButtonClick();
            card.RunFor(2000);
            form->stopButtonClick();
        }
        ASSERT_EQ(form->Doc().FSectionCount, 2);
    }
    if (ogg.startsWith("compress-")) {
        const std::string docs = qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString();
        boxes->saveFile = [&docs](std::string &name) {
            name = docs + "/Lecture.kiv";
            return true;
        };
        ASSERT_TRUE(form->SaveAsDocument());
        boxes->makeProgress = [&work, at = ogg.mid(9)](QWidget *) { return std::make_unique<StopsTheCompress>(work, at); };
    }
    if (compress) {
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
        if (ogg.isEmpty()) {
            ASSERT_TRUE(WaitForTheStartJournal(work + "/"));
        }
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
    Registry::WriteString(Hive::CurrentUser, key, "CurrentKIVFile", docs.file("Lecture.kiv"));
    const std::string lecture = docs.file("Lecture (recovered).kiv");
    const std::string folder = work.path() + "/";
    fixture::write(WorkingFiles::Cassette(folder), fixture::header(MakePcmFormatWord(1, 8, 44100)));
    {
        RecordingSession session;
        ASSERT_EQ(session.Begin(WorkingFiles::Cassette(folder), WorkingFiles::Insert(folder), false, 0, 0, 0, 0, 1),
                  RecordingSession::TStart::Ok);
        session.WaitForTheJournal();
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
            // A recording cut off keeps all but about its last second: what reached the disk.
            EXPECT_NEAR(s, c.seconds[static_cast<size_t>(n - 1)], c.running ? 1.2 : 0.6) << "section " << n;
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

namespace {

// The bytes of a cassette holding one section of a second of 8-bit mono audio; marker lies
// inside its audio.
std::string cassetteBytes(const std::string &marker = {})
{
    std::string audio = fixture::audio(44100);
    audio.replace(1000, marker.size(), marker);
    const uint32_t word = MakePcmFormatWord(1, 8, 44100);
    return audio + fixture::header(word) + fixture::entry(1, 0, 44100);
}

mode_t modeOf(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Every file below folder but those named in skip: those holding marker, and those others may read.
std::vector<std::string> leaksIn(const std::string &folder, const std::string &marker, const std::vector<std::string> &skip)
{
    std::vector<std::string> found;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::string path = folder + "/" + name.toStdString();
        if (std::find(skip.begin(), skip.end(), path) != skip.end())
            continue;
        if (S_ISREG(modeOf(path)) && fixture::read(path).find(marker) != std::string::npos)
            found.push_back(path + " holds the private bytes");
        if (modeOf(path) & 044)
            found.push_back(path + " is readable by others");
    }
    return found;
}

} // namespace

// In a working folder others may write, another user plants things under the cassette's name:
// a link to this user's private file, a file of their own, a pipe. The start recovers none of
// them, reads none of them, leaves them as they were and writes nothing readable by others.
TEST_F(Recovery, APlantedWorkingFileIsNeitherFollowedNorRecovered)
{
    const mode_t mask = ::umask(022);
    TempDir secret;
    const std::string marker = "PRIVATE-BYTES-OF-THE-VICTIM";
    const std::string victim = secret.file("private.cas");
    fixture::write(victim, cassetteBytes(marker));
    ::chmod(victim.c_str(), 0600);
    ::chmod(work.path().c_str(), 0777);
    const std::string cassette = WorkingFiles::Cassette(work.path() + "/");
    const std::vector<std::function<void()>> plants{
        [&] { ASSERT_EQ(::symlink(victim.c_str(), cassette.c_str()), 0); },
        [&] {
            fixture::write(cassette, cassetteBytes(marker));
            ASSERT_EQ(::chown(cassette.c_str(), 65534, 65534), 0);
        },
        [&] { ASSERT_EQ(::mkfifo(cassette.c_str(), 0666), 0); },
    };
    for (size_t n = 0; n < plants.size(); ++n) {
        SCOPED_TRACE(n);
        ::unlink(cassette.c_str()); // (the program's DeleteFile leaves another user's file alone)
        plants[n]();
        const mode_t planted = modeOf(cassette);
        boxes->shown.clear();
        EXPECT_TRUE(NextStart().empty());
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_NE(form->Doc().FTempFolder, work.path() + "/") << "the session works elsewhere";
        EXPECT_EQ(modeOf(cassette), planted) << "left as it was";
        EXPECT_EQ(fixture::read(victim), cassetteBytes(marker));
        for (const std::string &folder : {work.path(), docs.path()})
            EXPECT_EQ(leaksIn(folder, marker, {cassette}), std::vector<std::string>{});
        form->Doc().CloseCassetteStream();
        form.reset();
    }
    ::umask(mask);
}

// What this user's own session seems to have left in a working folder others may write is never
// recovered: anyone may have put it there (a second name of any of this user's files). The start
// names it in a box and leaves it exactly as it is.
TEST_F(Recovery, WhatLiesInAWorkingFolderOthersMayWriteIsNamedNeverRecovered)
{
    const mode_t mask = ::umask(022);
    ::chmod(work.path().c_str(), 0777);
    const std::string cassette = WorkingFiles::Cassette(work.path() + "/");
    fixture::write(cassette, cassetteBytes());
    boxes->shown.clear();
    const std::string recovered = NextStart();
    ::umask(mask);
    EXPECT_EQ(recovered, std::string());
    EXPECT_EQ(fixture::read(cassette), cassetteBytes());
    EXPECT_NE(form->Doc().FTempFolder, work.path() + "/");
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Left working files");
    EXPECT_NE(boxes->shown[0].text.toStdString().find(std::string("\t\t") + WorkingFiles::CassetteName), std::string::npos)
        << boxes->shown[0].text.toStdString();
    EXPECT_EQ(QDir(QString::fromStdString(docs.path())).entryList(QDir::Files).size(), 0) << "nothing was filed";
    form->Doc().CloseCassetteStream();
}

namespace {

// A session that opens QUORVEL_CHILD_DOCS/Lecture.kiv with its working files in
// QUORVEL_CHILD_WORK, then, as QUORVEL_CHILD_DO says, plays a little of it ("played"), is still
// playing ("playing"), records a new section ("recorded") or types a line into the notes and
// waits for their autosave, made quicker here ("typed"); says so in the file "ready" and runs
// until a signal ends it.
void OpensAndEndsOnASignal()
{
    const std::string work = qEnvironmentVariable("QUORVEL_CHILD_WORK").toStdString();
    const QString what = qEnvironmentVariable("QUORVEL_CHILD_DO");
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    form->FDefaultFolder = qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString() + "/";
    form->Settings.FTempFolderSelection = tfmCustom;
    form->Settings.FTempFolderCustom = work;
    form->OpenCheckedDocument(form->FDefaultFolder + "Lecture.kiv");
    ASSERT_EQ(form->Doc().FSectionCount, 1);
    ASSERT_FALSE(form->Doc().FModified);
    InstallTerminationSignals(form.get());
    if (what == "recorded") {
        form->recButtonClick();
        card.RunFor(1000);
        form->stopButtonClick();
    } else if (what == "typed") {
        form->Notes.reNotes->setPlainText(QStringLiteral("A line typed after the save"));
        form->SetrtfStat(TKIVForm::arNotes);
        form->Notes.WriteRTFTimer->setInterval(100);
        form->Notes.WriteRTFTimer->start();
        const std::string part = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(work + "/"))[2];
        QElapsedTimer t;
        t.start();
        while (fixture::read(part).find("A line typed after the save") == std::string::npos && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_NE(fixture::read(part).find("A line typed after the save"), std::string::npos) << "no autosave";
    } else {
        form->playButtonClick();
        ASSERT_TRUE(form->FPlaying);
        card.RunFor(300);
        if (what == "played")
            form->stopButtonClick();
    }
    TMemoryStream().SaveToFile(work + "/ready");
    QCoreApplication::exec();
    form.reset();
}
[[maybe_unused]] const bool opensRegistered = RegisterChildProcess("OpensAndEndsOnASignal", OpensAndEndsOnASignal);

// A session in the test's folders that opens QUORVEL_CHILD_DOCS/Lecture.kiv (QUORVEL_CHILD_DOC
// "saved") or begins a new document never saved ("new"), types QUORVEL_CHILD_TYPED into the notes
// key by key, as a person does, and says so in the file "ready" at once. With nothing to type, it
// writes the notes of the new document as they are (empty fields, today's date). Then it runs
// until it is killed.
void TypesNotesUntilKilled()
{
    const std::string work = qEnvironmentVariable("QUORVEL_CHILD_WORK").toStdString();
    const std::string docs = qEnvironmentVariable("QUORVEL_CHILD_DOCS").toStdString();
    const QString typed = qEnvironmentVariable("QUORVEL_CHILD_TYPED");
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    if (qEnvironmentVariable("QUORVEL_CHILD_DOC") == "saved") {
        form->FDefaultFolder = docs + "/";
        form->Settings.FTempFolderSelection = tfmCustom;
        form->Settings.FTempFolderCustom = work;
        form->OpenCheckedDocument(form->FDefaultFolder + "Lecture.kiv");
        ASSERT_EQ(form->Doc().FSectionCount, 1);
    } else {
        OpenInTestFolders(*form, docs, work);
        ASSERT_TRUE(form->Doc().CurrentKIVFile.rfind(docs + "/", 0) == 0) << form->Doc().CurrentKIVFile;
        ASSERT_FALSE(FileExists(form->Doc().CurrentKIVFile)) << "the new document was saved";
    }
    form->SetrtfStat(TKIVForm::arNotes);
    if (typed.isEmpty())
        ASSERT_TRUE(form->SaveNotes());
    else
        QTest::keyClicks(form->Notes.reNotes, typed);
    TMemoryStream().SaveToFile(work + "/ready");
    QCoreApplication::exec();
}
[[maybe_unused]] const bool typesRegistered = RegisterChildProcess("TypesNotesUntilKilled", TypesNotesUntilKilled);

// The working files of a folder, but the file "ready".
std::vector<std::string> workingFilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name != QStringLiteral("ready"))
            names.push_back(name.toStdString());
    return names;
}

} // namespace

// Told to end (a logout, kill) with nothing unsaved, a session ends as the Off command does:
// its working files go. With something unsaved they stay, and the next start recovers it.
TEST_F(Recovery, TerminateRemovesTheWorkingFilesOfAnUnchangedDocumentAndKeepsUnsavedOnes)
{
    struct Case {
        const char *what;
        bool unsaved;
    };
    const std::string lecture = docs.file("Lecture.kiv");
    for (const Case &c : {Case{"played", false}, Case{"playing", false}, Case{"recorded", true}}) {
        SCOPED_TRACE(c.what);
        const std::string audio = fixture::audio(44100);
        fixture::write(lecture, fixture::lecture(audio + fixture::header(MakePcmFormatWord(1, 8, 44100)) +
                                                     fixture::entry(1, 0, 44100),
                                                 "Physics\r\n0\r\n\r\n\r\n", "", ""));
        StartOpeningSession(c.what);
        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        const auto left = workingFilesIn(work.path());
        if (!c.unsaved) {
            EXPECT_EQ(left, std::vector<std::string>{});
            continue;
        }
        EXPECT_TRUE(FileExists(WorkingFiles::Cassette(work.path() + "/")));
        const std::string recovered = NextStart();
        ASSERT_TRUE(FileExists(recovered));
        form->OpenStartDocument(recovered);
        EXPECT_EQ(form->Doc().FSectionCount, 2);
        form->Doc().CloseCassetteStream();
        form.reset();
    }
}

// A run that found its folder held by another session worked in the user's cache folder, or in
// a folder of its own there, and was killed: the next start recovers that too, though it works
// in its usual folder again.
TEST_F(Recovery, WhatARunLeftInTheCacheFolderIsRecoveredWhenTheNextStartWorksElsewhere)
{
    const std::string cache = WorkingFiles::SystemTempFolder();
    ASSERT_FALSE(cache.empty());
    const std::string own = cache + "session-left/";
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    fixture::write(WorkingFiles::Cassette(cache), cassetteBytes("left in the cache folder"));
    fixture::write(WorkingFiles::Cassette(own), cassetteBytes("left in a folder of its own"));
    const std::string recovered = NextStart();
    EXPECT_EQ(form->Doc().FTempFolder, work.path() + "/");
    EXPECT_TRUE(FileExists(recovered));
    EXPECT_EQ(boxes->shown.size(), 2u);
    for (const std::string &folder : {cache, own})
        EXPECT_FALSE(FileExists(WorkingFiles::Cassette(folder))) << folder;
    EXPECT_FALSE(DirectoryExists(own)) << "the run's own folder goes once it is empty";
    // Nothing stays for the other tests of this process.
    WorkingFiles::DeleteAll(cache);
    WorkingFiles::DeleteAll(own);
    ::rmdir(own.c_str());
}

namespace {

// The saved lecture file the sessions of the tests below open: a second of audio and a course.
void WriteSavedLecture(const std::string &lecture)
{
    const std::string audio = fixture::audio(44100);
    fixture::write(lecture, fixture::lecture(audio + fixture::header(MakePcmFormatWord(1, 8, 44100)) + fixture::entry(1, 0, 44100),
                                             "Physics\r\n0\r\n\r\n\r\n", "", ""));
}

} // namespace

// Notes typed into a saved document and autosaved, then kill -9: the next start recovers them into
// a lecture file named after the document, and the box says where. The audio did not change.
TEST_F(Recovery, NotesTypedAfterTheSaveSurviveAKill)
{
    const std::string lecture = docs.file("Lecture.kiv");
    WriteSavedLecture(lecture);
    const std::string saved = fixture::read(lecture);
    StartOpeningSession("typed");
    child.kill();
    child.waitForFinished();

    const std::string recovered = NextStart();
    EXPECT_EQ(recovered, docs.file("Lecture (recovered).kiv"));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Recovered Lecture file");
    EXPECT_NE(boxes->shown[0].text.toStdString().find("\t" + recovered), std::string::npos)
        << boxes->shown[0].text.toStdString();
    EXPECT_EQ(fixture::read(lecture), saved) << "the document itself is left as saved";
    form->OpenStartDocument(recovered);
    EXPECT_EQ(form->Doc().CurrentKIVFile, recovered);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    EXPECT_EQ(form->Notes.reNotes->toPlainText(), QStringLiteral("A line typed after the save"));
    form->Doc().CloseCassetteStream();
    form.reset();
    for (const std::string &folder : {work.path(), docs.path()})
        EXPECT_FALSE(FileExists(folder + "/" + WorkingFiles::LockName)) << folder;
}

// A session that left its files in the cache folder holding nothing unsaved (its document as
// saved) and was killed: the next start removes them, and no lock file stays in any folder.
TEST_F(Recovery, UnchangedFilesLeftInTheCacheFolderGoWithTheirLock)
{
    const std::string cache = WorkingFiles::SystemTempFolder();
    ASSERT_FALSE(cache.empty());
    const std::string lecture = docs.file("Lecture.kiv");
    WriteSavedLecture(lecture);
    const std::string audio = fixture::lectureAudio(fixture::read(lecture));
    fixture::write(WorkingFiles::Cassette(cache), audio);
    fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(cache))[0], "Physics\r\n0\r\n\r\n\r\n");
    {
        WorkingFiles::FolderLock dead;
        ASSERT_TRUE(dead.Take(cache));
        dead.SetDocument(lecture);
        dead.Leave(); // as a killed process leaves it
    }
    EXPECT_TRUE(NextStart().empty());
    EXPECT_TRUE(boxes->shown.empty());
    form->Doc().CloseCassetteStream();
    form.reset();
    EXPECT_FALSE(FileExists(WorkingFiles::Cassette(cache)));
    for (const std::string &folder : {cache, work.path() + "/", docs.path() + "/"})
        EXPECT_FALSE(FileExists(folder + WorkingFiles::LockName)) << folder;
    WorkingFiles::DeleteAll(cache);
    DeleteFile(cache + WorkingFiles::LockName);
}

// A compressed recording killed while it ran, on a disk that is full at the next start: the
// recovery cannot put the files in order, so it leaves them all as they were, takes another
// folder, and the box says where the audio waits. With room again, the next start recovers it.
TEST_F(Recovery, AFullDiskAtTheNextStartLeavesACompressedRecordingWhereItWaits)
{
    SmallDisk disk("2m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    workPath = disk.path();
    StartRecorder("kill", "ogg");
    child.kill();
    child.waitForFinished();
    const std::string folder = workPath + "/";
    DeleteFile(folder + "ready");
    ASSERT_TRUE(FileExists(WorkingFiles::Journal(folder)));
    // The files of the folder: the samples of each stream, the bytes of every other file.
    const auto state = [&] {
        std::map<std::string, std::string> files;
        for (const QString &entry : QDir(QString::fromStdString(workPath)).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const std::string name = entry.toStdString(), path = folder + name;
            if (name != WorkingFiles::LockName && name.rfind(WorkingFiles::NamePrefix, 0) == 0)
                files[name] = name.rfind("~$mvkiv_", 0) == 0 ? std::to_string(OggFileSamples(path)) : fixture::read(path);
        }
        return files;
    };
    const auto before = state();
    {
        TFileStream filler(disk.file("filler"), fmCreate);
        std::vector<uint8_t> chunk(4096, 0x5A);
        try {
            while (filler.Write(chunk.data(), 4096) == 4096) {
            }
            filler.Flush();
        } catch (const Exception &) {
        }
    }

    EXPECT_TRUE(NextStart().empty());
    ASSERT_EQ(boxes->shown.size(), 1u);
    // Nothing was recovered: the box says where the files wait.
    EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Left working files");
    const std::string text = boxes->shown[0].text.toStdString();
    EXPECT_NE(text.find("\t" + folder), std::string::npos) << text;
    EXPECT_NE(form->Doc().FTempFolder, folder) << "the folder was taken";
    form->Doc().CloseCassetteStream();
    form.reset();
    EXPECT_EQ(state(), before) << "every working file with all its audio";

    DeleteFile(disk.file("filler"));
    boxes->shown.clear();
    const std::string recovered = NextStart();
    ASSERT_TRUE(FileExists(recovered));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Recovered Lecture file");
    EXPECT_NE(boxes->shown[0].text.toStdString().find("\t" + recovered), std::string::npos);
    form->Doc().CloseCassetteStream();
    form.reset();
    TempDir read;
    LectureContainer::TReadInfo info;
    const std::string parts = read.path() + "/";
    ASSERT_EQ(LectureContainer::Read(recovered, parts, {parts + "s", parts + "d", parts + "n"}, nullptr, &info), rrDone);
    EXPECT_TRUE(info.Ogg);
    EXPECT_EQ(info.SectionsExtracted, 1);
    EXPECT_NEAR(secondsOf(WorkingFiles::SectionFile(parts, 1)), kSeconds, 1.2);
}

namespace {
constexpr const char *kTypedLine = "A line typed a moment before the crash";
} // namespace

// A line typed into the notes and a kill -9 three seconds after its last key, into a saved
// document and into one never saved: the next start recovers the line into a lecture file named
// for the document, and the box says where. Notes of a new document with nothing typed into them
// leave nothing behind.
TEST_F(Recovery, NotesTypedAMomentBeforeAKillAreRecovered)
{
    struct Case {
        const char *doc;
        const char *typed;
    };
    const std::string lecture = docs.file("Lecture.kiv");
    for (const Case &c : {Case{"saved", kTypedLine}, Case{"new", kTypedLine}, Case{"new", ""}}) {
        SCOPED_TRACE(std::string(c.doc) + " \"" + c.typed + "\"");
        DeleteFile(work.file("ready"));
        if (c.doc == std::string("saved"))
            WriteSavedLecture(lecture);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_CHILD_DOC", c.doc);
        env.insert("QUORVEL_CHILD_TYPED", c.typed);
        StartChild("TypesNotesUntilKilled", env, QProcess::ForwardedChannels);
        const std::string notesPart = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(work.path() + "/"))[2];
        QElapsedTimer sinceTyped;
        sinceTyped.start();
        while (*c.typed && fixture::read(notesPart).find(c.typed) == std::string::npos && sinceTyped.elapsed() < 3000)
            QThread::msleep(50);
        child.kill();
        child.waitForFinished();
        DeleteFile(work.file("ready"));

        boxes->shown.clear();
        const std::string recovered = NextStart();
        if (!*c.typed) {
            EXPECT_EQ(recovered, "");
            EXPECT_TRUE(boxes->shown.empty());
            form->Doc().CloseCassetteStream();
            form.reset();
            EXPECT_EQ(workingFilesIn(docs.path()), std::vector<std::string>{}) << "a lecture file of nothing";
            continue;
        }
        ASSERT_FALSE(recovered.empty()) << "the typed line was lost";
        EXPECT_EQ(ExtractFilePath(recovered), docs.path() + "/");
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Recovered Lecture file");
        EXPECT_NE(boxes->shown[0].text.toStdString().find("\t" + recovered), std::string::npos)
            << boxes->shown[0].text.toStdString();
        form->OpenStartDocument(recovered);
        EXPECT_EQ(form->Doc().CurrentKIVFile, recovered);
        EXPECT_EQ(form->Notes.reNotes->toPlainText(), QString::fromLatin1(c.typed));
        form->Doc().CloseCassetteStream();
        form.reset();
        boxes->shown.clear();
        EXPECT_TRUE(NextStart().empty()) << "recovered twice";
        EXPECT_TRUE(boxes->shown.empty());
        form->Doc().CloseCassetteStream();
        form.reset();
        DeleteFile(recovered);
        DeleteFile(lecture);
    }
}

namespace {

// The working files of folder but its lock file: the samples of each compressed stream, the
// bytes of every other file.
std::map<std::string, std::string> workingState(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const QString &entry : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::string name = entry.toStdString(), path = folder + name;
        if (name != WorkingFiles::LockName && name.rfind(WorkingFiles::NamePrefix, 0) == 0)
            files[name] = name.rfind("~$mvkiv_", 0) == 0 ? std::to_string(OggFileSamples(path)) : fixture::read(path);
    }
    return files;
}

// The settings the program starts with: its working files in folder (custom), or as before.
void StartSettingsWorkIn(const std::string &folder)
{
    const std::string key = SettingsKeyPath(AppVersion);
    Registry::WriteString(Hive::CurrentUser, key, "TempFolderSelection", folder.empty() ? "CUR" : "USR");
    Registry::WriteString(Hive::CurrentUser, key, "TempFolderCustom", folder);
    Registry::WriteString(Hive::CurrentUser, key, "CurrentKIVFile", "");
}

} // namespace

// The start takes the working folder of its settings while the window is built and looks at what
// was left there afterwards. On a disk that is full then, a compressed recording killed there
// cannot be put in order: it stays as it was, and neither the start's new document nor any later
// choice of that folder takes it. With room again, the next start recovers it.
TEST_F(Recovery, AFolderWhoseRecoveryWasLeftIsNeverTakenBySessionThatFoundIt)
{
    SmallDisk disk("16m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    workPath = disk.path();
    StartRecorder("kill", "ogg");
    child.kill();
    child.waitForFinished();
    const std::string folder = workPath + "/";
    DeleteFile(folder + "ready");
    ASSERT_TRUE(FileExists(WorkingFiles::Journal(folder)));
    const auto before = workingState(folder);
    {
        TFileStream filler(disk.file("filler"), fmCreate);
        std::vector<uint8_t> chunk(65536, 0x5A);
        try {
            while (filler.Write(chunk.data(), 65536) == 65536) {
            }
        } catch (const Exception &) {
        }
    }

    StartSettingsWorkIn(folder);
    TKIVForm *started = OpenMainWindow(std::string(), true);
    ASSERT_NE(started, nullptr);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.toStdString().find("It waits, as it was left, in the folder:\r\n\t" + folder),
              std::string::npos)
        << boxes->shown[0].text.toStdString();
    EXPECT_NE(started->Doc().FTempFolder, folder);
    EXPECT_EQ(workingState(folder), before) << "the start's new document took the folder";
    // Chosen again, for a document opened there or as the custom folder: refused without a word.
    started->SetTempFolder(folder);
    started->New1Click();
    EXPECT_NE(started->Doc().FTempFolder, folder);
    EXPECT_EQ(workingState(folder), before);
    EXPECT_EQ(boxes->shown.size(), 1u);
    started->Doc().CloseCassetteStream();
    delete started;

    DeleteFile(disk.file("filler"));
    boxes->shown.clear();
    started = OpenMainWindow(std::string(), true);
    ASSERT_NE(started, nullptr);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.toStdString().find("The recovered Lecture file is saved as"), std::string::npos);
    EXPECT_EQ(started->Doc().FSectionCount, 1) << "the recovered document opens at the start";
    EXPECT_NEAR(secondsOf(WorkingFiles::SectionFile(started->Doc().FTempFolder, 1)), kSeconds, 1.2);
    started->Doc().CloseCassetteStream();
    delete started;
    StartSettingsWorkIn("");
}

// A decompress cut off after it filed the cassette and removed the first section's file: the
// cassette holds the document now, first section included. The next start, whose new document is
// compressed, takes that folder while the window is built and recovers it afterwards: the
// recovery finds the files as they were left, so the cassette is filed whole, never taken for a
// copy beside an empty first section the new document made.
TEST_F(Recovery, ACutOffDecompressIsRecoveredAsItWasLeftByAStartOfACompressedDocument)
{
    const std::string folder = workPath + "/";
    const uint32_t oggWord = MakeOggFormatWord(3, 44100);
    // The document as last saved, compressed, with two sections.
    {
        TempDir scratch;
        const std::string from = scratch.path() + "/";
        TContainerSource source;
        source.Ogg = true;
        source.FormatWord = oggWord;
        source.Footer = WorkingFiles::Footer(from);
        std::string footer = fixture::header(oggWord);
        for (int n = 1; n <= 2; ++n) {
            source.SectionFiles.push_back(WorkingFiles::SectionFile(from, n));
            fixture::write(source.SectionFiles.back(), "OggS" + fixture::audio(396, static_cast<unsigned>(n)));
            footer += fixture::entry(n, 0, 400);
        }
        fixture::write(source.Footer, footer);
        ASSERT_EQ(LectureContainer::Write(source, docs.file("Lecture.kiv"), smFull, nullptr), wrCopied);
    }
    // What the decompress left: the cassette with both sections (the first recorded since the
    // save), the second section's file and the footer.
    const std::string audio = fixture::audio(2000, 9);
    fixture::write(WorkingFiles::Cassette(folder), audio + fixture::header(MakePcmFormatWord(1, 8, 44100)) +
                                                       fixture::entry(1, 0, 1000) + fixture::entry(2, 1000, 2000));
    fixture::write(WorkingFiles::SectionFile(folder, 2), "OggS" + fixture::audio(396, 2));
    fixture::write(WorkingFiles::Footer(folder), fixture::header(oggWord) + fixture::entry(1, 0, 400) +
                                                     fixture::entry(2, 0, 400));
    {
        WorkingFiles::FolderLock lock;
        ASSERT_TRUE(lock.Take(folder));
        ASSERT_TRUE(lock.SetDocument(docs.file("Lecture.kiv")));
        lock.Leave();
    }

    const std::string key = SettingsKeyPath(AppVersion);
    const std::string newType = Registry::ReadString(Hive::CurrentUser, key, "NewFileType").value_or("");
    Registry::WriteString(Hive::CurrentUser, key, "NewFileType", "OGG");
    StartSettingsWorkIn(folder);
    form = std::make_unique<TKIVForm>();
    const std::string recovered = form->RecoverLeftWorkingFiles();
    StartSettingsWorkIn("");
    Registry::WriteString(Hive::CurrentUser, key, "NewFileType", newType);

    ASSERT_EQ(recovered, docs.file("Lecture (recovered).kiv"));
    EXPECT_EQ(fixture::lectureAudio(fixture::read(recovered)).substr(0, audio.size()), audio)
        << "the first section's audio, only in the cassette, was lost";
}

// A session killed with a recording unsaved beside its document; that document is opened later
// through a symbolic link in another folder: what the session left beside the real file is
// recovered before the document opens.
TEST_F(Recovery, OpenedThroughALinkTheDocumentsDeadSessionBesideTheRealFileIsRecovered)
{
    WriteSavedLecture(docs.file("Lecture.kiv"));
    workPath = docs.path(); // the session works beside its document
    StartOpeningSession("recorded");
    child.kill();
    child.waitForFinished();
    DeleteFile(docs.file("ready"));
    ASSERT_TRUE(FileExists(WorkingFiles::Cassette(docs.path() + "/")));

    TempDir elsewhere, otherWork;
    const std::string link = elsewhere.file("Lecture.kiv");
    ASSERT_EQ(::symlink(docs.file("Lecture.kiv").c_str(), link.c_str()), 0);
    // The window is built in a working folder of its own, not in the folder the session used.
    StartSettingsWorkIn(otherWork.path() + "/");
    form = std::make_unique<TKIVForm>();
    StartSettingsWorkIn("");
    form->FDefaultFolder = elsewhere.path() + "/";
    form->Settings.FTempFolderSelection = tfmCustom;
    form->Settings.FTempFolderCustom = otherWork.path();
    form->OpenCheckedDocument(link);
    const std::string recovered = docs.file("Lecture (recovered).kiv");
    ASSERT_TRUE(FileExists(recovered)) << "the dead session's recording was not recovered";
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.toStdString().find("\t" + recovered), std::string::npos);
    EXPECT_FALSE(FileExists(WorkingFiles::Cassette(docs.path() + "/")));
    EXPECT_EQ(form->Doc().CurrentKIVFile, link);
    form->Doc().CloseCassetteStream();
    form.reset();
    form = std::make_unique<TKIVForm>();
    form->OpenCassetteOrNew(recovered);
    EXPECT_EQ(form->Doc().FSectionCount, 2) << "the saved section and the recording";
}

// Someone made a second name for the lock file of a session that was killed while recording:
// no session may take its files, so they wait; the start says where, and so does every open.
TEST_F(Recovery, ALeftLockFileWithASecondNameIsNamedAtStartAndAtEveryOpen)
{
    StartRecorder("kill");
    child.kill();
    child.waitForFinished();
    const std::string folder = work.path() + "/";
    DeleteFile(folder + "ready");
    TempDir elsewhere;
    ASSERT_EQ(::link((folder + WorkingFiles::LockName).c_str(), elsewhere.file("lock").c_str()), 0);
    const auto before = workingState(folder);
    const auto named = [&](size_t box) {
        return boxes->shown.size() > box &&
               boxes->shown[box].text.toStdString().find("It waits, as it was left, in the folder:\r\n\t" + folder) !=
                   std::string::npos;
    };

    EXPECT_TRUE(NextStart().empty());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_TRUE(named(0)) << boxes->shown[0].text.toStdString();
    EXPECT_NE(boxes->shown[0].text.toStdString().find(WorkingFiles::LockName), std::string::npos);
    EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Left working files");
    form->OpenStartDocument(std::string());
    EXPECT_EQ(boxes->shown.size(), 1u) << "named twice at start";
    WriteSavedLecture(docs.file("Lecture.kiv"));
    form->OpenCheckedDocument(docs.file("Lecture.kiv"));
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_TRUE(named(1));
    EXPECT_EQ(form->Doc().CurrentKIVFile, docs.file("Lecture.kiv"));
    EXPECT_NE(form->Doc().FTempFolder, folder);
    EXPECT_EQ(workingState(folder), before);
}

// Killed while it compressed its saved document: the next start finds the cassette as saved,
// files nothing, says nothing, and removes what the compress had made.
TEST_F(Recovery, AKillDuringTheCompressOfASavedDocumentFilesNothing)
{
    const std::string lecture = docs.file("Lecture.kiv");
    for (const char *at : {"compress-encoding", "compress-encoded"}) {
        SCOPED_TRACE(at);
        DeleteFile(work.file("ready"));
        StartRecorder("kill", at);
        child.kill();
        child.waitForFinished();
        DeleteFile(work.file("ready"));
        const std::string saved = fixture::read(lecture);
        ASSERT_FALSE(saved.empty());
        ASSERT_FALSE(WorkingFiles::SectionFileNumbers(work.path() + "/").empty()) << "no compress was under way";

        boxes->shown.clear();
        EXPECT_TRUE(NextStart().empty());
        EXPECT_TRUE(boxes->shown.empty()) << boxes->shown[0].text.toStdString();
        EXPECT_EQ(fixture::read(lecture), saved);
        EXPECT_EQ(workingFilesIn(docs.path()), std::vector<std::string>{"Lecture.kiv"});
        const auto left = workingFilesIn(work.path());
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](const std::string &name) {
            return name == WorkingFiles::LockName || name.rfind("~$mvkiv_", 0) != 0;
        })) << "a section file of the compress stays";
        EXPECT_EQ(std::count(left.begin(), left.end(), std::string(SectionFiles::CompactName)), 0);
        for (const std::string &name : left)
            EXPECT_EQ(name.find("unread"), std::string::npos) << name;
        form->Doc().CloseCassetteStream();
        form.reset();
        DeleteFile(lecture);
    }
}
