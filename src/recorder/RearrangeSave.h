#pragma once
// Saving a rearranged PCM document: the working cassette is rebuilt section by section in the
// new order beside the old one ("~$mvrearr.cas" in the working folder) and replaces it by a
// rename only when it is complete and on the disk, so a failure at any point leaves the old
// cassette as it was.
#include <string>
#include <vector>

#include "recorder/RearrangeModel.h"

class IProgress;

namespace RearrangeSave {

inline constexpr const char *RebuildName = "~$mvrearr.cas";

enum TOutcome {
    roSaved,      // the cassette now holds the new order
    roLowSpace,   // the working folder's disk has less free space than the cassette's size
    roWriteError, // writing failed; the old cassette is unchanged
    roNoDirectory // the cassette has no directory, or it could not be read (failure says which); nothing was done
};

// folder: the working folder, ending in "/". Ranges are checked against the audio of the
// cassette; a part beyond it is left out. Progress: "Generating file...", in bytes. On
// roWriteError and roNoDirectory, failure (when given) receives the file and what failed, with
// the system's reason when there is one; on roLowSpace, the folder, the free space and the need.
TOutcome SavePcm(const std::string &folder, const std::vector<TRearrangeItem> &items, IProgress *progress,
                 std::string *failure = nullptr);

// Saving a rearranged compressed document in folder (its section files "~$mvkiv_<n>.cas" and
// footer "~$mvkiv.xf"): merged sections are joined into new files and the new footer written
// beside the old set ("~$mvrearr_<i>.mrg", "~$mvrearr.ftr"); only then are the old section files
// parked under "~$mvkiv_<n>.mrg" and moved (renamed) to their new numbers. A failure while
// building removes what was built; a failed rename undoes the renames before it; either way the
// document stays as it was. Progress: "Generating file...", in bytes of the joined files.
// failure as for SavePcm.
TOutcome SaveOgg(const std::string &folder, const std::vector<TRearrangeItem> &items, IProgress *progress,
                 std::string *failure = nullptr);

// folder + "~$mvkiv_" + n + ".mrg": section file n parked during the swap.
std::string MergeFileName(const std::string &folder, int n);

// True when the disk of the folder has room for a copy of the audio (free space that cannot be
// told counts as enough).
bool EnoughSpace(const std::string &folder, int64_t audioSize);
// Empty when it has, else why not: the folder, what is free there and what the copy needs.
std::string NoSpaceReason(const std::string &folder, int64_t audioSize);

// The "Low Disk Space" notice: its caption, its lines joined by line breaks, and its buttons.
inline constexpr const char *LowSpaceCaption = "Low Disk Space";
std::string LowSpaceText();
inline constexpr const char *LowSpaceCustomButton = "Custom Temp Folder";
inline constexpr const char *LowSpaceBackButton = "Back To Rearrange";
inline constexpr int LowSpaceCustomResult = 4;
inline constexpr int LowSpaceBackResult = 2;

// "File " + path + " rearranged!"
std::string SavedMessage(const std::string &documentPath);
inline constexpr const char *WriteErrorMessage = "Disk Write Error!";
// WriteErrorMessage followed on a new line by failure, the file and the reason, when known.
std::string WriteErrorText(const std::string &failure);

} // namespace RearrangeSave
