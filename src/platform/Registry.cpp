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
#include <sys/file.h>
#include <unistd.h>

#include "Files.h"

namespace {

// Keys and names compare case-insensitively (ASCII), but keep the case they were written with.
struct NoCase {
    bool operator()(const std::string &a, const std::string &b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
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
    while (!key.empty() && key.front() == '\\')
        key.erase(key.begin());
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

std::string escape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Reads a quoted text starting at line[pos] == '"'; moves pos past the closing quote.
bool unquote(const std::string &line, size_t &pos, std::string &out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return true;
        if (c == '\\') {
            if (pos >= line.size())
                return false;
            const char e = line[pos++];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            out += c;
        }
    }
    return false;
}

constexpr const char *kHeader = "Quorvel settings 1";

std::string serialise(const Store &store)
{
    std::string text = std::string(kHeader) + "\n";
    for (const auto &[key, values] : store) {
        text += "\n[" + key + "]\n";
        for (const auto &[name, value] : values)
            text += "\"" + escape(name) + "\"=\"" + escape(value) + "\"\n";
    }
    return text;
}

// Parses a hive. Lines that cannot be read are skipped, so one damaged line costs only itself;
// the result is false when anything was skipped or the file is not a settings file at all.
bool parse(const std::string &text, Store &store)
{
    size_t start = 0;
    bool first = true;
    bool clean = true;
    std::string current;
    bool haveKey = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            if (line != kHeader)
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // Key paths are stored as they are: they hold "\" between levels and no line breaks.
            if (line.back() != ']' || line.size() < 3) {
                clean = false;
                haveKey = false; // values up to the next good key have no home
                continue;
            }
            current = normaliseKey(line.substr(1, line.size() - 2));
            store[current];
            haveKey = true;
            continue;
        }
        size_t pos = 0;
        std::string name, value;
        if (!haveKey || !unquote(line, pos, name) || pos >= line.size() || line[pos] != '=' ||
            !unquote(line, ++pos, value) || pos != line.size()) {
            clean = false;
            continue;
        }
        store[current][name] = value;
    }
    return !first && clean;
}

class HiveFileLock {
public:
    explicit HiveFileLock(const std::string &path)
    {
        QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
        fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
    return Files::WriteFileAtomically(path, serialise(store));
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
    QByteArray bytes;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        bytes = file.readAll();
        read = file.error() == QFileDevice::NoError;
        file.close();
    }
    if (!read) {
        hive.writable = false;
        damageReport = "The settings file " + path + " cannot be read (" + file.errorString().toStdString() +
                       "). Default settings are used, and changes are not saved.";
        return hive;
    }
    if (parse(bytes.toStdString(), hive.store))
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

// An open batch (Registry::Batch) keeps each hive it touches in memory: reads and changes use
// that copy, and every change is logged. When the last batch closes, each changed hive is loaded
// again under the lock, the logged changes are replayed on it (so that another process's writes
// in the meantime stay) and it is written once.
struct PendingHive {
    std::optional<LoadedHive> loaded;
    std::vector<std::function<void(Store &)>> changes;
};
int batchDepth = 0;
PendingHive pending[2];

PendingHive &pendingHive(Hive hive, const std::string &path)
{
    PendingHive &p = pending[hive == Hive::CurrentUser ? 0 : 1];
    if (!p.loaded) {
        HiveFileLock lock(path);
        removeStaleTemporaries(path);
        p.loaded = load(path);
    }
    return p;
}

// Runs f on the loaded hive under the locks; f saves through the function it is given, which
// refuses to replace a file that could not be read. Inside a batch f works on the batch's copy,
// and a change is logged for the batch's end instead of written: f must then hold copies of
// what it uses, as it runs again later.
template <typename F> auto withHive(Hive hive, F f)
{
    std::lock_guard guard(processMutex);
    const std::string path = Registry::HiveFile(hive);
    if (batchDepth > 0) {
        PendingHive &p = pendingHive(hive, path);
        const auto log = [&](const Store &) {
            p.changes.push_back([f](Store &store) { f(store, [](const Store &) { return true; }); });
            return p.loaded->writable;
        };
        return f(p.loaded->store, log);
    }
    HiveFileLock lock(path);
    removeStaleTemporaries(path);
    LoadedHive loaded = load(path);
    const auto write = [&](const Store &store) { return loaded.writable && save(path, store); };
    return f(loaded.store, write);
}

void commitBatch()
{
    for (Hive hive : {Hive::CurrentUser, Hive::ClassesRoot}) {
        PendingHive &p = pending[hive == Hive::CurrentUser ? 0 : 1];
        if (!p.changes.empty()) {
            const std::string path = Registry::HiveFile(hive);
            HiveFileLock lock(path);
            LoadedHive loaded = load(path);
            for (const auto &change : p.changes)
                change(loaded.store);
            if (loaded.writable)
                save(path, loaded.store);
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
