#include "recorder/DocumentLeftFiles.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/SysUtils.h"
#include "platform/OwnFiles.h"

namespace DocumentLeftFiles {

std::vector<std::string> Folders(const std::string &document, const std::vector<std::string> &others,
                                 const std::string &cacheFolder)
{
    std::vector<std::string> folders;
    const auto add = [&folders](const std::string &folder) {
        if (folder.empty())
            return;
        const std::string named = IncludeTrailingPathDelimiter(folder);
        if (std::find(folders.begin(), folders.end(), named) == folders.end())
            folders.push_back(named);
    };
    add(ExtractFilePath(document));
    std::error_code error;
    if (const auto real = std::filesystem::canonical(document, error); !error)
        add(ExtractFilePath(real.string()));
    for (const std::string &folder : others)
        add(folder);
    add(cacheFolder);
    if (!cacheFolder.empty())
        for (const std::string &folder : WorkingFiles::SessionFolders(cacheFolder))
            add(folder);
    return folders;
}

bool NamesDocument(const std::string &noted, const std::string &document)
{
    if (noted.empty() || document.empty())
        return false;
    if (noted == document)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(noted, document, error) && !error;
}

namespace {

// The folder's device and inode: one folder under two names is looked at once.
std::pair<dev_t, ino_t> identity(const std::string &folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

// True when a working file of this user's own with no other name lies in folder: something a
// session left there, not a second name of some file planted under a working file's name.
bool holdsWorkingFiles(const std::string &folder)
{
    std::vector<std::string> files = {WorkingFiles::Cassette(folder), WorkingFiles::Footer(folder),
                                      WorkingFiles::Insert(folder), WorkingFiles::Journal(folder)};
    for (const std::string &part : WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder)))
        files.push_back(part);
    for (int n : WorkingFiles::SectionFileNumbers(folder))
        files.push_back(WorkingFiles::SectionFile(folder, n));
    return std::any_of(files.begin(), files.end(), [](const std::string &file) {
        struct stat st {};
        return OwnFiles::IsOwn(file) && OwnFiles::Stat(file, &st, false) == 0 && st.st_nlink == 1;
    });
}

// True when folder's lock file is this user's own and a session's (it holds what a session writes
// there), has a second name, and no living session holds it.
bool untakeableLock(const std::string &folder)
{
    const int fd = OwnFiles::Open(folder + WorkingFiles::LockName, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool free = false;
    if (::fstat(fd, &st) == 0 && st.st_nlink > 1 && st.st_size <= (1 << 20) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        std::string note(static_cast<size_t>(st.st_size), '\0');
        const ssize_t got = ::pread(fd, note.data(), note.size(), 0);
        note.resize(got > 0 ? static_cast<size_t>(got) : 0);
        free = WorkingFiles::ParseLockNote(note).has_value();
    }
    ::close(fd);
    return free;
}

} // namespace

std::vector<std::string> Untakeable(const std::vector<std::string> &folders)
{
    std::vector<std::string> found;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string &folder : folders) {
        const auto id = identity(folder);
        if (id == std::pair<dev_t, ino_t>{0, 0} || !seen.insert(id).second)
            continue;
        if (untakeableLock(folder) && holdsWorkingFiles(folder))
            found.push_back(folder);
    }
    return found;
}

void FolderSet::Add(const std::string &folder)
{
    if (const auto id = identity(folder); id != std::pair<dev_t, ino_t>{0, 0})
        FFolders.insert(id);
}

bool FolderSet::Holds(const std::string &folder) const
{
    return !folder.empty() && FFolders.count(identity(folder)) > 0;
}

std::vector<LeftWorkingFiles::TOutcome> Recover(const std::string &document, const std::vector<std::string> &folders,
                                                const std::string &held, const TRecover &recover)
{
    std::vector<LeftWorkingFiles::TOutcome> outcomes;
    std::set<std::pair<dev_t, ino_t>> seen;
    const auto heldIdentity = held.empty() ? std::pair<dev_t, ino_t>{0, 0} : identity(held);
    for (const std::string &folder : folders) {
        const auto id = identity(folder);
        if (id == std::pair<dev_t, ino_t>{0, 0} || id == heldIdentity || !seen.insert(id).second)
            continue;
        // Only working files a session left: without a lock file of this user's own there, no
        // session of this user worked there, and taking the lock would leave a new lock file.
        // Nothing is recovered where other users may write (SharedFoldersWithLeftFiles names it).
        if (!WorkingFiles::IsOwnedAlone(folder))
            continue;
        if (!OwnFiles::IsOwn(folder + WorkingFiles::LockName) || WorkingFiles::HoldsForeignFiles(folder))
            continue;
        WorkingFiles::FolderLock lock;
        if (!lock.Take(folder))
            continue; // a living session holds them
        if (!lock.LeftNamedDocument() ||
            !(NamesDocument(lock.LeftDocument(), document) || NamesDocument(lock.LeftSavingAs(), document))) {
            lock.Leave();
            continue;
        }
        const LeftWorkingFiles::TOutcome outcome = recover(lock);
        outcomes.push_back(outcome);
        // Files that stay keep the lock file that says whose they are.
        if (outcome == LeftWorkingFiles::TOutcome::Left) {
            lock.Leave();
            continue;
        }
        lock.Release();
        WorkingFiles::RemoveSessionFolder(folder);
    }
    return outcomes;
}

std::vector<std::string> SharedFoldersWithLeftFiles(const std::vector<std::string> &folders)
{
    std::vector<std::string> shared;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string &folder : folders) {
        const auto id = identity(folder);
        if (id == std::pair<dev_t, ino_t>{0, 0} || !seen.insert(id).second || WorkingFiles::IsOwnedAlone(folder))
            continue;
        if (!WorkingFiles::LeftFileNames(folder).empty())
            shared.push_back(folder);
    }
    return shared;
}

} // namespace DocumentLeftFiles
