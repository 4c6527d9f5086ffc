// The fault sweep's judge (see FaultJudge.h).
#include "FaultJudge.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "FaultProcess.h"
#include "FaultSweep.h"

namespace fs = std::filesystem;

namespace FaultSweep {

namespace {

constexpr long kBytesPerSecond = 2L * kRate;

std::string readAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The report writes names and titles with every byte outside printable ASCII as %XX.
std::string unquoted(const std::string &text)
{
    std::string s;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && i + 2 < text.size()) {
            s += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            s += text[i];
        }
    return s;
}

std::vector<std::string> words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    return w;
}

long msOf(size_t bytes) { return static_cast<long>(bytes) * 1000 / kBytesPerSecond; }
long bytesOf(long ms) { return ms * kBytesPerSecond / 1000 / 2 * 2; }

// A title with its digits as '#': a section titled with the time it was made (or recovered) is
// titled alike in every run, only the time differs.
std::string shapeOf(const std::string &title)
{
    std::string s = title;
    for (char &c : s)
        if (c >= '0' && c <= '9')
            c = '#';
    return s;
}

size_t commonPrefix(const std::string &a, const std::string &b)
{
    const size_t n = std::min(a.size(), b.size());
    return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
}

size_t commonSuffix(const std::string &a, const std::string &b)
{
    const size_t n = std::min(a.size(), b.size());
    size_t k = 0;
    while (k < n && a[a.size() - 1 - k] == b[b.size() - 1 - k])
        ++k;
    return k;
}

const char *const kPartNames[] = {"Strings", "Digest", "Notes"};

// The first way a differs from b, as a user would see it; empty when they are alike. withMode:
// the file mode counts (the same file before and after); withText: titles and notes parts count
// (not for a kept file, which holds audio only).
std::string difference(const Document &a, const Document &b, bool withMode = true, bool withText = true)
{
    if (a.readable != b.readable)
        return a.readable ? "readable where it was not" : "unreadable";
    if (withMode && a.mode != b.mode)
        return "mode " + a.mode + " where " + b.mode;
    if (withText && a.kind != b.kind)
        return a.kind + " where " + b.kind;
    if (a.sections.size() != b.sections.size())
        return std::to_string(a.sections.size()) + " sections where " + std::to_string(b.sections.size());
    for (size_t i = 0; i < a.sections.size(); ++i) {
        const Section &s = a.sections[i], &t = b.sections[i];
        if (s.samples != t.samples) {
            const size_t at = commonPrefix(s.samples, t.samples);
            return "section " + std::to_string(i + 1) + "'s audio differs from " + std::to_string(msOf(at)) + " ms (" +
                   std::to_string(msOf(s.samples.size())) + " ms where " + std::to_string(msOf(t.samples.size())) + ")";
        }
        if (withText && shapeOf(s.title) != shapeOf(t.title))
            return "section " + std::to_string(i + 1) + " is titled \"" + s.title + "\" where \"" + t.title + "\"";
    }
    if (withText)
        for (size_t i = 0; i < a.parts.size(); ++i)
            if (a.parts[i] != b.parts[i])
                return std::string("the ") + kPartNames[i] + " part differs (" + std::to_string(a.parts[i].size()) +
                       " bytes where " + std::to_string(b.parts[i].size()) + ")";
    return {};
}

// Whether run is whole the clean run's c, but for the end of what was recorded into it (the
// audio c holds that before's b does not: a section of its own, or a stretch inserted into one)
// missing. The bytes missing, or -1 when run is anything else (a gap in the middle, audio
// replaced, a section lost or duplicated, another title or part).
long truncationOf(const Document &run, const Document &c, const Document &b, bool withText)
{
    if (!run.readable || !c.readable || run.sections.size() != c.sections.size())
        return -1;
    long missing = 0;
    const bool ogg = c.kind == "ogg";
    for (size_t i = 0; i < c.sections.size(); ++i) {
        const std::string &r = run.sections[i].samples, &full = c.sections[i].samples;
        if (withText && shapeOf(run.sections[i].title) != shapeOf(c.sections[i].title))
            return -1;
        if (r == full)
            continue;
        // The stretch recorded into this section: all of it when before had no such section.
        size_t head = 0, tail = 0;
        if (i < b.sections.size()) {
            const std::string &old = b.sections[i].samples;
            head = commonPrefix(full, old);
            tail = std::min(commonSuffix(full, old), old.size() - head);
        }
        const size_t fed = full.size() - head - tail;
        if (r.size() < head + tail || r.size() - head - tail > fed)
            return -1;
        const size_t kept = r.size() - head - tail;
        // Compressed audio cut short decodes alike but for its last block.
        const size_t exact = ogg ? head + (kept > static_cast<size_t>(kOggTailBytes) ? kept - kOggTailBytes : 0) : head + kept;
        if (r.compare(0, exact, full, 0, exact) != 0 || r.compare(r.size() - tail, tail, full, full.size() - tail, tail) != 0)
            return -1;
        missing += static_cast<long>(fed - kept);
    }
    if (withText)
        for (size_t i = 0; i < run.parts.size(); ++i)
            if (run.parts[i] != c.parts[i])
                return -1;
    return missing;
}

bool isRecovered(const std::string &name) { return name.find("(recovered") != std::string::npos; }

// A file written aside until it is whole: a save's "~$...tmp", an export's ".name.part".
bool isPartial(const std::string &name)
{
    const auto endsWith = [&name](const std::string &tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return (name.rfind("~$", 0) == 0 && endsWith(".tmp")) || (name.rfind(".", 0) == 0 && endsWith(".part"));
}

// Whether a box says the file of this name stays where it is: the sentence that names it says it
// remains or is kept there ("... The working audio remains in /r/docs/~$Lecture.kiv.moved.tmp.").
bool toldKept(const std::vector<std::string> &boxes, const std::string &name)
{
    for (const std::string &box : boxes)
        for (size_t at = box.find(name); at != std::string::npos; at = box.find(name, at + 1)) {
            const size_t stop = box.rfind(". ", at);
            const size_t begins = stop == std::string::npos ? 0 : stop + 2;
            const std::string sentence = box.substr(begins, at - begins);
            if (sentence.find("remain") != std::string::npos || sentence.find("kept") != std::string::npos)
                return true;
        }
    return false;
}

std::string reasonOf(const std::string &mode)
{
    if (mode == "eio")
        return "Input/output error";
    if (mode == "enospc" || mode == "short")
        return "No space left on device";
    return {};
}

} // namespace

void ReadCheck(const fs::path &runFolder, Outcome &o)
{
    const fs::path out = runFolder / "out";
    std::istringstream in(readAll(out / "check.txt"));
    Document *doc = nullptr;
    std::string label;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = words(line);
        if (line.rfind("box ", 0) == 0) {
            o.checkBoxes.push_back(line.substr(4));
        } else if (w.size() >= 3 && w[0] == "file") {
            o.listed[unquoted(w[1])] = w.size() > 3 ? w[3] : std::string();
        } else if (w.size() >= 4 && (w[0] == "doc" || w[0] == "kept")) {
            const std::string name = unquoted(w[1]);
            label = fs::path(name).filename().string();
            doc = w[0] == "doc" ? &o.docs[name] : &o.kept[name];
            doc->mode = w[3];
            doc->readable = std::find(w.begin(), w.end(), "unreadable") == w.end();
            doc->kind = w[0] == "kept" ? "kept" : w.size() > 5 ? w[5] : std::string();
        } else if (w.size() >= 3 && w[0] == "sec" && doc) {
            Section s;
            s.title = w.size() > 3 ? unquoted(w[3]) : std::string();
            s.samples = readAll(out / (label + "." + std::to_string(doc->sections.size() + 1) + ".raw"));
            doc->sections.push_back(s);
        } else if (w.size() >= 2 && w[0] == "part" && doc) {
            for (size_t i = 0; i < 3; ++i)
                if (w[1] == kPartNames[i])
                    doc->parts[i] = readAll(out / (label + "." + kPartNames[i]));
        } else if (line.rfind("notes ", 0) == 0 && doc) {
            doc->notes = line.substr(6);
        } else if (line == "end") {
            o.checked = true;
        }
    }
    for (const char *sub : {"docs", "source"})
        for (const auto &entry : fs::directory_iterator(runFolder / sub))
            if (entry.is_regular_file() && entry.path().extension() != ".kiv")
                o.files[std::string(sub) + "/" + entry.path().filename().string()] = readAll(entry.path());
}

void ReadSession(const fs::path &runFolder, const std::string &mode, long at, bool killed, const std::string &log,
                 Outcome &o)
{
    std::istringstream in(readAll(runFolder / "out" / "session.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("injected ", 0) == 0)
            o.injected = line.substr(9) == "1";
        else if (line.rfind("op ", 0) == 0) {
            o.kinds.push_back(line.substr(3, line.find(' ', 3) - 3));
            // A folder opened as "docs/" is "docs" too.
            const fs::path file = fs::path(line.substr(line.find(' ', 3) + 1));
            o.opFiles.push_back((file.has_filename() ? file : file.parent_path()).filename().string());
        } else if (line.rfind("docs ", 0) == 0)
            o.sessionDocs.push_back(line.substr(5));
    }
    std::istringstream progress(readAll(runFolder / "out" / "progress"));
    bool armed = false, harnessKill = false;
    for (std::string line; std::getline(progress, line);) {
        armed = armed || line == "armed";
        harnessKill = harnessKill || line == "harness-kill";
        o.finished = o.finished || line == "done";
        // Each box the armed path showed, written as it was shown.
        if (armed && line.rfind("box ", 0) == 0)
            o.boxes.push_back(line.substr(4));
        if (line.rfind("recorded ", 0) == 0)
            o.recorded = std::stol(line.substr(9));
    }
    o.sessionOk = armed && killed && harnessKill;
    if (!o.sessionOk)
        o.log = std::string(!armed ? "it never armed" : !killed ? "it exited by itself" : "it died by a signal the harness did not send") +
                ": " + log;
    o.at = mode == "count" ? 0 : at;
    if (mode == "kill" || mode == "power")
        o.injected = !o.finished || o.injected; // it died there
}

namespace {

// The judgement of one run against the document before and after: the documents the clean run
// left, or those of the state partway that stands for them. clean is the clean run itself: its
// calls, and the documents a run that differs from them must tell of.
std::vector<std::string> judgeAgainst(const std::string &path, const std::string &mode, const Outcome &before,
                                      const Outcome &after, const Outcome &clean, const Outcome &run)
{
    std::vector<std::string> faults;
    const Path *p = FindPath(path);
    if (!p) {
        faults.push_back("no path is named " + path);
        return faults;
    }
    if (!run.sessionOk)
        faults.push_back("crashed: the session ended by anything but the harness's kill (" + run.log + ")");
    if (!run.checked || !run.checkExited) {
        faults.push_back("the next start failed: " + run.log);
        return faults;
    }
    std::vector<std::string> allBoxes = run.boxes;
    allBoxes.insert(allBoxes.end(), run.checkBoxes.begin(), run.checkBoxes.end());
    const auto named = [&allBoxes](const std::string &file) {
        const std::string name = fs::path(file).filename().string();
        return std::any_of(allBoxes.begin(), allBoxes.end(), [&name](const std::string &box) { return box.find(name) != std::string::npos; });
    };
    const std::string main = "Lecture.kiv";
    if (!before.docs.count(main) || !before.docs.at(main).readable) {
        faults.push_back("no readable document before the path");
        return faults;
    }
    const Document &was = before.docs.at(main);

    // What the clean run made: the lecture files it wrote or changed (saved, or recovered by the
    // next start).
    std::map<std::string, const Document *> products;
    for (const auto &[name, d] : after.docs) {
        const auto b = before.docs.find(name);
        if (b == before.docs.end() || !difference(d, b->second).empty())
            products[name] = &d;
    }
    // What a start recovers from a crash before the path (a crashed fixture) is work that must
    // survive the path whatever befalls it.
    std::map<std::string, const Document *> crashed;
    for (const auto &[name, d] : before.docs)
        if (isRecovered(name))
            crashed[name] = &d;
    // The audio recorded before the fault that must be found: all of it but the tail not yet
    // passed to the disk.
    const long tail = mode == "power" ? kUnsyncedTailMs : kUnsavedTailMs;
    const long needed = p->records ? bytesOf(std::max(0L, run.recorded - tail)) : 0;
    // The files a box names, read: they stand for what they hold, and only for that.
    Document keptAudio;
    keptAudio.readable = true;
    keptAudio.kind = "kept";
    for (const auto &[name, d] : run.kept)
        if (named(name))
            keptAudio.sections.insert(keptAudio.sections.end(), d.sections.begin(), d.sections.end());

    // Where d is found in the run whole (or, for a recording, all but its unsaved tail): a lecture
    // file of any name, or the kept files. Empty when nowhere.
    const auto foundWhole = [&](const Document &d) -> std::string {
        for (const auto &[name, r] : run.docs) {
            if (difference(r, d, false).empty())
                return name;
            if (p->records) {
                const long missing = truncationOf(r, d, was, true);
                if (missing >= 0 && static_cast<long>(d.Bytes()) - missing - was.Bytes() >= needed)
                    return name;
            }
        }
        if (!keptAudio.sections.empty()) {
            if (difference(keptAudio, d, false, false).empty())
                return "the kept files";
            const long missing = p->records ? truncationOf(keptAudio, d, was, false) : -1;
            if (missing >= 0 && static_cast<long>(d.Bytes()) - missing - was.Bytes() >= needed)
                return "the kept files";
        }
        return {};
    };

    // Lost: the clean run's work is found whole, or the work as it was before the path (for a
    // path whose work existed before the faults began, only the former).
    std::map<std::string, const Document *> works = products;
    works.insert(crashed.begin(), crashed.end());
    for (const auto &[name, d] : works) {
        if (!foundWhole(*d).empty())
            continue;
        const bool asBefore = !crashed.count(name) && !p->keepsAll && (!p->records || needed == 0) && difference(run.docs.count(main) ? run.docs.at(main) : Document{}, was).empty();
        if (asBefore)
            continue;
        std::string why = "lost: what " + name + (crashed.count(name) ? " held before the path (" : " holds after the clean run (") +
                          std::to_string(d->sections.size()) +
                          " sections, " + std::to_string(msOf(static_cast<size_t>(d->Bytes()))) + " ms) is in no lecture file";
        if (p->records)
            why += ", nor its first " + std::to_string(msOf(static_cast<size_t>(needed))) + " ms recorded (of " +
                   std::to_string(run.recorded) + " ms before the fault)";
        for (const auto &[rn, r] : run.docs)
            why += "; " + rn + ": " + (r.readable ? difference(r, *d, false) : "unreadable");
        faults.push_back(why);
    }

    // Damaged: a lecture file is as before or as the clean run left it, whole, never a mix; a new
    // one holds the clean run's work; nothing is filed twice.
    for (const auto &[name, r] : run.docs) {
        const auto b = before.docs.find(name);
        const auto c = after.docs.find(name);
        if (!r.readable) {
            faults.push_back(b != before.docs.end() ? "damaged: " + name + " no longer opens" : "left: " + name + ", a lecture file that does not open");
            continue;
        }
        const bool asBefore = b != before.docs.end() && difference(r, b->second).empty();
        bool asClean = c != after.docs.end() && difference(r, c->second).empty();
        if (!asClean && c != after.docs.end() && p->records && isRecovered(name))
            asClean = truncationOf(r, c->second, was, true) >= 0;
        // A recovered copy of the document as it was is filed twice (below), not damaged.
        const bool copyOfWas = isRecovered(name) && difference(r, was, false).empty();
        if (b != before.docs.end() || c != after.docs.end()) {
            if (!asBefore && !asClean && !copyOfWas)
                faults.push_back("damaged: " + name + " is neither as before nor as the clean run left it (" +
                                 difference(r, c != after.docs.end() ? c->second : b->second) + ")");
        } else {
            bool matches = difference(r, was, false).empty(); // then filed twice, below
            for (const auto &[pn, d] : works)
                matches = matches || difference(r, *d, false).empty() || (p->records && truncationOf(r, *d, was, true) >= 0);
            if (!matches)
                faults.push_back("damaged: " + name + " holds neither the document as before nor the clean run's work (" +
                                 difference(r, products.empty() ? was : *products.begin()->second, false) + ")");
        }
        if (isRecovered(name) && (b == before.docs.end() || !asBefore))
            for (const auto &[other, o] : run.docs)
                if (other != name && difference(r, o, false).empty())
                    faults.push_back("filed twice: " + name + " holds nothing " + other + " does not");
    }
    // Gone: a lecture file that was there before is there after.
    for (const auto &[name, d] : before.docs)
        if (!run.docs.count(name) && !crashed.count(name))
            faults.push_back("damaged: " + name + " is gone");

    // A save that had ended before the fault is kept: the file it replaced does not come back.
    for (const auto &[name, d] : products) {
        if (!before.docs.count(name) || !run.docs.count(name) || !difference(run.docs.at(name), before.docs.at(name)).empty())
            continue;
        long ended = 0;
        for (size_t i = 0; i < clean.kinds.size(); ++i)
            if (clean.kinds[i] == "rename" && clean.opFiles[i].find(name) != std::string::npos)
                ended = static_cast<long>(i) + 1;
        // The folder's sync (after its open) makes the new name durable: the save ends there.
        const auto isFolderCall = [&clean](long at, const char *kind) {
            return at < static_cast<long>(clean.kinds.size()) && clean.kinds[static_cast<size_t>(at)] == kind &&
                   clean.opFiles[static_cast<size_t>(at)] == "docs";
        };
        if (ended > 0 && isFolderCall(ended, "open") && isFolderCall(ended + 1, "sync"))
            ended += 2;
        else if (ended > 0 && isFolderCall(ended, "sync"))
            ++ended;
        if (ended > 0 && run.at > ended)
            faults.push_back("older: " + name + " is as before although its save had ended at call " + std::to_string(ended) +
                             " before the fault at " + std::to_string(run.at));
    }

    // Told: a failure that leaves the documents other than the clean run left them is told in a
    // box that names the file and the reason.
    const std::string reason = reasonOf(mode);
    if (!reason.empty() && run.injected) {
        bool same = run.docs.size() == clean.docs.size();
        for (const auto &[name, d] : run.docs)
            same = same && clean.docs.count(name) && difference(d, clean.docs.at(name)).empty();
        std::vector<std::string> fileNames;
        for (const Outcome *o : {&before, &after, &clean, &run})
            for (const auto &[name, d] : o->docs)
                fileNames.push_back(name);
        if (run.at >= 1 && run.at <= static_cast<long>(clean.opFiles.size()))
            fileNames.push_back(clean.opFiles[static_cast<size_t>(run.at - 1)]);
        fileNames.push_back("tone.wav");
        fileNames.push_back("/docs");
        fileNames.push_back("/work");
        const bool told = std::any_of(allBoxes.begin(), allBoxes.end(), [&](const std::string &box) {
            return box.find(reason) != std::string::npos &&
                   std::any_of(fileNames.begin(), fileNames.end(), [&box](const std::string &f) { return box.find(f) != std::string::npos; });
        });
        if (!same && !told)
            faults.push_back("silent: the documents differ from the clean run's and no box names the file and \"" + reason +
                             "\"" + (allBoxes.empty() ? "" : " (boxes: " + allBoxes.front() + ")"));
    }

    // Left: nothing but what was there, the lecture files judged above and the files a box names
    // stays in the documents and working folders; the working folder keeps its files only when a
    // box says they wait there.
    const bool workTold = std::any_of(allBoxes.begin(), allBoxes.end(), [](const std::string &box) { return box.find("/work") != std::string::npos; });
    for (const auto &[file, mode] : run.listed) {
        if (before.listed.count(file) || (run.docs.count(fs::path(file).filename().string()) && file.rfind("docs/", 0) == 0))
            continue;
        if (run.kept.count(file) && named(file))
            continue;
        // What the path makes beside the document (an export) stays when it is whole: as the
        // clean run wrote it.
        if (file.rfind("docs/", 0) == 0 && after.listed.count(file) && after.files.count(file) && run.files.count(file)) {
            if (after.files.at(file).size() != run.files.at(file).size())
                faults.push_back("left: " + file + ", not whole (" + std::to_string(run.files.at(file).size()) +
                                 " bytes where the clean run wrote " + std::to_string(after.files.at(file).size()) + ")");
            continue;
        }
        if (file.rfind("work/", 0) == 0 && workTold)
            continue;
        faults.push_back("left: " + file + (run.kept.count(file) ? ", kept but named by no box" : ""));
    }
    // A path that ran to its end leaves no partial file beside the document: the next start tidies
    // such files away, but until then the user finds them in the documents folder. Only a box that
    // says the file stays excuses it; a failed write's message names the file it was writing, and
    // that tells the user nothing of the file being left.
    if (run.finished)
        for (const std::string &name : run.sessionDocs)
            if (isPartial(name) && !toldKept(allBoxes, name) && !before.listed.count("docs/" + name))
                faults.push_back("left: docs/" + name + ", a partial file, when the path had ended");
    // Nothing else changed.
    for (const auto &[file, content] : run.files) {
        const auto old = before.files.find(file);
        if (old != before.files.end() && old->second != content)
            faults.push_back("stray: " + file + " changed");
    }
    for (const auto &[file, content] : before.files)
        if (!run.files.count(file))
            faults.push_back("stray: " + file + " was removed");

    // The clean run's recording is what the card fed, sample for sample.
    if (mode == "count" && p->records)
        for (const auto &[name, d] : products) {
            if (d->kind != "pcm" || d->sections.size() < was.sections.size())
                continue;
            std::string fed;
            for (size_t i = 0; i < d->sections.size(); ++i) {
                const std::string &full = d->sections[i].samples;
                if (i >= was.sections.size()) {
                    fed += full;
                } else if (full != was.sections[i].samples) {
                    const size_t head = commonPrefix(full, was.sections[i].samples);
                    const size_t tail = std::min(commonSuffix(full, was.sections[i].samples), was.sections[i].samples.size() - head);
                    fed += full.substr(head, full.size() - head - tail);
                }
            }
            if (fed != FedSignal(kSessionSignal + 1, static_cast<int64_t>(fed.size() / 2), 2))
                faults.push_back("fed: the audio recorded into " + name + " is not what the card fed (" +
                                 std::to_string(msOf(commonPrefix(fed, FedSignal(kSessionSignal + 1, static_cast<int64_t>(fed.size() / 2), 2)))) +
                                 " ms alike)");
        }
    return faults;
}

} // namespace

std::vector<std::string> Judge(const std::string &path, const std::string &mode, const Outcome &before,
                               const Outcome &clean, const Outcome &run, const Outcome *partway)
{
    std::vector<std::string> faults = judgeAgainst(path, mode, before, clean, clean, run);
    if (faults.empty() || !partway)
        return faults;
    // The documents as the first step left them, whole, told as a failure of the second (the
    // documents differ from the clean run's, so the judgement asks for the box) or cut off there.
    const std::vector<std::string> stopped = judgeAgainst(path, mode, before, *partway, clean, run);
    if (stopped.empty())
        return stopped;
    faults.push_back("nor as the first step left them: " + stopped.front());
    return faults;
}

} // namespace FaultSweep
