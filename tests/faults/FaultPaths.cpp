// The fault sweep's paths and the session that walks one of them with faults armed.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "ChildProcess.h"
#include "FaultProcess.h"
#include "FaultSweep.h"
#include "FileFaults.h"
#include "../app/FormFolders.h"
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "app/AudioEditForm.h"
#include "app/KIVMainForm.h"
#include "app/RearrangeForm.h"
#include "fakes/ScriptedDialogs.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/AudioEditModel.h"
#include "recorder/LectureDocument.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"

namespace FaultSweep {

const std::vector<Path> &Paths()
{
    static const std::vector<Path> paths = {
        {"record", Fixture::Pcm, true},       {"record-ogg", Fixture::Ogg, true}, {"insert", Fixture::Pcm, true},
        {"save", Fixture::Pcm, false, true}, {"save-as", Fixture::Pcm, false, true},   {"compress", Fixture::Pcm, false},
        {"decompress", Fixture::Ogg, false},  {"pack", Fixture::Pcm, false},      {"delete-ogg", Fixture::Ogg, false},
        {"rearrange", Fixture::Pcm, false},   {"import", Fixture::Pcm, false},    {"cut", Fixture::Pcm, false},
        {"cut-ogg", Fixture::Ogg, false},     {"notes", Fixture::Pcm, false},     {"recovery", Fixture::Crashed, false},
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

// Records three seconds in steps, saying after each step how long the recording has run.
void recordThreeSeconds(TKIVForm &form, ProgressLog &progress)
{
    form.recButtonClick();
    int recorded = 0;
    for (int step = 0; step < 15 && form.FRecording; ++step) {
        VirtualSoundCard::Instance().RunFor(200);
        if (!form.FRecording)
            break;
        recorded += 200;
        progress.Say("recorded " + std::to_string(recorded));
    }
    form.stopButtonClick();
}

void changeBeforeSave(TKIVForm &form)
{
    recordFor(form, 1000);
    notesEdit(form)->append(QStringLiteral("Typed line"));
    form.SaveNotes();
}

void cutInEditor(TKIVForm &form)
{
    form.GoToSection(2);
    QTimer::singleShot(0, &form, [&form] {
        TAudioEditForm *editor = form.FAudioEditForm;
        if (!editor)
            return;
        editor->Model().GoToTime(0.3);
        editor->Model().MarkBegin();
        editor->Model().DeselectMarkers(); // else the begin marker follows the position
        editor->Model().GoToTime(0.6);
        editor->Model().MarkEnd();
        editor->mRegCutClick();
        editor->mRegOkClick();
    });
    ScriptedDialogs &ui = *std::static_pointer_cast<ScriptedDialogs>(UserInterface::Current());
    ui.runModal = [](const std::function<int()> &run) { return run(); };
    form.AudioEditor1Click();
}

void FaultSession()
{
    prepareCard();
    ScopedScriptedDialogs boxes;
    const Path *path = FindPath(qEnvironmentVariable("QUORVEL_FAULT_PATH").toStdString());
    ASSERT_TRUE(path);
    const std::string name = path->name;
    ProgressLog progress;
    auto form = std::make_unique<TKIVForm>();
    placeIn(*form);
    if (path->fixture != Fixture::Crashed) {
        form->SetTempFolder(docs());
        form->OpenStartDocument(docs() + "/Lecture.kiv");
        ASSERT_EQ(form->Doc().FSectionCount, 3) << "the fixture opens";
    }
    if (name == "save" || name == "save-as")
        changeBeforeSave(*form);
    if (name == "notes")
        notesEdit(*form)->append(QStringLiteral("Typed line"));
    boxes->saveFile = [](std::string &file) {
        file = docs() + "/Copy.kiv";
        return true;
    };
    boxes->importFile = [](const std::string &, const std::string &, std::string &file) {
        file = root() + "/source/tone.wav";
        return true;
    };
    // The save-error choice is a box of its own: it tells as much as a message box does.
    std::vector<std::string> saveErrors;
    boxes->saveError = [&saveErrors](const std::string &text) {
        saveErrors.push_back(text);
        return secClose;
    };
    boxes->shown.clear();
    progress.Say("armed");

    FileFaults::Arm();
    if (name == "record" || name == "record-ogg") {
        recordThreeSeconds(*form, progress);
    } else if (name == "insert") {
        form->GoToSection(2);
        form->Doc().SetCurrentPos((form->Doc().GetMessageStart() + form->Doc().GetMessageEnd()) / 2 / 2 * 2);
        form->TheTransport().InsertRecording = true;
        recordThreeSeconds(*form, progress);
    } else if (name == "save") {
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
    } else if (name == "rearrange") {
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<TRearrangeForm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->MessagesBox->item(2)->setSelected(true);
            dialog->btnMoveUpClick();
            dialog->btnMoveUpClick();
            QPointer<TRearrangeForm> open(dialog);
            dialog->btnSaveClick();
            if (open && open->isVisible())
                open->close(); // a save that failed leaves the dialog open, as it would for a person
        });
        form->RearrangeCassette1Click();
    } else if (name == "import") {
        form->Import1Click();
    } else if (name == "cut" || name == "cut-ogg") {
        cutInEditor(*form);
    } else if (name == "notes") {
        // The autosave, as typing that pauses starts it: written on its own thread, and what
        // became of it told on the window's.
        form->AutosaveNotes();
        form->FinishNotesWrites();
        QCoreApplication::processEvents();
    } else if (name == "recovery") {
        form->SetTempFolder(docs());
        form->RecoverLeftWorkingFiles();
    }
    FileFaults::Disarm();
    progress.Say("done");

    std::ofstream report(out("session.txt"));
    report << "injected " << FileFaults::Injected() << "\n";
    for (const FileFaults::Operation &op : FileFaults::Counted())
        report << "op " << op.kind << " " << op.path << "\n";
    for (const MessageRequest &box : boxes->shown)
        report << "box " << escaped(box.caption) << " | " << escaped(box.text) << "\n";
    for (const std::string &text : saveErrors)
        report << "box save error | " << escaped(QString::fromStdString(text)) << "\n";
    report.close();
    // The session ends as a crash would end it: what the next start finds is what the path left.
    FileFaults::HarnessKill();
}
[[maybe_unused]] const bool sessionRegistered = RegisterChildProcess("FaultSession", FaultSession);


} // namespace
