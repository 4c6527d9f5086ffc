// The next start of the fault sweep, which recovers and reports what the documents hold, and the
// process that makes a fixture.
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

// ---- the next start ----

static std::string hashOf(const void *data, size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(static_cast<const char *>(data), static_cast<qsizetype>(size)),
                                    QCryptographicHash::Sha1)
        .toHex()
        .left(12)
        .toStdString();
}

// One line per lecture file: its sections (length in ms and a hash of the audio) and its notes.
static void describe(TKIVForm &form, const std::string &file, std::ofstream &report)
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

} // namespace FaultSweep

namespace {

using namespace FaultSweep;

void FaultCheck() { writeCheck(true); }
[[maybe_unused]] const bool checkRegistered = RegisterChildProcess("FaultCheck", FaultCheck);

} // namespace
