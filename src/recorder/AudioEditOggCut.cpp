#include "recorder/AudioEditOggCut.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggCutOut.h"
#include "conversion/OggJoinSeam.h"
#include "conversion/OggLength.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "platform/UserInterface.h"
#include "recorder/AudioEditModel.h"
#include "recorder/OggPlaySource.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {


// Splits source at sample into a and b; an empty name is a part the cut does not keep, which is
// never written.
bool split(TMvOggVorbis &cutter, const std::string &source, const std::string &a, const std::string &b, int64_t sample)
{
    try {
        return cutter.FileSplit(source, a, b, sample, cutPCMSamples) && (a.empty() || FileSizeOf(a) > 0)
               && (b.empty() || FileSizeOf(b) > 0);
    } catch (const Exception &) {
        return false;
    }
}

// Cuts the middle of the section out in one pass into result, with the decoded length written in
// samples; otherwise samples is -1 and nothing is left behind.
TOggCutOut cutOut(TMvOggVorbis &cutter, const std::string &source, const std::string &result, int64_t first,
                  int64_t last, int64_t &samples)
{
    TOggCutOut done = TOggCutOut::Failed;
    try {
        done = cutter.FileCutOut(source, result, first, last, samples);
    } catch (const Exception &) {
        done = TOggCutOut::Failed;
    }
    if (done == TOggCutOut::Done && FileSizeOf(result) > 0 && samples > 0)
        return done;
    DeleteFile(result);
    samples = -1;
    return done == TOggCutOut::Done ? TOggCutOut::Failed : done;
}

// Forces a file's bytes to the disk.
bool syncFile(const std::string &path)
{
    const int fd = OwnFiles::Open(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = OwnFiles::Sync(fd) == 0;
    ::close(fd);
    return synced;
}

// Makes the renames in a folder last.
void syncFolder(const std::string &folder) { OwnFiles::SyncFolder(folder); }

// Gives the file at from the second name to: a hard link, or where the file system cannot make
// one, a copy forced to the disk.
bool secondName(const std::string &from, const std::string &to)
{
    if (OwnFiles::Link(from, to))
        return true;
    if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
        return false;
    const int in = OwnFiles::Open(from, O_RDONLY);
    if (in < 0)
        return false;
    // Only a new file: the undo's second name never empties or writes through what lies there.
    const int out = OwnFiles::CreateNew(to, 0600);
    bool ok = out >= 0;
    std::vector<char> buffer(1 << 20);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = OwnFiles::Write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    ok = ok && OwnFiles::Sync(out) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

} // namespace

std::function<void(const char *)> AudioEditOggCut::BeforeStep;

namespace {
void step(const char *name)
{
    if (AudioEditOggCut::BeforeStep)
        AudioEditOggCut::BeforeStep(name);
}
} // namespace

AudioEditOggCut::AudioEditOggCut(std::string folder, std::string footer, int32_t number, uint32_t formatWord)
    : FFolder(std::move(folder)), FFooter(std::move(footer)), FNumber(number), FFormatWord(formatWord)
{
}

std::string AudioEditOggCut::SectionFile() const { return WorkingFiles::SectionFile(FFolder, FNumber); }
std::string AudioEditOggCut::UndoFile() const { return FFolder + WorkingFiles::EditUndoOggName; }

bool AudioEditOggCut::Replace(const std::string &result, bool keepAsUndo)
{
    const std::string section = SectionFile();
    const int64_t oldSize = FileSizeOf(section);
    FFailure.clear();
    // The result reaches the disk before it takes the section's name.
    if (!syncFile(result)) {
        FFailure = WorkingFiles::WriteFailureText(result, errno, SWriteError);
        return false;
    }
    // The footer first: when it cannot be written, nothing has changed.
    step("footer");
    try {
        WriteFooterFileEntry(FFooter, FNumber, 0, FileSizeOf(result), FFormatWord, std::string());
    } catch (const Exception &e) {
        FFailure = WorkingFiles::WriteFailureText(FFooter, e);
        return false;
    }
    auto restoreFooter = [&] {
        try {
            WriteFooterFileEntry(FFooter, FNumber, 0, oldSize, FFormatWord, std::string());
        } catch (const Exception &) {
        }
    };
    // The section file as it was becomes the undo under a second name (a link, or a copy where
    // the file system has none) while it keeps its own; the one rename that follows puts the
    // result in its place. So the section's name always holds a whole file, the old one or the
    // new one, whenever the program ends. The previous undo is replaced only once the new section
    // is in place.
    const std::string old = UndoFile() + ".new";
    if (keepAsUndo) {
        DeleteFile(old);
        step("undo");
        if (!secondName(section, old)) {
            FFailure = WorkingFiles::WriteFailureText(old, errno, SWriteError);
            DeleteFile(old);
            restoreFooter();
            return false;
        }
    }
    step("replace");
    if (!RenameFile(result, section)) {
        FFailure = "The working file " + result + " could not be renamed to " + section + "." + SystemSaysText(errno);
        if (keepAsUndo)
            DeleteFile(old);
        restoreFooter();
        return false;
    }
    syncFolder(FFolder);
    WorkingFiles::HideFile(section);
    if (keepAsUndo) {
        step("keep undo");
        RenameFile(old, UndoFile());
        WorkingFiles::HideFile(UndoFile());
    }
    FNewSize = FileSizeOf(section);
    step("done");
    return true;
}

TEditResult AudioEditOggCut::Cut(double beginTime, double endTime, TMvOggVorbis &cutter)
{
    FError.clear();
    const std::string section = SectionFile();
    const int64_t size = FileSizeOf(section);
    if (size <= 0)
        return TEditResult::Nothing;
    // The length from the granule of the last page: a cut out of the middle then reads the section
    // once, in the one pass that checks its pages as well. A cut at either end splits, which
    // decodes the headers and checks the pages anyway, and is measured by a decoder.
    int32_t rate = 0;
    int64_t total = OggLengthFromPages(section, &rate);
    auto range = AudioEditBytes::OggCutSamples(total, rate, beginTime, endTime);
    if (total <= 0 || rate <= 0 || range.Start <= 0 || range.End >= total) {
        std::string unread;
        total = OggFileSamples(section, &rate, &unread);
        if (total <= 0 || rate <= 0) {
            FError = "The section cannot be read as Ogg Vorbis audio.";
            if (!unread.empty())
                FError += "\r\n" + unread;
            return TEditResult::Failed;
        }
        range = AudioEditBytes::OggCutSamples(total, rate, beginTime, endTime);
    }
    const int64_t first = range.Start, last = range.End;
    if (range.Empty())
        return TEditResult::Nothing;
    // The split pieces and the joined file: at most three times the section.
    const int64_t free = Files::FreeSpace(FFolder);
    if (free >= 0 && free < 3 * size) {
        FError = "There is not enough free disk space in the working folder for the cut.\r\n" + NoRoomText(FFolder, free, 3 * size);
        return TEditResult::NoRoom;
    }
    std::string ct[5];
    for (int i = 0; i < 5; ++i) {
        ct[i] = OwnFiles::FreeName(FFolder + "~$mvkiv.ct" + std::to_string(i));
        DeleteFile(ct[i]);
    }
    auto cleanUp = [&] {
        for (const auto &f : ct)
            DeleteFile(f);
    };
    // What the component reports of a split or join that failed (the file and the system's
    // reason for a read or write that failed) goes into the error; its own handler still hears it.
    std::string told;
    struct Listen {
        TMvOggVorbis &Cutter;
        TOggErrorEvent Before;
        ~Listen() { Cutter.OnErrorMsg = Before; }
    } listen {cutter, cutter.OnErrorMsg};
    cutter.OnErrorMsg = [&told, before = listen.Before](void *sender, const std::string &message) {
        if (told.empty())
            told = message;
        if (before)
            before(sender, message);
    };
    std::string result;
    int64_t expected = 0;
    int joins = 0;
    int64_t written = -1;   // the decoded length of a result written in one pass
    if (first == 0 && last >= total) {
        // The whole section: it is left empty, as an uncompressed one is.
        QFile empty(QString::fromStdString(ct[0]));
        if (OwnFiles::OpenQFile(empty, QIODevice::WriteOnly | QIODevice::Truncate)) {
            empty.close();
            result = ct[0];
        }
    } else if (first == 0) {
        // Cut from the section start: keep the tail.
        if (split(cutter, section, std::string(), ct[2], last)) {
            result = ct[2];
            expected = total - last;
        }
    } else if (last >= total) {
        // Cut to the section end: keep the head.
        if (split(cutter, section, ct[1], std::string(), first)) {
            result = ct[1];
            expected = first;
        }
    } else {
        // The head and the tail in one pass over the section; a section that pass does not take
        // is split at both ends and the pieces are joined.
        const TOggCutOut once = cutOut(cutter, section, ct[3], first, last, written);
        if (once == TOggCutOut::Done) {
            result = ct[3];
            expected = first + (total - last);
            joins = 1;
        } else if (once == TOggCutOut::Unsuited && split(cutter, section, ct[1], std::string(), first)
                   && split(cutter, section, std::string(), ct[4], last)) {
            TStringList list;
            list.Add(ct[1]);
            list.Add(ct[4]);
            bool merged = false;
            try {
                merged = cutter.Merge(list, ct[0]);
            } catch (const Exception &) {
                merged = false;
            }
            if (merged) {
                result = ct[0];
                expected = first + (total - last);
                joins = 1;
            }
        }
    }
    // A split adds at most the packets around its cut; a join the overlap at its seam.
    bool whole = false;
    if (!result.empty() && expected == 0) {
        whole = FileSizeOf(result) == 0;
    } else if (!result.empty()) {
        // The one pass counted the samples it wrote; split and joined pieces are measured.
        const int64_t samples = written >= 0 ? written : OggFileSamples(result, nullptr, told.empty() ? &told : nullptr);
        const int64_t slack = (joins + 1) * OggJoinSeamLimit(result, told.empty() ? &told : nullptr);
        whole = samples > 0 && samples >= expected - slack && samples <= expected + slack;
    }
    if (!whole || !Replace(result, true)) {
        cleanUp();
        FError = result.empty() ? "The section could not be split and joined again; it is left as it was."
                                : "The cut section could not be stored; it is left as it was.";
        if (!FFailure.empty())
            FError += "\r\n" + FFailure;
        else if (!told.empty())
            FError += "\r\n" + told;
        return TEditResult::Failed;
    }
    cleanUp();
    FCanUndo = true;
    return TEditResult::Done;
}

TEditResult AudioEditOggCut::Undo()
{
    FError.clear();
    if (!FCanUndo || FileSizeOf(UndoFile()) <= 0)
        return TEditResult::Nothing;
    if (!Replace(UndoFile(), false)) {
        FError = "The section could not be put back as it was before the cut.";
        if (!FFailure.empty())
            FError += "\r\n" + FFailure;
        return TEditResult::Failed;
    }
    FCanUndo = false;
    return TEditResult::Done;
}
