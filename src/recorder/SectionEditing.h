#pragma once
// Editing the sections of a directory in memory: the name inside a section's title, deleting a
// section (mark and renumber), and the lines the section lists show. Files are not touched here;
// PcmCassette writes the result.
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/SectionDirectory.h"

namespace SectionEditing {

// A name as it is stored: "|" and "%" (the title's separators) and control characters (a CR
// would end the title early) become blanks.
std::string CleanSectionName(const std::string &name);

// The title text with name as its name field: an existing name field (a title with exactly three
// "%") is replaced, the cleaned name is cut so that the text stays within 127 bytes. storedName
// receives the name as stored (cleaned and cut).
std::string NamedTitleText(const std::string &titleText, const std::string &colour1, const std::string &name,
                           std::string *storedName = nullptr);

// Gives the live entry with that number the name. False when there is no such entry.
bool SetSectionName(SectionDirectory &directory, int32_t number, const std::string &colour1,
                    const std::string &name, std::string *storedName = nullptr);

struct TDeleteResult {
    bool Deleted = false;  // false: no live entry with that number
    int NewCount = 0;      // sections left
    int NextNumber = 0;    // the section to make current (0 when none is left)
};
// Marks the section deleted (DELETED_SECTION) and gives each later live section the number below
// its own. count is the document's section count before the delete.
TDeleteResult DeleteSection(SectionDirectory &directory, int32_t number, int count);

// "mm:ss" with at least two digits each; minutes are not limited.
std::string DurationText(int64_t seconds);
// The title as a list shows it: the first colour code dropped, every later "|" with its colour
// code and "%" one blank ("05.03.2007 09:04:02 Name").
std::string TitleLineText(const std::string &titleText);
// "n) <title line text> (mm:ss)"
std::string SectionLine(int index, const std::string &titleText, int64_t seconds);

// One live section of a directory as the lists show it.
struct TSectionListItem {
    int32_t Number = 0;
    std::string TitleText;  // raw, colour codes included
    std::string Name;       // the stored name, empty for an unnamed section
    uint32_t Start = 0, End = 0;
    int64_t Seconds = 0;
    double ExactSeconds = 0; // compressed sections: the decoded length
    std::string Line;
};
// The live entries in directory order. PCM lengths are (End - Start) / oneSecondBytes; a range
// that does not lie within the audio (audioEnd) counts as empty.
std::vector<TSectionListItem> PcmSectionList(const SectionDirectory &directory, int32_t oneSecondBytes,
                                             int64_t audioEnd);

} // namespace SectionEditing
