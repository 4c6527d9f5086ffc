// The processes of the fault sweep: the one that makes a fixture, the session that walks a path
// with faults armed, and the next start that recovers and reports what the documents hold.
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
        {"save", Fixture::Pcm, false},        {"save-as", Fixture::Pcm, false},   {"compress", Fixture::Pcm, false},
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

std::string root() { return qEnvironmentVariable("QUORVEL_FAULT_ROOT").toStdString(); }
std::string docs() { return root() + "/docs"; }
std::string work() { return root() + "/work"; }
std::string out(const std::string &name) { return root() + "/out/" + name; }

// A signal whose every frame differs from its neighbours, and every recording from the ones before
// it in the process, so that audio moved to the wrong place never matches what was recorded.
void prepareCard()
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    card.SetInput([](const TWaveFormat &format, int64_t first, int64_t count, uint8_t *buffer) {
        static int64_t recording = 0;
        if (first == 0)
            ++recording;
        const int bytes = format.Bits / 8 * format.Channels;
        for (int64_t f = 0; f < count; ++f)
            for (int b = 0; b < bytes; ++b)
                buffer[f * bytes + b] =
                    static_cast<uint8_t>(((first + f) * 7 + (first + f) / 251 + b * 13 + recording * 29) & 0xFF);
    });
}

void recordFor(TKIVForm &form, int ms)
{
    form.recButtonClick();
    VirtualSoundCard::Instance().RunFor(ms);
    form.stopButtonClick();
}

QTextEdit *notesEdit(TKIVForm &form) { return form.findChild<QTextEdit *>(QStringLiteral("reNotes")); }

void placeIn(TKIVForm &form)
{
    form.WriteSetting("CurrentKIVFile", "");
    form.FDefaultFolder = docs() + "/";
    form.Settings.FTempFolderSelection = tfmCustom;
    form.Settings.FTempFolderCustom = work();
}

std::string escaped(const QString &text)
{
    std::string s = text.toStdString();
    for (char &c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// ---- the next start ----

std::string hashOf(const void *data, size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(static_cast<const char *>(data), static_cast<qsizetype>(size)),
                                    QCryptographicHash::Sha1)
        .toHex()
        .left(12)
        .toStdString();
}

// One line per lecture file: its sections (length in ms and a hash of the audio) and its notes.
void describe(TKIVForm &form, const std::string &file, std::ofstream &report)
{
    if (!form.OpenCassette(file) || form.Doc().CurrentKIVFile != file) {
        report << "doc " << file << " unreadable\n";
        return;
    }
    report << "doc " << file << " sections " << form.Doc().FSectionCount << "\n";
    if (form.Doc().CassTypeIsVorbis()) {
        for (int n = 1; n <= form.Doc().FSectionCount; ++n) {
            const oggtest::Decoded d = oggtest::DecodeFile(form.Doc().SectionTempFileName(n));
            report << "sec " << d.Frames * 1000 / kRate << " " << (d.Ok ? hashOf(d.Pcm16.data(), d.Pcm16.size()) : "bad")
                   << "\n";
        }
    } else {
        form.Doc().CloseCassetteStream();
        bool found = false;
        const std::string cassette = fixture::read(form.Doc().GetFTmpCassetteFileName());
        for (const fixture::ReadSection &s : fixture::pcmSections(cassette, found))
            report << "sec " << s.samples.size() * 1000 / (2 * kRate) << " " << hashOf(s.samples.data(), s.samples.size())
                   << "\n";
    }
    QTextEdit *notes = notesEdit(form);
    report << "notes " << (notes ? escaped(notes->toPlainText()) : std::string()) << "\n";
}

// The next start: recovers what the working folder holds (when asked), then describes every
// lecture file of the documents folder in R/out/check.txt.
void writeCheck(bool recover)
{
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    placeIn(*form);
    form->SetTempFolder(docs());
    if (recover)
        form->RecoverLeftWorkingFiles();
    std::ofstream report(out("check.txt"));
    for (const MessageRequest &box : boxes->shown)
        report << "box " << escaped(box.caption) << " | " << escaped(box.text) << "\n";
    boxes->shown.clear();
    const QStringList files = QDir(QString::fromStdString(docs())).entryList({QStringLiteral("*.kiv")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        describe(*form, docs() + "/" + f.toStdString(), report);
    report << "end\n";
    form->Doc().CloseCassetteStream();
    form.reset();
}

// ---- the fixture ----

void FaultPrepare()
{
    prepareCard();
    ScopedScriptedDialogs boxes;
    const std::string kind = qEnvironmentVariable("QUORVEL_FAULT_FIXTURE").toStdString();
    auto form = std::make_unique<TKIVForm>();
    form->Settings.FNewFileTypeOgg = false;
    form->WriteSetting("NewFileType", "PCM");
    form->Doc().SetFormat({1, kRate, 16});
    OpenInTestFolders(*form, docs(), work());
    form->Doc().SetFormat({1, kRate, 16});
    form->Notes.edClass->setText(QStringLiteral("Physics"));
    notesEdit(*form)->setPlainText(QStringLiteral("Before notes"));
    form->SaveNotes();
    for (int n = 0; n < 3; ++n)
        recordFor(*form, 1000);
    ASSERT_EQ(form->Doc().FSectionCount, 3);
    if (kind == "ogg") {
        ASSERT_TRUE(form->CompressCassette(kRate, 3));
    }
    boxes->saveFile = [](std::string &name) {
        name = docs() + "/Lecture.kiv";
        return true;
    };
    ASSERT_TRUE(form->SaveAsDocument());
    fixture::write(docs() + "/Bystander.txt", "the user's own file beside the document\n");
    fixture::write(root() + "/source/tone.wav", "");
    {
        // Half a second of the same signal as a WAV file to import.
        std::string samples(kRate, '\0');
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<char>((i * 5) & 0xFF);
        std::string wav = "RIFF";
        fixture::le32(wav, static_cast<uint32_t>(36 + samples.size()));
        wav += "WAVEfmt ";
        fixture::le32(wav, 16);
        wav += std::string("\x01\x00\x01\x00", 4);
        fixture::le32(wav, kRate);
        fixture::le32(wav, kRate * 2);
        wav += std::string("\x02\x00\x10\x00", 4);
        wav += "data";
        fixture::le32(wav, static_cast<uint32_t>(samples.size()));
        fixture::write(root() + "/source/tone.wav", wav + samples);
    }
    if (kind == "crashed") {
        form->recButtonClick();
        VirtualSoundCard::Instance().RunFor(2000);
        ::raise(SIGKILL);
    }
    form->Doc().CloseCassetteStream();
    form.reset();
    // What the documents hold before any path, as the checking start would report it.
    writeCheck(false);
}
[[maybe_unused]] const bool prepareRegistered = RegisterChildProcess("FaultPrepare", FaultPrepare);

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
    ::raise(SIGKILL);
}
[[maybe_unused]] const bool sessionRegistered = RegisterChildProcess("FaultSession", FaultSession);

void FaultCheck() { writeCheck(true); }
[[maybe_unused]] const bool checkRegistered = RegisterChildProcess("FaultCheck", FaultCheck);

} // namespace
