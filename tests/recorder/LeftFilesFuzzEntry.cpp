// Fuzz entry point of what a start finds of a session that died: a whole working folder (its lock
// file naming the document, the recording journal, the cassette or the footer and section files,
// the insert file and the notes parts) and the document it belongs to, recovered as opening that
// document recovers it (DocumentLeftFiles, then LeftWorkingFiles, the journal's PCM insert splice
// among its steps). Built only with -DQUORVEL_FUZZ. The input holds, as parts (tests/FuzzParts.h),
// the journal, the cassette, the footer, section files 1 and 2, the insert file, the three notes
// parts and the saved document; an empty part is a file that is not there. Nothing crashes or
// hangs; a folder said to be recovered leaves no working file behind and its lecture file opens,
// one whose files were left keeps them all, and a second look finds nothing more to recover.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "FuzzFolder.h"
#include "FuzzParts.h"
#include "base/SysUtils.h"
#include "recorder/DocumentLeftFiles.h"
#include "recorder/LectureContainer.h"
#include "recorder/LeftWorkingFiles.h"
#include "recorder/WorkingFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <vector>

namespace {

void Write(const std::string &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The working files that are left in folder (the lock file aside).
int WorkingFilesIn(const std::string &folder)
{
    int count = 0;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System))
        count += name.startsWith(QLatin1String(WorkingFiles::NamePrefix)) && name != QLatin1String(WorkingFiles::LockName);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QCoreApplication>();
    // A write past 64 MB fails as on a full disk instead of filling the machine's memory.
    static const bool limited = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 20, 64 << 20};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    (void)limited;
    const std::string root = FuzzFolder();
    const std::string folder = root + "work/", lectures = root + "lectures/", fallback = root + "documents/";
    for (const std::string &path : {folder, lectures, fallback}) {
        QDir(QString::fromStdString(path)).removeRecursively();
        QDir().mkpath(QString::fromStdString(path));
    }
    QFile::setPermissions(QString::fromStdString(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::string document = lectures + "Physics.kiv";

    const std::vector<std::string> parts = FuzzParts(data, size);
    const auto notes = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    const std::string files[] = {WorkingFiles::Journal(folder),       WorkingFiles::Cassette(folder),
                                 WorkingFiles::Footer(folder),        WorkingFiles::SectionFile(folder, 1),
                                 WorkingFiles::SectionFile(folder, 2), WorkingFiles::Insert(folder),
                                 notes[0], notes[1], notes[2], document};
    for (size_t i = 0; i < parts.size() && i < std::size(files); ++i)
        if (!parts[i].empty())
            Write(files[i], parts[i]);
    {
        // The session that held the folder named its document there, and died.
        WorkingFiles::FolderLock lock;
        if (!lock.Take(folder))
            std::abort();
        lock.SetDocument(document);
        lock.Leave();
    }

    LeftWorkingFiles::TContext context;
    context.TitleColour1 = "1";
    context.TitleColour2 = "2";
    context.Document = document;
    context.DefaultName = "Lecture";
    context.DefaultFolder = fallback;
    std::vector<LeftWorkingFiles::TResult> results;
    const auto recover = [&](const WorkingFiles::FolderLock &lock) {
        results.push_back(LeftWorkingFiles::Recover(lock.Folder(), context));
        return results.back().Outcome;
    };
    const auto outcomes = DocumentLeftFiles::Recover(document, {folder}, std::string(), recover);
    if (outcomes.size() != results.size() || results.size() > 1)
        std::abort();
    for (const auto &result : results) {
        using LeftWorkingFiles::TOutcome;
        const bool gone = result.Outcome != TOutcome::Left;
        if (gone && (WorkingFilesIn(folder) != 0 || FileExists(folder + WorkingFiles::LockName)))
            std::abort(); // said to be done, but working files stayed behind
        if (result.Outcome == TOutcome::Recovered && !LectureContainer::Validate(result.Target, nullptr))
            std::abort(); // the lecture file written does not open
        if (result.Outcome == TOutcome::Left && !FileExists(folder + WorkingFiles::LockName))
            std::abort(); // files that stay keep the lock file that names their document
    }
    // What was recovered is not recovered again; files that could not be put in order are
    // offered again, and again left.
    std::vector<LeftWorkingFiles::TResult> first = std::move(results);
    results.clear();
    (void)DocumentLeftFiles::Recover(document, {folder}, std::string(), recover);
    if (!first.empty() && first[0].Outcome != LeftWorkingFiles::TOutcome::Left && !results.empty())
        std::abort();
    return 0;
}
#endif
