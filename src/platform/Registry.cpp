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

#include "Files.h"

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
struct LoadedHive {
    Store store;
    bool writable = true;
};

bool save(const std::string &path, const Store &store)
{
    static std::string text;
    serialise(store, text);
    return Files::WriteFileAtomically(path, text);
}

// A name beside path for a damaged copy, not yet taken by an earlier one.
std::string asideName(const std::string &path)
{
    const std::string base = path + ".damaged-" + std::to_string(::time(nullptr));
    std::string name = base;
    for (int n = 2; QFile::exists(QString::fromStdString(name)); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Loads a hive. A damaged file is moved aside and reported; the store then keeps what could be
// read. A file that cannot be read at all is reported and left alone, and nothing is written.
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
    if (clean)
        return hive;
    // Keep what could be read, and the damaged file itself for the user.
    const std::string aside = asideName(path);
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        damageReport = "The settings file " + path + " was damaged. It was kept as " + aside +
                       "; settings that could not be read were reset to their defaults.";
        save(path, hive.store);
    } else {
        // Rewriting it in place would lose what could not be read: leave it for the user.
        hive.writable = false;
        damageReport = "The settings file " + path +
                       " is damaged and could not be moved aside; changes to the settings are not saved.";
    }
    return hive;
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

// The last parse of each hive file, kept while the file is unchanged: a call then costs a look at
// the file's identity instead of reading and parsing all of it again. Only a store that matches
// the file exactly (read cleanly, or as written by this process) is kept.
struct CachedHive {
    FileIdentity identity;
    LoadedHive hive;
};
std::map<std::string, CachedHive> cache;

// The hive as the file holds it now, parsed again only when the file changed. The reference
// stays valid until the next call for that path. Runs under the hive's lock.
LoadedHive &loadCached(const std::string &path)
{
    const std::optional<FileIdentity> before = identityOf(path);
    if (before) {
        const auto found = cache.find(path);
        if (found != cache.end() && found->second.identity == *before)
            return found->second.hive;
    }
    LoadedHive loaded = load(path);
    // A damaged file was set aside and what could be read written anew: that file is the one kept.
    const std::optional<FileIdentity> after = identityOf(path);
    CachedHive &entry = cache[path];
    entry.hive = std::move(loaded);
    if (after && entry.hive.writable)
        entry.identity = *after;
    else
        entry.identity = FileIdentity{}; // inode 0: matches no file
    return entry.hive;
}

// Saves the store (the cached one, changed in place) and keeps it as the file's parse when the
// write succeeded; otherwise it is marked stale, as it no longer matches the file.
bool saveCached(const std::string &path, LoadedHive &hive)
{
    const bool saved = hive.writable && save(path, hive.store);
    const auto found = cache.find(path);
    if (found != cache.end() && &found->second.hive == &hive) {
        const std::optional<FileIdentity> now = saved ? identityOf(path) : std::nullopt;
        found->second.identity = now.value_or(FileIdentity{});
    }
    return saved;
}

// Forgets the cached parse of a hive whose store was changed without being written.
void dropCached(const std::string &path) { cache.erase(path); }

// An open batch (Registry::Batch) works on the cached parse of each hive it touches: reads and
// changes use it, and every change is logged; meanwhile that parse is taken to match no file.
// When the last batch closes, a changed hive is written once: when the file is still as the
// batch found it, the parse with the changes is written as it is; otherwise the file is read
// again and the logged changes replayed on it (so that another process's writes stay).
struct PendingHive {
    bool open = false;
    FileIdentity start; // the file as the batch found it
    std::vector<std::function<void(Store &)>> changes;
};
int batchDepth = 0;
PendingHive pending[2];

PendingHive &pendingOf(Hive hive) { return pending[hive == Hive::CurrentUser ? 0 : 1]; }

LoadedHive &pendingHive(Hive hive, const std::string &path)
{
    PendingHive &p = pendingOf(hive);
    if (!p.open) {
        HiveFileLock lock(path);
        removeStaleTemporaries(path);
        loadCached(path);
        p.start = std::exchange(cache[path].identity, FileIdentity{});
        p.open = true;
    }
    return cache[path].hive;
}

// Runs f on the loaded hive under the locks; f saves through the function it is given, which
// refuses to replace a file that could not be read. Inside a batch a change is logged for the
// batch's end instead of written: f must then hold copies of what it uses, as it may run again.
template <typename F> auto withHive(Hive hive, F f)
{
    std::lock_guard guard(processMutex);
    const std::string path = Registry::HiveFile(hive);
    if (batchDepth > 0) {
        LoadedHive &loaded = pendingHive(hive, path);
        PendingHive &p = pendingOf(hive);
        const auto log = [&](const Store &) {
            p.changes.push_back([f](Store &store) { f(store, [](const Store &) { return true; }); });
            return loaded.writable;
        };
        return f(loaded.store, log);
    }
    HiveFileLock lock(path);
    removeStaleTemporaries(path);
    // f works on the cached parse itself: f changes the store only just before it writes it, so
    // a change that was not written drops the cache.
    LoadedHive &loaded = loadCached(path);
    bool wrote = false, written = false;
    const auto write = [&](const Store &) {
        wrote = true;
        written = saveCached(path, loaded);
        return written;
    };
    auto result = f(loaded.store, write);
    if (wrote && !written)
        dropCached(path);
    return result;
}

void commitBatch()
{
    for (Hive hive : {Hive::CurrentUser, Hive::ClassesRoot}) {
        PendingHive &p = pendingOf(hive);
        if (p.open) {
            const std::string path = Registry::HiveFile(hive);
            HiveFileLock lock(path);
            CachedHive &entry = cache[path];
            const std::optional<FileIdentity> now = identityOf(path);
            const bool unchanged = p.start.inode != 0 && now && *now == p.start;
            if (p.changes.empty()) {
                // Only read: the parse still matches the file the batch found.
                entry.identity = p.start;
            } else {
                if (!unchanged) {
                    LoadedHive &fresh = loadCached(path); // the identity matches nothing: read again
                    for (const auto &change : p.changes)
                        change(fresh.store);
                }
                if (!saveCached(path, entry.hive))
                    dropCached(path);
            }
        }
        p = PendingHive();
    }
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
    std::lock_guard guard(processMutex);
    if (--batchDepth == 0)
        commitBatch();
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
