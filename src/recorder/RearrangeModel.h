#pragma once
// The list of the rearrange dialog: one item per new section in the new order. Items move up and
// down as selected blocks, are dropped, or are merged into one; nothing touches the document
// until the list is saved (RearrangeSave).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "recorder/SectionDirectory.h"
#include "recorder/SectionEditing.h"

struct TRearrangeItem {
    std::string Title;  // the raw title text (colour codes included)
    // PCM: the byte ranges in the working cassette, in play order. Ogg: the section numbers.
    std::vector<std::pair<uint32_t, uint32_t>> Ranges;
    std::vector<int32_t> Numbers;
    bool Merged = false;
    std::string Line;   // the list line; it keeps its text (and number) when it moves
    int64_t Bytes = 0;  // PCM: bytes of all ranges
    double Seconds = 0; // Ogg: decoded seconds of all its section files
};

class RearrangeModel {
public:
    enum TResult { rrDone, rrNoSelection, rrNeedTwo, rrAlreadyMerged };

    // The live sections of a PCM directory; ranges outside audioEnd count as empty.
    static RearrangeModel FromPcmDirectory(const SectionDirectory &directory, int32_t oneSecondBytes,
                                           int64_t audioEnd);

    // The live sections of a compressed document (SectionFiles::SectionList): one section
    // number per item, the length the decoded one.
    static RearrangeModel FromOggList(const std::vector<SectionEditing::TSectionListItem> &sections);

    std::vector<TRearrangeItem> Items;
    bool Ogg = false;

    // selected has one flag per item and moves with the items.
    TResult MoveUp(std::vector<bool> &selected);
    TResult MoveDown(std::vector<bool> &selected);
    TResult Delete(std::vector<bool> &selected);
    // The refusal a merge of this selection meets, rrDone when it may go ahead. The count is
    // checked before the user confirms, the merged lines after (as the dialog asks).
    TResult CheckMergeCount(const std::vector<bool> &selected) const;
    TResult CheckMergeParts(const std::vector<bool> &selected) const;
    // Merges the selected items into the first of them, named name ("Merged Section" when empty),
    // with a new title of the date and time given as a day number. Returns rrDone or the refusal.
    TResult Merge(std::vector<bool> &selected, const std::string &name, const std::string &colour1,
                  const std::string &colour2, double now);

    int32_t OneSecondBytes = 0;
};

inline constexpr const char *MergedSectionName = "Merged Section";
