// Fuzz entry point of what a start finds of a session that died: a whole working folder (its lock
// file naming the document, the recording journal, the cassette or the footer and section files,
// the insert file and the notes parts) and the document it belongs to, recovered as opening that
// document recovers it (DocumentLeftFiles, then LeftWorkingFiles, the journal's PCM insert splice
// among its steps). Built only with -DQUORVEL_FUZZ. The input holds, as parts (tests/FuzzParts.h),
// the journal, the cassette, the footer, section files 1 and 2, the insert file, the three notes
// parts and the saved document; an empty part is a file that is not there. The working folder is
// a session folder of the cache folder, found as a start finds it; an eleventh part whose first
// byte is odd opens it to the user's group and others, where nothing is recovered and the files
// are only named. Nothing crashes or hangs; a folder said to be recovered leaves no working file
// behind and its lecture file opens, one whose files were left keeps them all, and a second look
// finds nothing more to recover.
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
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// The files an input becomes are written and counted with plain system calls: ten files are
// written and three folders emptied for every input, and that must not cost more than the
// recovery that is fuzzed.
void Write(const std::string &file, const std::string &bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break; // past the size limit: the file is cut short, as on a full disk
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// Makes folder anew and empty, with what it held (files and folders) removed.
void Fresh(const std::string &folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
}

// The working files that are left in folder (the lock file aside).
int WorkingFilesIn(const std::string &folder)
{
    int count = 0;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const std::string_view prefix = WorkingFiles::NamePrefix;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat st {};
        count += name.substr(0, prefix.size()) == prefix && name != WorkingFiles::LockName &&
                 ::lstat((folder + entry->d_name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    }
    ::closedir(dir);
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
    const std::string cache = root + "cache/", folder = cache + "session-work/", lectures = root + "lectures/",
                      fallback = root + "documents/";
    for (const std::string &path : {cache, folder, lectures, fallback})
        Fresh(path);
    ::chmod(cache.c_str(), 0700);
    const std::string document = lectures + "Physics.kiv";

    const std::vector<std::string> parts = FuzzParts(data, size);
    const bool shared = parts.size() > 10 && !parts[10].empty() && (parts[10][0] & 1);
    ::chmod(folder.c_str(), 0700);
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
    // Opened to others after the session left it (a lock is never taken in such a folder).
    if (shared)
        ::chmod(folder.c_str(), 0777);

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
    const std::vector<std::string> folders = DocumentLeftFiles::Folders(document, {}, cache);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        std::abort(); // the session folder was not found
    const std::vector<std::string> named = DocumentLeftFiles::SharedFoldersWithLeftFiles(folders);
    if (named != (shared ? std::vector<std::string> {folder} : std::vector<std::string> {}))
        std::abort(); // a shared folder's files (its lock file at least) are named, a private one's recovered
    (void)DocumentLeftFiles::Untakeable(folders);
    const auto outcomes = DocumentLeftFiles::Recover(document, folders, std::string(), recover);
    if (outcomes.size() != results.size() || results.size() > 1 || (shared && !results.empty()))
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
    (void)DocumentLeftFiles::Recover(document, DocumentLeftFiles::Folders(document, {}, cache), std::string(), recover);
    if (!first.empty() && first[0].Outcome != LeftWorkingFiles::TOutcome::Left && !results.empty())
        std::abort();
    return 0;
}
#endif
