#include "Registry.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <signal.h>
#include <string_view>
#include <utility>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OwnFiles.h"

namespace {

// Keys and names compare case-insensitively (ASCII), but keep the case they were written with.
// The comparison runs for every lookup in a store of possibly many keys: plain ASCII lowering,
// no locale call per character.
struct NoCase {
    static unsigned char lower(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
    }
    bool operator()(const std::string &a, const std::string &b) const
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const unsigned char x = lower(a[i]), y = lower(b[i]);
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
};

using Values = std::map<std::string, std::string, NoCase>;
using Store = std::map<std::string, Values, NoCase>;

// Guards everything below. It is never held while the store waits for the disk: a sync on the
// window's thread lets the window's events run meanwhile, and they may call the store again.
std::mutex processMutex;
std::string damageReport;

std::string configFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + "/.config";
    return (base + "/Quorvel").toStdString();
}

std::string normaliseKey(std::string key)
{
    std::replace(key.begin(), key.end(), '\n', ' ');
    std::replace(key.begin(), key.end(), '\r', ' ');
    std::replace(key.begin(), key.end(), '/', '\\');
    // The separators at either end go in one step each (a key of many would cost a pass per one).
    const size_t first = key.find_first_not_of('\\');
    if (first == std::string::npos)
        return std::string();
    key.erase(key.find_last_not_of('\\') + 1);
    key.erase(0, first);
    return key;
}

// Appends the text with its backslashes, quotes and line breaks escaped.
void appendEscaped(std::string &out, const std::string &s)
{
    size_t from = 0;
    for (;;) {
        size_t at = from;
        while (at < s.size() && s[at] != '\\' && s[at] != '"' && s[at] != '\n' && s[at] != '\r')
            ++at;
        if (at == s.size()) {
            out.append(s, from, std::string::npos);
            return;
        }
        out.append(s, from, at - from);
        switch (s[at]) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        default: out += "\\r"; break;
        }
        from = at + 1;
    }
}

// Reads a quoted text starting at line[pos] == '"'; moves pos past the closing quote.
bool unquote(std::string_view line, size_t &pos, std::string &out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        // The plain run up to the next quote or backslash in one piece.
        size_t stop = pos;
        while (stop < line.size() && line[stop] != '"' && line[stop] != '\\')
            ++stop;
        if (stop == line.size())
            return false;
        out.append(line.data() + pos, stop - pos);
        pos = stop + 1;
        if (line[stop] == '"')
            return true;
        if (pos >= line.size())
            return false;
        const char e = line[pos++];
        out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    }
    return false;
}

constexpr const char *kHeader = "Quorvel settings 1";

// Writes the store's text into out (its room is kept from one save to the next: a large store is
// not laid out in fresh memory at every change).
void serialise(const Store &store, std::string &out)
{
    size_t size = 32;
    for (const auto &[key, values] : store) {
        size += key.size() + 4;
        for (const auto &[name, value] : values)
            size += name.size() + value.size() + 6;
    }
    std::string &text = out;
    text.clear();
    text.reserve(size + size / 16); // room for some escapes
    text += kHeader;
    text += '\n';
    for (const auto &[key, values] : store) {
        text += "\n[";
        text += key;
        text += "]\n";
        for (const auto &[name, value] : values) {
            text += '"';
            appendEscaped(text, name);
            text += "\"=\"";
            appendEscaped(text, value);
            text += "\"\n";
        }
    }
}

// Parses a hive a line at a time. Lines that cannot be read are skipped, so one damaged line
// costs only itself; the result is false when anything was skipped or the file is not a settings
// file at all.
class Parser {
public:
    explicit Parser(Store &store) : FStore(store) {}

    void Line(std::string_view line)
    {
        if (FNotSettings)
            return;
        if (FFirst) {
            FNotSettings = line != kHeader;
            FFirst = false;
            return;
        }
        if (line.empty())
            return;
        if (line.front() == '[') {
            // Key paths are stored as they are: they hold "\" between levels and no line breaks.
            if (line.back() != ']' || line.size() < 3) {
                FClean = false;
                FCurrent = nullptr; // values up to the next good key have no home
                return;
            }
            FCurrent = &FStore[normaliseKey(std::string(line.substr(1, line.size() - 2)))];
            return;
        }
        size_t pos = 0;
        std::string name, value;
        if (!FCurrent || !unquote(line, pos, name) || pos >= line.size() || line[pos] != '=' ||
            !unquote(line, ++pos, value) || pos != line.size()) {
            FClean = false;
            return;
        }
        FCurrent->insert_or_assign(std::move(name), std::move(value));
    }
    bool Clean() const { return !FFirst && !FNotSettings && FClean; }

private:
    Store &FStore;
    bool FFirst = true, FNotSettings = false, FClean = true;
    Values *FCurrent = nullptr; // the values of the last good key
};

// Reads and parses the file in blocks, so that a large file is never held whole besides its
// parse. False when reading failed.
bool parseFile(QFile &file, Store &store, bool &clean)
{
    Parser parser(store);
    static std::vector<char> block(1 << 20);
    std::string carried; // the start of a line that runs past the block
    for (;;) {
        const qint64 got = file.read(block.data(), qint64(block.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const std::string_view text(block.data(), size_t(got));
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
            if (carried.empty()) {
                parser.Line(text.substr(start, end - start));
            } else {
                carried.append(text.substr(start, end - start));
                parser.Line(carried);
                carried.clear();
            }
        }
        carried.append(text.substr(start));
    }
    if (!carried.empty())
        parser.Line(carried);
    clean = parser.Clean();
    return true;
}

class HiveFileLock {
public:
    explicit HiveFileLock(const std::string &path)
    {
        const std::string lock = path + ".lock";
        fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 && errno == ENOENT) { // the folder is made at the first use only
            QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
            fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        }
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~HiveFileLock()
    {
        if (fd >= 0)
            ::close(fd);
    }

private:
    int fd = -1;
};

// A write replaces the hive through "<file>.tmp~<pid>"; a process killed in the middle leaves
// that file behind. The first use of a hive in this process removes those of processes that no
// longer run (a live writer's file is left alone). Runs under the hive's lock.
void removeStaleTemporaries(const std::string &path)
{
    static std::set<std::string> swept;
    if (!swept.insert(path).second)
        return;
    const size_t slash = path.rfind('/');
    const QString prefix = QString::fromStdString(path.substr(slash + 1)) + ".tmp~";
    const QDir folder(QString::fromStdString(path.substr(0, slash)));
    for (const QString &name : folder.entryList({prefix + "*"}, QDir::Files | QDir::Hidden | QDir::System)) {
        bool number = false;
        const qlonglong pid = name.mid(prefix.size()).toLongLong(&number);
        if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(name));
    }
}

// A hive as loaded: its keys, and whether it may be written back. A file that exists but cannot
// be read (no permission, an I/O error) must not be replaced by a store that lacks its values.
// A damaged file is replaced by what could be read of it (rewrite), and kept aside at that moment.
struct LoadedHive {
    Store store;
    bool writable = true;
    bool rewrite = false;
};

// A new version of a hive file: written beside it under a free name, forced to the disk, and put
// in its place by a rename, so that every reader sees a whole file. Forcing it waits for the disk
// (with the window's events going on, on the window's thread), so that step runs with no lock
// held; a version not put in place is removed.
class NewVersion {
public:
    NewVersion() = default;
    NewVersion(const NewVersion &) = delete;
    NewVersion &operator=(const NewVersion &) = delete;
    ~NewVersion() { Discard(); }

    bool Write(const std::string &path, const std::string &text)
    {
        FTemp = OwnFiles::FreeName(path + ".tmp~" + std::to_string(::getpid()));
        FFd = OwnFiles::Create(FTemp, 0600);
        if (FFd < 0) {
            Discard(); // a create that made the file and then failed leaves nothing behind
            return false;
        }
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = OwnFiles::Write(FFd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                Discard();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool Sync() { return OwnFiles::Sync(FFd) == 0 || errno == EINVAL; }
    bool Replace(const std::string &path)
    {
        const int fd = std::exchange(FFd, -1);
        if (::close(fd) != 0 || !OwnFiles::Rename(FTemp, path))
            return false;
        FTemp.clear();
        return true;
    }
    void Discard()
    {
        if (FFd >= 0)
            ::close(std::exchange(FFd, -1));
        if (!FTemp.empty())
            OwnFiles::Remove(std::exchange(FTemp, std::string()));
    }

private:
    std::string FTemp;
    int FFd = -1;
};

// A name beside path for a damaged copy, not yet taken by an earlier one.
std::string asideName(const std::string &path)
{
    const std::string base = path + ".damaged-" + std::to_string(::time(nullptr));
    std::string name = base;
    for (int n = 2; QFile::exists(QString::fromStdString(name)); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Loads a hive. The store of a damaged file keeps what could be read, to be written in its place
// (rewrite). A file that cannot be read at all is reported and left alone, and nothing is written.
LoadedHive load(const std::string &path)
{
    LoadedHive hive;
    QFile file(QString::fromStdString(path));
    if (!file.exists())
        return hive;
    bool clean = false;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        read = parseFile(file, hive.store, clean) && file.error() == QFileDevice::NoError;
        file.close();
    }
    if (!read) {
        hive.store.clear(); // what a failed read left half parsed is not the file
        hive.writable = false;
        damageReport = "The settings file " + path + " cannot be read (" + file.errorString().toStdString() +
                       "). Default settings are used, and changes are not saved.";
        return hive;
    }
    // What could be read replaces the damaged file, which is kept aside for the user when the
    // new version is put in its place (the file stays whole for other processes meanwhile).
    hive.rewrite = !clean;
    return hive;
}

// Moves the damaged file aside just before what could be read of it replaces it, and reports
// it; false (the store then is not written) when it could not be moved.
bool setDamagedAside(const std::string &path)
{
    const std::string aside = asideName(path);
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        damageReport = "The settings file " + path + " was damaged. It was kept as " + aside +
                       "; settings that could not be read were reset to their defaults.";
        return true;
    }
    // Rewriting it in place would lose what could not be read: leave it for the user.
    damageReport = "The settings file " + path +
                   " is damaged and could not be moved aside; changes to the settings are not saved.";
    return false;
}

// What identifies one version of a hive file: a write replaces the file (a new inode) and sets
// its times, so a file with the same identity still holds what was parsed from it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0, changed = 0; // nanoseconds
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> identityOf(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                        int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// A change of a store, kept so that it can run again on the file as another process left it.
using Change = std::function<void(Store &)>;

// The last parse of each hive file, kept while the file is unchanged: a call then costs a look at
// the file's identity instead of reading and parsing all of it again. Only a store that matches
// the file exactly (read cleanly, or as written by this process), or that plus the unwritten
// changes in it, is kept.
struct CachedHive {
    FileIdentity identity;
    LoadedHive hive;
    // Changes in the store that the file does not hold yet, in order; each runs again when the
    // file is read afresh.
    std::vector<Change> unwritten;
    // A thread writes the hive (it may be waiting for the disk, with the window's events going
    // on): calls meanwhile answer from the store, and their changes join the unwritten ones,
    // which that writer writes before it ends.
    bool writing = false;
};
std::map<std::string, CachedHive> cache;

// The hive as the file holds it now, parsed again only when the file changed (with the unwritten
// changes run again on it). The reference stays valid until the next call for that path. Runs
// under the hive's lock.
LoadedHive &loadCached(const std::string &path)
{
    const std::optional<FileIdentity> before = identityOf(path);
    if (before) {
        const auto found = cache.find(path);
        if (found != cache.end() && found->second.identity == *before)
            return found->second.hive;
    }
    LoadedHive loaded = load(path);
    const std::optional<FileIdentity> after = identityOf(path);
    CachedHive &entry = cache[path];
    entry.hive = std::move(loaded);
    if (after && entry.hive.writable)
        entry.identity = *after;
    else
        entry.identity = FileIdentity{}; // inode 0: matches no file
    for (const Change &change : entry.unwritten)
        change(entry.hive.store);
    return entry.hive;
}

// Forgets the cached parse of a hive whose store no longer matches its file, and the changes that
// could not be written (the entry itself stays: callers may hold a reference to it).
void dropCached(CachedHive &entry)
{
    entry.identity = FileIdentity{};
    entry.hive = LoadedHive();
    entry.unwritten.clear();
}

// Writes the hive's unwritten changes (and a damaged file's readable rest) to its file; lock holds
// the process mutex, and the hive's file lock is not held. Neither is held while the new version
// is forced to the disk: calls made meanwhile (by the window's events, on this thread) work on
// the store, and what they change is written by one more round before this returns. When another
// process replaced the file meanwhile, the file is read again, the changes run on it, and the
// round starts over. False when a write failed (the cached parse is then dropped).
bool writeOut(std::unique_lock<std::mutex> &lock, const std::string &path)
{
    CachedHive &entry = cache[path];
    entry.writing = true;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    bool written = true;
    for (;;) {
        NewVersion version;
        std::optional<FileIdentity> base;
        size_t included = 0;
        bool damaged = false;
        {
            HiveFileLock fileLock(path);
            LoadedHive &hive = loadCached(path);
            if (entry.unwritten.empty() && !hive.rewrite)
                break;
            static std::string text;
            serialise(hive.store, text);
            included = entry.unwritten.size();
            damaged = hive.rewrite;
            base = identityOf(path);
            if (!hive.writable || !version.Write(path, text)) {
                written = false;
                break;
            }
        }
        lock.unlock();
        const bool synced = version.Sync();
        lock.lock();
        if (!synced) {
            written = false;
            break;
        }
        {
            HiveFileLock fileLock(path);
            if (identityOf(path) != base)
                continue; // replaced by another process: read it again
            if (damaged && !setDamagedAside(path)) {
                entry.hive.writable = false;
                entry.unwritten.clear();
                entry.writing = false;
                return false; // the parse of what could be read stays, for reading only
            }
            if (!version.Replace(path)) {
                written = false;
                break;
            }
            entry.hive.rewrite = false;
            entry.identity = identityOf(path).value_or(FileIdentity{});
            entry.unwritten.erase(entry.unwritten.begin(), entry.unwritten.begin() + std::ptrdiff_t(included));
        }
        // The new name lasts once the folder is on the disk.
        lock.unlock();
        OwnFiles::SyncFolder(folder);
        lock.lock();
    }
    entry.writing = false;
    if (!written)
        dropCached(entry);
    return written;
}

// An open batch (Registry::Batch) works on the cached parse of each hive it touches: reads and
// changes use it, and every change is logged; meanwhile that parse is taken to match no file.
// When the last batch closes, a changed hive is written once: when the file is still as the
// batch found it, the parse with the changes is written as it is; otherwise the file is read
// again and the logged changes replayed on it (so that another process's writes stay).
struct PendingHive {
    bool open = false;
    FileIdentity start; // the file as the batch found it
    std::vector<Change> changes;
};
int batchDepth = 0;
PendingHive pending[2];

PendingHive &pendingOf(Hive hive) { return pending[hive == Hive::CurrentUser ? 0 : 1]; }

LoadedHive &pendingHive(std::unique_lock<std::mutex> &lock, Hive hive, const std::string &path)
{
    PendingHive &p = pendingOf(hive);
    if (!p.open) {
        bool damaged = false;
        {
            HiveFileLock fileLock(path);
            removeStaleTemporaries(path);
            damaged = loadCached(path).rewrite;
        }
        // A damaged file is replaced (and reported) at once, not at the batch's end.
        if (damaged)
            writeOut(lock, path);
        CachedHive &entry = cache[path];
        p.start = std::exchange(entry.identity, FileIdentity{});
        p.open = true;
    }
    return cache[path].hive;
}

// Runs f on the loaded hive; f saves through the function it is given, which refuses to replace a
// file that could not be read. Inside a batch, or while the hive is being written, a change is
// logged to be written later instead: f must then hold copies of what it uses, as it may run
// again.
template <typename F> auto withHive(Hive hive, F f)
{
    std::unique_lock lock(processMutex);
    const std::string path = Registry::HiveFile(hive);
    const auto replay = [f](Store &store) { f(store, [](const Store &) { return true; }); };
    if (const auto found = cache.find(path); found != cache.end() && found->second.writing) {
        CachedHive &entry = found->second;
        const auto log = [&](const Store &) {
            if (entry.hive.writable)
                entry.unwritten.push_back(replay);
            return entry.hive.writable;
        };
        return f(entry.hive.store, log);
    }
    if (batchDepth > 0) {
        LoadedHive &loaded = pendingHive(lock, hive, path);
        PendingHive &p = pendingOf(hive);
        const auto log = [&](const Store &) {
            p.changes.push_back(replay);
            return loaded.writable;
        };
        return f(loaded.store, log);
    }
    std::optional<HiveFileLock> fileLock(std::in_place, path);
    removeStaleTemporaries(path);
    // f works on the cached parse itself: f changes the store only just before it writes it, and
    // writing it is the last thing f does.
    LoadedHive &loaded = loadCached(path);
    bool wrote = false;
    const auto write = [&](const Store &) {
        wrote = true;
        cache[path].unwritten.push_back(replay);
        fileLock.reset();
        return writeOut(lock, path);
    };
    auto result = f(loaded.store, write);
    if (!wrote && fileLock && loaded.rewrite) {
        fileLock.reset();
        writeOut(lock, path); // a damaged file found by this call
    }
    return result;
}

// Writes what the closing batch changed. The batch's hives are taken first: a batch opened and
// closed by the window's events while this one waits for the disk starts afresh.
void commitBatch(std::unique_lock<std::mutex> &lock)
{
    PendingHive taken[2] = {std::move(pending[0]), std::move(pending[1])};
    pending[0] = PendingHive();
    pending[1] = PendingHive();
    std::vector<std::string> changed;
    for (Hive hive : {Hive::CurrentUser, Hive::ClassesRoot}) {
        PendingHive &p = taken[hive == Hive::CurrentUser ? 0 : 1];
        if (!p.open)
            continue;
        const std::string path = Registry::HiveFile(hive);
        // The parse is the file the batch found, with the batch's changes in it.
        CachedHive &entry = cache[path];
        entry.identity = p.start;
        for (Change &change : p.changes)
            entry.unwritten.push_back(std::move(change));
        if (!entry.unwritten.empty())
            changed.push_back(path);
    }
    for (const std::string &path : changed)
        if (!cache[path].writing) // else the writer of that hive writes the batch's changes too
            writeOut(lock, path);
}

// Adds the key and every missing level above it (each level is a key of its own, as in the
// registry); true when anything was added.
bool addLevels(Store &store, const std::string &key)
{
    bool changed = false;
    for (size_t at = 0; at != std::string::npos;) {
        at = key.find('\\', at + 1);
        const std::string level = key.substr(0, at);
        if (!level.empty() && !store.count(level)) {
            store[level];
            changed = true;
        }
    }
    return changed;
}

} // namespace

namespace Registry {

Batch::Batch()
{
    std::lock_guard guard(processMutex);
    ++batchDepth;
}

Batch::~Batch()
{
    std::unique_lock lock(processMutex);
    if (--batchDepth == 0)
        commitBatch(lock);
}

std::string HiveFile(Hive hive)
{
    return configFolder() + (hive == Hive::CurrentUser ? "/user.reg" : "/classes.reg");
}

std::string TakeDamageReport()
{
    std::lock_guard guard(processMutex);
    return std::exchange(damageReport, std::string());
}

bool KeyExists(Hive hive, const std::string &key)
{
    return withHive(hive, [&](Store &store, const auto &) { return store.count(normaliseKey(key)) > 0; });
}

bool CreateKey(Hive hive, const std::string &key)
{
    return withHive(hive, [=](Store &store, const auto &write) {
        return !addLevels(store, normaliseKey(key)) || write(store);
    });
}

std::optional<std::string> ReadString(Hive hive, const std::string &key, const std::string &name)
{
    return withHive(hive, [&](Store &store, const auto &) -> std::optional<std::string> {
        const auto k = store.find(normaliseKey(key));
        if (k == store.end())
            return std::nullopt;
        const auto v = k->second.find(name);
        if (v == k->second.end())
            return std::nullopt;
        return v->second;
    });
}

bool WriteString(Hive hive, const std::string &key, const std::string &name, const std::string &value, bool create)
{
    return withHive(hive, [=](Store &store, const auto &write) {
        const std::string k = normaliseKey(key);
        const bool added = create && addLevels(store, k);
        const auto entry = store.find(k);
        if (entry == store.end())
            return false;
        // A value that already holds this text needs no rewrite of the store.
        const auto current = entry->second.find(name);
        if (!added && current != entry->second.end() && current->second == value && current->first == name)
            return true;
        entry->second.erase(name); // keeps the spelling of the name as written now
        entry->second[name] = value;
        return write(store);
    });
}

bool DeleteValue(Hive hive, const std::string &key, const std::string &name)
{
    return withHive(hive, [=](Store &store, const auto &write) {
        const auto k = store.find(normaliseKey(key));
        if (k == store.end() || k->second.erase(name) == 0)
            return false;
        return write(store);
    });
}

bool DeleteKey(Hive hive, const std::string &key)
{
    return withHive(hive, [=](Store &store, const auto &write) {
        const std::string k = normaliseKey(key);
        if (!store.count(k))
            return false;
        NoCase less;
        for (auto it = store.begin(); it != store.end();) {
            const std::string &name = it->first;
            const bool under = !less(name, k) && !less(k, name);
            const bool below = name.size() > k.size() && name[k.size()] == '\\' &&
                               !less(name.substr(0, k.size()), k) && !less(k, name.substr(0, k.size()));
            it = (under || below) ? store.erase(it) : std::next(it);
        }
        return write(store);
    });
}

std::vector<std::string> ValueNames(Hive hive, const std::string &key)
{
    return withHive(hive, [&](Store &store, const auto &) {
        std::vector<std::string> names;
        const auto k = store.find(normaliseKey(key));
        if (k != store.end())
            for (const auto &[name, value] : k->second)
                names.push_back(name);
        return names;
    });
}

} // namespace Registry
