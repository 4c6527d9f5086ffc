/*
 * Keeps the numbered audio files of a compressed document and the footer file that describes them
 * in step. Footer changes are made on a parsed SectionDirectory, using SectionEditing for names
 * and deletions, and WriteFooter puts the result in place by renaming a finished file. Deletions
 * that touch audio do not write the footer directly: they describe the renames, the old and new
 * footer bytes and the files to remove in a plan, which WorkingFileMoves::Run carries out. Lengths
 * for the section list come from the audio files themselves, not from the ranges in the footer.
 */
#include "recorder/SectionFiles.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "platform/HeldFolder.h"
#include "platform/OwnFiles.h"
#include "recorder/DocumentIO.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFileMoves.h"
#include "recorder/WorkingFiles.h"

namespace SectionFiles {

// Deletes file n and moves the later files down by one. The order must be ascending, so that each
// target name has just been vacated: with n = 2 and count = 4, file 3 becomes 2 and then 4 becomes
// 3. When n equals count there is nothing to move. The footer is not touched here.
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
    // Clears a code left by an earlier call, so that a stale errno is not taken for the reason of
    // a failure below.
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
        // The caller's directory is replaced only here, after a full parse; on failure it keeps
        // its former contents.
        directory = std::move(*parsed);
        return true;
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::ReadFailureText(footer, e);
        return false;
    }
}

// Writes the directory to a free name in the footer's own folder and then renames it over the
// footer. Until the rename succeeds the old footer stays as it was, so a failed write does not
// leave a half-written one under its name.
bool WriteFooter(const std::string &footer, const SectionDirectory &directory, std::string *why)
{
    const std::string compact = OwnFiles::FreeName(ExtractFilePath(footer) + CompactName);
    try {
        const std::string out = directory.Bytes();
        {
            // The inner block closes the stream before the rename, once the data has been flushed.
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
    // Reached after a failed rename as well as after an exception. The message is built first
    // because deleting the file could change errno.
    DeleteFile(compact);
    return false;
}

// Drops entries that are marked deleted or irregular. The live ones keep their order and numbers;
// nothing is renumbered, and the audio files are not looked at.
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

namespace {

// The footer file's bytes as they are; false when it cannot be read (why then says which).
bool footerBytes(const std::string &footer, std::string &bytes, std::string *why)
{
    errno = 0;
    try {
        TFileStream in(footer, fmOpenRead | fmShareDenyNone);
        bytes.resize(static_cast<size_t>(in.GetSize()));
        in.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return true;
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::ReadFailureText(footer, e);
        return false;
    }
}

std::string fileName(const std::string &path) { return ExtractFileName(path); }

} // namespace

SectionEditing::TDeleteResult DeleteSection(const std::string &folder, int32_t number, int count, std::string *error)
{
    // Returns a default result, with Deleted false, even when the directory in memory has already
    // been edited, since nothing of that edit has reached the disk.
    const auto say = [&](const std::string &text) {
        if (error)
            *error = text;
        return SectionEditing::TDeleteResult{};
    };
    const std::string footer = WorkingFiles::Footer(folder);
    SectionDirectory directory;
    std::string why, old;
    // The raw bytes are kept beside the parsed directory because the plan takes the old footer
    // exactly as it lies on disk, while parsing may leave out a torn last entry.
    if (!footerBytes(footer, old, &why))
        return say(why);
    if (!ReadFooter(footer, directory, &why))
        return say(why.empty() ? "The footer file cannot be read." : why);
    auto result = SectionEditing::DeleteSection(directory, number, count);
    // No live entry has this number: the caller gets Deleted false and no error text.
    if (!result.Deleted)
        return result;
    std::vector<TSectionEntry> live;
    for (const auto &entry : directory.Entries)
        if (IsLiveSection(entry.Number))
            live.push_back(entry);
    // Unlike a delete in the directory alone, the marked entry does not stay behind; the new
    // footer holds live entries only.
    directory.Entries = std::move(live);
    // The section's file steps aside and each later file takes the number below its own, through
    // a name of its own, so that a file's name always says which audio it holds; the new footer
    // is the commit, and the deleted audio goes last. One step across a failure, a kill and a
    // power cut: the folder is found with the section or without it, never a mix.
    WorkingFileMoves::TPlan plan;
    plan.OldFooter = old;
    plan.NewFooter = directory.Bytes();
    const auto cannotRename = [&](int n, const std::string &reason) {
        return "The file of section " + std::to_string(n) + " (" + WorkingFiles::SectionFile(folder, n) +
               ") cannot be renamed: " + reason + ".";
    };
    // Every file from the section's on takes part: one that is not there stops the delete before
    // anything changed, so that titles and audio stay together.
    for (int n = number; n <= count; ++n)
        if (!WorkingFiles::IsOwnFile(WorkingFiles::SectionFile(folder, n)))
            return say(cannotRename(n, std::strerror(FileExists(WorkingFiles::SectionFile(folder, n)) ? EPERM : ENOENT)));
    plan.Before.emplace_back(fileName(WorkingFiles::SectionFile(folder, number)), WorkingFiles::DeletedSectionName(number));
    plan.Removed.push_back(WorkingFiles::DeletedSectionName(number));
    // Deleting 2 of 4: file 2 takes its deleted name, file 3 goes through the renumbered name for
    // 2 to become file 2, and file 4 goes through the one for 3 to become file 3. The middle names
    // keep a move from landing on a file that has not moved yet.
    for (int later = number + 1; later <= count; ++later) {
        plan.Before.emplace_back(fileName(WorkingFiles::SectionFile(folder, later)), WorkingFiles::RenumberedSectionName(later - 1));
        plan.After.emplace_back(WorkingFiles::RenumberedSectionName(later - 1), fileName(WorkingFiles::SectionFile(folder, later - 1)));
    }
    std::string failure;
    // Turns a file name from the plan back into a section number for the message. A name that is
    // not a section's regular one, such as a renumbered one, gets the general text.
    const auto renameText = [&](const std::string &from, const std::string &reason) {
        for (int n = number; n <= count; ++n)
            if (fileName(WorkingFiles::SectionFile(folder, n)) == from)
                return cannotRename(n, reason);
        return "The working file " + folder + from + " cannot be renamed: " + reason + ".";
    };
    if (!WorkingFileMoves::Run(folder, plan, &failure, false, renameText))
        return say(failure);
    return result;
}

bool DeleteAllSections(const std::string &folder, int count, uint32_t formatWord, std::string *error)
{
    const auto say = [&](const std::string &text) {
        if (error)
            *error = text;
        return false;
    };
    // The document's own numbers, whatever a listing of the folder finds (one that fails finds
    // none), and any other section file the listing finds.
    std::vector<int> numbers;
    for (int n = 1; n <= count; ++n)
        numbers.push_back(n);
    for (const int n : WorkingFiles::SectionFileNumbers(folder))
        if (n > count)
            numbers.push_back(n);
    const std::string footer = WorkingFiles::Footer(folder);
    std::string old, why;
    // A missing footer is no error here, and old then stays empty; one that exists but cannot be
    // read stops the delete before any file moves.
    if (FileExists(footer) && !footerBytes(footer, old, &why))
        return say(why);
    // Every file steps aside, the empty footer is the commit, then the files go: all or none,
    // across a failure, a kill and a power cut.
    WorkingFileMoves::TPlan plan;
    plan.OldFooter = old;
    // The new footer keeps the format word and has no entries, so it is just the 8-byte header.
    plan.NewFooter = SectionDirectory{formatWord, {}}.Bytes();
    for (const int n : numbers) {
        // A number without a file of its own is passed over, whereas DeleteSection refuses to
        // start in that case. No file is renumbered, so the plan's After list stays empty.
        if (!WorkingFiles::IsOwnFile(WorkingFiles::SectionFile(folder, n)))
            continue;
        plan.Before.emplace_back(fileName(WorkingFiles::SectionFile(folder, n)), WorkingFiles::DeletedSectionName(n));
        plan.Removed.push_back(WorkingFiles::DeletedSectionName(n));
    }
    std::string failure;
    if (!WorkingFileMoves::Run(folder, plan, &failure))
        return say(failure);
    return true;
}

bool SetSectionName(const std::string &footer, int32_t n, const std::string &colour1, const std::string &name,
                    std::string *storedName, std::string *titleText, std::string *why)
{
    SectionDirectory directory;
    // The name is set only if the footer could be read. When no live entry has the number, the
    // result is false and why is left as it was.
    if (!ReadFooter(footer, directory, why) || !SectionEditing::SetSectionName(directory, n, colour1, name, storedName))
        return false;
    // Read back from the entry, so the caller sees the title as stored, after cleaning and
    // cutting. The index is valid because the call above found the same number. This and
    // storedName are filled before the write, so the return value decides whether they reached the
    // file.
    if (titleText)
        *titleText = TitleText(directory.Entries[static_cast<size_t>(directory.IndexOfNumber(n))].Title);
    return WriteFooter(footer, directory);
}

// The decoded length of a section's audio. A missing file, one the decoder does not accept and an
// exception all give 0, so one bad file does not stop a whole list; 0 therefore does not prove
// that the section is empty.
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
        // Opens the section's file in the decoder, so building the list costs one such opening for
        // each live section whose file exists.
        item.ExactSeconds = SectionSeconds(folder, entry.Number);
        // Cut to whole seconds for the line: 125.9 is shown as "02:05", while ExactSeconds keeps
        // the fraction.
        item.Seconds = static_cast<int64_t>(item.ExactSeconds);
        item.Line = SectionEditing::SectionLine(static_cast<int>(items.size()) + 1, item.TitleText, item.Seconds);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace SectionFiles
