// The fault sweep's paths and the session that walks one of them with faults armed.
#include <QApplication>

#include "app/EventErrors.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <unistd.h>

#include "ChildProcess.h"
#include "FaultProcess.h"
#include "FaultSweep.h"
#include "FileFaults.h"
#include "../app/FormFolders.h"
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "app/AudioEditForm.h"
#include "app/EventErrors.h"
#include "app/ExportUnit.h"
#include "app/KIVMainForm.h"
#include "app/MessageNameForm.h"
#include "app/RearrangeForm.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedFormatChooser.h"
#include "platform/BackgroundSync.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/AudioEditModel.h"
#include "recorder/LectureDocument.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"

namespace FaultSweep {

const std::vector<Path> &Paths()
{
    static const std::vector<Path> paths = {
        {"record", Fixture::Pcm, true},
        {"record-ogg", Fixture::Ogg, true},
        {"insert", Fixture::Pcm, true},
        {"insert-ogg", Fixture::Ogg, true},
        {"save", Fixture::Pcm, false, true},
        {"save-as", Fixture::Pcm, false, true},
        {"save-ogg", Fixture::Ogg, false, true},
        {"save-rearranged", Fixture::Pcm, false, true},
        {"save-cut", Fixture::Pcm, false, true},
        {"compress", Fixture::Pcm, false},
        {"decompress", Fixture::Ogg, false},
        {"pack", Fixture::Pcm, false},
        {"delete-ogg", Fixture::Ogg, false},
        {"delete-all", Fixture::Pcm, false},
        {"delete-all-ogg", Fixture::Ogg, false},
        {"rearrange", Fixture::Pcm, false},
        {"rename", Fixture::Pcm, false},
        {"import", Fixture::Pcm, false},
        {"import-mp3", Fixture::Pcm, false},
        {"import-ogg", Fixture::Pcm, false},
        {"cut", Fixture::Pcm, false},
        {"cut-ogg", Fixture::Ogg, false},
        {"undo", Fixture::Pcm, false, false, "cut"},
        {"undo-ogg", Fixture::Ogg, false, false, "cut-ogg"},
        {"notes", Fixture::Pcm, false},
        {"open", Fixture::Pcm, false},
        {"open-ogg", Fixture::Ogg, false},
        {"export-wav", Fixture::Pcm, false},
        {"export-mp3", Fixture::Pcm, false},
        {"export-ogg", Fixture::Ogg, false},
        {"export-rtf", Fixture::Pcm, false},
        {"export-working", Fixture::Ogg, false},
        {"new", Fixture::Pcm, false, true},
        {"close", Fixture::Pcm, false, true},
        {"exit", Fixture::Ogg, false, true},
        {"exit-no", Fixture::Pcm, false},
        {"recovery", Fixture::Crashed, false},
        {"recovery-ogg", Fixture::CrashedOgg, false},
        {"recovery-open", Fixture::Crashed, false},
        {"recovery-open-ogg", Fixture::CrashedOgg, false},
    };
    return paths;
}

const Path *FindPath(const std::string &name)
{
    for (const Path &p : Paths())
        if (name == p.name)
            return &p;
    return nullptr;
}

const char *FixtureName(Fixture fixture)
{
    switch (fixture) {
    case Fixture::Pcm: return "pcm";
    case Fixture::Ogg: return "ogg";
    case Fixture::Crashed: return "crashed";
    case Fixture::CrashedOgg: return "crashed-ogg";
    }
    return "";
}

void ExportFromDialog(TKIVForm &form, const std::string &kind, const std::string &target, bool allSections)
{
    QTimer::singleShot(0, [kind, target, allSections] {
        auto *dialog = qobject_cast<TExportForm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const bool text = kind == "RTF";
        dialog->ckbText->setChecked(text);
        dialog->ckbAudio->setChecked(!text);
        if (text) {
            dialog->SaveTextFileName = QString::fromStdString(target);
            dialog->eTextFileName->setText(dialog->SaveTextFileName);
        } else {
            (kind == "MP3" ? dialog->rbMP3 : kind == "OGG" ? dialog->rbOGG : dialog->rbWAV)->setChecked(true);
            (allSections ? dialog->rbAllSections : dialog->rbOneSection)->setChecked(true);
            dialog->rbSingleFileOption->setChecked(true);
            dialog->SaveAudioFileName = QString::fromStdString(target);
            dialog->eAudioFileName->setText(dialog->SaveAudioFileName);
        }
        dialog->btnOk->click();
    });
    form.Export1Click();
}

} // namespace FaultSweep

namespace {

using namespace FaultSweep;

// ---- the session ----

// Appends a line to R/out/progress at once (that file is not watched), so that it survives a kill.
class ProgressLog {
public:
    ProgressLog() : fd(::open(out("progress").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}
    ~ProgressLog() { ::close(fd); }
    void Say(const std::string &line)
    {
        const std::string l = line + "\n";
        if (::write(fd, l.data(), l.size()) < 0)
            return;
    }

private:
    int fd;
};

// Holds the syncs of a recording (and the journal writes after them) until it is opened.
class SyncGate {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    int Sync(int handle)
    {
        {
            // A guard against a session that hangs, not a measure: the gate is opened long before.
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait_for(lock, std::chrono::minutes(1), [this] { return open; });
        }
        return BackgroundSync::DataSync(handle);
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

// Opens the gate whenever the window's thread is about to wait for the disk (a stop waiting for
// the journal of the start, a recording the program stopped itself), then waits as the program
// does: the syncs are held only while nothing waits for them.
class OpeningWait : public BackgroundSync::TWindowWait {
public:
    explicit OpeningWait(SyncGate &gate) : gate(gate), previous(BackgroundSync::SetWindowWait(this)) {}
    ~OpeningWait() override { BackgroundSync::SetWindowWait(previous); }
    OpeningWait(const OpeningWait &) = delete;
    OpeningWait &operator=(const OpeningWait &) = delete;
    bool Available() override
    {
        gate.Open();
        return previous && previous->Available();
    }
    void Until(const std::function<bool()> &finished) override { previous->Until(finished); }
    void Wake() override
    {
        if (previous)
            previous->Wake();
    }

private:
    SyncGate &gate;
    BackgroundSync::TWindowWait *previous;
};

// Records three seconds in steps, saying after each step how long the recording has run.
// An uncompressed recording's syncs and journals run on a thread of their own, when the disk lets
// them and by the machine's clock, while the sound card runs by its own: so that every run makes
// the same calls in the same order, the syncs wait until the card has run 2.6 s, then the journal
// of the start is written (the audio held back for it goes to the cassette with the next write),
// no journal comes by the clock while recording, and the session waits for the stop's last sync.
// A wait of the window's for the disk before then lets them go at once.
void recordThreeSeconds(TKIVForm &form, ProgressLog &progress)
{
    static SyncGate *const gate = new SyncGate; // outlives the sync threads
    RecordingSession &session = form.TheTransport().Session;
    session.SyncAudio = [](int handle) { return gate->Sync(handle); };
    session.JournalInterval = std::chrono::hours(1);
    const OpeningWait opening(*gate);
    const auto letTheJournalGo = [&session] {
        gate->Open();
        session.WaitForTheJournal();
    };
    form.recButtonClick();
    int recorded = 0;
    for (int step = 0; step < 15 && form.FRecording; ++step) {
        VirtualSoundCard::Instance().RunFor(200);
        if (!form.FRecording)
            break;
        recorded += 200;
        progress.Say("recorded " + std::to_string(recorded));
        if (recorded == 2600)
            letTheJournalGo();
    }
    gate->Open();
    form.stopButtonClick();
    session.WaitForTheDisk();
}

void changeBeforeSave(TKIVForm &form)
{
    recordFor(form, 1000);
    notesEdit(form)->append(QStringLiteral("Typed line"));
    form.SaveNotes();
}

// Cuts 0.3 s out of section 2 in the audio editor and closes it with OK; with undo, takes the cut
// back before closing. armUndo runs between the cut and its undo.
void cutInEditor(TKIVForm &form, bool undo = false, const std::function<void()> &armUndo = {})
{
    form.GoToSection(2);
    // A person who was told the section could not be reached cuts nothing.
    if (form.Doc().FMessageNumber != 2)
        return;
    QTimer::singleShot(0, &form, [&form, undo, armUndo] {
        TAudioEditForm *editor = form.FAudioEditForm;
        if (!editor)
            return;
        editor->Model().GoToTime(0.3);
        editor->Model().MarkBegin();
        editor->Model().DeselectMarkers(); // else the begin marker follows the position
        editor->Model().GoToTime(0.6);
        editor->Model().MarkEnd();
        editor->mRegCutClick();
        if (undo) {
            if (armUndo)
                armUndo();
            editor->mRegUndoCutClick();
        }
        editor->mRegOkClick();
    });
    ScriptedDialogs &ui = *std::static_pointer_cast<ScriptedDialogs>(UserInterface::Current());
    // Only the editor is run as a window: what the path shows later is answered as scripted,
    // never left waiting for a person.
    ui.runModal = [](const std::function<int()> &run) { return run(); };
    form.AudioEditor1Click();
    ui.runModal = nullptr;
}

void rearrangeInDialog(TKIVForm &form)
{
    // The person acts on the dialog once it is shown. Before it opens, the command may wait for
    // the disk with the window's events going on (a notes part written again and synced): a
    // click taken then would find no dialog, and the dialog would wait for one for good.
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, [&shown] {
        auto *dialog = qobject_cast<TRearrangeForm *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        shown.stop();
        dialog->MessagesBox->item(2)->setSelected(true);
        dialog->btnMoveUpClick();
        dialog->btnMoveUpClick();
        QPointer<TRearrangeForm> open(dialog);
        dialog->btnSaveClick();
        if (open && open->isVisible())
            open->close(); // a save that failed leaves the dialog open, as it would for a person
    });
    shown.start(0);
    form.RearrangeCassette1Click();
}

// Names section 2 in the name dialog.
void renameSection(TKIVForm &form)
{
    form.GoToSection(2);
    // A person who was told the section could not be reached renames nothing.
    if (form.Doc().FMessageNumber != 2)
        return;
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TMessageNameForm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->msgN->setText(QStringLiteral("Renamed"));
        dialog->Button1Click();
    });
    form.EnterNote1Click();
}

bool startsWith(const std::string &name, const char *prefix) { return name.rfind(prefix, 0) == 0; }

void FaultSession()
{
    prepareCard();
    ScopedScriptedDialogs boxes;
    ScopedFormatChooser formats; // the MP3 export's format: the first one offered
    const Path *path = FindPath(qEnvironmentVariable("QUORVEL_FAULT_PATH").toStdString());
    ASSERT_TRUE(path);
    const std::string name = path->name;
    ProgressLog progress;
    auto form = std::make_unique<TKIVForm>();
    placeIn(*form);
    const std::string lecture = docs() + "/Lecture.kiv";
    if (startsWith(name, "recovery-open")) {
        // This session works in the cache folder: the dead session's files wait in the working
        // folder the settings name, found when their document is opened.
        form->Settings.FTempFolderSelection = tfmSystem;
        form->SetTempFolder(docs());
        form->OpenStartDocument(std::string());
    } else if (startsWith(name, "open")) {
        form->SetTempFolder(docs());
        form->OpenStartDocument(std::string());
    } else if (!IsCrashed(path->fixture)) {
        form->SetTempFolder(docs());
        form->OpenStartDocument(lecture);
        ASSERT_EQ(form->Doc().FSectionCount, 3) << "the fixture opens";
    }
    if (startsWith(name, "save-as") || name == "save" || name == "save-ogg" || name == "new" || name == "close" ||
        startsWith(name, "exit"))
        changeBeforeSave(*form);
    if (name == "save-rearranged")
        rearrangeInDialog(*form);
    if (name == "save-cut")
        cutInEditor(*form);
    if (name == "notes")
        notesEdit(*form)->append(QStringLiteral("Typed line"));
    boxes->saveFile = [](std::string &file) {
        file = docs() + "/Copy.kiv";
        return true;
    };
    boxes->openFile = [lecture](const std::string &, std::string &file) {
        file = lecture;
        return true;
    };
    boxes->importFile = [name](const std::string &, const std::string &, std::string &file) {
        file = root() + "/source/" + (name == "import-mp3" ? "tone.mp3" : name == "import-ogg" ? "tone.ogg" : "tone.wav");
        return true;
    };
    // Each box the armed path shows goes to R/out/progress as it is shown, so that a kill after it
    // keeps what the user saw. The save-error choice is a box of its own: it tells as much as a
    // message box does.
    bool armed = false;
    boxes->saveError = [&progress, &armed](const std::string &text) {
        if (armed)
            progress.Say("box save error | " + escaped(QString::fromStdString(text)));
        return secClose;
    };
    boxes->onShown = [&progress, &armed](const MessageRequest &box) {
        if (armed)
            progress.Say("box " + escaped(box.caption) + " | " + escaped(box.text));
    };
    // A window of the program's own that the armed path opens (the rearrange's low-space notice)
    // tells what its labels say: it is shown, its text goes to the progress file as a box's does,
    // and it is closed as a person who read it would close it. Before the path is armed such
    // windows are not shown, as before.
    boxes->runModal = [&progress, &armed](const std::function<int()> &run) {
        if (!armed)
            return 0;
        QTimer::singleShot(0, [&progress] {
            QWidget *window = QApplication::activeModalWidget();
            if (!window)
                return;
            QString text;
            for (const QLabel *label : window->findChildren<QLabel *>())
                if (label->isVisibleTo(window) && !label->text().isEmpty())
                    text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + label->text();
            progress.Say("box " + escaped(window->windowTitle()) + " | " + escaped(text));
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->reject();
        });
        return run();
    };
    const auto arm = [&progress, &armed] {
        armed = true;
        progress.Say("armed");
        FileFaults::Arm();
    };
    if (!startsWith(name, "undo"))
        arm();

    // The command is delivered as the program delivers a click: an error that leaves it is shown
    // in a box (the application's own event delivery), not a crash of the session.
    DeliverShowingErrors([&] {
        if (name == "record" || name == "record-ogg") {
            recordThreeSeconds(*form, progress);
        } else if (startsWith(name, "insert")) {
            form->GoToSection(2);
            if (form->Doc().FMessageNumber != 2)
                return true; // told the section could not be reached, a person records nothing into it
            form->Doc().SetCurrentPos((form->Doc().GetMessageStart() + form->Doc().GetMessageEnd()) / 2 / 2 * 2);
            form->TheTransport().InsertRecording = true;
            recordThreeSeconds(*form, progress);
        } else if (name == "save" || name == "save-ogg" || name == "save-rearranged" || name == "save-cut") {
            form->SaveDocument();
        } else if (name == "save-as") {
            form->SaveAsDocument();
        } else if (name == "compress") {
            form->CompressCassette(kRate, 3);
        } else if (name == "decompress") {
            form->DecompressCassette(kRate);
        } else if (name == "pack" || name == "delete-ogg") {
            form->GoToSection(1);
            boxes->answers = {mrYes};
            form->delMsgClick();
        } else if (startsWith(name, "delete-all")) {
            boxes->answers = {mrYes};
            form->DeleteCassette1Click();
        } else if (name == "rearrange") {
            rearrangeInDialog(*form);
        } else if (name == "rename") {
            renameSection(*form);
        } else if (startsWith(name, "import")) {
            form->Import1Click();
        } else if (name == "cut" || name == "cut-ogg") {
            cutInEditor(*form);
        } else if (startsWith(name, "undo")) {
            cutInEditor(*form, true, arm);
        } else if (name == "notes") {
            // The autosave, as typing that pauses starts it: written on its own thread, and what
            // became of it told on the window's.
            form->AutosaveNotes();
            form->FinishNotesWrites();
            QCoreApplication::processEvents();
        } else if (startsWith(name, "open") || startsWith(name, "recovery-open")) {
            form->Open2Click();
        } else if (name == "export-wav") {
            ExportFromDialog(*form, "WAV", docs() + "/Lecture.wav", true);
        } else if (name == "export-mp3") {
            ExportFromDialog(*form, "MP3", docs() + "/Lecture.mp3", true);
        } else if (name == "export-ogg") {
            ExportFromDialog(*form, "OGG", docs() + "/Lecture.ogg", true);
        } else if (name == "export-rtf") {
            ExportFromDialog(*form, "RTF", docs() + "/Lecture.rtf", true);
        } else if (name == "export-working") {
            // As the save-error box's Export does.
            form->ExportWorkingFiles();
        } else if (name == "new") {
            boxes->answers = {mrYes};
            form->New1Click();
        } else if (name == "close") {
            boxes->answers = {mrYes};
            form->Close1Click();
        } else if (name == "exit" || name == "exit-no") {
            boxes->answers = {name == "exit" ? mrYes : mrNo};
            form->Exit1Click();
            // The window closed: the program ends, and its teardown removes the working files. A
            // save that failed keeps the window open, and the program running.
            if (form->Window.FCloseWithoutQuery)
                form.reset();
        } else if (name == "recovery" || name == "recovery-ogg") {
            form->SetTempFolder(docs());
            form->RecoverLeftWorkingFiles();
        }
        return true;
    });
    QCoreApplication::processEvents(); // the box such an error queues
    FileFaults::Disarm();
    progress.Say("done");

    std::ofstream report(out("session.txt"));
    report << "injected " << FileFaults::Injected() << "\n";
    for (const FileFaults::Operation &op : FileFaults::Counted())
        report << "op " << op.kind << " " << op.path << "\n";
    // What the path left in the documents folder, before the next start tidies it.
    for (const auto &entry : std::filesystem::directory_iterator(docs()))
        report << "docs " << entry.path().filename().string() << "\n";
    report.close();
    // The session ends as a crash would end it: what the next start finds is what the path left.
    FileFaults::HarnessKill();
}
[[maybe_unused]] const bool sessionRegistered = RegisterChildProcess("FaultSession", FaultSession);


} // namespace
