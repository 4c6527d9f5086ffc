#include "recorder/WorkingFilesSpent.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "platform/HeldFolder.h"
#include "platform/OwnFiles.h"
#include "recorder/WorkingFiles.h"

namespace WorkingFiles {

namespace {

constexpr const char *kHead = "Quorvel spent working files 1\n";
// No mark the program writes comes near this: a larger file is no mark of ours.
constexpr int64_t kMarkLimit = 1 << 20;

std::string markFile(const std::string &folder) { return folder + SpentName; }

// Section numbers a folder that cannot be listed is asked for one by one: beyond any a directory
// entry of a document gives.
constexpr int kSectionProbeLimit = 65535;

// The working files there now, each with its inode. A folder that cannot be listed has its
// section files looked up by number instead, under their own names and under those a change of
// them gives them meanwhile. error (when given) gets the errno of a folder whose files could not
// all be told (it may hold more), else 0; a folder that is not there holds none.
std::map<std::string, ino_t> filesThere(const std::string &folder, int *error = nullptr)
{
    std::map<std::string, ino_t> there;
    int unread = 0;
    std::vector<std::string> files = DocumentFiles(folder, &unread);
    if (unread == ENOENT)
        unread = 0;
    if (unread != 0) {
        int probed = 0;
        for (int n = 1; n <= kSectionProbeLimit && probed == 0; ++n)
            for (const std::string &file : {SectionFile(folder, n), folder + RenumberedSectionName(n),
                                            folder + DeletedSectionName(n)}) {
                struct stat st {};
                if (OwnFiles::Stat(file, &st, false) == 0)
                    files.push_back(file);
                else if (errno != ENOENT && probed == 0)
                    probed = errno;
            }
        unread = probed;
    }
    if (error)
        *error = unread;
    for (const std::string &file : files) {
        struct stat st {};
        if (OwnFiles::Stat(file, &st, false) == 0)
            there[ExtractFileName(file)] = st.st_ino;
    }
    return there;
}

std::string field(const std::string &name, const std::string &value)
{
    return name + " " + std::to_string(value.size()) + "\n" + value + "\n";
}

// The line that says the files are held by their names alone (a mark without it holds them by
// their inodes too).
constexpr const char *kByName = "match names\n";

std::string markText(const TSpentNote &note, const std::map<std::string, ino_t> &files, bool byName)
{
    std::string text = kHead;
    text += "outcome " + std::to_string(note.Outcome) + "\n";
    if (byName)
        text += kByName;
    text += field("target", note.Target);
    text += field("text", note.Text);
    text += "files " + std::to_string(files.size()) + "\n";
    for (const auto &[name, inode] : files)
        text += field(std::to_string(inode), name);
    return text + "end\n";
}

// Reads the mark's text field by field; false at anything out of its shape.
class MarkReader {
public:
    explicit MarkReader(const std::string &text) : FText(text) {}
    bool Word(std::string &word)
    {
        const size_t space = FText.find_first_of(" \n", FAt);
        if (space == std::string::npos || space == FAt)
            return false;
        word = FText.substr(FAt, space - FAt);
        FAt = space;
        return true;
    }
    bool Expect(const std::string &what)
    {
        if (FText.compare(FAt, what.size(), what) != 0)
            return false;
        FAt += what.size();
        return true;
    }
    bool Number(uint64_t &value)
    {
        std::string word;
        if (!Word(word) || word.size() > 19 || word.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::stoull(word);
        return true;
    }
    // "<name> <length>\n<bytes>\n"; name empty: any name, given back in key.
    bool Field(const std::string &name, std::string &key, std::string &value)
    {
        uint64_t length = 0;
        if (name.empty() ? !Word(key) : !Expect(name))
            return false;
        if (!Expect(" ") || !Number(length) || !Expect("\n") || length > FText.size() - FAt)
            return false;
        value = FText.substr(FAt, static_cast<size_t>(length));
        FAt += static_cast<size_t>(length);
        return Expect("\n");
    }
    bool AtEnd() const { return FAt == FText.size(); }

private:
    const std::string &FText;
    size_t FAt = 0;
};

struct Mark {
    TSpentNote Note;
    bool ByName = false;
    std::map<std::string, ino_t> Files;
};

std::optional<Mark> parseMark(const std::string &text)
{
    MarkReader r(text);
    Mark mark;
    uint64_t outcome = 0, count = 0;
    std::string key;
    if (!r.Expect(kHead) || !r.Expect("outcome ") || !r.Number(outcome) || outcome > 1000 || !r.Expect("\n"))
        return std::nullopt;
    mark.Note.Outcome = static_cast<int>(outcome);
    mark.ByName = r.Expect(kByName);
    if (!r.Field("target", key, mark.Note.Target) || !r.Field("text", key, mark.Note.Text) || !r.Expect("files ") ||
        !r.Number(count) || !r.Expect("\n"))
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        std::string inode, name;
        if (!r.Field(std::string(), inode, name) || inode.find_first_not_of("0123456789") != std::string::npos ||
            inode.size() > 19)
            return std::nullopt;
        mark.Files[name] = static_cast<ino_t>(std::stoull(inode));
    }
    if (!r.Expect("end\n") || !r.AtEnd())
        return std::nullopt;
    return mark;
}

// Writes the mark and makes it last; false (nothing left under its name, failure naming the mark
// and why) when the disk refuses.
bool writeMark(const std::string &folder, const std::string &text, std::string *failure = nullptr)
{
    const std::string path = markFile(folder);
    const int fd = OwnFiles::Create(path, 0600);
    int error = errno;
    bool whole = fd >= 0;
    if (whole) {
        const ssize_t written = OwnFiles::Write(fd, text.data(), text.size());
        error = written < 0 ? errno : ENOSPC;
        whole = written == static_cast<ssize_t>(text.size());
        if (whole && OwnFiles::Sync(fd) != 0) {
            error = errno;
            whole = false;
        }
        if (::close(fd) != 0 && whole) {
            error = errno;
            whole = false;
        }
    }
    if (!whole) {
        if (fd >= 0)
            OwnFiles::Remove(path);
        if (failure)
            *failure = path + " (" + std::strerror(error != 0 ? error : EIO) + ")";
        return false;
    }
    OwnFiles::SyncFolder(folder);
    return true;
}

} // namespace

bool RemoveSpent(const std::string &folder, const TSpentNote &note, std::string *failure, bool *marked)
{
    const std::string mark = markFile(folder);
    struct stat st {};
    // Whether a mark stays to have the files that stayed removed by the next look at the folder.
    const auto stopShort = [&](const std::string &first) {
        if (failure)
            *failure = first;
        if (marked)
            *marked = OwnFiles::Stat(mark, &st, false) == 0 && st.st_size > 0;
        return false;
    };
    int unread = 0;
    const std::map<std::string, ino_t> files = filesThere(folder, &unread);
    if (unread != 0) {
        // Files that cannot all be told cannot all be removed: removing some would leave part of
        // a document, which the next start would take for work of its own. All of them stay, and
        // no mark can name them.
        return stopShort(folder + " (" + std::strerror(unread) + ")");
    }
    if (files.empty() && OwnFiles::Stat(mark, &st, false) != 0)
        return true;
    // A mark that cannot be written costs only the finishing of a removal cut off later: the
    // files go all the same.
    if (!files.empty())
        writeMark(folder, markText(note, files, true));
    std::string first;
    for (const auto &entry : files) {
        const std::string file = folder + entry.first;
        if (OwnFiles::Remove(file))
            continue;
        const int error = errno;
        struct stat left {};
        if (OwnFiles::Stat(file, &left, false) != 0 && errno == ENOENT)
            continue;
        if (first.empty())
            first = file + " (" + std::strerror(error != 0 ? error : EIO) + ")";
    }
    // Their removal lasts before the mark that explains it goes.
    OwnFiles::SyncFolder(folder);
    if (!first.empty()) {
        // The session goes on beside the files that stayed: the mark holds them by their inodes
        // now, so that what it makes under the same names later counts as its own work. A mark
        // that cannot say so goes (the files that stayed are then filed again at worst).
        writeMark(folder, markText(note, filesThere(folder), false));
        return stopShort(first);
    }
    if (OwnFiles::Stat(mark, &st, false) == 0 && !OwnFiles::Remove(mark)) {
        const int error = errno;
        // The mark stays to tell again what became of the files, but holds none by name: what the
        // session makes there later is its own work.
        writeMark(folder, markText(note, filesThere(folder), false));
        return stopShort(mark + " (" + std::strerror(error != 0 ? error : EIO) + ")");
    }
    OwnFiles::SyncFolder(folder);
    return true;
}

bool MarkSpentForPlacing(const std::string &folder, const std::map<std::string, std::string> &placed,
                         std::string *failure)
{
    int unread = 0;
    std::map<std::string, ino_t> files = filesThere(folder, &unread);
    if (unread != 0) {
        if (failure)
            *failure = folder + " (" + std::strerror(unread) + ")";
        return false;
    }
    for (const auto &[name, from] : placed) {
        struct stat st {};
        if (OwnFiles::Stat(from, &st, false) != 0) {
            if (failure)
                *failure = from + " (" + std::strerror(errno != 0 ? errno : EIO) + ")";
            return false;
        }
        files[name] = st.st_ino;
    }
    return writeMark(folder, markText({}, files, true), failure);
}

std::optional<TSpentNote> FindSpent(const std::string &folder)
{
    const std::string path = markFile(folder);
    if (!IsOwnFile(path))
        return std::nullopt;
    std::optional<Mark> mark;
    try {
        TFileStream file(path, fmOpenRead | fmShareDenyNone);
        const int64_t size = file.GetSize();
        if (size <= kMarkLimit) {
            std::string text(static_cast<size_t>(size), '\0');
            file.ReadBuffer(text.data(), size);
            mark = parseMark(text);
        }
    } catch (const std::exception &) {
        // A mark that cannot be read tells nothing: the files are looked at as they are.
        return std::nullopt;
    }
    int unread = 0;
    const std::map<std::string, ino_t> files = filesThere(folder, &unread);
    // A folder that cannot be listed may hold files the mark does not name: it tells nothing now,
    // and stays for a later look.
    if (unread != 0)
        return std::nullopt;
    bool fits = mark.has_value();
    if (fits)
        for (const auto &[name, inode] : files) {
            const auto marked = mark->Files.find(name);
            fits = fits && marked != mark->Files.end() && (mark->ByName || marked->second == inode);
        }
    if (!fits) {
        OwnFiles::Remove(path);
        return std::nullopt;
    }
    return mark->Note;
}

bool ForgetSpent(const std::string &folder, std::string *failure)
{
    const std::string path = markFile(folder);
    struct stat st {};
    const bool removed = OwnFiles::Remove(path);
    int error = errno;
    if (removed || (OwnFiles::Stat(path, &st, false) != 0 && errno == ENOENT)) {
        OwnFiles::SyncFolder(folder);
        return true;
    }
    // An empty mark cannot be read, and so holds no file spent.
    const int fd = OwnFiles::Open(path, O_WRONLY);
    if (fd >= 0) {
        const bool emptied = OwnFiles::Resize(fd, 0) == 0 && OwnFiles::Sync(fd) == 0;
        if (!emptied)
            error = errno;
        ::close(fd);
        if (emptied)
            return true;
    }
    if (failure)
        *failure = path + " (" + std::strerror(error != 0 ? error : EIO) + ")";
    return false;
}

} // namespace WorkingFiles
