// Saving a rearranged compressed document: the new set of section files is built beside the old
// one and swapped in by renames, each of which is undone when a later one fails.
#include "recorder/RearrangeSave.h"

#include <cerrno>
#include <map>
#include <set>
#include <utility>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "platform/OwnFiles.h"
#include "platform/UserInterface.h"
#include "recorder/DocumentIO.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

namespace RearrangeSave {

namespace {

constexpr const char *NewFooterName = "~$mvrearr.ftr";

// Free names (OwnFiles::FreeName): something planted under a name in a shared folder neither
// takes a file of ours nor stops the save.
std::string joinedFileName(const std::string &folder, size_t i)
{
    return OwnFiles::FreeName(folder + "~$mvrearr_" + std::to_string(i) + ".mrg");
}

// Renames that can be taken back in reverse order.
class RenameLog {
public:
    // failure receives the names and the system's reason when the rename fails.
    bool Move(const std::string &from, const std::string &to, std::string *failure)
    {
        if (!RenameFile(from, to)) {
            if (failure)
                *failure = "The file " + from + " could not be renamed to " + to + "." + SystemSaysText(errno);
            return false;
        }
        FDone.emplace_back(from, to);
        return true;
    }
    void Undo()
    {
        for (auto it = FDone.rbegin(); it != FDone.rend(); ++it)
            RenameFile(it->second, it->first);
        FDone.clear();
    }

private:
    std::vector<std::pair<std::string, std::string>> FDone;
};

// Joins the section files of numbers into target with the Ogg component; false when a part is
// missing or the join fails (target is then removed; failure receives the component's message).
bool joinSections(const std::string &folder, const std::vector<int32_t> &numbers, const std::string &target,
                  IProgress *progress, int64_t done, std::string *failure)
{
    TStringList list;
    for (int32_t n : numbers)
        list.Add(WorkingFiles::SectionFile(folder, n));
    TMvOggVorbis ogg;
    if (progress)
        ogg.OnProgress = [progress, done](void *, int64_t size) { progress->SetPosition(done + size); };
    ogg.OnErrorMsg = [failure](void *, const std::string &message) {
        if (failure)
            *failure = message;
    };
    bool ok = false;
    try {
        ok = ogg.Merge(list, target);
    } catch (const std::exception &e) {
        if (failure)
            *failure = e.what();
        ok = false;
    }
    if (!ok)
        DeleteFile(target);
    return ok;
}

} // namespace

std::string MergeFileName(const std::string &folder, int n) { return folder + "~$mvkiv_" + std::to_string(n) + ".mrg"; }

TOutcome SaveOgg(const std::string &folder, const std::vector<TRearrangeItem> &items, IProgress *progress,
                 std::string *failure)
{
    const std::string footer = WorkingFiles::Footer(folder);
    SectionDirectory old;
    if (!SectionFiles::ReadFooter(footer, old))
        return roNoDirectory;
    std::set<int32_t> oldNumbers;
    std::map<int32_t, std::string> parked;
    int64_t audioSize = FileSizeOf(footer);
    for (const auto &entry : old.Entries)
        if (IsLiveSection(entry.Number) && oldNumbers.insert(entry.Number).second) {
            parked[entry.Number] = OwnFiles::FreeName(MergeFileName(folder, entry.Number));
            audioSize += std::max<int64_t>(FileSizeOf(WorkingFiles::SectionFile(folder, entry.Number)), 0);
        }
    if (std::string why = NoSpaceReason(folder, audioSize); !why.empty()) {
        if (failure)
            *failure = std::move(why);
        return roLowSpace;
    }

    // What becomes section i: a parked old file, a joined file, or nothing (no audio).
    std::vector<std::string> sources(items.size());
    std::vector<std::string> built;
    int64_t joinBytes = 0;
    for (const auto &item : items)
        if (item.Numbers.size() > 1)
            for (int32_t n : item.Numbers)
                joinBytes += std::max<int64_t>(FileSizeOf(WorkingFiles::SectionFile(folder, n)), 0);
    if (progress)
        progress->Begin("Generating file...", joinBytes);
    auto fail = [&] {
        for (const auto &file : built)
            DeleteFile(file);
        if (progress)
            progress->End();
        return roWriteError;
    };

    SectionDirectory directory;
    directory.FormatWord = old.FormatWord;
    std::set<int32_t> used;
    int64_t done = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const TRearrangeItem &item = items[i];
        std::vector<int32_t> parts;
        for (int32_t n : item.Numbers)
            // A number the document does not have, or one already given to another section,
            // carries no audio here.
            if (oldNumbers.count(n) && used.insert(n).second && FileExists(WorkingFiles::SectionFile(folder, n)))
                parts.push_back(n);
        int64_t size = 0;
        if (parts.size() == 1) {
            sources[i] = parked[parts[0]];
            size = FileSizeOf(WorkingFiles::SectionFile(folder, parts[0]));
        } else if (parts.size() > 1) {
            const std::string joined = joinedFileName(folder, i + 1);
            built.push_back(joined);
            if (!joinSections(folder, parts, joined, progress, done, failure))
                return fail();
            for (int32_t n : parts)
                done += std::max<int64_t>(FileSizeOf(WorkingFiles::SectionFile(folder, n)), 0);
            sources[i] = joined;
            size = FileSizeOf(joined);
        }
        if (size < 0 || size > UINT32_MAX)
            return fail();
        TSectionEntry entry;
        entry.Number = static_cast<int32_t>(i + 1);
        entry.Start = 0;
        entry.End = static_cast<uint32_t>(size);
        const std::string title = MakeSectionTitle(item.Title);
        std::copy(title.begin(), title.end(), entry.Title);
        directory.Entries.push_back(entry);
    }
    const std::string newFooter = OwnFiles::FreeName(folder + NewFooterName);
    built.push_back(newFooter);
    try {
        const std::string bytes = directory.Bytes();
        TFileStream target(newFooter, fmCreate);
        DocumentIO::WriteChecked(target, bytes.data(), static_cast<int64_t>(bytes.size()));
        target.Flush();
    } catch (const std::exception &e) {
        if (failure)
            *failure = e.what();
        return fail();
    }

    // The swap: park every old section file, move each source to its new number, then the footer.
    RenameLog log;
    bool ok = true;
    for (int32_t n : oldNumbers) {
        const std::string file = WorkingFiles::SectionFile(folder, n);
        if (!FileExists(file))
            continue;
        DeleteFile(parked[n]);
        if (!log.Move(file, parked[n], failure)) {
            ok = false;
            break;
        }
    }
    for (size_t i = 0; ok && i < sources.size(); ++i) {
        const std::string target = WorkingFiles::SectionFile(folder, static_cast<int>(i + 1));
        if (sources[i].empty()) {
            // No audio. Every file of the document is parked by now, so a file still under this
            // number is a stray one that would be taken for the section's audio.
            DeleteFile(target);
            continue;
        }
        if (!log.Move(sources[i], target, failure))
            ok = false;
    }
    if (ok && !log.Move(newFooter, footer, failure))
        ok = false;
    if (!ok) {
        log.Undo();
        return fail();
    }
    // The old files no section took: dropped sections and the parts of joined ones.
    for (int32_t n : oldNumbers)
        DeleteFile(parked[n]);
    for (const auto &file : built)
        DeleteFile(file);
    if (progress) {
        progress->SetPosition(joinBytes);
        progress->End();
    }
    return roSaved;
}

} // namespace RearrangeSave
