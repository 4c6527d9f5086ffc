// The fault sweep's judge (see FaultJudge.h).
#include "FaultJudge.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "FaultSweep.h"

namespace fs = std::filesystem;

namespace FaultSweep {

namespace {

std::string readAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

void ReadCheck(const fs::path &runFolder, Outcome &o)
{
    std::istringstream in(readAll(runFolder / "out" / "check.txt"));
    Document *doc = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("box ", 0) == 0) {
            o.checkBoxes.push_back(line.substr(4));
        } else if (line.rfind("doc ", 0) == 0) {
            const std::string rest = line.substr(4);
            const size_t cut = rest.rfind(".kiv ");
            const std::string file = fs::path(rest.substr(0, cut + 4)).filename().string();
            doc = &o.docs[file];
            doc->readable = rest.find(" unreadable", cut) == std::string::npos;
        } else if (line.rfind("sec ", 0) == 0 && doc) {
            std::istringstream s(line.substr(4));
            Section sec;
            s >> sec.ms >> sec.hash;
            doc->sections.push_back(sec);
        } else if (line.rfind("notes ", 0) == 0 && doc) {
            doc->notes = line.substr(6);
        } else if (line == "end") {
            o.checked = true;
        }
    }
    for (const char *sub : {"docs", "source"})
        for (const auto &entry : fs::directory_iterator(runFolder / sub))
            if (entry.is_regular_file())
                o.files[std::string(sub) + "/" + entry.path().filename().string()] = readAll(entry.path());
    // Files a recovery that could not write its lecture file keeps under names of their own.
    for (const auto &entry : fs::directory_iterator(runFolder / "work"))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("~$", 0) != 0)
            o.keptInWork.push_back(entry.path().filename().string());
}

void ReadSession(const fs::path &runFolder, const std::string &mode, bool killed, const std::string &log, Outcome &o)
{
    std::istringstream in(readAll(runFolder / "out" / "session.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("injected ", 0) == 0)
            o.injected = line.substr(9) == "1";
        else if (line.rfind("op ", 0) == 0) {
            o.kinds.push_back(line.substr(3, line.find(' ', 3) - 3));
            o.opFiles.push_back(fs::path(line.substr(line.find(' ', 3) + 1)).filename().string());
        }
        else if (line.rfind("box ", 0) == 0)
            o.boxes.push_back(line.substr(4));
    }
    std::istringstream progress(readAll(runFolder / "out" / "progress"));
    bool armed = false;
    for (std::string line; std::getline(progress, line);) {
        armed = armed || line == "armed";
        if (line.rfind("recorded ", 0) == 0)
            o.recorded = std::stol(line.substr(9));
    }
    o.sessionOk = armed && killed;
    if (!o.sessionOk)
        o.log = "session: " + log;
    if (mode == "kill")
        o.injected = true; // it died there
}

// The judgement of one run against the document before and the clean run.
std::vector<std::string> Judge(const std::string &path, const std::string &mode, const Outcome &before,
                               const Outcome &clean, const Outcome &run)
{
    std::vector<std::string> faults;
    const Path *p = FindPath(path);
    if (!run.sessionOk)
        faults.push_back("the session failed before the path ended: " + run.log);
    if (!run.checked) {
        faults.push_back("the next start failed: " + run.log);
        return faults;
    }
    const Document *b = before.Best();
    const Document *a = clean.Best();
    if (!b || !a) {
        faults.push_back("no readable document before or after the clean run");
        return faults;
    }
    // What must be found together in one lecture file.
    std::multiset<std::string> needed;
    {
        std::multiset<std::string> inA;
        for (const Section &s : a->sections)
            inA.insert(s.hash);
        for (const Section &s : (p->keepsAll ? a : b)->sections)
            if (auto it = inA.find(s.hash); it != inA.end()) {
                needed.insert(s.hash);
                inA.erase(it);
            }
    }
    long neededMs = p->keepsAll ? a->Total() - 60 : std::min(b->Total(), a->Total()) - 60;
    if (p->records)
        neededMs = b->Total() + run.recorded - 1200;
    std::vector<std::string> phrases;
    for (const char *phrase : {"Before notes", "Typed line"})
        if (a->notes.find(phrase) != std::string::npos &&
            (p->keepsAll || b->notes.find(phrase) != std::string::npos))
            phrases.push_back(phrase);
    std::string missing = "no lecture file";
    bool found = false;
    for (const auto &[name, d] : run.docs) {
        if (!d.readable)
            continue;
        std::multiset<std::string> has;
        for (const Section &s : d.sections)
            has.insert(s.hash);
        std::string why;
        for (const std::string &h : needed)
            if (auto it = has.find(h); it != has.end())
                has.erase(it);
            else
                why = "a section's audio (" + h + ") is not in " + name;
        if (why.empty() && d.Total() < neededMs)
            why = name + " holds " + std::to_string(d.Total()) + " ms of the " + std::to_string(neededMs) + " needed";
        for (const std::string &phrase : phrases)
            if (why.empty() && d.notes.find(phrase) == std::string::npos)
                why = "the notes \"" + phrase + "\" are not in " + name;
        if (why.empty()) {
            found = true;
            break;
        }
        missing = missing == "no lecture file" ? why : missing + ", " + why;
    }
    std::vector<std::string> allBoxes = run.boxes;
    allBoxes.insert(allBoxes.end(), run.checkBoxes.begin(), run.checkBoxes.end());
    auto named = [&allBoxes](const std::string &file) {
        for (const std::string &box : allBoxes)
            if (box.find(file) != std::string::npos)
                return true;
        return false;
    };
    if (!found) {
        bool kept = false;
        for (const auto &[file, content] : run.files)
            if (!before.files.count(file) && file.find(".kiv") == std::string::npos &&
                named(fs::path(file).filename().string()))
                kept = true;
        for (const std::string &file : run.keptInWork)
            // A PCM recording is kept as its cassette, a compressed one as its sections' files.
            kept = kept || (file.size() > 4 &&
                            (file.compare(file.size() - 4, 4, ".cas") == 0 || file.compare(file.size() - 4, 4, ".ogg") == 0) &&
                            named(file));
        if (!kept)
            faults.push_back("lost: " + missing);
    }
    // The lecture files that were there, or that the clean run wrote, are one or the other.
    std::set<std::string> names;
    for (const Outcome *o : {&before, &clean})
        for (const auto &[name, d] : o->docs)
            if (name.find("(recovered") == std::string::npos)
                names.insert(name);
    for (const std::string &name : names) {
        const auto was = before.docs.find(name);
        const auto now = run.docs.find(name);
        if (now == run.docs.end()) {
            if (was != before.docs.end())
                faults.push_back("damaged: " + name + " is gone");
            continue;
        }
        const bool asBefore = was != before.docs.end() && now->second == was->second;
        const bool asClean = clean.docs.count(name) && now->second == clean.docs.at(name);
        if (!asBefore && !asClean)
            faults.push_back("damaged: " + name + " is neither as before nor as the clean run left it (" +
                             std::to_string(now->second.sections.size()) + " sections, " +
                             std::to_string(now->second.Total()) + " ms" + (now->second.readable ? "" : ", unreadable") + ")");
    }
    // Told.
    if (mode != "kill" && run.injected && run.boxes.empty()) {
        bool same = run.docs.size() == clean.docs.size();
        for (const auto &[name, d] : run.docs)
            same = same && clean.docs.count(name) && clean.docs.at(name) == d;
        if (!same)
            faults.push_back("silent: the documents differ from the clean run's and no box told why");
    }
    // Nothing else changed.
    for (const auto &[file, content] : run.files) {
        const auto was = before.files.find(file);
        if (was != before.files.end()) {
            if (file.find(".kiv") == std::string::npos && was->second != content)
                faults.push_back("stray: " + file + " changed");
        } else if (file.find(".kiv") == std::string::npos && !named(fs::path(file).filename().string())) {
            faults.push_back("stray: " + file + " was left");
        }
    }
    for (const auto &[file, content] : before.files)
        if (file.find(".kiv") == std::string::npos && !run.files.count(file))
            faults.push_back("stray: " + file + " was removed");
    return faults;
}

} // namespace FaultSweep
