// The fault sweep's judge, fed outcomes with faults planted in them: each must be noticed, and
// the honest outcomes beside them must pass, so that the judge cannot quietly grow lenient.
#include <functional>
#include <gtest/gtest.h>

#include "FaultJudge.h"
#include "FaultProcess.h"
#include "FaultSweep.h"
#include "fakes/TempDir.h"
#include "../recorder/DocumentFixtures.h"

using namespace FaultSweep;

namespace {

// Cuts the piece out of the signal generated from its start up to toMs, so a piece that begins
// late keeps the bytes it has at that place in the longer take. The planted gaps rely on this.
// fromMs must not lie past toMs, or substr throws.
Section recorded(int recording, long fromMs, long toMs, const std::string &title)
{
    // Multiplying before dividing keeps times under a second: 500 ms gives half of kRate, where
    // 500 / 1000 first would give 0.
    const int64_t from = fromMs * kRate / 1000, to = toMs * kRate / 1000;
    Section s;
    // from counts samples and substr takes bytes, hence two bytes for each 16-bit sample.
    s.samples = FedSignal(recording, to, 2).substr(static_cast<size_t>(from * 2));
    s.title = title;
    return s;
}

// The first of the three notes parts, the same in every document built here, so that no row
// differs in it by accident.
const std::string kStrings = "Physics\r\n46000\r\nOptics\r\nDr. Lens\r\n";

// Fills in all that the documents of these tests have in common; sections and notes are what vary.
// The middle part stays empty.
Document lecture(std::vector<Section> sections, const std::string &notes)
{
    Document d;
    d.readable = true;
    d.mode = "0644";
    d.kind = "pcm";
    d.sections = std::move(sections);
    d.parts = {kStrings, "", notes};
    return d;
}

// The saved document every path starts from: three sections of a second each.
Document saved()
{
    // The date's literal is split after each control byte because a hex escape takes in every hex
    // digit that follows: unsplit, \x01 and the 14 after it would be read as one escape.
    return lecture({recorded(1, 0, 1000, "\x01""14.12.2026|\x02""10:00:01"), recorded(2, 0, 1000, "Mirrors"),
                    recorded(3, 0, 1000, "Lenses")},
                   "Before notes\r\n");
}

// The recording the session makes: three seconds, titled with the time it began.
Section take(long toMs, long fromMs = 0) { return recorded(kSessionSignal + 1, fromMs, toMs, "\x01""14.12.2026|\x02""20:01:02"); }

// The state Judge compares a run with, and the one clean() builds on. A lecture file has to be
// entered twice, in docs under its bare name and in listed with its folder in front; rows that add
// or remove a file keep the two in step.
Outcome before(const std::string &path = "")
{
    Outcome o;
    o.checked = true;
    o.docs["Lecture.kiv"] = saved();
    o.listed = {{"docs/Lecture.kiv", "0644"}, {"docs/Bystander.txt", "0644"}};
    o.files = {{"docs/Bystander.txt", "the user's own file\n"}};
    if (path == "recovery") {
        // What the start after a crashed recording recovers: the take as its fourth section.
        Document work = saved();
        // The take becomes the fourth section after the three saved ones, two seconds long.
        work.sections.push_back(recorded(4, 0, 2000, "\x01""14.12.2026|\x02""20:00:00"));
        o.docs["Lecture (recovered).kiv"] = work;
        o.listed["docs/Lecture (recovered).kiv"] = "0644";
    }
    return o;
}

// The clean run of a path, and what its next start found.
Outcome clean(const std::string &path)
{
    // Starting from before(path) gives the recovery path its recovered copy without a branch of
    // its own. A path with no branch below keeps the state before it, with finished set and no
    // calls counted.
    Outcome o = before(path);
    o.finished = true;
    const std::string recovered = "Lecture (recovered).kiv";
    const Document was = saved();
    if (path == "record") {
        Document work = was;
        // The take lands at index 3, which is where the planted faults reach for it as
        // sections[3].
        work.sections.push_back(take(3000));
        o.docs[recovered] = work;
        o.listed["docs/" + recovered] = "0644";
        o.recorded = 3000;
        // Calls are numbered from 1, and forty of them cover the highest call a recording row
        // names, 30.
        o.kinds.assign(40, "write");
        // Runs parallel to kinds: the same index in both lists describes one call, so the two must
        // keep the same length.
        o.opFiles.assign(40, "~$mvkiv.cas");
        o.checkBoxes = {"Quorvel - Recovered Lecture file | The recovered Lecture file is saved as: /r/docs/" + recovered};
    } else if (path == "save") {
        // A second recorded and a line typed before the save.
        Document work = was;
        // The new second of audio goes into Lecture.kiv itself, so a clean save leaves no
        // recovered copy, unlike a recording that was never saved.
        work.sections.push_back(take(1000));
        // Index 2 is the notes. The old line stays in front of the typed one, so that a row can
        // lose the typed line alone.
        work.parts[2] = "Before notes\r\nTyped line\r\n";
        o.docs["Lecture.kiv"] = work;
        // The rows depend on this order. Counted from 1, call 2 is the first write, 4 the file's
        // sync, 5 the rename, 6 the folder's sync and 7 the removal of the journal. A power cut at
        // 4 may therefore bring the old document back, and one at 7 may not.
        o.kinds = {"open", "write", "write", "sync", "rename", "sync", "remove"};
        o.opFiles = {"~$Lecture.kiv.tmp", "~$Lecture.kiv.tmp", "~$Lecture.kiv.tmp", "~$Lecture.kiv.tmp",
                     "~$Lecture.kiv.tmp", "docs", "~$mvkiv.jnl"};
    } else if (path == "pack") {
        Document packed = was;
        // Deleting section 1 leaves Mirrors and Lenses as the document's two sections.
        packed.sections.erase(packed.sections.begin());
        o.docs["Lecture.kiv"] = packed;
        // The rename is call 4, so the pack rows, which fail call 1 or 2, strike while the old
        // document is still in place under its name.
        o.kinds = {"open", "write", "sync", "rename", "sync"};
        o.opFiles = {"~$Lecture.kiv.tmp", "~$Lecture.kiv.tmp", "~$Lecture.kiv.tmp", "~$Lecture.kiv.tmp", "docs"};
    }
    return o;
}

// The recording as the next start files it, cut as a fault may cut it.
Document recordedWork(const std::vector<Section> &take)
{
    // Appends the given pieces to the three saved sections; an empty list gives the saved document
    // back. Inside this function the parameter hides the function take().
    Document d = saved();
    d.sections.insert(d.sections.end(), take.begin(), take.end());
    return d;
}

// One run for the judge: the clean outcome of a path, changed by plant, with the fault's mode and
// call, and the verdict expected. A row should change one thing, since the test compares whether
// any fault was reported and not which.
struct Row {
    const char *what;
    // Passed to Judge as it stands, even when FindPath does not know it.
    const char *path;
    const char *mode;
    // The call that was failed, counted from 1; 0 means that no fault was injected.
    long at;
    std::function<void(Outcome &)> plant; // turns the clean run into this run
    // True when Judge must report at least one fault, false when it must report none.
    bool noticed;
};

// A bare file name, as the keys of docs are; listed needs "docs/" put before it.
const std::string kRecovered = "Lecture (recovered).kiv";
// Carries its folder already, as the keys of kept and listed do; the boxes put "/r/" before it.
const std::string kKept = "work/Quorvel recovered 2026-12-14 20-01-05.cas";
// A bare name, the form in which sessionDocs holds the entries of the documents folder.
const std::string kPartial = "~$~0123456789abcdef.Lecture.kiv.tmp";

// A save that failed and said so: the document as before, the work in a recovered copy.
void saveFailedAndTold(Outcome &o, const std::string &reason)
{
    // Expects the clean save's outcome. The saved work has to be copied to the recovered file
    // before Lecture.kiv is put back; in the other order both would hold the old document and the
    // work would be gone.
    o.docs[kRecovered] = o.docs["Lecture.kiv"];
    o.listed["docs/" + kRecovered] = "0644";
    o.docs["Lecture.kiv"] = saved();
    // Replaces whatever boxes there were. For a kill or a power cut, where nobody was told
    // anything, callers pass an empty reason and then clear the boxes.
    o.boxes = {"save error | Cannot save /r/docs/Lecture.kiv: " + reason};
}

// Leaves a recovered take shorter than what was recorded. With 1000 held of 1400 ms the last 400
// ms are lost, which is within kUnsavedTailMs (1200). The file's entry in listed is the one
// clean("record") made.
void recordCutAt(Outcome &o, long heldMs, long recordedMs)
{
    o.recorded = recordedMs;
    o.docs[kRecovered] = recordedWork({take(heldMs)});
}

// Plants one change in a copy of a path's clean outcome for each row and asks Judge about it. The
// honest rows hold the judge back from being too strict, the planted ones from being too lenient,
// and several come in pairs that differ by a single detail.
TEST(FaultJudge, NoticesEveryPlantedFaultAndPassesHonestOutcomes)
{
    const Row rows[] = {
        // Honest outcomes.
        {"the clean recording", "record", "count", 0, [](Outcome &) {}, false},
        {"a recording killed after 1.4 s that kept 1.0 s", "record", "kill", 12, [](Outcome &o) { recordCutAt(o, 1000, 1400); }, false},
        {"a recording stopped by a failed write, its take in a kept cassette a box names", "record", "eio", 20,
         [](Outcome &o) {
             // Of 2000 ms recorded the kept cassette holds 1600, so the 400 ms missing from the
             // end are within the allowed tail.
             o.recorded = 2000;
             o.docs.erase(kRecovered);
             o.listed.erase("docs/" + kRecovered);
             Document kept = recordedWork({take(1600)});
             kept.kind = "kept";
             o.kept[kKept] = kept;
             o.listed[kKept] = "0600";
             // The session tells that the recording stopped and why; where the audio went is told
             // by the next start, in checkBoxes. The row needs both.
             o.boxes = {"Quorvel | Recording stopped: cannot write /r/work/~$mvkiv.cas: Input/output error"};
             o.checkBoxes = {"Quorvel | The recorded audio and the notes are kept in: /r/" + kKept};
         },
         false},
        {"a failed save told, its work recovered", "save", "eio", 2, [](Outcome &o) { saveFailedAndTold(o, "Input/output error"); }, false},
        {"a power cut before the save's rename", "save", "power", 4,
         [](Outcome &o) { saveFailedAndTold(o, ""), o.boxes.clear(); }, false},
        {"a failed delete told, the document as before", "pack", "eio", 2,
         [](Outcome &o) {
             o.docs["Lecture.kiv"] = saved();
             // The first box is the path's own question and tells of no failure. The second names
             // the file and the reason, and a later row without it must be noticed.
             o.boxes = {"Delete Section? | Delete section 1?", "Quorvel | Cannot write /r/docs/Lecture.kiv: Input/output error"};
         },
         false},

        {"a recovery that could not write its lecture file, the take kept in a cassette a box names", "recovery", "eio", 3,
         [](Outcome &o) {
             // Copied before the erase below, because the kept cassette is to hold the same four
             // sections the recovered file had.
             Document kept = o.docs[kRecovered];
             kept.kind = "kept";
             o.docs.erase(kRecovered);
             o.listed.erase("docs/" + kRecovered);
             o.kept[kKept] = kept;
             o.listed[kKept] = "0600";
             o.checkBoxes = {"Quorvel | Cannot create /r/docs/Lecture (recovered).kiv: Input/output error. The recorded audio is kept in: /r/" + kKept};
         },
         false},

        // Planted faults.
        {"a crashed recording's recovered file gone, nothing kept", "recovery", "eio", 3,
         [](Outcome &o) {
             o.docs.erase(kRecovered);
             o.listed.erase("docs/" + kRecovered);
             // The failure is told with its file and reason as in the honest row above, but
             // nothing holds the recovered take any more: telling does not make up for lost audio.
             o.checkBoxes = {"Quorvel | Cannot create /r/docs/Lecture (recovered).kiv: Input/output error"};
         },
         true},
        {"0.5 s missing from the middle of the recording", "record", "kill", 30,
         [](Outcome &o) { o.docs[kRecovered] = recordedWork({take(1000)}), o.docs[kRecovered].sections[3].samples += take(3000, 1500).samples; },
         true},
        {"1.1 s missing from the middle of the recording", "record", "kill", 30,
         [](Outcome &o) { o.docs[kRecovered] = recordedWork({take(1000)}), o.docs[kRecovered].sections[3].samples += take(3000, 2100).samples; },
         true},
        {"0.5 s of the recording replaced by silence", "record", "kill", 30,
         [](Outcome &o) {
             // Overwrites the bytes from 1.0 s to 1.5 s: kRate * 2 bytes make a second and kRate
             // bytes half of one. The length stays the same, so a comparison of lengths alone
             // would miss it.
             std::string &s = o.docs[kRecovered].sections[3].samples;
             s.replace(static_cast<size_t>(kRate * 2), static_cast<size_t>(kRate), std::string(static_cast<size_t>(kRate), '\0'));
         },
         true},
        {"two sections swapped in the recovered file", "record", "kill", 30,
         [](Outcome &o) { std::swap(o.docs[kRecovered].sections[1], o.docs[kRecovered].sections[2]); }, true},
        {"a duplicated section", "record", "kill", 30,
         [](Outcome &o) { o.docs[kRecovered].sections.push_back(o.docs[kRecovered].sections[3]); }, true},
        {"the notes' last line missing from the recovered file", "save", "eio", 2,
         [](Outcome &o) {
             saveFailedAndTold(o, "Input/output error");
             // Takes away just the typed line, after the helper has made the recovered copy; the
             // audio of the second recorded before the save is still whole.
             o.docs[kRecovered].parts[2] = "Before notes\r\n";
         },
         true},
        {"the saved document replaced by the older one after its save ended, the work in a recovered copy", "save",
         "power", 7, [](Outcome &o) { saveFailedAndTold(o, ""), o.boxes.clear(); }, true},
        {"a box naming the wrong reason", "save", "eio", 2,
         [](Outcome &o) { saveFailedAndTold(o, "Low disk free space"); }, true},
        {"only the path's own question for a box", "pack", "eio", 2,
         [](Outcome &o) {
             o.docs["Lecture.kiv"] = saved();
             // Same state as the honest failed delete, less the box that gave the reason.
             o.boxes = {"Delete Section? | Delete section 1?"};
         },
         true},
        {"a partial ~$Lecture.kiv.tmp left", "save", "eio", 2,
         [](Outcome &o) {
             saveFailedAndTold(o, "Input/output error");
             // listed is what remains after the next start, so here the partial file has outlived
             // even the tidying.
             o.listed["docs/~$Lecture.kiv.tmp"] = "0644";
         },
         true},
        {"a failed save's partial file left in the documents folder when it ended", "save", "eio", 2,
         [](Outcome &o) {
             saveFailedAndTold(o, "Input/output error");
             // sessionDocs is the folder as the path ended, before the next start. This session
             // lived through its failed write, so it should have removed the file itself.
             o.sessionDocs = {"Lecture.kiv", "~$~0123456789abcdef.Lecture.kiv.tmp"};
         },
         true},
        {"a failed save's partial file left, the box naming it only as the file the write failed on", "save", "eio", 2,
         [](Outcome &o) {
             saveFailedAndTold(o, "Input/output error");
             // The name does appear in a box, but as the file that could not be written. That does
             // not tell the user that something was left there, so the mention must not count as
             // an explanation.
             o.boxes = {"save error | Stream write error (/r/docs/" + kPartial + "). The system says: Input/output error.  "
                        "No Lecture file was saved. The previous file is kept."};
             o.sessionDocs = {"Lecture.kiv", kPartial};
         },
         true},
        {"a failed save's partial file left, the copy into it named as failed", "save", "eio", 2,
         [](Outcome &o) {
             saveFailedAndTold(o, "Input/output error");
             // Here the file is named as the target of a failed copy, which again does not say
             // that it holds anything.
             o.boxes = {"save error | Copying /r/work/~$mvkiv.cas to /r/docs/" + kPartial +
                        " failed. The system says: Input/output error.  No Lecture file was saved."};
             o.sessionDocs = {"Lecture.kiv", kPartial};
         },
         true},
        {"a failed save's file that a box says the working audio remains in", "save", "eio", 2,
         [](Outcome &o) {
             saveFailedAndTold(o, "Input/output error");
             // Begins with the same write error as the row two above; the sentence that the
             // working audio remains in the file is what makes leaving it acceptable.
             o.boxes = {"save error | Stream write error (/r/docs/" + kPartial + "). The system says: Input/output error. "
                        "The working audio remains in /r/docs/" + kPartial + "."};
             o.sessionDocs = {"Lecture.kiv", kPartial};
         },
         false},
        {"a save killed while writing its partial file, which the next start tidies", "save", "kill", 2,
         [](Outcome &o) {
             saveFailedAndTold(o, ""), o.boxes.clear();
             // A killed session cannot tidy up after itself. The partial file is in sessionDocs
             // and not in listed, so the next start removed it and the row passes.
             o.finished = false;
             o.sessionDocs = {"Lecture.kiv", "~$~0123456789abcdef.Lecture.kiv.tmp"};
         },
         false},
        {"a working file left behind unannounced", "pack", "kill", 2,
         [](Outcome &o) { o.docs["Lecture.kiv"] = saved(), o.listed["work/~$mvkiv.cas"] = "0600"; }, true},
        {"a kept cassette named by a box that does not hold the recording", "record", "eio", 20,
         [](Outcome &o) {
             o.recorded = 2000;
             o.docs.erase(kRecovered);
             o.listed.erase("docs/" + kRecovered);
             // The cassette holds the three saved sections without the take. The box names it just
             // as in the honest row, so the judge has to look at the content and not trust the
             // message.
             Document kept = saved();
             kept.kind = "kept";
             o.kept[kKept] = kept;
             o.listed[kKept] = "0600";
             o.checkBoxes = {"Quorvel | Input/output error. The recorded audio and the notes are kept in: /r/" + kKept};
         },
         true},
        {"a section's title changed", "save", "kill", 7, [](Outcome &o) { o.docs["Lecture.kiv"].sections[1].title = "Prisms"; }, true},
        {"the document's mode changed", "save", "kill", 7, [](Outcome &o) { o.docs["Lecture.kiv"].mode = "0600"; }, true},
        {"a recovered copy though nothing was unsaved", "save", "kill", 7,
         [](Outcome &o) { o.docs[kRecovered] = o.docs["Lecture.kiv"], o.listed["docs/" + kRecovered] = "0644"; }, true},
        {"a recovered copy of the document as it was", "pack", "kill", 1,
         [](Outcome &o) {
             // The delete never took effect and no work was pending, so a second copy of the same
             // document is litter the user would have to sort out.
             o.docs["Lecture.kiv"] = saved();
             o.docs[kRecovered] = saved();
             o.listed["docs/" + kRecovered] = "0644";
         },
         true},
        {"a crash instead of the harness's kill", "pack", "eio", 2, [](Outcome &o) { o.sessionOk = false; }, true},
        {"the bystander's file changed", "pack", "kill", 2, [](Outcome &o) { o.files["docs/Bystander.txt"] = "x"; }, true},
        {"a path the judge does not know", "delete_ogg", "kill", 2, [](Outcome &) {}, true},
    };
    for (const Row &row : rows) {
        // clean() and before() need a path they can build. The unknown "delete_ogg" borrows the
        // outcome of pack, while Judge below still gets the unknown name and must object to it.
        const std::string cleanPath = FindPath(row.path) ? row.path : "pack";
        const Outcome c = clean(cleanPath);
        // A fresh copy for each row, so that no planted change reaches the next one.
        Outcome run = c;
        run.at = row.at;
        run.injected = row.at > 0;
        // Runs after at and injected are set, so a row sees the complete run and has the last word
        // on it.
        row.plant(run);
        const std::vector<std::string> faults = Judge(row.path, row.mode, before(cleanPath), c, run);
        std::string said;
        for (const std::string &f : faults)
            said += "\n  " + f;
        // Prints the faults reported along with the row's name, which shows at once what an honest
        // row was blamed for.
        EXPECT_EQ(!faults.empty(), row.noticed) << row.what << said;
    }
}

// A path of two steps (a cut, then its undo armed) may stop where the user last saw it, after
// the first step: that state stands for the clean run's only when it is whole and the failure was
// told or the session cut off. A mix of the two states never passes.
TEST(FaultJudge, AStepLeftUndoneIsTheStateTheUserSawOnlyWhenTold)
{
    // Section 2 with 0.3 s to 0.6 s cut out, as the first step leaves it.
    const auto cutSection = [](const Section &s) {
        Section c = s;
        // kRate * 2 bytes make a second, so these are the byte offsets of 0.3 s and 0.6 s.
        const size_t from = static_cast<size_t>(kRate) * 2 * 3 / 10, to = static_cast<size_t>(kRate) * 2 * 6 / 10;
        // The second argument of erase is a length and not an end. A section of 1.0 s comes out
        // 0.7 s long.
        c.samples.erase(from, to - from);
        return c;
    };
    Document cutDoc = saved();
    cutDoc.sections[1] = cutSection(cutDoc.sections[1]);
    // The undo's clean run leaves the document as it was saved; the cut alone leaves a recovered
    // copy of the cut document for the next start to find.
    Outcome c = before();
    c.finished = true;
    // Counted from 1, call 2 reads the cassette, 8 syncs the new journal, 9 renames it into place
    // and 12 removes the last file. A fault at 2, 4 or 8 thus comes before the rename and may
    // leave the cut standing; the row at 12 expects the undo complete.
    c.kinds = {"open", "read", "statfs", "open", "alloc", "open", "write", "sync", "rename", "sync", "write", "remove"};
    c.opFiles = {"~$mvkiv.cas", "~$mvkiv.cas", "work", "~$mvkiv.cas", "~$mvkiv.cas", "~$mvkiv.cjn.tmp~1",
                 "~$mvkiv.cjn.tmp~1", "~$mvkiv.cjn.tmp~1", "~$mvkiv.cjn.tmp~1", "work", "~$mvkiv.cas", "~$mvkiv.unp"};
    // The other state a run may end in: the saved document untouched and the cut one in a
    // recovered copy, announced by the next start.
    Outcome partway = before();
    partway.finished = true;
    partway.docs[kRecovered] = cutDoc;
    partway.listed["docs/" + kRecovered] = "0644";
    partway.checkBoxes = {"Quorvel - Recovered Lecture file | The recovered Lecture file is saved as: /r/docs/" + kRecovered};
    // Puts a run into the state after the first step but leaves its session boxes alone, so that
    // each row decides whether the failure was told.
    const auto leftCut = [&](Outcome &o) {
        o.docs[kRecovered] = cutDoc;
        o.listed["docs/" + kRecovered] = "0644";
        o.checkBoxes = partway.checkBoxes;
    };
    const std::string told = "Quorvel - Audio Editor | The working file /r/work/~$mvkiv.cas could not be read: Input/output error.";
    const Row rows[] = {
        // Honest outcomes.
        {"the undo done", "undo", "eio", 12, [](Outcome &) {}, false},
        {"the undo failed and told, the document cut as the user saw it", "undo", "eio", 2,
         [&](Outcome &o) { leftCut(o), o.boxes = {told}; }, false},
        {"the undo killed before it changed anything", "undo", "kill", 4, leftCut, false},
        {"a power cut in the undo, the cut kept", "undo", "power", 8, leftCut, false},

        // Planted faults.
        {"the undo failed silently, the document left cut", "undo", "eio", 2, leftCut, true},
        {"the undo failed with a box of another reason", "undo", "eio", 2,
         [&](Outcome &o) { leftCut(o), o.boxes = {"Quorvel - Audio Editor | The working file /r/work/~$mvkiv.cas could not be read."}; },
         true},
        {"section 2 partly undone", "undo", "kill", 8,
         [&](Outcome &o) {
             // Gives back 0.1 s of the 0.3 s cut out: the section is then 0.8 s long, matching
             // neither the cut state (0.7 s) nor the undone one (1.0 s).
             leftCut(o);
             Section &s = o.docs[kRecovered].sections[1];
             const Section whole = saved().sections[1];
             const size_t at = static_cast<size_t>(kRate) * 2 * 3 / 10, back = static_cast<size_t>(kRate) * 2 / 10;
             s.samples.insert(at, whole.samples.substr(at, back));
         },
         true},
        {"the directory undone over audio still cut", "undo", "power", 8,
         [&](Outcome &o) {
             // Models section boundaries put back over audio that did not move. Section 2 is again
             // 1.0 s long, but its last 0.3 s are the start of section 3, which in turn is filled
             // up with zeros at its end. Both lengths are right and both contents are wrong.
             leftCut(o);
             std::vector<Section> &sec = o.docs[kRecovered].sections;
             const size_t gap = static_cast<size_t>(kRate) * 2 * 3 / 10;
             const std::string third = sec[2].samples;
             sec[1].samples += third.substr(0, gap);
             sec[2].samples = third.substr(gap) + std::string(gap, '\0');
         },
         true},
        {"the cut kept and section 3 lost", "undo", "kill", 8,
         [&](Outcome &o) { leftCut(o), o.docs[kRecovered].sections.pop_back(); }, true},
        {"the saved document itself left cut", "undo", "kill", 8, [&](Outcome &o) { o.docs["Lecture.kiv"] = cutDoc; }, true},
    };
    for (const Row &row : rows) {
        Outcome run = c;
        run.at = row.at;
        run.injected = true;
        row.plant(run);
        // The same before, clean and partway states serve every row; what changes is the run.
        const std::vector<std::string> faults = Judge(row.path, row.mode, before(), c, run, &partway);
        std::string said;
        for (const std::string &f : faults)
            said += "\n  " + f;
        EXPECT_EQ(!faults.empty(), row.noticed) << row.what << said;
    }
    // Without the state partway the judge knows only before and after: the cut document is damage.
    Outcome run = c;
    // Same call, mode and state as the honest row of the killed undo above, so the verdict can
    // differ only because partway is not given.
    run.at = 4;
    run.injected = true;
    leftCut(run);
    EXPECT_FALSE(Judge("undo", "kill", before(), c, run).empty());
}

// A save ends when its folder's sync has made the new name durable: a power cut between the rename
// and that sync may bring the old document back (its work recovered), one after it may not. The
// session reports the folder as it was opened, with or without a slash at its end.
TEST(FaultJudge, ASaveEndsAtItsFolderSyncHoweverTheFolderIsNamed)
{
    for (const std::string folder : {"/r/docs", "/r/docs/"}) {
        TempDir dir;
        const std::filesystem::path root(dir.path());
        std::filesystem::create_directories(root / "out");
        fixture::write((root / "out" / "progress").string(), "armed\ndone\nharness-kill\n");
        // With the folder's own open, the calls are numbered 4 for the rename, 5 for opening the
        // folder, 6 for its sync and 7 for removing the journal.
        fixture::write((root / "out" / "session.txt").string(),
                       "injected 0\nop open /r/docs/~$Lecture.kiv.tmp\nop write /r/docs/~$Lecture.kiv.tmp\n"
                       "op sync /r/docs/~$Lecture.kiv.tmp\nop rename /r/docs/~$Lecture.kiv.tmp\nop open " +
                           folder + "\nop sync " + folder + "\nop remove /r/work/~$mvkiv.jnl\n");
        Outcome c = clean("save");
        // clean("save") comes with seven calls of its own. Left in place, they could satisfy the
        // count below even if nothing had been read from the file.
        c.kinds.clear();
        c.opFiles.clear();
        ReadSession(root, "count", 0, true, "", c);
        ASSERT_EQ(c.kinds.size(), 7u);
        // A cut at 5 or 6 strikes before the folder's sync has completed, so the old document with
        // its work recovered is accepted; at 7 the new name is durable and the same state is a
        // loss.
        for (const long at : {5L, 6L, 7L}) {
            Outcome run = c;
            run.at = at;
            run.injected = true;
            saveFailedAndTold(run, "");
            run.boxes.clear();
            const std::vector<std::string> faults = Judge("save", "power", before("save"), c, run);
            EXPECT_EQ(faults.empty(), at < 7) << folder << ": a power cut at call " << at
                                              << (faults.empty() ? std::string() : ": " + faults.front());
        }
    }
}

// How the session ended, read from what it left: only the harness's own kill is no crash.
TEST(FaultJudge, ASessionEndsOnlyByTheHarnessKill)
{
    // progress is what the session wrote, killed whether a signal ended it, and ok the expected
    // sessionOk. The rows show that neither the signal nor the harness-kill line is enough alone.
    struct Case {
        const char *progress;
        bool killed;
        bool ok;
    } cases[] = {
        {"armed\ndone\nharness-kill\n", true, true},
        {"armed\nrecorded 200\npower-cut\nharness-kill\n", true, true},
        {"armed\n", true, false},                     // a SIGSEGV or an ASan report ends it by a signal too
        {"armed\ndone\n", false, false},               // it exited by itself
        {"harness-kill\n", true, false},               // it never armed
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::filesystem::path root(dir.path());
        std::filesystem::create_directories(root / "out");
        fixture::write((root / "out" / "progress").string(), c.progress);
        fixture::write((root / "out" / "session.txt").string(), "injected 1\n");
        Outcome o;
        // Every case gets the same sanitizer text as its log, even those expected to be in order,
        // so the verdict has to come from the progress lines and the signal.
        ReadSession(root, "eio", 3, c.killed, "AddressSanitizer: SEGV on unknown address", o);
        EXPECT_EQ(o.sessionOk, c.ok) << c.progress;
    }
}

// A document is read as the program opens it: section n is the entry numbered n; a deleted entry
// (its audio still in the file until a pack) is no section, and a number no entry carries is a
// section without audio, which the judge then finds missing.
TEST(FaultJudge, ReadsTheSectionsAsTheProgramOpensThem)
{
    // Derives the audio from the title, so the checks below can tell when a section got the audio
    // of another entry.
    const auto entry = [](int32_t number, const std::string &title) {
        fixture::ReadSection s;
        s.number = number;
        s.title = title;
        s.samples = "audio of " + title;
        return s;
    };
    // The number the rows give a deleted entry. Held in 32 bits it is 65535 and not -1.
    const int32_t deleted = 0xFFFF;
    struct Case {
        const char *what;
        std::vector<fixture::ReadSection> entries;
        int count;
        std::vector<std::string> titles;
    } cases[] = {
        {"in order", {entry(1, "A"), entry(2, "B"), entry(3, "C")}, 3, {"A", "B", "C"}},
        {"the first deleted", {entry(deleted, "A"), entry(1, "B"), entry(2, "C")}, 2, {"B", "C"}},
        {"the middle deleted", {entry(1, "A"), entry(deleted, "B"), entry(2, "C")}, 2, {"A", "C"}},
        {"by number, not by place", {entry(2, "B"), entry(1, "A")}, 2, {"A", "B"}},
        {"a number no entry carries", {entry(1, "A"), entry(3, "C")}, 3, {"A", "", "C"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> titles, samples, audio;
        // The count is passed apart from the entries, because a deleted entry makes it smaller
        // than their number and a missing one may make it larger: entries 1 and 3 with a count of
        // 3 give an empty section 2.
        for (const fixture::ReadSection &s : fixture::openedSections(c.entries, c.count)) {
            titles.push_back(s.title);
            samples.push_back(s.samples);
        }
        // An empty expected title stands for a number no entry carries, so its audio must be empty
        // too.
        for (const std::string &t : c.titles)
            audio.push_back(t.empty() ? "" : "audio of " + t);
        EXPECT_EQ(titles, c.titles) << c.what;
        EXPECT_EQ(samples, audio) << c.what;
    }
}

// The session writes each box to R/out/progress as the armed path shows it: a kill after the box
// keeps it, and a file it names is told; without the box (a kill before it) the file is left
// unexplained.
TEST(FaultJudge, ABoxShownBeforeAKillTellsWhatItNames)
{
    const std::string exported = "docs/Section_1.ogg";
    // Written the way the session logs a box: the empty caption leaves two spaces before the bar,
    // and the line breaks are escaped as %0D%0A so that the box stays on one line of the progress
    // file.
    const std::string box = "box  | Lecture file exported to:%0D%0A%09/r/" + exported + "%0D%0A";
    struct Case {
        const char *what;
        std::string progress;
        bool noticed;
    } cases[] = {
        {"the box, then the kill", "armed\n" + box + "\nharness-kill\n", false},
        {"the kill before the box", "armed\nharness-kill\n", true},
        {"a box before the path armed", box + "\narmed\nharness-kill\n", true},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::filesystem::path root(dir.path());
        std::filesystem::create_directories(root / "out");
        fixture::write((root / "out" / "progress").string(), c.progress);
        fixture::write((root / "out" / "session.txt").string(), "injected 0\n");
        // Begins with a clean pack, so the exported file and how it was told are all that can set
        // the cases apart from it.
        Outcome run = clean("pack");
        ReadSession(root, "kill", 5, true, "", run);
        Document kept;
        kept.readable = true;
        kept.kind = "kept";
        // The exported file holds one section of the saved document, as its name suggests, and is
        // entered in both kept and listed below.
        kept.sections = {saved().sections[0]};
        run.kept[exported] = kept;
        run.listed[exported] = "0644";
        // The three runs end with the same files; what decides is whether the box came after
        // "armed" in the progress file.
        const std::vector<std::string> faults = Judge("pack", "kill", before("pack"), clean("pack"), run);
        EXPECT_EQ(!faults.empty(), c.noticed) << c.what << (faults.empty() ? std::string() : ": " + faults.front());
    }
}

} // namespace
