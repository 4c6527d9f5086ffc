#include "recorder/SectionFiles.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "platform/OwnFiles.h"
#include "recorder/DocumentIO.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace SectionFiles {

bool RemoveSectionFile(const std::string &folder, int n, int count)
{
    DeleteFile(WorkingFiles::SectionFile(folder, n));
    for (int i = n; i < count; ++i)
        if (!RenameFile(WorkingFiles::SectionFile(folder, i + 1), WorkingFiles::SectionFile(folder, i)))
            return false;
    return true;
}

bool ReadFooter(const std::string &footer, SectionDirectory &directory, std::string *why)
{
    errno = 0;
    try {
        std::vector<uint8_t> bytes;
        TFileStream in(footer, fmOpenRead | fmShareDenyNone);
        bytes.resize(static_cast<size_t>(in.GetSize()));
        in.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        auto parsed = SectionDirectory::ParseFooter(bytes.data(), bytes.size());
        if (!parsed) {
            if (why)
                *why = WorkingFiles::NoDirectoryText(footer);
            return false;
        }
        directory = std::move(*parsed);
        return true;
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::ReadFailureText(footer, e);
        return false;
    }
}

bool WriteFooter(const std::string &footer, const SectionDirectory &directory, std::string *why)
{
    const std::string compact = OwnFiles::FreeName(ExtractFilePath(footer) + CompactName);
    try {
        const std::string out = directory.Bytes();
        {
            TFileStream target(compact, fmCreate);
            DocumentIO::WriteChecked(target, out.data(), static_cast<int64_t>(out.size()));
            target.Flush();
        }
        if (RenameFile(compact, footer))
            return true;
        if (why)
            *why = "The working file " + compact + " could not be renamed to " + footer + "." + SystemSaysText(errno);
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::WriteFailureText(compact, e);
    }
    DeleteFile(compact);
    return false;
}

bool CompactFooter(const std::string &footer)
{
    SectionDirectory directory;
    if (!ReadFooter(footer, directory))
        return false;
    std::vector<TSectionEntry> live;
    for (const auto &entry : directory.Entries)
        if (IsLiveSection(entry.Number))
            live.push_back(entry);
    directory.Entries = std::move(live);
    return WriteFooter(footer, directory);
}

SectionEditing::TDeleteResult DeleteSection(const std::string &folder, int32_t number, int count, std::string *error)
{
    const auto say = [&](const std::string &text) {
        if (error)
            *error = text;
        return SectionEditing::TDeleteResult{};
    };
    const std::string footer = WorkingFiles::Footer(folder);
    SectionDirectory directory;
    std::string why;
    if (!ReadFooter(footer, directory, &why))
        return say(why.empty() ? "The footer file cannot be read." : why);
    auto result = SectionEditing::DeleteSection(directory, number, count);
    if (!result.Deleted)
        return result;
    // The section's file steps aside (under a free name, which the clean-up of a folder taken
    // later knows), and each later file takes the number below its own, before the footer says
    // so. A rename that fails puts back those already made: files and titles stay together.
    const std::string file = WorkingFiles::SectionFile(folder, number);
    const std::string aside = OwnFiles::NewFreeName(file);
    if (aside == file || !RenameFile(file, aside))
        return say("The file of section " + std::to_string(number) + " (" + file + ") cannot be renamed: " +
                   std::strerror(errno) + ".");
    int renumbered = number; // the files up to this number hold the later sections' audio
    const auto putBack = [&] {
        for (int i = renumbered - 1; i >= number; --i)
            RenameFile(WorkingFiles::SectionFile(folder, i), WorkingFiles::SectionFile(folder, i + 1));
        RenameFile(aside, file);
    };
    for (; renumbered < count; ++renumbered) {
        if (!RenameFile(WorkingFiles::SectionFile(folder, renumbered + 1), WorkingFiles::SectionFile(folder, renumbered))) {
            const std::string reason = std::strerror(errno);
            putBack();
            return say("The file of section " + std::to_string(renumbered + 1) + " (" +
                       WorkingFiles::SectionFile(folder, renumbered + 1) + ") cannot be renamed: " + reason + ".");
        }
    }
    if (std::string failure; !WriteFooter(footer, directory, &failure)) {
        putBack();
        return say("The footer file cannot be written." + (failure.empty() ? std::string() : "\r\n" + failure));
    }
    DeleteFile(aside);
    CompactFooter(footer);
    return result;
}

bool SetSectionName(const std::string &footer, int32_t n, const std::string &colour1, const std::string &name,
                    std::string *storedName, std::string *titleText, std::string *why)
{
    SectionDirectory directory;
    if (!ReadFooter(footer, directory, why) || !SectionEditing::SetSectionName(directory, n, colour1, name, storedName))
        return false;
    if (titleText)
        *titleText = TitleText(directory.Entries[static_cast<size_t>(directory.IndexOfNumber(n))].Title);
    return WriteFooter(footer, directory);
}

double SectionSeconds(const std::string &folder, int n)
{
    const std::string file = WorkingFiles::SectionFile(folder, n);
    if (!FileExists(file))
        return 0;
    try {
        TMvOggVorbis reader;
        if (!reader.PrepareDecode(file))
            return 0;
        const long double seconds = reader.TotalInSeconds();
        reader.FinishDecode();
        return seconds > 0 ? static_cast<double>(seconds) : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

std::vector<SectionEditing::TSectionListItem> SectionList(const std::string &folder, const SectionDirectory &directory)
{
    std::vector<SectionEditing::TSectionListItem> items;
    for (const auto &entry : directory.Entries) {
        if (!IsLiveSection(entry.Number))
            continue;
        SectionEditing::TSectionListItem item;
        item.Number = entry.Number;
        item.TitleText = TitleText(entry.Title);
        item.Name = SectionNameOf(item.TitleText);
        item.Start = entry.Start;
        item.End = entry.End;
        item.ExactSeconds = SectionSeconds(folder, entry.Number);
        item.Seconds = static_cast<int64_t>(item.ExactSeconds);
        item.Line = SectionEditing::SectionLine(static_cast<int>(items.size()) + 1, item.TitleText, item.Seconds);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace SectionFiles
