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
#include <chrono>
#include <random>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <gtest/gtest.h>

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

    // The fixture's folders, made once per process and copied in for every run.
    static std::map<Fixture, Outcome> &Befores()
    {
        static std::map<Fixture, Outcome> befores;
        return befores;
    }
    static void Restore(Fixture fixture)
    {
        static std::map<Fixture, bool> made;
        const fs::path kept = Suite() / ("fixture-" + std::to_string(static_cast<int>(fixture)));
        if (!made[fixture]) {
            Fresh();
            std::string log;
            bool killed = false;
            const bool ok = RunChild("FaultPrepare", {{"QUORVEL_FAULT_FIXTURE", FixtureName(fixture)}}, &log, &killed);
            ASSERT_TRUE(IsCrashed(fixture) ? killed : ok) << log;
            if (!IsCrashed(fixture))
                ReadCheck(Run(), Befores()[fixture]); // the fixture's own report of what it holds
            fs::remove_all(kept);
            CopyRun(Run(), kept);
            made[fixture] = true;
        }
        fs::remove_all(Run());
        CopyRun(kept, Run());
        fs::remove_all(Run() / "out");
        fs::create_directories(Run() / "out");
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
    static const std::vector<Known> known = {
        // A recovery killed while it removes the working files it has filed (the cassette first,
        // then the notes parts) leaves notes parts without audio; the next start files them as a
        // second copy without sections.
        {"recovery", "kill", "open", "~$mvkiv_", "a recovery killed during its removals files the notes left"},
        {"recovery", "kill", "remove", "~$mvkiv_", "a recovery killed during its removals files the notes left"},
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

// CI's share of a path: (fault, index) pairs in an order drawn from the seed, each fault in turn
// (the path at position k of the table beginning with fault k, so that the paths' first runs
// together try every fault), each index once per fault. The share runs as many of
// them as its time allows.
std::vector<std::pair<int, long>> SharePairs(long count, uint64_t seed, size_t position)
{
    std::mt19937_64 random(seed);
    std::vector<std::vector<long>> byMode(kModeCount);
    for (auto &indices : byMode) {
        for (long n = 1; n <= count; ++n)
            indices.push_back(n);
        std::shuffle(indices.begin(), indices.end(), random);
    }
    std::vector<int> modes(kModeCount);
    for (int m = 0; m < kModeCount; ++m)
        modes[static_cast<size_t>(m)] = m;
    std::shuffle(modes.begin(), modes.end(), random);
    const int first = static_cast<int>(position % kModeCount);
    std::rotate(modes.begin(), std::find(modes.begin(), modes.end(), first), modes.end());
    std::vector<std::pair<int, long>> pairs;
    for (size_t k = 0; k < static_cast<size_t>(count); ++k)
        for (const int m : modes)
            pairs.emplace_back(m, byMode[static_cast<size_t>(m)][k]);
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

    Restore(p->fixture);
    if (HasFatalFailure())
        return;
    // Before any path: the saved document, or what the start after the crash recovers.
    Outcome before = Befores()[p->fixture];
    if (IsCrashed(p->fixture))
        Check(before);
    ASSERT_TRUE(before.checked) << before.log;

    Restore(p->fixture);
    const Outcome clean = Session(path, "count", 0);
    ASSERT_TRUE(clean.sessionOk) << clean.log;
    ASSERT_TRUE(clean.checked) << clean.log;
    const std::vector<std::string> cleanFaults = Judge(path, "count", before, clean, clean);
    EXPECT_TRUE(cleanFaults.empty()) << path << " without faults: " << cleanFaults.front();
    const long count = static_cast<long>(clean.kinds.size());
    ASSERT_GT(count, 0) << path << " makes no file call in the watched folders";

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
        pairs = SharePairs(count, seed, position);
    }
    std::vector<int> runs(kModeCount), failed(kModeCount);
    int ran = 0;
    double longest = 0; // the longest run so far: the share stops before one more would overrun
    for (const auto &[m, at] : pairs) {
        // The share ends before its time is spent, but not before one run.
        const auto now = std::chrono::steady_clock::now();
        const double spent = std::chrono::duration<double>(now - started).count();
        // QUORVEL_FAULT_RUNS=n: the share is its first n runs whatever the time, so that a seed
        // draws the same share on any machine.
        const int runsWanted = qEnvironmentVariableIntValue("QUORVEL_FAULT_RUNS");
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
        const std::vector<std::string> faults = Judge(path, mode, before, clean, run);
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
                          << testName << "'\n    the share again: QUORVEL_FAULT_SEED=" << seed;
    }
    // A sweep that ran nothing proves nothing.
    // (A path swept one fault at a time may have no call that fault applies to.)
    if (qEnvironmentVariableIsEmpty("QUORVEL_FAULT_MODE"))
        EXPECT_GT(ran, 0) << path << ": no run was made";
    for (int m = 0; m < kModeCount; ++m)
        row << "\t" << runs[static_cast<size_t>(m)] << "/" << failed[static_cast<size_t>(m)];
    std::cout << "[sweep] " << row.str() << "\n";
    if (const QString table = qEnvironmentVariable("QUORVEL_FAULT_TABLE"); !table.isEmpty())
        std::ofstream(table.toStdString(), std::ios::app) << row.str() << "\n";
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
