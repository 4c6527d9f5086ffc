#pragma once
// The fault sweep's judge: what the next start found after a run (and what the session said),
// compared with the document before the path and with the clean run, as a user would compare:
// every sample, section titles and order, the three notes parts and the file's mode; nothing
// filed twice, nothing left behind, a failure told with the file and its reason, and a session
// that ends only by the harness's own kill.
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace FaultSweep {

// The audio of a section that was recorded but not yet passed to the disk when a fault struck may
// be missing: the recorder hands its buffers to the disk at least this often, so that no more than
// this much of the time recorded before the fault may be lost (and only from the end of what was
// recorded, never from the middle).
constexpr long kUnsavedTailMs = 1200;
// A power cut also drops what was written but not yet synced: the recorder makes its audio durable
// when it writes its journal, every three seconds of the clock on the wall, so that much more may
// be lost. (The virtual card runs faster than the wall clock, so a take of the sweep's length may
// lose all of it to a power cut; a kill keeps what was written.)
constexpr long kUnsyncedTailMs = 3000 + kUnsavedTailMs;
// A compressed recording cut short decodes the same as the whole one up to its last pages; the
// decoder's last block of the shorter stream ends differently. That many bytes at its end may
// differ.
constexpr long kOggTailBytes = 16384;

struct Section {
    std::string samples; // the audio bytes (PCM as stored; Ogg decoded to 16-bit)
    std::string title;   // as stored, up to its CR
    long Ms(int bytesPerMs) const { return static_cast<long>(samples.size()) / bytesPerMs; }
};

// A lecture file (or a file a recovery kept) as the next start read it.
struct Document {
    bool readable = false;
    std::string mode; // "0644"
    std::string kind; // "pcm", "ogg"; "kept" for a file a recovery kept
    std::vector<Section> sections;
    std::array<std::string, 3> parts; // Strings, Digest, Notes
    std::string notes;                // the notes as the editor shows them (for the messages)
    long Bytes() const
    {
        long t = 0;
        for (const Section &s : sections)
            t += static_cast<long>(s.samples.size());
        return t;
    }
};

// What the next start found, and what the session said.
struct Outcome {
    bool checked = false;   // the next start ran to its end
    bool checkExited = true; // and ended normally
    std::vector<std::string> checkBoxes;
    std::map<std::string, Document> docs; // lecture files of docs/, by file name
    std::map<std::string, Document> kept; // files a recovery kept, by "docs/name" or "work/name"
    std::map<std::string, std::string> listed; // every entry of docs/ and work/ after the next start
    std::map<std::string, std::string> files;  // the other files of docs/ and source/ with their content
    // The session's side.
    bool sessionOk = true;  // armed, and ended by the harness's own kill
    bool finished = false;  // the path ran to its end
    bool injected = false;
    long at = 0; // the index of the call that was failed (0: none)
    std::vector<std::string> kinds;   // of each counted call
    std::vector<std::string> opFiles; // the file of each counted call
    std::vector<std::string> boxes;
    std::vector<std::string> sessionDocs; // the entries of docs/ when the path ended
    long recorded = 0; // ms recorded before the fault
    std::string log;
};

// What the next start wrote to R/out/check.txt (with the audio and parts beside it), and the files
// of R/docs and R/source.
void ReadCheck(const std::filesystem::path &runFolder, Outcome &o);
// What the session wrote to R/out/session.txt and R/out/progress; killed: it ended by a signal.
void ReadSession(const std::filesystem::path &runFolder, const std::string &mode, long at, bool killed,
                 const std::string &log, Outcome &o);

// The faults of one run, each a line; empty when the run lost, damaged, hid and left nothing.
std::vector<std::string> Judge(const std::string &path, const std::string &mode, const Outcome &before,
                               const Outcome &clean, const Outcome &run);

} // namespace FaultSweep
