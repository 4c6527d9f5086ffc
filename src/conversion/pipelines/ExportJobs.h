#pragma once
// The files of an audio export and the texts that name them: one file per section numbered after
// the chosen name, the completion list, the overwrite question and the title a section carries.
#include <cstdint>
#include <string>
#include <vector>

enum class TExportType { WAV, MP3, OGG };
// MSG: the current section; CST: all sections in one file; ALL: one file per section.
enum class TExportScope { MSG, CST, ALL };

namespace ExportJobs {

// The output files: the target for MSG and CST; for ALL one per section n = 1 .. sectionCount,
// the target's name before its extension + n with at least three digits + the extension.
std::vector<std::string> FileNames(const std::string &target, TExportScope scope, int32_t sectionCount);

// The name a file is written under until it is complete: hidden, beside the target.
std::string PartName(const std::string &target);
// text with every mention of part, the name a file is written under, changed to target: the user
// knows the file only by the name chosen.
std::string NamingTarget(std::string text, const std::string &part, const std::string &target);

// "Export Done! Files:" with the text file (when one was written) and the files, without their
// folders, one a line; more than 23 files show the first 22, "...", and the last.
std::string CompletionList(const std::string &textFile, const std::vector<std::string> &files);

// The question before existing files are replaced, naming their full paths likewise.
std::string OverwriteQuestion(const std::vector<std::string> &existing);

// Export titles are UTF-8, as Vorbis comments and ID3v2 text are.
// The document's name without folder and extension: the title of a whole-document export.
std::string DocumentTitle(const std::string &documentFile);

// The TITLE comment of a section exported to Ogg: the name the user gave it (stored in the title
// code page, given here in UTF-8), else the document's name without
// folder and extension + " - Section #" + number.
std::string SectionTitle(const std::string &titleText, const std::string &documentFile, int32_t number);

// A message of the audio converter as the export shows it: the caption "Quorvel - MAC", followed by
// " #" and the code unless the code is a notice ("100", "184", "185"); a completion notice names the
// text file too when one was written by a single-file export, and reads "Export" for "Conversion".
struct TNotice {
    std::string Caption;
    std::string Text;
};
TNotice ConverterNotice(const std::string &text, const std::string &code, const std::string &textFile, bool everySection);

} // namespace ExportJobs
