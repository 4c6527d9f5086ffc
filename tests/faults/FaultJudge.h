#pragma once
// The fault sweep's judge: what the next start found after a run (and what the session said),
// compared with the document before the path and with the clean run, as a user would compare.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace FaultSweep {

struct Section {
    long ms = 0;
    std::string hash;
};

struct Document {
    bool readable = false;
    std::vector<Section> sections;
    std::string notes;
    long Total() const
    {
        long t = 0;
        for (const Section &s : sections)
            t += s.ms;
        return t;
    }
    bool operator==(const Document &o) const
    {
        if (readable != o.readable || notes != o.notes || sections.size() != o.sections.size())
            return false;
        for (size_t i = 0; i < sections.size(); ++i)
            if (sections[i].hash != o.sections[i].hash)
                return false;
        return true;
    }
};

// What the next start found.
struct Outcome {
    bool checked = false; // the next start ran to its end
    std::vector<std::string> checkBoxes;
    std::map<std::string, Document> docs; // by file name
    std::map<std::string, std::string> files; // every file of docs/ and source/ with its content
    std::vector<std::string> keptInWork;       // names in work/ that are not working files
    // The session's side.
    bool sessionOk = true;
    bool injected = false;
    std::vector<std::string> kinds; // of each counted call
    std::vector<std::string> opFiles; // the file of each counted call
    std::vector<std::string> boxes;
    long recorded = 0;
    std::string log;

    const Document *Best() const
    {
        const Document *best = nullptr;
        for (const auto &[name, d] : docs)
            if (d.readable && (!best || d.Total() > best->Total()))
                best = &d;
        return best;
    }
};

// What the next start wrote to R/out/check.txt, and the files of R/docs, R/source and R/work.
void ReadCheck(const std::filesystem::path &runFolder, Outcome &o);
// What the session wrote to R/out/session.txt and R/out/progress; killed: it ended by a signal.
void ReadSession(const std::filesystem::path &runFolder, const std::string &mode, bool killed, const std::string &log,
                 Outcome &o);

// The faults of one run, each a line; empty when the run lost, damaged, hid and left nothing.
std::vector<std::string> Judge(const std::string &path, const std::string &mode, const Outcome &before,
                               const Outcome &clean, const Outcome &run);

} // namespace FaultSweep
