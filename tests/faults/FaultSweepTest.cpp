// The fault sweep: each path of the program that writes files is walked once to count its file
// calls, then again for an index N with the N-th call failed or the process stopped there, in each
// fault mode. After each run the next start recovers, and the run is judged as a user would judge
// it (FaultJudge.h): every sample recorded is found in order, titles, notes parts and file mode
// are as before or as after, nothing is filed twice or left behind, a failure is told with the file
// and its reason, and the session ends by the harness's kill only.
// CI runs a share: (index, fault) pairs drawn from a seed printed at the start (QUORVEL_FAULT_SEED
// replays it) for a fixed time per path (QUORVEL_FAULT_BUDGET seconds); QUORVEL_FAULT_SWEEP=full
// (scripts/fault-sweep.sh) runs every pair and writes the table to QUORVEL_FAULT_TABLE.
#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <chrono>
#include <random>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "FaultJudge.h"
#include "FaultProcess.h"
#include "FaultSweep.h"
#include "FileFaults.h"
#include "fakes/TempDir.h"

namespace fs = std::filesystem;
using namespace FaultSweep;

namespace {

// The faults each call is tried with (FileFaults.h): the short write only on writes, the full disk
// on everything but reads.
const char *const kModes[] = {"eio", "enospc", "short", "kill", "power"};
constexpr int kModeCount = static_cast<int>(std::size(kModes));

// What stays the same while the program does: the fixtures' folders and each path's clean run
// with its next start, kept beside the test program in a folder of the build of it (named by the
// program file's device, inode, size and time), so that every process of the same build shares
// them: each path's test, the full sweep's processes (a path's faults side by side) and the
// planted faults' runs. QUORVEL_FAULT_CACHE=0 keeps nothing; another value names the folder to
// keep it in. A build's folder that no process has begun with for two hours is removed (a process
// reads the cache only as it begins).
fs::path CacheFolder()
{
    static const fs::path folder = []() -> fs::path {
        const QString given = qEnvironmentVariable("QUORVEL_FAULT_CACHE");
        if (given == "0")
            return {};
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        struct stat st {};
        if (::stat(program.c_str(), &st) != 0)
            return {};
        const fs::path base = given.isEmpty() ? fs::path(program).parent_path() / ".fault-cache" : fs::path(given.toStdString());
        char key[160];
        std::snprintf(key, sizeof key, "%llx-%llx-%llx-%llx.%09ld", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_size),
                      static_cast<unsigned long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
        std::error_code error;
        fs::create_directories(base / key, error);
        if (error)
            return {};
        ::utimensat(AT_FDCWD, (base / key).c_str(), nullptr, 0); // in use
        const auto unused = fs::file_time_type::clock::now() - std::chrono::hours(2);
        for (const auto &entry : fs::directory_iterator(base, error))
            if (entry.path().filename() != key && entry.is_directory(error) && entry.last_write_time(error) < unused)
                fs::remove_all(entry.path(), error);
        return base / key;
    }();
    return folder;
}

// The cache's entry of that name: made by make(entry folder) in the first process that wants it
// (the others wait on its lock), kept only when make says it is whole. Empty when there is no
// cache or make failed.
fs::path Cached(const std::string &name, const std::function<bool(const fs::path &)> &make)
{
    const fs::path cache = CacheFolder();
    if (cache.empty())
        return {};
    const fs::path entry = cache / name, whole = entry / ".whole";
    const int lock = ::open((cache / (name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return {};
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::error_code error;
    if (!fs::exists(whole, error)) {
        const fs::path made = cache / (name + ".new");
        fs::remove_all(made, error);
        if (make(made) && std::ofstream(made / ".whole").good()) {
            fs::remove_all(entry, error); // what a process killed while renaming left
            fs::rename(made, entry, error);
        }
        fs::remove_all(made, error);
    }
    ::close(lock);
    return fs::exists(whole, error) ? entry : fs::path();
}

class FaultSweepRun : public ::testing::TestWithParam<std::string> {
protected:
    static fs::path Suite()
    {
        static TempDir dir;
        return dir.path();
    }
    static fs::path Run() { return Suite() / "run"; }

    static bool RunChild(const char *name, const std::map<QString, QString> &env, std::string *log, bool *killed)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QUORVEL_FAULT_ROOT", QString::fromStdString(Run().string()));
        e.insert("QUORVEL_FAULT_DIRS", QString::fromStdString((Run() / "docs").string() + ":" + (Run() / "work").string()));
        e.insert("TMPDIR", QString::fromStdString((Run() / "tmp").string()));
        for (const auto &[k, v] : env)
            e.insert(k, v);
        QProcess child;
        child.setProcessEnvironment(e);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument(name)});
        if (!child.waitForStarted() || !child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            *log = "timed out";
            return false;
        }
        const QByteArray output = child.readAll();
        *log = output.right(1500).toStdString();
        *killed = child.exitStatus() == QProcess::CrashExit;
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    static void Fresh()
    {
        fs::remove_all(Run());
        for (const char *sub : {"docs", "work", "out", "source", "tmp"})
            fs::create_directories(Run() / sub);
        fs::permissions(Run() / "work", fs::perms::owner_all, fs::perm_options::replace);
    }

    // Copies the folders of a run but its processes' own homes (with their sockets).
    static void CopyRun(const fs::path &from, const fs::path &to)
    {
        fs::create_directories(to);
        for (const char *sub : {"docs", "work", "out", "source"}) {
            fs::create_directories(to / sub);
            fs::permissions(to / sub, fs::status(from / sub).permissions(), fs::perm_options::replace);
            for (const auto &entry : fs::directory_iterator(from / sub))
                if (entry.is_regular_file())
                    fs::copy_file(entry.path(), to / sub / entry.path().filename());
        }
        fs::create_directories(to / "tmp");
    }

    // The fixture's folders, made once and copied in for every run: through the cache when they
    // name no folder of the run that made them (a saved document), else once per process (the
    // working files of a killed recording name their document's folder).
    static std::map<Fixture, Outcome> &Befores()
    {
        static std::map<Fixture, Outcome> befores;
        return befores;
    }
    static bool Prepare(Fixture fixture, std::string *log)
    {
        Fresh();
        bool killed = false;
        const bool ok = RunChild("FaultPrepare", {{"QUORVEL_FAULT_FIXTURE", FixtureName(fixture)}}, log, &killed);
        return IsCrashed(fixture) ? killed : ok;
    }
    static void Restore(Fixture fixture)
    {
        static std::map<Fixture, fs::path> kept;
        fs::path &from = kept[fixture];
        if (from.empty()) {
            std::string log;
            bool prepared = false, ok = false;
            if (!IsCrashed(fixture))
                from = Cached(std::string("fixture-") + FixtureName(fixture), [&](const fs::path &entry) {
                    prepared = true;
                    ok = Prepare(fixture, &log);
                    if (!ok || MentionsRun())
                        return false;
                    CopyRun(Run(), entry);
                    return true;
                });
            // This process's own copy, which a later clearing of the cache cannot take away.
            const fs::path own = Suite() / ("fixture-" + std::to_string(static_cast<int>(fixture)));
            fs::remove_all(own);
            if (from.empty()) {
                if (!prepared)
                    ok = Prepare(fixture, &log);
                ASSERT_TRUE(ok) << log;
                CopyRun(Run(), own);
            } else {
                CopyRun(from, own);
            }
            from = own;
            if (!IsCrashed(fixture))
                ReadCheck(from, Befores()[fixture]); // the fixture's own report of what it holds
        }
        fs::remove_all(Run());
        CopyRun(from, Run());
        fs::remove_all(Run() / "out");
        fs::create_directories(Run() / "out");
    }
    // Whether a file of the run's folders names the run's own folder (and so would lead elsewhere
    // when copied into another run).
    static bool MentionsRun()
    {
        const std::string root = Run().string();
        for (const char *sub : {"docs", "work", "out", "source"})
            for (const auto &entry : fs::directory_iterator(Run() / sub))
                if (entry.is_regular_file()) {
                    std::ifstream in(entry.path(), std::ios::binary);
                    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    if (bytes.find(root) != std::string::npos)
                        return true;
                }
        return false;
    }

    // The next start, into o.
    static void Check(Outcome &o)
    {
        std::string log;
        bool killed = false;
        o.checkExited = RunChild("FaultCheck", {}, &log, &killed);
        ReadCheck(Run(), o);
        if (!o.checked || !o.checkExited)
            o.log += "next start: " + log;
    }

    static Outcome Session(const std::string &path, const std::string &mode, long at)
    {
        Outcome o;
        std::string log;
        bool killed = false;
        RunChild("FaultSession",
                 {{"QUORVEL_FAULT_PATH", QString::fromStdString(path)},
                  {"QUORVEL_FAULT_MODE", QString::fromStdString(mode)},
                  {"QUORVEL_FAULT_AT", QString::number(at)},
                  {"QUORVEL_FAULT_SIGNAL", QString::number(kSessionSignal)}},
                 &log, &killed);
        ReadSession(Run(), mode, at, killed, log, o);
        Check(o);
        return o;
    }
};

// Failures the sweep found, mended on other branches or not yet: CI leaves these calls out of its
// share (a full sweep still runs them and lists them as known). Each names the path, the fault
// ("*" for every fault but the kill), the kind of call ("*" for any) and the start of the file's name.
struct Known {
    const char *path, *mode, *kind, *file, *why;
};
const std::vector<Known> &KnownFaults()
{
    // After "No" to the save question, the answer is on the disk only once the mark naming the
    // declined working files is written and synced; a cut before that leaves the working files as
    // they were, and the next start files the declined work as a recovered copy. Nothing is lost,
    // but the judge takes the copy for work nobody asked to keep.
    static const char *const kDeclinedNotYetDurable =
        "a cut before the declined work's mark is on the disk recovers the declined work";
    static const std::vector<Known> known = {
        {"exit-no", "kill", "open", "work", kDeclinedNotYetDurable},
        {"exit-no", "kill", "*", "~$mvkiv.spt", kDeclinedNotYetDurable},
        {"exit-no", "power", "open", "work", kDeclinedNotYetDurable},
        {"exit-no", "power", "sync", "work", kDeclinedNotYetDurable},
        {"exit-no", "power", "*", "~$mvkiv.spt", kDeclinedNotYetDurable},
    };
    return known;
}
bool IsKnown(const std::string &path, const std::string &mode, const std::string &kind, const std::string &file)
{
    for (const Known &k : KnownFaults())
        if (path == k.path && (std::string(k.mode) == "*" ? mode != "kill" : mode == k.mode) && (std::string(k.kind) == "*" || kind == k.kind) &&
            file.rfind(k.file, 0) == 0)
            return true;
    return false;
}

// The indices a full sweep tries for a fault: all of them, or every k-th (QUORVEL_FAULT_STRIDE=k,
// each fault from its own start), or those QUORVEL_FAULT_ONLY names ("kill:57,eio:12,30": a bare
// index for every fault).
std::vector<long> Indices(long count, int modeIndex)
{
    std::vector<long> at;
    // QUORVEL_FAULT_MODE=kill: only that fault (the full sweep runs a path's faults side by side).
    if (const QString mode = qEnvironmentVariable("QUORVEL_FAULT_MODE"); !mode.isEmpty() && mode.toStdString() != kModes[modeIndex])
        return at;
    if (const QString only = qEnvironmentVariable("QUORVEL_FAULT_ONLY"); !only.isEmpty()) {
        for (const QString &item : only.split(',', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(':');
            if (parts.size() == 2 && parts[0].trimmed().toStdString() != kModes[modeIndex])
                continue;
            const long n = parts.back().trimmed().toLong();
            if (n >= 1 && n <= count)
                at.push_back(n);
        }
        return at;
    }
    const long stride = std::max(1, qEnvironmentVariableIntValue("QUORVEL_FAULT_STRIDE"));
    for (long n = 1 + modeIndex * stride / kModeCount % stride; n <= count; n += stride)
        at.push_back(n);
    return at;
}

// A number drawn from the seed for one thing named by text: the same seed and text give the same
// number in every run and on every machine (the seed mixed, FNV-1a over the text, mixed again).
uint64_t Drawn(uint64_t seed, const std::string &text)
{
    const auto mix = [](uint64_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 33);
    };
    uint64_t h = mix(seed + 0x9e3779b97f4a7c15ull);
    for (const unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return mix(h);
}

// CI's share of a path: (fault, index) pairs, each fault in turn (the path at position k of the
// table beginning with fault k, so that the paths' first runs together try every fault), and for
// each fault the calls it does something to in an order drawn from the seed. A call is named by
// its kind, its file and how many calls of that kind on that file came before it, and its place
// is drawn from that name alone: a clean run that makes a few calls more or fewer than the last
// (a read more of a growing file, a sync thread's call earlier or later) leaves every other call
// where it was, so the same seed draws the same calls again. The share runs as many of them as
// its time allows.
std::vector<std::pair<int, long>> SharePairs(const std::vector<std::string> &kinds,
                                             const std::vector<std::string> &files, uint64_t seed, size_t position)
{
    std::vector<std::string> names(kinds.size());
    std::map<std::string, int> seen;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // A temporary file's name carries a process number or a hash of the run's folder after a
        // "~" ("~$mvkiv.jnl.tmp~9253"), other in every run: that part is left out of the name.
        std::string file = files[i];
        for (size_t at = file.find('~'); at != std::string::npos; at = file.find('~', at + 1)) {
            size_t end = at + 1;
            while (end < file.size() && std::isxdigit(static_cast<unsigned char>(file[end])))
                ++end;
            file.replace(at + 1, end - at - 1, end > at + 1 ? "*" : "");
        }
        const std::string call = kinds[i] + " " + file;
        names[i] = call + " #" + std::to_string(seen[call]++);
    }
    std::vector<int> modes(kModeCount);
    for (int m = 0; m < kModeCount; ++m)
        modes[static_cast<size_t>(m)] = m;
    std::sort(modes.begin(), modes.end(), [&](int a, int b) { return Drawn(seed, kModes[a]) < Drawn(seed, kModes[b]); });
    const int first = static_cast<int>(position % kModeCount);
    std::rotate(modes.begin(), std::find(modes.begin(), modes.end(), first), modes.end());
    std::vector<std::vector<std::pair<uint64_t, long>>> byMode(kModeCount);
    size_t longest = 0;
    for (const int m : modes) {
        auto &order = byMode[static_cast<size_t>(m)];
        for (size_t i = 0; i < kinds.size(); ++i)
            if (FileFaults::Applies(kModes[m], kinds[i]))
                order.emplace_back(Drawn(seed, std::string(kModes[m]) + " " + names[i]), static_cast<long>(i) + 1);
        std::sort(order.begin(), order.end());
        longest = std::max(longest, order.size());
    }
    std::vector<std::pair<int, long>> pairs;
    for (size_t k = 0; k < longest; ++k)
        for (const int m : modes)
            if (k < byMode[static_cast<size_t>(m)].size())
                pairs.emplace_back(m, byMode[static_cast<size_t>(m)][k].second);
    return pairs;
}

// The seed of CI's share: QUORVEL_FAULT_SEED, or a fresh one.
uint64_t ShareSeed()
{
    bool given = false;
    const qulonglong seed = qEnvironmentVariable("QUORVEL_FAULT_SEED").toULongLong(&given);
    return given ? seed : std::random_device{}() * 0x100000001ull + std::random_device{}();
}

// The seconds one path's share may take. The whole share is about three minutes on two cores,
// its paths running side by side as CTest runs them: 360 core seconds shared by the paths.
double ShareBudget()
{
    bool given = false;
    const double budget = qEnvironmentVariable("QUORVEL_FAULT_BUDGET").toDouble(&given);
    return given ? budget : 360.0 / static_cast<double>(Paths().size());
}

// Where a path's time goes: the time on the wall and the processor time of its processes (the
// child processes' included) for each part, printed with its results.
class Phases {
public:
    Phases() { Now(wall, cpu); }
    void Lap(const std::string &what)
    {
        double w = 0, c = 0;
        Now(w, c);
        char text[160];
        std::snprintf(text, sizeof text, "%s%s %.1f s (%.1f s processor)", said.empty() ? "" : ", ", what.c_str(), w - wall,
                      c - cpu);
        said += text;
        wall = w;
        cpu = c;
    }
    const std::string &Said() const { return said; }

private:
    static void Now(double &w, double &c)
    {
        w = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        c = 0;
        for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage use {};
            ::getrusage(who, &use);
            c += static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                 static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
        }
    }
    double wall = 0, cpu = 0;
    std::string said;
};

TEST_P(FaultSweepRun, EveryFileCallFailedOrKilledLosesNothing)
{
    const std::string path = GetParam();
    const Path *p = FindPath(path);
    ASSERT_TRUE(p) << "no path is named " << path;
    std::string testName = path;
    std::replace(testName.begin(), testName.end(), '-', '_');
    const bool full = qEnvironmentVariable("QUORVEL_FAULT_SWEEP") == "full";
    const uint64_t seed = ShareSeed();
    const double budget = ShareBudget();
    const auto started = std::chrono::steady_clock::now();
    if (!full)
        std::cout << "[share] " << path << ": QUORVEL_FAULT_SEED=" << seed << ", " << budget << " s\n" << std::flush;

    Phases phases;
    Restore(p->fixture);
    if (HasFatalFailure())
        return;
    // Before any path: the saved document, or what the start after the crash recovers.
    Outcome before = Befores()[p->fixture];
    if (IsCrashed(p->fixture))
        Check(before);
    ASSERT_TRUE(before.checked) << before.log;

    phases.Lap("fixture");

    // The clean run: the path without faults, and the next start after it. Kept for the build when
    // it passes its judgement; what it found is read back from its folders as from the run's own.
    Outcome clean;
    bool ranHere = false;
    const fs::path cleanKept = Cached("clean-" + path, [&](const fs::path &entry) {
        ranHere = true;
        Restore(p->fixture);
        clean = Session(path, "count", 0);
        if (!clean.sessionOk || !clean.checked || clean.kinds.empty() || !Judge(path, "count", before, clean, clean).empty())
            return false;
        CopyRun(Run(), entry);
        return true;
    });
    if (!cleanKept.empty() && !ranHere) {
        ReadSession(cleanKept, "count", 0, true, std::string(), clean);
        ReadCheck(cleanKept, clean);
    } else if (cleanKept.empty() && !ranHere) {
        Restore(p->fixture);
        clean = Session(path, "count", 0);
    }
    ASSERT_TRUE(clean.sessionOk) << clean.log;
    ASSERT_TRUE(clean.checked) << clean.log;
    const std::vector<std::string> cleanFaults = Judge(path, "count", before, clean, clean);
    EXPECT_TRUE(cleanFaults.empty()) << path << " without faults: " << cleanFaults.front();
    const long count = static_cast<long>(clean.kinds.size());
    phases.Lap(ranHere || cleanKept.empty() ? "clean run" : "clean run (kept)");
    ASSERT_GT(count, 0) << path << " makes no file call in the watched folders";
    // A path of two steps: what its first step alone leaves, a state the user saw and may be
    // left in when the second step fails or is cut off. Its clean run is made when a run first
    // needs it.
    std::optional<Outcome> partway;
    const auto madePartway = [&]() -> const Outcome * {
        if (!p->partway)
            return nullptr;
        if (!partway) {
            const Path *first = FindPath(p->partway);
            if (!first || first->fixture != p->fixture) {
                ADD_FAILURE() << path << ": its first step " << p->partway << " is no path of the same fixture";
                return nullptr;
            }
            Restore(p->fixture);
            partway = Session(p->partway, "count", 0);
            const std::vector<std::string> firstFaults = Judge(p->partway, "count", before, *partway, *partway);
            EXPECT_TRUE(firstFaults.empty()) << p->partway << " without faults: " << firstFaults.front();
        }
        return &*partway;
    };

    std::map<std::string, int> byKind;
    for (const std::string &k : clean.kinds)
        ++byKind[k];
    // QUORVEL_FAULT_LIST=1: the clean run's calls, each with its index (to aim QUORVEL_FAULT_ONLY).
    if (qEnvironmentVariableIntValue("QUORVEL_FAULT_LIST") == 1)
        for (size_t i = 0; i < clean.kinds.size(); ++i)
            std::cout << "[call] " << path << " " << i + 1 << " " << clean.kinds[i] << " " << clean.opFiles[i] << "\n";
    std::ostringstream row;
    row << path << "\t" << count;
    for (const char *k : {"open", "read", "write", "sync", "rename", "truncate", "remove", "alloc", "chmod", "chown",
                          "mkdir", "statfs"})
        row << "\t" << byKind[k];

    // The pairs to run: every one in a full sweep, else the seed's share.
    std::vector<std::pair<int, long>> pairs;
    if (full) {
        for (int m = 0; m < kModeCount; ++m)
            for (const long at : Indices(count, m))
                pairs.emplace_back(m, at);
    } else {
        size_t position = 0;
        while (position < Paths().size() && Paths()[position].name != path)
            ++position;
        pairs = SharePairs(clean.kinds, clean.opFiles, seed, position);
    }
    std::vector<int> runs(kModeCount), failed(kModeCount);
    int ran = 0;
    double judged = 0; // the seconds spent judging the runs
    double longest = 0; // the longest run so far: the share stops before one more would overrun
    // QUORVEL_FAULT_RUNS=n: the share is its first n runs whatever the time, so that a seed draws
    // the same share on any machine.
    const int runsWanted = qEnvironmentVariableIntValue("QUORVEL_FAULT_RUNS");
    for (const auto &[m, at] : pairs) {
        // The share ends before its time is spent, but not before one run.
        const auto now = std::chrono::steady_clock::now();
        const double spent = std::chrono::duration<double>(now - started).count();
        if (!full && runsWanted > 0 ? ran >= runsWanted : !full && spent + longest > budget && ran > 0)
            break;
        const std::string mode = kModes[m];
        const std::string kind = clean.kinds[static_cast<size_t>(at - 1)];
        if (!FileFaults::Applies(mode, kind))
            continue; // the fault does nothing to such a call
        const bool known = IsKnown(path, mode, kind, clean.opFiles[static_cast<size_t>(at - 1)]);
        if (known && !full)
            continue;
        // QUORVEL_FAULT_CALLS="kind file": only the calls of that kind on files whose names
        // begin so (to see one fault before and after its mending).
        if (const QString only = qEnvironmentVariable("QUORVEL_FAULT_CALLS"); !only.isEmpty()) {
            const QStringList parts = only.split(' ');
            if (parts.size() != 2 || kind != parts[0].toStdString() ||
                clean.opFiles[static_cast<size_t>(at - 1)].rfind(parts[1].toStdString(), 0) != 0)
                continue;
            std::cout << "[only] " << path << " " << mode << " at " << at << "\n";
        }
        Restore(p->fixture);
        const Outcome run = Session(path, mode, at);
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count());
        ++runs[static_cast<size_t>(m)];
        ++ran;
        const auto judging = std::chrono::steady_clock::now();
        std::vector<std::string> faults = Judge(path, mode, before, clean, run);
        if (!faults.empty() && p->partway)
            faults = Judge(path, mode, before, clean, run, madePartway());
        judged += std::chrono::duration<double>(std::chrono::steady_clock::now() - judging).count();
        if (faults.empty())
            continue;
        ++failed[static_cast<size_t>(m)];
        std::ostringstream what;
        what << path << " " << mode << " at " << at << " (" << kind << " " << clean.opFiles[static_cast<size_t>(at - 1)]
             << "): ";
        for (const std::string &f : faults)
            what << f << "; ";
        if (!run.boxes.empty())
            what << "boxes: " << run.boxes.front();
        std::cout << "[fault] " << what.str() << (known ? " [known]" : "") << "\n";
        if (const QString table = qEnvironmentVariable("QUORVEL_FAULT_TABLE"); !table.isEmpty())
            std::ofstream(table.toStdString() + ".failures", std::ios::app) << what.str() << (known ? " [known]" : "") << "\n";
        if (!known)
            ADD_FAILURE() << what.str() << "\nreplay: QUORVEL_FAULT_SWEEP=full SWEEP_ONLY=" << mode << ":" << at
                          << " scripts/fault-sweep.sh " << path << "\n    or: QUORVEL_FAULT_SWEEP=full QUORVEL_FAULT_ONLY="
                          << mode << ":" << at << " build/sanitize/bin/test_faults --gtest_filter='Paths/FaultSweepRun.*/"
                          << testName << "'\n    the share again: QUORVEL_FAULT_SEED=" << seed
                          << (runsWanted > 0 ? " QUORVEL_FAULT_RUNS=" + std::to_string(runsWanted) : std::string())
                          << " build/sanitize/bin/test_faults --gtest_filter='Paths/FaultSweepRun.*/" << testName << "'";
    }
    // A sweep that ran nothing proves nothing.
    // (A path swept one fault at a time may have no call that fault applies to.)
    if (qEnvironmentVariableIsEmpty("QUORVEL_FAULT_MODE")) {
        EXPECT_GT(ran, 0) << path << ": no run was made";
    }
    phases.Lap(std::to_string(ran) + (ran == 1 ? " run" : " runs"));
    std::cout << "[time] " << path << ": " << phases.Said() << ", of which judging " << judged << " s\n";
    for (int m = 0; m < kModeCount; ++m)
        row << "\t" << runs[static_cast<size_t>(m)] << "/" << failed[static_cast<size_t>(m)];
    std::cout << "[sweep] " << row.str() << "\n";
    if (const QString table = qEnvironmentVariable("QUORVEL_FAULT_TABLE"); !table.isEmpty())
        std::ofstream(table.toStdString(), std::ios::app) << row.str() << "\n";
}

// A path's clean run may make a few calls more or fewer from run to run; the share a seed draws
// must still aim at the same calls, each named by its kind, its file and its ordinal among those.
struct ShareCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> calls; // a second clean run of the base path
};

std::vector<std::pair<std::string, std::string>> BaseRun()
{
    std::vector<std::pair<std::string, std::string>> calls = {{"open", "Lecture.kiv"}, {"statfs", "docs"}};
    for (int i = 0; i < 6; ++i)
        calls.emplace_back("read", "Lecture.kiv");
    calls.emplace_back("open", "~$mvkiv.cas");
    for (int i = 0; i < 8; ++i)
        calls.emplace_back("write", "~$mvkiv.cas");
    for (const char *kind : {"sync", "truncate", "rename", "sync", "remove"})
        calls.emplace_back(kind, kind == std::string("sync") ? "docs" : "~$mvkiv.cas");
    for (const char *kind : {"open", "write", "sync", "rename"})
        calls.emplace_back(kind, "~$mvkiv.jnl.tmp~9253");
    return calls;
}

TEST(FaultShare, TheSameSeedAimsAtTheSameCallsWhenOtherCallsComeAndGo)
{
    const auto base = BaseRun();
    auto growing = base; // one read more of a file that grew
    growing.insert(growing.begin() + 8, {"read", "Lecture.kiv"});
    auto earlier = base; // a sync thread's call comes before the last writes instead of after
    earlier.insert(earlier.begin() + 12, {"sync", "Notes.rtf"});
    auto later = base;
    later.emplace_back("sync", "Notes.rtf");
    auto fewer = base; // the journal read once less
    fewer.erase(fewer.begin() + 3);
    auto more = base; // a start that finds a journal to read first
    more.insert(more.begin(), {{"open", "~$mvkiv.jrn"}, {"read", "~$mvkiv.jrn"}, {"read", "~$mvkiv.jrn"}});
    auto renamed = base; // the temporary file of another process
    for (auto &call : renamed)
        if (call.second == "~$mvkiv.jnl.tmp~9253")
            call.second = "~$mvkiv.jnl.tmp~1e07";
    const std::vector<ShareCase> cases = {
        {"a read more", growing},
        {"a sync thread's call earlier", earlier},
        {"the same call later", later},
        {"a read fewer", fewer},
        {"calls more at the start", more},
        {"a temporary file of another process", renamed},
    };
    // What a share aims at: each pair's fault and the call named by kind, file and ordinal.
    const auto aims = [](const std::vector<std::pair<std::string, std::string>> &calls, uint64_t seed,
                         size_t position) {
        std::vector<std::string> kinds, files, names;
        std::map<std::string, int> seen;
        for (const auto &[kind, file] : calls) {
            kinds.push_back(kind);
            files.push_back(file);
            const std::string call = kind + " " + file.substr(0, file.find(".tmp~")); // any process's journal
            names.push_back(call + " #" + std::to_string(seen[call]++));
        }
        std::vector<std::string> aimed;
        for (const auto &[m, at] : SharePairs(kinds, files, seed, position))
            aimed.push_back(std::string(kModes[m]) + " " + names[static_cast<size_t>(at - 1)]);
        return aimed;
    };
    for (const ShareCase &c : cases) {
        for (const uint64_t seed : {1ull, 2ull, 77ull, 0x1234567890abcdefull}) {
            for (size_t position = 0; position < static_cast<size_t>(kModeCount); ++position) {
                const std::vector<std::string> first = aims(base, seed, position), second = aims(c.calls, seed, position);
                // For each fault, the calls both runs made keep their order; the ones only one run
                // made go anywhere.
                for (const char *mode : kModes) {
                    const auto common = [&](const std::vector<std::string> &a, const std::vector<std::string> &b) {
                        std::vector<std::string> kept;
                        for (const std::string &x : a)
                            if (x.rfind(std::string(mode) + " ", 0) == 0 && std::find(b.begin(), b.end(), x) != b.end())
                                kept.push_back(x);
                        return kept;
                    };
                    EXPECT_EQ(common(first, second), common(second, first))
                        << c.what << ", " << mode << ", seed " << seed << ", position " << position;
                }
                // Each path's first run tries the fault of its position, whatever the calls.
                ASSERT_FALSE(second.empty());
                EXPECT_EQ(second.front().substr(0, second.front().find(' ')), kModes[position % kModeCount]) << c.what;
            }
        }
    }
}

std::vector<std::string> PathNames()
{
    std::vector<std::string> names;
    for (const Path &p : Paths())
        names.push_back(p.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Paths, FaultSweepRun, ::testing::ValuesIn(PathNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
