/*
 * Builds the file names and message texts of an audio export from the values passed in, keeping no
 * state between calls. An export takes its targets from FileNames, writes under a PartName, and
 * passes error texts through NamingTarget before they are shown. The completion list and the
 * overwrite question share ListLines, so both shorten long lists alike. ConverterNotice rewords
 * the converter's own messages to match.
 */
#include "conversion/pipelines/ExportJobs.h"

#include "base/SysUtils.h"
#include "conversion/TitleCodePage.h"
#include "platform/OwnFiles.h"
#include "recorder/SectionDirectory.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char *LineEnd = "\r\n";
// Lists longer than this show their first ListHead entries, "...", and the last.
constexpr size_t ListLimit = 23;
constexpr size_t ListHead = 22;

// Every name but the last ends in a comma; lastEnd closes the last. With 23 names all are listed;
// with 24, names 1 to 22, the dots and name 24.
std::string ListLines(const std::vector<std::string> &names, const char *lastEnd)
{
    std::string text;
    // Without this return, size() - 1 would wrap around and back() would have no element.
    if (names.empty())
        return text;
    const size_t shown = names.size() > ListLimit ? ListHead : names.size() - 1;
    for (size_t i = 0; i < shown; ++i)
        text += "  " + names[i] + "," + LineEnd;
    if (names.size() > ListLimit)
        text += std::string("  ...") + LineEnd;
    text += "  " + names.back() + lastEnd;
    return text;
}

} // namespace

namespace ExportJobs {

std::vector<std::string> FileNames(const std::string &target, TExportScope scope, int32_t sectionCount)
{
    if (scope != TExportScope::ALL)
        return {target};
    const std::string ext = ExtractFileExt(target);
    const std::string base = target.substr(0, target.size() - ext.size());
    std::vector<std::string> files;
    // Callers find section n at index n - 1, so no number may be skipped here. "talk.wav" with two
    // sections gives "talk001.wav" and "talk002.wav"; section 1000 simply takes four digits.
    for (int32_t n = 1; n <= sectionCount; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", static_cast<int>(n));
        files.push_back(base + number + ext);
    }
    return files;
}

std::string PartName(const std::string &target)
{
    return OwnFiles::FreeName(ExtractFilePath(target) + ".~" + ExtractFileName(target) + ".part");
}

std::string NamingTarget(std::string text, const std::string &part, const std::string &target)
{
    // An empty part would match at every position, and the loop below would not end.
    if (part.empty())
        return text;
    // The search resumes behind the inserted target, so a target that itself contains part is not
    // replaced again.
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += target.size())
        text.replace(at, part.size(), target);
    return text;
}

std::string CompletionList(const std::string &textFile, const std::vector<std::string> &files)
{
    std::vector<std::string> names;
    for (const std::string &file : files)
        names.push_back(ExtractFileName(file));
    std::string text = std::string("Export Done! Files:") + LineEnd;
    if (!textFile.empty())
        text += "  " + ExtractFileName(textFile) + "," + LineEnd;
    return text + ListLines(names, LineEnd) + "created!";
}

std::string OverwriteQuestion(const std::vector<std::string> &existing)
{
    return std::string(existing.size() == 1 ? "Overwrite Existing File:" : "Overwrite Existing Files:") + LineEnd
         + ListLines(existing, "?\r\n");
}

std::string DocumentTitle(const std::string &documentFile)
{
    const std::string name = ExtractFileName(documentFile);
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

std::string SectionTitle(const std::string &titleText, const std::string &documentFile, int32_t number)
{
    std::string name = TitleCodePage::ToUtf8(SectionNameOf(titleText));
    const bool blank = std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; });
    // An unnamed third section of "Algebra.kiv" becomes "Algebra - Section #3".
    if (name.empty() || name == "Untitled" || blank)
        name = DocumentTitle(documentFile) + " - Section #" + std::to_string(number);
    return name;
}

TNotice ConverterNotice(const std::string &text, const std::string &code, const std::string &textFile, bool everySection)
{
    TNotice notice {"Quorvel - MAC", text};
    if (code != "100" && code != "184" && code != "185")
        notice.Caption += " #" + code;
    const std::string done = "Conversion Done! File";
    // Only a text that begins with this phrase is reworded; others, such as a finished
    // CompletionList, pass unchanged.
    if (text.rfind(done, 0) != 0)
        return notice;
    if (!textFile.empty() && !everySection) {
        // "Conversion Done! File <name> created!" (or " imported!"): the name sits between the two.
        std::string name = text.substr(done.size());
        if (!name.empty() && name.front() == ' ')
            name.erase(0, 1);
        for (const char *tail : {" created!", " imported!"}) {
            const std::string end(tail);
            // The tail is cut only at the very end, so a file name containing " created!" stays
            // whole.
            if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) {
                name.erase(name.size() - end.size());
                break;
            }
        }
        notice.Text = done + "s:" + LineEnd + "  " + ExtractFileName(textFile) + "," + LineEnd + "  " + name + LineEnd + "created!";
    }
    // Both forms of the text still begin with "Conversion" here, which this replacement by length
    // relies on.
    notice.Text.replace(0, std::string("Conversion").size(), "Export");
    return notice;
}

} // namespace ExportJobs
