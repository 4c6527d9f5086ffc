#pragma once
// A change of a working folder's files that takes several renames (the section files of a
// compressed document renumbered after a delete, all of them removed, or moved out by an export)
// made as one step across a failure, a kill and a power cut. The plan is written first, as a
// journal forced to disk beside the files; then the renames before the commit are made, the
// footer file is replaced (or removed) in one step, which is the commit, then the renames after
// it and the removals. A run that fails part-way puts the files back as they were; a run cut off
// is finished from its journal by the next look at the folder (Finish), so the folder is found as
// before the change or as after it, never a mix. The journal is evidence: it acts only while the
// footer is the one it was written for, before or after, and only on the program's own names.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace WorkingFileMoves {

inline constexpr const char *JournalName = "~$mvkiv.mvj";

// Names are file names within the folder (no "/"). Every file a rename or removal takes is one of
// the program's working files ("~$mv..."); a rename before the commit may give it any name (an
// export's "Section_1.ogg"), replacing what lies there.
struct TPlan {
    std::string OldFooter;   // the footer file's bytes before the change (empty: none)
    bool FooterGoes = false; // the commit removes the footer file
    std::string NewFooter;   // otherwise the footer's bytes after the commit
    std::vector<std::pair<std::string, std::string>> Before; // renames before the commit
    std::vector<std::pair<std::string, std::string>> After;  // renames after it
    std::vector<std::string> Removed;                        // files removed last

    std::string Bytes() const;
    // None when the bytes are no whole journal (a write cut off, damage) or name what no plan may.
    static std::optional<TPlan> Parse(const std::string &bytes);
};

// Makes the plan in folder (ending in "/"). True when the change is made. False when it is not:
// every file is then as it was, and error names the file that failed and the system's reason
// (should even putting them back fail, the change is finished from the journal at once, or by
// the next look at the folder, and error says so). keepJournal: the journal stays after the
// change, for Forget once what follows it is done (an export's report shown).
// renameText, when given, says a rename before the commit that failed: its file's name and the
// system's reason.
using TRenameText = std::function<std::string(const std::string &from, const std::string &reason)>;
bool Run(const std::string &folder, const TPlan &plan, std::string *error = nullptr, bool keepJournal = false,
         const TRenameText &renameText = {});

// Removes the journal that a run with keepJournal left.
void Forget(const std::string &folder);

struct TFinished {
    bool Found = false; // a journal lay in the folder
    bool Ok = true;     // the folder is in order now (false: nothing more was changed; Error says why)
    std::string Error;
    // The files the change put under names other than the program's own (an export's), finished
    // now: the person learns where they are.
    std::vector<std::string> Placed;
};
// Finishes a change whose run was cut off in folder: as after the change when its journal is
// whole and fits the footer; a journal cut off while it was written, or one the footer no longer
// fits (a change made whole long ago), goes without touching anything else.
TFinished Finish(const std::string &folder);

} // namespace WorkingFileMoves
