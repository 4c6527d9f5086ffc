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
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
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
#include "platform/PartialFiles.h"
#include "recorder/AudioEditModel.h"
#include "recorder/LectureDocument.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"

namespace fs = std::filesystem;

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

// A title or a file name on one line of the report, every byte outside printable ASCII (and the
// separator '%' itself) written as %XX, so that the judge reads back exactly what was stored.
static std::string quoted(const std::string &text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string q;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u > ' ' && u < 0x7F && c != '%')
            q += c;
        else
            q += std::string("%") + digits[u >> 4] + digits[u & 15];
    }
    return q;
}

static std::string modeOf(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "none";
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// Each section's audio goes to R/out/<label>.<n>.raw (what the judge compares sample for sample)
// and its line to the report: its length in bytes, a hash of the audio and its title.
static void section(std::ofstream &report, const std::string &label, int n, const std::string &samples,
                    const std::string &title)
{
    fixture::write(out(label + "." + std::to_string(n) + ".raw"), samples);
    report << "sec " << samples.size() << " " << hashOf(samples.data(), samples.size()) << " " << quoted(title) << "\n";
}

// The three notes parts as the program reads them from a document: the part files the open
// extracted into the working folder.
static void notesParts(TKIVForm &form, std::ofstream &report, const std::string &label)
{
    std::array<std::string, 3> parts;
    form.GetNotesFileNames(0, parts[0], parts[1], parts[2]);
    const char *const names[] = {"Strings", "Digest", "Notes"};
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string text = fixture::read(parts[i]);
        fixture::write(out(label + "." + names[i]), text);
        report << "part " << names[i] << " " << text.size() << " " << hashOf(text.data(), text.size()) << "\n";
    }
}

// One lecture file as the program opens it: its mode, kind, sections (audio and title) and the
// notes parts.
static void describe(TKIVForm &form, const std::string &file, std::ofstream &report)
{
    const std::string label = fs::path(file).filename().string();
    const std::string mode = modeOf(file);
    if (!form.OpenCassette(file) || form.Doc().CurrentKIVFile != file) {
        report << "doc " << quoted(label) << " mode " << mode << " unreadable\n";
        return;
    }
    const bool ogg = form.Doc().CassTypeIsVorbis();
    report << "doc " << quoted(label) << " mode " << mode << " kind " << (ogg ? "ogg" : "pcm") << " sections "
           << form.Doc().FSectionCount << "\n";
    form.Doc().CloseCassetteStream();
    bool found = false;
    const std::string folder = fs::path(form.Doc().GetFTmpCassetteFileName()).parent_path().string() + "/";
    if (ogg) {
        const std::vector<fixture::ReadSection> entries = fixture::openedSections(
            fixture::pcmSections(fixture::read(WorkingFiles::Footer(folder)), found), form.Doc().FSectionCount);
        for (int n = 1; n <= form.Doc().FSectionCount; ++n) {
            const oggtest::Decoded d = oggtest::DecodeFile(form.Doc().SectionTempFileName(n));
            const std::string samples = d.Ok ? std::string(d.Pcm16.begin(), d.Pcm16.end()) : std::string("bad");
            section(report, label, n, samples, entries[static_cast<size_t>(n - 1)].title);
        }
    } else {
        // Deleted entries keep their audio in the cassette until a pack; the program skips them.
        const std::string cassette = fixture::read(form.Doc().GetFTmpCassetteFileName());
        int n = 0;
        for (const fixture::ReadSection &s :
             fixture::openedSections(fixture::pcmSections(cassette, found), form.Doc().FSectionCount))
            section(report, label, ++n, s.samples, s.title);
    }
    notesParts(form, report, label);
    QTextEdit *notes = notesEdit(form);
    report << "notes " << (notes ? escaped(notes->toPlainText()) : std::string()) << "\n";
}

// A file a recovery kept under a name of its own because no lecture file could take it: a
// cassette (its sections, by its directory; all of it as one section when it has none) or an
// Ogg Vorbis section. Read here, so that a box naming it stands for audio only when it holds it.
static void describeKept(const fs::path &file, std::ofstream &report)
{
    const std::string label = file.filename().string();
    const std::string ext = file.extension().string();
    report << "kept " << quoted(file.parent_path().filename().string() + "/" + label) << " mode "
           << modeOf(file.string()) << "\n";
    if (ext == ".ogg") {
        const oggtest::Decoded d = oggtest::DecodeFile(file.string());
        section(report, label, 1, d.Ok ? std::string(d.Pcm16.begin(), d.Pcm16.end()) : std::string("bad"), "");
        return;
    }
    const std::string bytes = fixture::read(file.string());
    bool found = false;
    const std::vector<fixture::ReadSection> sections = fixture::pcmSections(bytes, found);
    if (!found) {
        section(report, label, 1, bytes, "");
        return;
    }
    int n = 0;
    for (const fixture::ReadSection &s : sections)
        section(report, label, ++n, s.samples, s.title);
}

// Every file of the documents and working folders: what the start leaves there.
static void listFiles(std::ofstream &report)
{
    for (const auto &[sub, folder] : {std::pair<std::string, std::string>{"docs", docs()}, {"work", work()}}) {
        std::error_code error;
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            struct stat st {};
            const std::string path = folder + "/" + name;
            const bool there = ::lstat(path.c_str(), &st) == 0;
            report << "file " << quoted(sub + "/" + name) << " " << (there ? static_cast<long long>(st.st_size) : -1) << " "
                   << modeOf(path) << (there && S_ISDIR(st.st_mode) ? " dir" : "") << "\n";
        }
    }
}

void writeCheck(bool recover)
{
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    placeIn(*form);
    form->SetTempFolder(docs());
    if (recover) {
        form->RecoverLeftWorkingFiles();
        // As the start does: partial files that no writer holds in the last document's folder
        // (every path's document lies in docs/) were left by a run that was killed.
        PartialFiles::RemoveStale(docs() + "/");
    }
    std::ofstream report(out("check.txt"));
    for (const MessageRequest &box : boxes->shown)
        report << "box " << escaped(box.caption) << " | " << escaped(box.text) << "\n";
    boxes->shown.clear();
    // What the start left, before anything is opened to be described.
    listFiles(report);
    std::vector<fs::path> kept;
    for (const std::string &folder : {docs(), work()}) {
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && name.rfind(WorkingFiles::NamePrefix, 0) != 0 && (ext == ".cas" || ext == ".ogg"))
                kept.push_back(entry.path());
        }
    }
    std::sort(kept.begin(), kept.end());
    for (const fs::path &file : kept)
        describeKept(file, report);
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
