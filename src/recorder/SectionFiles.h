#pragma once
// The per-section files of a compressed document after a section is deleted: the section's own
// file goes and the later ones take the number below theirs, and the footer file is compacted
// to its live entries. Only files are moved here; no audio is decoded.
#include <string>

namespace SectionFiles {

inline constexpr const char *CompactName = "~$mvftr.xf";

// Deletes the file of section n (folder ends in "/") and renames the file of each later section
// i + 1 to that of i, up to count (the section count before the delete). False when a rename
// failed; the files up to that point are renumbered.
bool RemoveSectionFile(const std::string &folder, int n, int count);

// Rewrites the footer file with its marker, its format word and only its live entries (numbers
// 1..0xFFFE), through "~$mvftr.xf" beside it, which replaces it by a rename once complete. A
// torn last entry is dropped. False (the footer unchanged) when it has no marker or a write fails.
bool CompactFooter(const std::string &footer);

} // namespace SectionFiles
