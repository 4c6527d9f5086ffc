#include "recorder/WorkingFiles.h"

#include "platform/BackgroundSync.h"
#include "platform/OwnFiles.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "platform/FolderAccess.h"
#include "platform/Files.h"
#include "platform/PartialFiles.h"
#include "platform/PrivateFolder.h"
#include "recorder/DocumentIO.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFileMoves.h"

namespace WorkingFiles {

std::string Cassette(const std::string &folder) { return folder + CassetteName; }
std::string Footer(const std::string &folder) { return folder + FooterName; }
std::string RtfBase(const std::string &folder) { return folder + RtfBaseName; }
std::string Insert(const std::string &folder) { return folder + InsertName; }
std::string Journal(const std::string &folder) { return folder + JournalName; }

std::string SectionFile(const std::string &folder, int n)
{
    return folder + "~$mvkiv_" + std::to_string(n) + ".cas";
}

std::array<std::string, 3> NotesPartFiles(const std::string &rtfBase, int n)
{
    const std::string ext = ExtractFileExt(rtfBase);
    const std::string stem = rtfBase.substr(0, rtfBase.size() - ext.size());
    const std::string suffix = "_" + std::to_string(n) + ext;
    return {stem + "_Strings" + suffix, stem + "_Digest" + suffix, stem + "_Notes" + suffix};
}

std::vector<int> SectionFileNumbers(const std::string &folder, int *error)
{
    std::vector<int> numbers;
    DIR *dir = OwnFiles::OpenFolder(folder);
    if (error)
        *error = dir ? 0 : (errno != 0 ? errno : EIO);
    if (!dir)
        return numbers;
    const std::string prefix = "~$mvkiv_";
    while (dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".cas") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            continue;
        const int n = std::stoi(digits);
        if (n >= 1 && std::to_string(n) == digits)
            numbers.push_back(n);
    }
    ::closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string RenumberedSectionName(int n) { return "~$mvren_" + std::to_string(n) + ".cas"; }
std::string DeletedSectionName(int n) { return "~$mvdel_" + std::to_string(n) + ".cas"; }

namespace {
// The files in folder under the names section files take while their change is under way.
// error gets the errno of a folder that could not be listed (it may hold some), else 0.
std::vector<std::string> stagedSectionFiles(const std::string &folder, int &error)
{
    std::vector<std::string> files;
    DIR *dir = OwnFiles::OpenFolder(folder);
    error = dir ? 0 : (errno != 0 ? errno : EIO);
    if (!dir)
        return files;
    while (dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if ((name.rfind("~$mvren_", 0) == 0 || name.rfind("~$mvdel_", 0) == 0) && name.size() > 12 &&
            name.compare(name.size() - 4, 4, ".cas") == 0)
            files.push_back(folder + name);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

bool IsOwnFile(const std::string &path) { return OwnFiles::IsOwn(path); }

bool IsOwnedAlone(const std::string &folder)
{
    const int fd = OwnFiles::FolderFd(folder);
    const bool alone = FolderAccess::OwnedAlone(fd);
    if (fd >= 0)
        ::close(fd);
    return alone;
}

bool HoldOwnedAlone(OwnFiles::HeldFolder &held, const std::string &folder)
{
    if (held.Take(folder) && FolderAccess::OwnedAlone(held.Fd()))
        return true;
    held.Release();
    return false;
}

FolderLock::~FolderLock() { Release(); }

FolderLock::FolderLock(FolderLock &&other) noexcept { *this = std::move(other); }

FolderLock &FolderLock::operator=(FolderLock &&other) noexcept
{
    if (this != &other) {
        Release();
        FHeld = std::move(other.FHeld);
        FFd = std::exchange(other.FFd, -1);
        FFolder = std::exchange(other.FFolder, std::string());
        FLeftNamed = std::exchange(other.FLeftNamed, false);
        FLeftDocument = std::exchange(other.FLeftDocument, std::string());
        FLeftSavingAs = std::exchange(other.FLeftSavingAs, std::string());
        FLeftNoteError = std::exchange(other.FLeftNoteError, 0);
        FNamed = std::exchange(other.FNamed, false);
        FDocument = std::exchange(other.FDocument, std::string());
        FSavingAs = std::exchange(other.FSavingAs, std::string());
        FNoteError = std::exchange(other.FNoteError, 0);
    }
    return *this;
}

namespace {
constexpr const char *kLockNoteHeader = "Quorvel working files of\n";
constexpr size_t kLockNoteLimit = 1 << 16;
constexpr const char *kSavingAsLine = "saved as\n";

// The length of a name in decimal on a line of its own, then the name and a line end.
std::string noteName(const std::string &name) { return std::to_string(name.size()) + "\n" + name + "\n"; }

// Reads a name noteName wrote at from; the position after it, or npos.
size_t readNoteName(const std::string &text, size_t from, std::string &name)
{
    const size_t lineEnd = text.find('\n', from);
    if (lineEnd == std::string::npos || lineEnd == from || lineEnd - from > 6)
        return std::string::npos;
    const std::string digits = text.substr(from, lineEnd - from);
    if (!std::all_of(digits.begin(), digits.end(), ::isdigit))
        return std::string::npos;
    const size_t length = std::stoul(digits);
    if (text.size() < lineEnd + 1 + length + 1 || text[lineEnd + 1 + length] != '\n')
        return std::string::npos;
    name = text.substr(lineEnd + 1, length);
    return lineEnd + 1 + length + 1;
}

} // namespace

// The header, the document's name (its length in decimal on a line of its own, then the name and
// a closing line end), and for a document being saved under another name, a line that says so
// and that name the same way: a note cut short by a crash reads as none.
std::string LockNote(const std::string &document, const std::string &savingAs)
{
    std::string note = std::string(kLockNoteHeader) + noteName(document);
    if (!savingAs.empty())
        note += kSavingAsLine + noteName(savingAs);
    return note;
}

std::optional<std::string> ParseLockNote(const std::string &text, std::string *savingAs)
{
    const std::string header = kLockNoteHeader;
    if (text.compare(0, header.size(), header) != 0)
        return std::nullopt;
    std::string document, second;
    size_t at = readNoteName(text, header.size(), document);
    if (at == std::string::npos)
        return std::nullopt;
    if (at != text.size()) {
        const std::string line = kSavingAsLine;
        if (text.compare(at, line.size(), line) != 0)
            return std::nullopt;
        at = readNoteName(text, at + line.size(), second);
        if (at != text.size() || second.empty())
            return std::nullopt;
    }
    if (savingAs)
        *savingAs = second;
    return document;
}

std::string ReadFailureText(const std::string &path, int error, const std::string &what)
{
    return "The working file " + path + " could not be read: " + (error != 0 ? std::string(std::strerror(error)) : what) +
           ".";
}

std::string WriteFailureText(const std::string &path, int error, const std::string &what)
{
    return "The working file " + path + " could not be written: " + (error != 0 ? std::string(std::strerror(error)) : what) +
           ".";
}

std::string ReadFailureText(const std::string &path, const std::exception &e)
{
    return ReadFailureText(path, ErrorCodeOf(e) != 0 ? ErrorCodeOf(e) : errno, e.what());
}

std::string WriteFailureText(const std::string &path, const std::exception &e)
{
    return WriteFailureText(path, ErrorCodeOf(e) != 0 ? ErrorCodeOf(e) : errno, e.what());
}

std::string NoDirectoryText(const std::string &path)
{
    return "The working file " + path + " holds no section directory: the document is damaged.";
}

bool FolderLock::SetDocument(const std::string &document, const std::string &savingAs)
{
    if (FFd < 0 || (FNamed && FDocument == document && FSavingAs == savingAs))
        return true;
    const std::string note = LockNote(document, savingAs);
    if (note.size() > kLockNoteLimit)
        return true;
    // The new note goes into a new lock file, whole and on the disk and locked before it takes
    // the lock file's name: the old note is never written over, so it stays whole until then.
    // (One written in place and cut short, or cut to nothing, would file the working files
    // under no document at the next start.)
    const std::string path = FFolder + LockName;
    const std::string fresh = OwnFiles::NewFreeName(path);
    const int fd = OwnFiles::CreateNew(fresh, 0600);
    int error = fd < 0 ? errno : 0;
    if (error == 0) {
        const ssize_t written = OwnFiles::WriteAt(fd, note.data(), note.size(), 0);
        error = written < 0 ? errno : written != static_cast<ssize_t>(note.size()) ? ENOSPC : 0;
    }
    // Its syncs wait for a busy disk aside, the window going on, where the window may wait so.
    if (error == 0)
        BackgroundSync::RunAside([&] {
            if (OwnFiles::Sync(fd) != 0)
                error = errno;
        });
    if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    if (error == 0 && !OwnFiles::Rename(fd, fresh, path))
        error = errno != 0 ? errno : EIO;
    if (error != 0) {
        if (fd >= 0) {
            ::close(fd);
            OwnFiles::Remove(fresh);
        }
        FNoteError = error == 0 ? EIO : error;
        return false;
    }
    BackgroundSync::RunAside([this] { OwnFiles::SyncFolder(FFolder); });
    // The new file is the lock now: the old one, no longer under the name, is let go.
    ::close(FFd);
    FFd = fd;
    FNamed = true;
    FDocument = document;
    FSavingAs = savingAs;
    FNoteError = 0;
    return true;
}

bool FolderLock::Take(const std::string &folder)
{
    Release();
    // Working files are kept, and what a session left is recovered, only where no other user may
    // write: what lies in any other folder under their names is not this user's session's. The
    // folder is held from here on, judged and locked on what was taken.
    if (!HoldOwnedAlone(FHeld, folder))
        return false;
    const std::string path = folder + LockName;
    // A session that ends removes its lock file while it holds it: a file locked here that is no
    // longer the one under the name was such a file, and the name is tried again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Only a lock file of this user's own: a link, a pipe or another user's file under its
        // name holds the folder for nobody.
        const int fd = OwnFiles::Take(path, 0600);
        if (fd < 0)
            break;
        struct stat held {};
        if (::fstat(fd, &held) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            break;
        }
        struct stat named {};
        if (OwnFiles::Stat(path, &named, false) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            FFd = fd;
            FFolder = folder;
            // What the last holder left in the file (a session killed while it held it): up to
            // one byte past the longest note, so that a longer file reads as no note; the buffer
            // is no larger than the file (and that byte) calls for.
            std::string text(static_cast<size_t>(std::clamp<off_t>(held.st_size, 0, static_cast<off_t>(kLockNoteLimit))) + 1, '\0');
            const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
            FLeftNoteError = got < 0 ? (errno != 0 ? errno : EIO) : 0;
            text.resize(got > 0 ? static_cast<size_t>(got) : 0);
            const auto left = ParseLockNote(text, &FLeftSavingAs);
            FLeftNamed = left.has_value();
            FLeftDocument = left.value_or(std::string());
            return true;
        }
        ::close(fd);
    }
    FHeld.Release();
    return false;
}

int RemoveLeftTemporaries(const FolderLock &lock)
{
    if (!lock.Holds())
        return 0;
    const std::string &folder = lock.Folder();
    DIR *dir = OwnFiles::OpenFolder(folder);
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // A save's partial file beside its document is its writer's, and goes its own way.
        if (OwnFiles::IsFreeWorkingName(name) && !PartialFiles::IsPartialName(name) && OwnFiles::Remove(folder + name))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

void FolderLock::Release()
{
    if (FFd < 0)
        return;
    const std::string path = FFolder + LockName;
    struct stat held {}, named {};
    if (::fstat(FFd, &held) == 0 && OwnFiles::Stat(path, &named, false) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        OwnFiles::Remove(path);
    Leave();
}

void FolderLock::Leave()
{
    if (FFd < 0)
        return;
    ::close(FFd);
    FFd = -1;
    FHeld.Release();
    FFolder.clear();
    FLeftNamed = FNamed = false;
    FLeftDocument.clear();
    FLeftSavingAs.clear();
    FLeftNoteError = 0;
    FDocument.clear();
    FSavingAs.clear();
    FNoteError = 0;
}

void HideFile(const std::string &) {}

bool MoveFileVerified(const std::string &from, const std::string &to)
{
    if (from == to)
        return FileExists(from);
    if (OwnFiles::Rename(from, to))
        return true;
    if (errno != EXDEV)
        return false;
    // Another file system: copy, force to disk, compare sizes, then remove the original.
    try {
        TFileStream source(from, fmOpenRead | fmShareDenyWrite);
        const int64_t size = source.GetSize();
        {
            TFileStream target(to, fmCreate);
            if (DocumentIO::CopyStream(source, target, size, nullptr) != size)
                throw EWriteError(SWriteError);
            target.Flush();
        }
        if (FileSizeOf(to) != size)
            throw EWriteError(SWriteError);
    } catch (const std::exception &) {
        DeleteFile(to);
        return false;
    }
    DeleteFile(from);
    return true;
}

std::vector<std::string> DocumentFiles(const std::string &folder, int *error)
{
    std::vector<std::string> files;
    for (int n : SectionFileNumbers(folder, error))
        files.push_back(SectionFile(folder, n));
    files.push_back(Cassette(folder));
    files.push_back(Footer(folder));
    for (const auto &part : NotesPartFiles(RtfBase(folder)))
        files.push_back(part);
    files.push_back(RtfBase(folder));
    files.push_back(Insert(folder));
    files.push_back(Journal(folder));
    for (const char *name : {EditUndoPcmName, EditUndoOggName, EditJournalName, DirectoryJournalName})
        files.push_back(folder + name);
    // What a cut killed half-way leaves: the next undo under its second name and the compressed
    // cut's pieces. The section itself always holds a whole file, so these hold nothing needed.
    for (const char *name : {EditUndoPcmName, EditUndoOggName})
        files.push_back(folder + name + ".new");
    for (int i = 0; i < 5; ++i)
        files.push_back(folder + "~$mvkiv.ct" + std::to_string(i));
    // A footer's replacement that a kill stopped before it was renamed over the footer.
    files.push_back(folder + SectionFiles::CompactName);
    // A change of the section files in one step: its journal, and the files under the names they
    // take meanwhile.
    files.push_back(folder + WorkingFileMoves::JournalName);
    int stagedError = 0;
    for (const std::string &file : stagedSectionFiles(folder, stagedError))
        files.push_back(file);
    if (error && *error == 0)
        *error = stagedError;
    // The work files of an import a kill stopped before the new audio joined the document.
    for (const char *name : {"~$mvkiv_import.cas", "~$mvkiv_import.wav", "~$mvkiv_import.ogg"})
        files.push_back(folder + name);
    return files;
}

bool HoldsForeignFiles(const std::string &folder)
{
    // Every name the program makes in a working folder begins with NamePrefix, so a look at every
    // such name there finds whatever was planted under one, whichever step would use it.
    DIR *dir = OwnFiles::OpenFolder(folder);
    if (!dir)
        return false;
    bool foreign = false;
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // A lecture file being saved beside its document is the saving session's own business.
        if (name.rfind(NamePrefix, 0) == 0 && !PartialFiles::IsPartialName(name) && !IsOwnFile(folder + name)) {
            foreign = true;
            break;
        }
    }
    ::closedir(dir);
    return foreign;
}

std::vector<std::string> LeftFileNames(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = OwnFiles::OpenFolder(folder);
    if (!dir)
        return names;
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind(NamePrefix, 0) == 0 && !PartialFiles::IsPartialName(name) && IsOwnFile(folder + name))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool DropSpentInsert(const std::string &path)
{
    return DeleteFile(path) || !FileExists(path) || OwnFiles::Truncate(path, 0);
}

void DeleteAll(const std::string &folder)
{
    for (const auto &file : DocumentFiles(folder))
        DeleteFile(file);
}

void DeleteAudio(const std::string &folder)
{
    for (int n : SectionFileNumbers(folder))
        DeleteFile(SectionFile(folder, n));
    DeleteFile(Cassette(folder));
    DeleteFile(Footer(folder));
    DeleteFile(Journal(folder));
}

bool CarryOver(const std::string &oldFolder, const std::string &newFolder)
{
    if (oldFolder == newFolder)
        return true;
    std::vector<std::pair<std::string, std::string>> moved;
    for (const auto &from : DocumentFiles(oldFolder)) {
        if (!FileExists(from))
            continue;
        const std::string to = newFolder + ExtractFileName(from);
        if (!MoveFileVerified(from, to)) {
            for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                MoveFileVerified(it->second, it->first);
            return false;
        }
        HideFile(to);
        moved.emplace_back(from, to);
    }
    return true;
}

namespace {
bool usableFolder(const std::string &folder)
{
    return !folder.empty() && DirectoryExists(folder) && !Files::IsReadOnlyLocation(folder);
}
} // namespace

TFolderChoice ChooseFolder(TFolderMode mode, const std::string &value, const std::string &custom,
                           const std::string &currentFolder, const std::string &systemTemp)
{
    TFolderChoice choice;
    choice.Mode = mode;
    const std::string customFolder = custom.empty() ? custom : IncludeTrailingPathDelimiter(custom);
    switch (mode) {
    case fmSystemFolder:
        choice.Change = true;
        choice.Folder = systemTemp;
        break;
    case fmCurrentFolder:
        if (value.empty() || !DirectoryExists(value))
            return choice; // nothing changes
        choice.Change = true;
        if (!Files::IsReadOnlyLocation(value))
            choice.Folder = IncludeTrailingPathDelimiter(value);
        else if (usableFolder(customFolder))
            choice.Folder = customFolder;
        else
            choice.Folder = systemTemp;
        break;
    case fmCustomFolder:
        choice.Change = true;
        if (usableFolder(customFolder)) {
            choice.Folder = customFolder;
        } else if (usableFolder(currentFolder)) {
            choice.Mode = fmCurrentFolder;
            choice.Folder = IncludeTrailingPathDelimiter(currentFolder);
        } else {
            choice.Mode = fmSystemFolder;
            choice.Folder = systemTemp;
        }
        break;
    }
    return choice;
}

std::string SystemTempFolder()
{
    // The user's own cache folder, never the shared temporary folder: other users can neither
    // see the working files there nor put files under their fixed names beforehand. It also
    // outlives a logout or a restart, so that the next start finds what a crash left.
    std::string cacheHome = qEnvironmentVariable("XDG_CACHE_HOME").toStdString();
    if (cacheHome.empty() || cacheHome[0] != '/') {
        const std::string home = qEnvironmentVariable("HOME").toStdString();
        cacheHome = home.empty() || home[0] != '/' ? std::string() : home + "/.cache";
    }
    const std::string folder = cacheHome.empty() ? std::string() : cacheHome + "/Quorvel/";
    if (!folder.empty() && PrivateFolder::Make(folder))
        return folder;
    // That folder is someone else's or open to others: a fresh private folder for this run.
    static const std::string fresh = PrivateFolder::MakeUnique(QDir::tempPath().toStdString(), "quorvel-");
    return fresh.empty() ? std::string() : IncludeTrailingPathDelimiter(fresh);
}

namespace {
constexpr const char *kSessionPrefix = "session-";
}

std::string SessionFolder()
{
    const std::string parent = SystemTempFolder();
    if (parent.empty())
        return {};
    const std::string folder = PrivateFolder::MakeUnique(parent, kSessionPrefix);
    return folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

void RemoveSessionFolder(const std::string &folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string name = ExtractFileName(path);
    if (name.compare(0, std::strlen(kSessionPrefix), kSessionPrefix) == 0)
        ::rmdir(path.c_str());
}

std::vector<std::string> SessionFolders(const std::string &parent)
{
    std::vector<std::string> folders;
    DIR *dir = ::opendir(parent.c_str());
    if (!dir)
        return folders;
    while (dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, std::strlen(kSessionPrefix), kSessionPrefix) != 0)
            continue;
        const std::string folder = IncludeTrailingPathDelimiter(parent) + name;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            folders.push_back(folder + "/");
    }
    ::closedir(dir);
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::string DefaultDocumentFolder(const std::string &personal, const std::string &fallback)
{
    const std::string folder = IncludeTrailingPathDelimiter(personal) + "My Lectures/";
    if (!DirectoryExists(folder))
        QDir().mkpath(QString::fromStdString(folder));
    return DirectoryExists(folder) ? folder : fallback;
}

} // namespace WorkingFiles
