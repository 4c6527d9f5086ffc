#pragma once
// The per-section files of a compressed document: deleting a section (its own file goes and the
// later ones take the number below theirs, the footer file is compacted to its live entries),
// naming a section in the footer, and the decoded length of a section file. The footer is always
// rewritten beside itself and swapped in by a rename.
#include <cstdint>
#include <string>

#include "recorder/SectionEditing.h"

class SectionDirectory;

namespace SectionFiles {

inline constexpr const char *CompactName = "~$mvftr.xf";

// Deletes the file of section n (folder ends in "/") and renames the file of each later section
// i + 1 to that of i, up to count (the section count before the delete). False when a rename
// failed; the files up to that point are renumbered.
bool RemoveSectionFile(const std::string &folder, int n, int count);

// Reads the footer file's directory; false when it cannot be read or has no marker (why, when
// given, then names the file and says which).
bool ReadFooter(const std::string &footer, SectionDirectory &directory, std::string *why = nullptr);
// Writes the directory as the footer file, through "~$mvftr.xf" beside it, which replaces it by a
// rename once complete. False (the footer unchanged) when a write fails; why, when given, then
// names the file that failed and the system's reason.
bool WriteFooter(const std::string &footer, const SectionDirectory &directory, std::string *why = nullptr);

// Rewrites the footer file with its marker, its format word and only its live entries (numbers
// 1..0xFFFE). A torn last entry is dropped. False (the footer unchanged) when it has no marker or
// a write fails.
bool CompactFooter(const std::string &footer);

// Deletes section number of a compressed document in folder: the section's file removed and the
// later files renumbered, and the footer without the section's entry, the later ones renumbered,
// compacted to its live entries; one step (WorkingFileMoves) across a failure, a kill and a power
// cut. count is the section count before the delete. Deleted is false when nothing was changed:
// no such section, or a file that could not be renamed or a footer that could not be read or
// written (error then names the file and the reason, and every file is as it was).
SectionEditing::TDeleteResult DeleteSection(const std::string &folder, int32_t number, int count,
                                            std::string *error = nullptr);

// Removes every section file of a compressed document of count sections in folder and leaves the
// footer empty of sections, in the format formatWord: all or none, one step as DeleteSection's.
// False when a file could not go: every file is then as it was, and error (when given) names the
// file and the system's reason.
bool DeleteAllSections(const std::string &folder, int count, uint32_t formatWord, std::string *error = nullptr);

// Stores name as the name of section n in the footer. False when there is no such section or the
// footer could not be read (why, when given, then names the footer and says why) or written.
bool SetSectionName(const std::string &footer, int32_t n, const std::string &colour1, const std::string &name,
                    std::string *storedName = nullptr, std::string *titleText = nullptr, std::string *why = nullptr);

// The decoded length of section file n in seconds; 0 when it is missing or not Ogg Vorbis.
double SectionSeconds(const std::string &folder, int n);

// The live sections of a compressed document in footer order, with their decoded lengths.
std::vector<SectionEditing::TSectionListItem> SectionList(const std::string &folder, const SectionDirectory &directory);

} // namespace SectionFiles
