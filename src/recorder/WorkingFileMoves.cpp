#include "recorder/WorkingFileMoves.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "platform/OwnFiles.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentIO.h"
#include "recorder/WorkingFiles.h"

namespace WorkingFileMoves {

namespace {

constexpr uint32_t kMagic = 0x564D4651u; // "QFMV"
constexpr uint32_t kVersion = 1;
// Far more than the footer of the most sections a document holds, twice, and their names.
constexpr int64_t kMaxJournal = 4 * 1024 * 1024;

uint64_t checksumOf(const std::string &bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : bytes)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

void putString(std::string &out, const std::string &s)
{
    uint8_t size[4];
    PutLE32(size, static_cast<uint32_t>(s.size()));
    out.append(reinterpret_cast<const char *>(size), 4);
    out += s;
}

// Reads the fields back in order; any read past the end fails the whole parse.
class Reader {
public:
    explicit Reader(const std::string &bytes) : FBytes(bytes) {}
    bool Word(uint32_t &value)
    {
        if (FBytes.size() - FAt < 4)
            return false;
        value = GetLE32(reinterpret_cast<const uint8_t *>(FBytes.data() + FAt));
        FAt += 4;
        return true;
    }
    bool String(std::string &value)
    {
        uint32_t size = 0;
        if (!Word(size) || FBytes.size() - FAt < size)
            return false;
        value.assign(FBytes, FAt, size);
        FAt += size;
        return true;
    }
    bool AtEnd() const { return FAt == FBytes.size(); }

private:
    const std::string &FBytes;
    size_t FAt = 0;
};

bool isPlainName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool isWorkingName(const std::string &name)
{
    return isPlainName(name) && name.rfind(WorkingFiles::NamePrefix, 0) == 0 && name != JournalName;
}

std::string reasonOf(int error) { return std::strerror(error != 0 ? error : EIO); }

std::string renameFailureText(const std::string &from, const std::string &to, int error)
{
    return "The working file " + from + " could not be renamed to " + to + ": " + reasonOf(error) + ".";
}

// The footer's bytes; empty when there is none. False when it is there but cannot be read.
bool readFooter(const std::string &footer, std::string &bytes, std::string *why)
{
    bytes.clear();
    if (!FileExists(footer))
        return true;
    errno = 0;
    try {
        TFileStream in(footer, fmOpenRead | fmShareDenyNone);
        const int64_t size = in.GetSize();
        if (size > kMaxJournal)
            throw EReadError("the footer is larger than any footer a document holds");
        bytes.resize(static_cast<size_t>(size));
        in.ReadBuffer(bytes.data(), size);
        return true;
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::ReadFailureText(footer, e);
        return false;
    }
}

// Replaces the file at path with bytes in one step: written aside, forced to disk, renamed over
// it, the folder forced to disk. errno on failure, and nothing is left aside.
bool writeWhole(const std::string &path, const std::string &bytes)
{
    const std::string aside = OwnFiles::FreeName(path + ".tmp~" + std::to_string(::getpid()));
    try {
        {
            TFileStream out(aside, fmCreate);
            DocumentIO::WriteChecked(out, bytes.data(), static_cast<int64_t>(bytes.size()));
            out.Flush();
        }
        if (OwnFiles::Rename(aside, path)) {
            OwnFiles::SyncFolder(ExtractFilePath(path));
            return true;
        }
    } catch (const std::exception &e) {
        errno = ErrorCodeOf(e) != 0 ? ErrorCodeOf(e) : errno != 0 ? errno : EIO;
    }
    const int error = errno;
    OwnFiles::Remove(aside);
    errno = error;
    return false;
}

// Writes or removes the footer as the commit (or its undo) says. errno on failure.
bool placeFooter(const std::string &footer, bool goes, const std::string &bytes)
{
    if (goes || bytes.empty())
        return OwnFiles::Remove(footer) || !FileExists(footer);
    return writeWhole(footer, bytes);
}

// The journal goes; one that cannot go is emptied, which no look at the folder takes for a plan.
void dropJournal(const std::string &folder)
{
    const std::string journal = folder + JournalName;
    if (!OwnFiles::Remove(journal) && FileExists(journal))
        OwnFiles::Truncate(journal, 0);
    OwnFiles::SyncFolder(folder);
}

} // namespace

std::string TPlan::Bytes() const
{
    std::string body;
    uint8_t word[4];
    PutLE32(word, FooterGoes ? 1u : 0u);
    body.append(reinterpret_cast<const char *>(word), 4);
    putString(body, OldFooter);
    putString(body, NewFooter);
    for (const auto *moves : {&Before, &After}) {
        PutLE32(word, static_cast<uint32_t>(moves->size()));
        body.append(reinterpret_cast<const char *>(word), 4);
        for (const auto &[from, to] : *moves) {
            putString(body, from);
            putString(body, to);
        }
    }
    PutLE32(word, static_cast<uint32_t>(Removed.size()));
    body.append(reinterpret_cast<const char *>(word), 4);
    for (const std::string &name : Removed)
        putString(body, name);
    std::string out(16, '\0');
    auto *b = reinterpret_cast<uint8_t *>(out.data());
    PutLE32(b, kMagic);
    PutLE32(b + 4, kVersion);
    const uint64_t sum = checksumOf(body);
    PutLE32(b + 8, static_cast<uint32_t>(sum));
    PutLE32(b + 12, static_cast<uint32_t>(sum >> 32));
    return out + body;
}

std::optional<TPlan> TPlan::Parse(const std::string &bytes)
{
    if (bytes.size() < 16)
        return std::nullopt;
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    const std::string body = bytes.substr(16);
    const uint64_t sum = checksumOf(body);
    if (GetLE32(b) != kMagic || GetLE32(b + 4) != kVersion || GetLE32(b + 8) != static_cast<uint32_t>(sum) ||
        GetLE32(b + 12) != static_cast<uint32_t>(sum >> 32))
        return std::nullopt;
    Reader in(body);
    TPlan plan;
    uint32_t goes = 0, count = 0;
    if (!in.Word(goes) || goes > 1 || !in.String(plan.OldFooter) || !in.String(plan.NewFooter))
        return std::nullopt;
    plan.FooterGoes = goes == 1;
    for (auto *moves : {&plan.Before, &plan.After}) {
        if (!in.Word(count) || count > bytes.size())
            return std::nullopt;
        for (uint32_t i = 0; i < count; ++i) {
            std::string from, to;
            if (!in.String(from) || !in.String(to) || !isWorkingName(from))
                return std::nullopt;
            // Only the renames before the commit take a name of the person's (an export's).
            if (moves == &plan.Before ? !isPlainName(to) : !isWorkingName(to))
                return std::nullopt;
            moves->emplace_back(from, to);
        }
    }
    if (!in.Word(count) || count > bytes.size())
        return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!in.String(name) || !isWorkingName(name))
            return std::nullopt;
        plan.Removed.push_back(name);
    }
    if (!in.AtEnd())
        return std::nullopt;
    return plan;
}

bool Run(const std::string &folder, const TPlan &plan, std::string *error, bool keepJournal, const TRenameText &renameText)
{
    const auto say = [&](const std::string &text) {
        if (error)
            *error = text;
        return false;
    };
    const std::string journal = folder + JournalName;
    const std::string footer = WorkingFiles::Footer(folder);
    // A change this session could not finish is finished first: the plan was made from the files
    // as they are now only when nothing is pending.
    if (const TFinished pending = Finish(folder); !pending.Ok)
        return say(pending.Error);
    errno = 0;
    if (!writeWhole(journal, plan.Bytes()))
        return say(WorkingFiles::WriteFailureText(journal, errno, SWriteError));

    std::vector<bool> before(plan.Before.size(), false), after(plan.After.size(), false);
    bool committed = false;
    // Every file back where it was, the footer as it was, the journal gone. False when anything
    // stayed: the journal then stays too.
    const auto undo = [&] {
        bool back = true;
        for (size_t i = after.size(); i-- > 0;)
            if (after[i])
                back = OwnFiles::Rename(folder + plan.After[i].second, folder + plan.After[i].first) && back;
        if (committed)
            back = placeFooter(footer, false, plan.OldFooter) && back;
        for (size_t i = before.size(); i-- > 0;)
            if (before[i])
                back = OwnFiles::Rename(folder + plan.Before[i].second, folder + plan.Before[i].first) && back;
        OwnFiles::SyncFolder(folder);
        if (back)
            dropJournal(folder);
        return back;
    };
    const auto fail = [&](const std::string &text) {
        if (undo())
            return say(text);
        // What could not be put back is put forward instead: the journal knows the whole change.
        if (Finish(folder).Ok) {
            if (error)
                *error = text;
            return true;
        }
        return say(text + "\r\nThe working files are put in order when Quorvel starts again.");
    };

    for (size_t i = 0; i < plan.Before.size(); ++i) {
        const std::string from = folder + plan.Before[i].first, to = folder + plan.Before[i].second;
        if (!WorkingFiles::IsOwnFile(from))
            continue;
        errno = 0;
        if (!OwnFiles::Rename(from, to))
            return fail(renameText ? renameText(plan.Before[i].first, reasonOf(errno)) : renameFailureText(from, to, errno));
        before[i] = true;
    }
    OwnFiles::SyncFolder(folder);
    errno = 0;
    if (!placeFooter(footer, plan.FooterGoes, plan.NewFooter)) {
        const int reason = errno;
        return fail(plan.FooterGoes ? "The working file " + footer + " could not be removed: " + reasonOf(reason) + "."
                                    : WorkingFiles::WriteFailureText(footer, reason, SWriteError));
    }
    committed = true;
    OwnFiles::SyncFolder(folder);
    for (size_t i = 0; i < plan.After.size(); ++i) {
        const std::string from = folder + plan.After[i].first, to = folder + plan.After[i].second;
        if (!WorkingFiles::IsOwnFile(from))
            continue;
        errno = 0;
        if (!OwnFiles::Rename(from, to))
            return fail(renameFailureText(from, to, errno));
        after[i] = true;
    }
    OwnFiles::SyncFolder(folder);
    // What goes last holds nothing the change keeps: a file that cannot go now goes at the next
    // look at the folder, which finds the journal.
    bool removed = true;
    for (const std::string &name : plan.Removed)
        removed = (OwnFiles::Remove(folder + name) || !FileExists(folder + name)) && removed;
    OwnFiles::SyncFolder(folder);
    if (removed && !keepJournal)
        dropJournal(folder);
    return true;
}

void Forget(const std::string &folder)
{
    if (FileExists(folder + JournalName))
        dropJournal(folder);
}

TFinished Finish(const std::string &folder)
{
    TFinished result;
    const std::string journal = folder + JournalName;
    if (!FileExists(journal))
        return result;
    result.Found = true;
    const auto failed = [&](const std::string &text) {
        result.Ok = false;
        result.Error = text;
        return result;
    };
    if (!WorkingFiles::IsOwnFile(journal))
        return failed("The journal " + journal + " is not a file of this user's own.");
    std::string bytes;
    errno = 0;
    try {
        TFileStream in(journal, fmOpenRead | fmShareDenyNone);
        const int64_t size = in.GetSize();
        // A file larger than any journal is no plan: nothing of it is read.
        if (size <= kMaxJournal) {
            bytes.resize(static_cast<size_t>(size));
            in.ReadBuffer(bytes.data(), size);
        }
    } catch (const std::exception &e) {
        return failed(WorkingFiles::ReadFailureText(journal, e));
    }
    const std::optional<TPlan> plan = TPlan::Parse(bytes);
    // A journal cut off while it was written came before any rename: nothing else was changed.
    if (!plan) {
        dropJournal(folder);
        return result;
    }
    const std::string footer = WorkingFiles::Footer(folder);
    std::string now, why;
    if (!readFooter(footer, now, &why))
        return failed(why);
    // A plan whose footer goes is made when the footer is gone; one made where there was none
    // is made again from the start, each rename only where its file is still there.
    const bool committed = plan->FooterGoes ? now.empty() && !plan->OldFooter.empty() : now == plan->NewFooter;
    // A journal the footer no longer fits tells nothing of the files as they are now.
    if (!committed && now != plan->OldFooter) {
        dropJournal(folder);
        return result;
    }
    if (!committed) {
        for (const auto &[from, to] : plan->Before) {
            if (!WorkingFiles::IsOwnFile(folder + from))
                continue;
            errno = 0;
            if (!OwnFiles::Rename(folder + from, folder + to))
                return failed(renameFailureText(folder + from, folder + to, errno));
        }
        OwnFiles::SyncFolder(folder);
        errno = 0;
        if (!placeFooter(footer, plan->FooterGoes, plan->NewFooter))
            return failed(WorkingFiles::WriteFailureText(footer, errno, SWriteError));
        OwnFiles::SyncFolder(folder);
    }
    for (const auto &[from, to] : plan->After) {
        if (!WorkingFiles::IsOwnFile(folder + from))
            continue;
        errno = 0;
        if (!OwnFiles::Rename(folder + from, folder + to))
            return failed(renameFailureText(folder + from, folder + to, errno));
    }
    OwnFiles::SyncFolder(folder);
    bool removed = true;
    for (const std::string &name : plan->Removed)
        removed = (OwnFiles::Remove(folder + name) || !FileExists(folder + name)) && removed;
    OwnFiles::SyncFolder(folder);
    for (const auto &[from, to] : plan->Before)
        if (!isWorkingName(to) && FileExists(folder + to))
            result.Placed.push_back(folder + to);
    if (removed)
        dropJournal(folder);
    return result;
}

} // namespace WorkingFileMoves
