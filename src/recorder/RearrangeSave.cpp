#include "recorder/RearrangeSave.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "recorder/DocumentIO.h"
#include "recorder/PcmCassette.h"
#include "recorder/WorkingFiles.h"

namespace RearrangeSave {

namespace {
constexpr int64_t WritebackStep = 32 << 20;
} // namespace

std::string NoSpaceReason(const std::string &folder, int64_t audioSize)
{
    const int64_t free = Files::FreeSpace(folder);
    return free < 0 || free >= audioSize ? std::string() : NoRoomText(folder, free, audioSize);
}

bool EnoughSpace(const std::string &folder, int64_t audioSize) { return NoSpaceReason(folder, audioSize).empty(); }

std::string LowSpaceText()
{
    static const char *const lines[] = {
        "Rearrange incomplete! ",
        "KIV could not create a temporary file necessary for this operation ",
        "because Windows reported lack of free space in temporary folder. ",
        "You have to clear temporary folder or select another temporary folder ",
        "with more free space for Rearrange option to complete successfully. ",
        " ",
        "If you have another drive with enough free space you can save your ",
        "work now by clicking on Custom Temp Folder option below and",
        "choosing new temporary folder. You will be able to change this ",
        "selection any time later in Options/Settings dialog.",
    };
    std::string text;
    for (const char *line : lines) {
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}

std::string SavedMessage(const std::string &documentPath) { return "File " + documentPath + " rearranged!"; }

std::string WriteErrorText(const std::string &failure)
{
    return failure.empty() ? std::string(WriteErrorMessage) : std::string(WriteErrorMessage) + "\r\n" + failure;
}


TOutcome SavePcm(const std::string &folder, const std::vector<TRearrangeItem> &items, IProgress *progress,
                 std::string *failure)
{
    const std::string cassette = WorkingFiles::Cassette(folder);
    std::string why;
    const auto found = PcmCassette::ReadDirectory(cassette, &why);
    if (!found) {
        if (failure) // the file, and the system's reason when it could not be read
            *failure = why;
        return roNoDirectory;
    }
    const int64_t cassetteSize = FileSizeOf(cassette);
    if (std::string why = NoSpaceReason(folder, cassetteSize); !why.empty()) {
        if (failure)
            *failure = std::move(why);
        return roLowSpace;
    }
    const int64_t audioEnd = found->Offset;
    // Never the plain name: what a killed rebuild leaves under a name of this shape is removed at
    // the next start, as every temporary of a process that no longer runs.
    const std::string rebuild = OwnFiles::NewFreeName(folder + RebuildName);
    bool begun = false;
    try {
        TFileStream source(cassette, fmOpenRead | fmShareDenyNone);
        TFileStream target(rebuild, fmCreate);
        if (progress) {
            progress->Begin("Generating file...", cassetteSize);
            begun = true;
        }
        SectionDirectory directory;
        directory.FormatWord = found->Directory.FormatWord;
        int32_t number = 0;
        int64_t written = 0;
        for (const auto &item : items) {
            TSectionEntry entry;
            entry.Number = ++number;
            entry.Start = static_cast<uint32_t>(written);
            for (const auto &[start, end] : item.Ranges) {
                // Only audio that is there is copied.
                if (start >= end || static_cast<int64_t>(end) > audioEnd)
                    continue;
                source.Seek(start, soBeginning);
                // In steps, each handed to the disk at once, so that writing overlaps copying
                // and the final flush has little left to do.
                for (int64_t at = start; at < end;) {
                    const int64_t count = std::min<int64_t>(WritebackStep, end - at);
                    if (DocumentIO::CopyStream(source, target, count, progress) != count)
                        throw EReadError(SReadError, 0, cassette);
                    ::sync_file_range(target.Handle(), written, count, SYNC_FILE_RANGE_WRITE);
                    written += count;
                    at += count;
                }
            }
            if (written > UINT32_MAX)
                throw EWriteError(SWriteError);
            entry.End = static_cast<uint32_t>(written);
            const std::string title = MakeSectionTitle(item.Title);
            std::copy(title.begin(), title.end(), entry.Title);
            directory.Entries.push_back(entry);
        }
        const std::string bytes = directory.Bytes();
        DocumentIO::WriteChecked(target, bytes.data(), static_cast<int64_t>(bytes.size()));
        target.Flush();
    } catch (const std::exception &e) {
        if (failure)
            *failure = e.what();
        DeleteFile(rebuild);
        if (begun)
            progress->End();
        return roWriteError;
    }
    if (begun)
        progress->End();
    // The old cassette stays open across the rename, so that the rename only drops its name;
    // freeing its blocks (a long step for a large file) happens when it is closed, on a thread
    // of its own.
    const int old = OwnFiles::Open(cassette, O_RDONLY);
    if (!RenameFile(rebuild, cassette)) {
        if (failure)
            *failure = "The file " + rebuild + " could not take the place of " + cassette + "." + SystemSaysText(errno);
        if (old >= 0)
            ::close(old);
        DeleteFile(rebuild);
        return roWriteError;
    }
    if (old >= 0)
        std::thread([old] { ::close(old); }).detach();
    return roSaved;
}

} // namespace RearrangeSave
