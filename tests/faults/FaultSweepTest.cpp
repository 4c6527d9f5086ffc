// The fault sweep: each path of the program that writes files is walked once to count its file
// calls, then again for every index N with the N-th call failing with EIO, with ENOSPC, and with
// the process killed there. After each run the next start recovers, and the run is judged:
//  - lost:    the audio and notes that both the starting document and the clean run hold, and the
//             time a recording ran, are found together in one lecture file of the documents
//             folder (or in a file a box names);
//  - damaged: a lecture file that existed before, or that the clean run wrote, is either as it
//             was before or as the clean run left it;
//  - silent:  a failure that leaves the documents other than the clean run left them was told in a
//             box while the session ran;
//  - stray:   nothing else in the documents folder or the chosen source changed.
// CI runs a share of the indices; QUORVEL_FAULT_SWEEP=full (scripts/fault-sweep.sh) runs them
// all and writes the table to QUORVEL_FAULT_TABLE.
#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FaultJudge.h"
#include "FaultSweep.h"
#include "fakes/TempDir.h"

namespace fs = std::filesystem;
using namespace FaultSweep;

namespace {

const char *const kModes[] = {"eio", "enospc", "kill"};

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
        RunChild("FaultCheck", {}, &log, &killed);
        ReadCheck(Run(), o);
        if (!o.checked)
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
                  {"QUORVEL_FAULT_AT", QString::number(at)}},
                 &log, &killed);
        ReadSession(Run(), mode, killed, log, o);
        Check(o);
        return o;
    }
};

// Failures the sweep found, mended on other branches or not yet: CI leaves these calls out of its
// share (a full sweep still runs them and lists them as known). Each names the path, the fault
// ("*" for both EIO and ENOSPC), the kind of call and the start of the file's name.
struct Known {
    const char *path, *mode, *kind, *file, *why;
};
const std::vector<Known> &KnownFaults()
{
    static const std::vector<Known> known = {
        // An export killed while it writes leaves its hidden partial file in the documents
        // folder: nothing at the next start knows where an export was going.
        {"export-wav", "kill", "write", ".Lecture.wav.", "a killed export's partial file stays"},
        {"export-wav", "kill", "open", ".Lecture.wav.", "a killed export's partial file stays"},
        {"export-mp3", "kill", "write", ".Lecture.mp3.", "a killed export's partial file stays"},
        {"export-mp3", "kill", "open", ".Lecture.mp3.", "a killed export's partial file stays"},
        {"export-ogg", "kill", "open", "", "a killed export's partial file stays"},
        {"export-rtf", "kill", "open", ".~Lecture.rtf.", "a killed export's partial file stays"},
        // The open goes on when the working files' note cannot name the document; the next start
        // then files the unchanged working files as a second, untitled copy.
        {"open", "*", "truncate", "~$mvkiv.lck", "the working files' note not updated at the open"},
        // The spent insert file of a compressed insert that cannot be removed is filed again by
        // the next start.
        {"insert-ogg", "*", "remove", "~$mvkiv.ins", "a spent insert file filed twice"},
    };
    return known;
}
bool IsKnown(const std::string &path, const std::string &mode, const std::string &kind, const std::string &file)
{
    for (const Known &k : KnownFaults())
        if (path == k.path && (std::string(k.mode) == "*" ? mode != "kill" : mode == k.mode) && kind == k.kind &&
            file.rfind(k.file, 0) == 0)
            return true;
    return false;
}

// The indices a run tries: all of them, for every fault, in a full sweep. CI tries one index per
// path, each path with one of the three faults in turn and at its own place along the path, so
// that the share covers every path, every fault and the start, middle and end of the paths;
// QUORVEL_FAULT_SHARE=k tries k indices per fault instead.
std::vector<long> Indices(const std::string &path, long count, int modeIndex)
{
    std::vector<long> at;
    if (qEnvironmentVariable("QUORVEL_FAULT_SWEEP") == "full") {
        // QUORVEL_FAULT_ONLY="kill:57,eio:12,30": only these indices (a bare one for every fault).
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
        // QUORVEL_FAULT_STRIDE=k: every k-th index, each fault from its own start.
        const long stride = std::max(1, qEnvironmentVariableIntValue("QUORVEL_FAULT_STRIDE"));
        for (long n = 1 + modeIndex * stride / 3 % stride; n <= count; n += stride)
            at.push_back(n);
        return at;
    }
    long position = 0;
    for (const Path &p : Paths()) {
        if (p.name == path)
            break;
        ++position;
    }
    const long share = qEnvironmentVariableIntValue("QUORVEL_FAULT_SHARE");
    if (share <= 0) {
        if (position % 3 == modeIndex)
            at.push_back(1 + (position * 7 % 10) * count / 10 % count);
        return at;
    }
    for (long k = 0; k < share && k < count; ++k)
        at.push_back(1 + (k * count / share + modeIndex * count / (3 * share)) % count);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

TEST_P(FaultSweepRun, EveryFileCallFailedOrKilledLosesNothing)
{
    const std::string path = GetParam();
    const Path *p = FindPath(path);
    ASSERT_TRUE(p);
    const bool full = qEnvironmentVariable("QUORVEL_FAULT_SWEEP") == "full";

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
    std::ostringstream row;
    row << path << "\t" << count;
    for (const char *k : {"open", "write", "sync", "rename", "truncate", "remove"})
        row << "\t" << byKind[k];

    for (int m = 0; m < 3; ++m) {
        const std::string mode = kModes[m];
        int runs = 0, failed = 0;
        for (const long at : Indices(path, count, m)) {
            const std::string kind = clean.kinds[static_cast<size_t>(at - 1)];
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
            ++runs;
            const std::vector<std::string> faults = Judge(path, mode, before, clean, run);
            if (faults.empty())
                continue;
            ++failed;
            std::ostringstream what;
            what << path << " " << mode << " at " << at << " (" << kind << " " << clean.opFiles[static_cast<size_t>(at - 1)]
                 << "): ";
            for (const std::string &f : faults)
                what << f << "; ";
            if (!run.boxes.empty())
                what << "boxes: " << run.boxes.front();
            std::cout << "[fault] " << what.str() << (known ? " [known]" : "") << "\n";
            if (const QString table = qEnvironmentVariable("QUORVEL_FAULT_TABLE"); !table.isEmpty())
                std::ofstream(table.toStdString() + ".failures", std::ios::app) << what.str() << "\n";
            if (!known)
                ADD_FAILURE() << what.str();
        }
        row << "\t" << runs << "/" << failed;
    }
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
