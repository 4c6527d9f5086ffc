#include "recorder/LeftWorkingFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "platform/FolderAccess.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "recorder/DocumentNames.h"
#include "recorder/ByteOrder.h"
#include "recorder/LectureContainer.h"
#include "recorder/LectureFile.h"
#include "recorder/RecordingJournal.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFileMoves.h"
#include "recorder/WorkingFiles.h"
#include "recorder/WorkingFilesSpent.h"

namespace LeftWorkingFiles {

namespace {

TDateTime toDateTime(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(c.hour(), c.minute(), c.second(), 0);
}

// The file itself when it is this user's own regular file, else none: a part planted under a
// working file's name is left out rather than read.
std::string ownOrNone(const std::string &path) { return WorkingFiles::IsOwnFile(path) ? path : std::string(); }

// While it lives, files this process makes get no permission bit outside allowed.
class FileModeLimit {
public:
    explicit FileModeLimit(mode_t allowed) : FMask(::umask(077)) { ::umask(FMask | (~allowed & 0777)); }
    ~FileModeLimit() { ::umask(FMask); }
    FileModeLimit(const FileModeLimit &) = delete;
    FileModeLimit &operator=(const FileModeLimit &) = delete;

private:
    mode_t FMask;
};

// The permission bits a lecture file recovered into folder for document may have: never more
// users than may read the document (its group only when the new file gets the same group), and
// only this user in a folder others may write.
mode_t recoveredFileMode(const std::string &folder, const std::string &document)
{
    mode_t allowed = 0666;
    struct stat dir {};
    if (OwnFiles::Stat(folder, &dir) != 0 || (dir.st_mode & 022) != 0)
        return 0600;
    struct stat doc {};
    if (!document.empty() && ::stat(document.c_str(), &doc) == 0 && S_ISREG(doc.st_mode)) {
        allowed &= doc.st_mode & 0666;
        const gid_t group = (dir.st_mode & S_ISGID) ? dir.st_gid : ::getegid();
        if (group != doc.st_gid)
            allowed &= ~static_cast<mode_t>(0070);
    }
    return allowed | 0600;
}

// The kind of the working files a session left. A recording that was running says it in its
// journal; else the files there say it when they are of one kind; when both kinds lie there, the
// document the session named says which are its own.
// The first section the compressed footer names (the one a decompress removes first); 0 when the
// footer cannot be read or names none.
int32_t firstNamedSection(const std::string &folder)
{
    SectionDirectory directory;
    if (!SectionFiles::ReadFooter(WorkingFiles::Footer(folder), directory))
        return 0;
    int32_t first = 0;
    for (const TSectionEntry &entry : directory.Entries)
        if (entry.Number >= 1 && (first == 0 || entry.Number < first))
            first = entry.Number;
    return first;
}

// True when the file of the first section the compressed footer names is there, the user's own.
bool firstSectionThere(const std::string &folder)
{
    const int32_t first = firstNamedSection(folder);
    return first != 0 && WorkingFiles::IsOwnFile(WorkingFiles::SectionFile(folder, first));
}

bool leftOgg(const std::string &folder, const std::string &document)
{
    if (const auto journal = RecordingJournal::Read(WorkingFiles::Journal(folder));
        journal && journal->Directory.size() >= DIRECTORY_HEADER_SIZE)
        return DecodeFormatWord(GetLE32(journal->Directory.data() + 4), 3).Ogg;
    const bool pcm = FileExists(WorkingFiles::Cassette(folder));
    const bool ogg = FileExists(WorkingFiles::Footer(folder)) || !WorkingFiles::SectionFileNumbers(folder).empty() ||
                     (!pcm && FileExists(WorkingFiles::Insert(folder)));
    if (pcm != ogg)
        return ogg;
    // A cassette beside a compressed footer whose first section's file is gone: a decompress had
    // filed the cassette and was removing the compressed files, the first of them first. The
    // cassette is the document; what is left of the compressed one goes with the working files.
    if (pcm && WorkingFiles::IsOwnFile(WorkingFiles::Cassette(folder)) && firstNamedSection(folder) != 0 &&
        !firstSectionThere(folder))
        return false;
    if (!pcm || document.empty() || !LectureContainer::IsRegularFile(document))
        return false;
    try {
        TFileStream file(document, fmOpenRead | fmShareDenyNone);
        uint8_t head[8] = {};
        const int64_t got = file.Read(head, sizeof head);
        return IsOggDocumentHead(head, got);
    } catch (const std::exception &) {
        return false;
    }
}

// The audio files of the other kind than the one recovered: another session's, left beside these.
// A file that holds no audio is none: an empty section file, or a cassette of at most an empty
// directory, is what a start makes for its new document of the other kind before it recovers the
// folder, and there is nothing in it to keep aside. A file whose size cannot be told is kept.
std::vector<std::string> otherKindFiles(const std::string &folder, bool ogg)
{
    std::vector<std::string> files;
    const auto holdsAudio = [](const std::string &path, int64_t emptySize) {
        const int64_t size = FileSizeOf(path);
        return size < 0 || size > emptySize;
    };
    if (ogg) {
        const std::string cassette = WorkingFiles::Cassette(folder);
        if (WorkingFiles::IsOwnFile(cassette) && holdsAudio(cassette, DIRECTORY_HEADER_SIZE))
            files.push_back(cassette);
    } else {
        for (int n : WorkingFiles::SectionFileNumbers(folder))
            if (WorkingFiles::IsOwnFile(WorkingFiles::SectionFile(folder, n)) &&
                holdsAudio(WorkingFiles::SectionFile(folder, n), 0))
                files.push_back(WorkingFiles::SectionFile(folder, n));
    }
    return files;
}

// True when the folder holds audio working files of this user's own to look at.
bool holdsOwnAudio(const std::string &folder, bool ogg)
{
    if (!ogg)
        return WorkingFiles::IsOwnFile(WorkingFiles::Cassette(folder));
    // A folder that cannot be listed may hold any section: its recovery is tried (and says why
    // it cannot be done), never taken for nothing to recover, which would remove the files.
    int error = 0;
    const auto numbers = WorkingFiles::SectionFileNumbers(folder, &error);
    if (error != 0)
        return true;
    return std::any_of(numbers.begin(), numbers.end(),
                       [&](int n) { return WorkingFiles::IsOwnFile(WorkingFiles::SectionFile(folder, n)); }) ||
           WorkingFiles::IsOwnFile(WorkingFiles::Insert(folder));
}

// The files that hold the audio of a folder; error is set when its section files cannot be listed.
std::vector<std::string> audioFilesOf(const std::string &folder, bool ogg, int *error = nullptr)
{
    std::vector<std::string> audioFiles;
    if (ogg) {
        for (int n : WorkingFiles::SectionFileNumbers(folder, error))
            audioFiles.push_back(WorkingFiles::SectionFile(folder, n));
        audioFiles.push_back(WorkingFiles::Insert(folder));
    } else {
        audioFiles.push_back(WorkingFiles::Cassette(folder));
        audioFiles.push_back(WorkingFiles::Insert(folder));
    }
    return audioFiles;
}

// The last time the audio reached the disk: a recording filed now is titled, as every recording
// is, with the time it ended. error is set when the audio files cannot be listed: the time is
// then not known.
QDateTime lastWritten(const std::string &folder, bool ogg, int &error)
{
    QDateTime ended;
    error = 0;
    for (const std::string &file : audioFilesOf(folder, ogg, &error)) {
        const QFileInfo info(QString::fromStdString(file));
        if (info.exists() && (!ended.isValid() || info.lastModified() > ended))
            ended = info.lastModified();
    }
    return ended.isValid() ? ended : QDateTime::currentDateTime();
}

// While a recovery runs, it writes into the audio files whose last change tells when the recording
// ended. A recovery that stops short leaves them for the next start, which must title the
// recording as this one did: the audio files still there get that time back.
class KeepRecordingTime {
public:
    KeepRecordingTime(std::string folder, bool ogg, QDateTime ended)
        : FFolder(std::move(folder)), FOgg(ogg), FEnded(std::move(ended))
    {
    }
    ~KeepRecordingTime()
    {
        const qint64 ms = FEnded.toMSecsSinceEpoch();
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000}};
        for (const std::string &file : audioFilesOf(FFolder, FOgg)) {
            const QFileInfo info(QString::fromStdString(file));
            if (!info.exists() || info.lastModified() <= FEnded)
                continue;
            const int fd = OwnFiles::Open(file, O_RDONLY);
            if (fd < 0)
                continue;
            (void)::futimens(fd, times);
            ::close(fd);
        }
    }
    KeepRecordingTime(const KeepRecordingTime &) = delete;
    KeepRecordingTime &operator=(const KeepRecordingTime &) = delete;

private:
    std::string FFolder;
    bool FOgg;
    QDateTime FEnded;
};

// Moves each file to the name kept gives it in the same folder, where no new document deletes it;
// says where each one is in text, and returns false when any stayed under its working name.
bool keepAside(const std::vector<std::pair<std::string, std::string>> &files, std::string &text)
{
    bool all = true;
    for (const auto &[from, kept] : files) {
        const std::string to = RecordingRecovery::RecoveredFileName(kept);
        const bool moved = WorkingFiles::MoveFileVerified(from, to);
        all = all && moved;
        text += "\r\n\t" + (moved ? to : from);
    }
    return all;
}

// The notes parts of a folder that hold something, with the names they are kept under beside
// kept audio.
std::vector<std::pair<std::string, std::string>> notesToKeep(const std::array<std::string, 3> &parts,
                                                             const std::string &stem)
{
    static const char *const names[] = {" notes header.txt", " digest.rtf", " notes.rtf"};
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty() && FileSizeOf(parts[i]) > 0)
            files.emplace_back(parts[i], stem + names[i]);
    return files;
}

// True when the lecture file holds exactly the audio and notes of the working files of folder,
// put in order: the working files are saved in it.
bool holdsAll(const std::string &folder, const std::string &lectureFile, const std::array<std::string, 3> &notes, bool ogg)
{
    if (!LectureContainer::IsRegularFile(lectureFile) || !RecordingRecovery::NotesSavedIn(notes, lectureFile))
        return false;
    return ogg ? RecordingRecovery::SavedInOgg(folder, lectureFile)
               : RecordingRecovery::SavedIn(WorkingFiles::Cassette(folder), lectureFile);
}

// True when the working files of folder hold nothing but what the lecture file holds: no
// recording was running, and its audio and notes parts are exactly those of the file.
bool savedWhole(const std::string &folder, const std::string &lectureFile, const std::array<std::string, 3> &notes)
{
    return !lectureFile.empty() && !FileExists(WorkingFiles::Journal(folder)) && !FileExists(WorkingFiles::Insert(folder)) &&
           holdsAll(folder, lectureFile, notes, leftOgg(folder, lectureFile));
}

// A name a lock file's note gives, unless it names a folder or holds what no path can (a NUL).
std::string notedFile(const std::string &name)
{
    return name.find('\0') != std::string::npos || DirectoryExists(name) ? std::string() : name;
}

// The working files of folder go, their work filed as result says. A removal that stops
// part-way leaves them marked spent, for the next look at the folder to finish: the result is
// Left then, and says which file stayed and why. Where no mark could be left with them (their
// folder could not be listed, or the disk refused the mark), the next start looks at them again
// as at any left files, and the box says that instead.
TResult spend(const std::string &folder, TResult result)
{
    std::string failure;
    bool marked = false;
    if (WorkingFiles::RemoveSpent(folder, {static_cast<int>(result.Outcome), result.Target, result.Text}, &failure,
                                  &marked))
        return result;
    result.Outcome = TOutcome::Left;
    result.Text += std::string(result.Text.empty() ? "" : "\r\n") + "The working files left in the folder:\r\n\t" +
                   folder + "\r\nhold nothing that is not kept now, but could not all be removed: " + failure +
                   (marked ? ". They are removed when Quorvel next starts."
                           : ". Nothing could be noted beside them to say so: they stay as they are, and Quorvel "
                             "looks at them again when it next starts.");
    return result;
}

} // namespace

std::string SharedFolderText(const std::string &folder, const std::vector<std::string> &names)
{
    if (names.empty())
        return {};
    std::string text = "Quorvel may not have ended normally last time. Files under the names of its working files "
                       "lie in a folder that other users may write:\r\n\t" + folder;
    for (const std::string &name : names)
        text += "\r\n\t\t" + name;
    return text + "\r\nQuorvel never reads, changes or removes files in such a folder, so nothing of them is "
                  "recovered. They are left as they are.";
}

namespace {
TResult recoverFiles(const std::string &folder, const TContext &context);
} // namespace

TResult Recover(const std::string &folder, const TContext &context)
{
    TResult out;
    // The folder is judged once, through a descriptor of its own. One that cannot be opened now
    // (a failure of the disk) tells nothing of whose it is: its files stay as they are, and the
    // box says why.
    const int folderFd = OwnFiles::FolderFd(folder);
    if (folderFd < 0) {
        out.Outcome = TOutcome::Left;
        out.Text = "Quorvel did not end normally last time, and what it left could not be recovered now (its working "
                   "folder could not be opened." + SystemSaysText(errno != 0 ? errno : EIO) +
                   "). It waits, as it was left, in the folder:\r\n\t" + folder;
        return out;
    }
    const bool ownedAlone = FolderAccess::OwnedAlone(folderFd);
    ::close(folderFd);
    // Working files are kept only where no other user may write: what lies anywhere else under
    // their names may have been put there by anyone (a second name of any of this user's files),
    // so it is named, never touched.
    if (!ownedAlone) {
        out.Outcome = TOutcome::Left;
        out.Text = SharedFolderText(folder, WorkingFiles::LeftFileNames(folder));
        return out;
    }
    RecordingJournal::RemoveLeftTemporaries(WorkingFiles::Journal(folder));
    RecordingJournal::RemoveLeftWorkingTemporaries(folder);
    // A change of the section files that was cut off (a delete, Delete All, an export of the
    // working files) is finished first, so that the files are found as after it, never a mix.
    const WorkingFileMoves::TFinished moved = WorkingFileMoves::Finish(folder);
    if (!moved.Ok) {
        out.Outcome = TOutcome::Left;
        out.Text = "Quorvel did not end normally last time, and its working files could not be put in order now (" +
                   moved.Error + "). They wait, as they were left, in the folder:\r\n\t" + folder;
        return out;
    }
    out = recoverFiles(folder, context);
    if (!moved.Placed.empty()) {
        std::string text = "Quorvel did not end normally last time, while it exported the working files of its Lecture "
                           "file. The export is complete; the Lecture file was exported to:";
        for (const std::string &file : moved.Placed)
            text += "\r\n\t" + file;
        out.Text = text + (out.Text.empty() ? std::string() : "\r\n" + out.Text);
    }
    return out;
}

namespace {

TResult recoverFiles(const std::string &folder, const TContext &context)
{
    TResult out;
    // A removal of files whose work was filed, cut off part-way: what stays is no new work. The
    // removal is finished, and what became of the files told again (the box may never have shown).
    if (const auto spent = WorkingFiles::FindSpent(folder)) {
        const auto outcome = static_cast<TOutcome>(spent->Outcome);
        LectureContainer::TReadInfo info;
        if (outcome != TOutcome::Recovered || LectureContainer::Validate(spent->Target, &info)) {
            out.Outcome = outcome == TOutcome::Saved || outcome == TOutcome::Recovered || outcome == TOutcome::Kept
                              ? outcome
                              : TOutcome::Nothing;
            out.Target = outcome == TOutcome::Recovered ? spent->Target : std::string();
            out.Text = spent->Text;
            return spend(folder, out);
        }
        WorkingFiles::ForgetSpent(folder);
    }
    // Which document the files belong to is not known: nothing is made of them now.
    const std::vector<std::string> partFiles = WorkingFiles::DocumentFiles(folder);
    if (context.NoteError != 0 && std::any_of(partFiles.begin(), partFiles.end(), [](const std::string &f) { return FileExists(f); })) {
        out.Outcome = TOutcome::Left;
        out.Text = "Quorvel did not end normally last time, and what it left could not be recovered now (its lock "
                   "file " + folder + WorkingFiles::LockName + ", which says whose working files these are, could "
                   "not be read." + SystemSaysText(context.NoteError) + "). It waits, as it was left, in the "
                   "folder:\r\n\t" + folder;
        return out;
    }
    const std::string cassette = WorkingFiles::Cassette(folder);
    // A note that names a folder, or holds what no path can (a NUL), names no document.
    std::string document = notedFile(context.Document);
    std::array<std::string, 3> notes = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    for (std::string &part : notes)
        part = ownOrNone(part);
    // The session was saving its working files under another name: once that file holds all of
    // them, they are that document's, and saved.
    if (const std::string savingAs = notedFile(context.SavingAs); savedWhole(folder, savingAs, notes))
        document = savingAs;
    const bool ogg = leftOgg(folder, document);
    const bool documentThere = !document.empty() && LectureContainer::IsRegularFile(document);
    const bool audioThere = holdsOwnAudio(folder, ogg);
    // Notes typed since the document was saved are as much unsaved work as audio recorded since,
    // and so are notes typed into a document never saved, unless nothing was typed into them.
    // (A session that left no notes part at all has written none since it opened the document.)
    const bool notesThere = std::any_of(notes.begin(), notes.end(), [](const std::string &p) { return FileExists(p); });
    const auto notesHoldText = [&] {
        if (context.NotesHoldText)
            return context.NotesHoldText(notes);
        return std::any_of(notes.begin(), notes.end(), [](const std::string &p) { return !p.empty() && FileSizeOf(p) > 0; });
    };
    const bool notesUnsaved =
        notesThere && (documentThere ? !RecordingRecovery::NotesSavedIn(notes, document) : notesHoldText());
    // Audio files another session left beside these are never mixed with them: they are kept. But
    // section files beside the cassette of a PCM document with no recording running are what its
    // compress was making from that cassette when it was cut off: they hold nothing the cassette
    // does not, and go with the working files.
    const bool compressing = !ogg && !FileExists(WorkingFiles::Journal(folder)) && WorkingFiles::IsOwnFile(cassette) &&
                             !WorkingFiles::SectionFileNumbers(folder).empty();
    // Likewise a cassette beside the section files of a compressed document is what its
    // decompress made from them, cut off before it removed the first section the footer names
    // (the decompress removes that one first): the section files still hold all it does.
    const bool decompressing = ogg && !FileExists(WorkingFiles::Journal(folder)) && WorkingFiles::IsOwnFile(cassette) &&
                               firstSectionThere(folder);
    const std::vector<std::string> others =
        compressing || decompressing ? std::vector<std::string>() : otherKindFiles(folder, ogg);
    if (!audioThere && others.empty() && !notesUnsaved) {
        // Nothing unsaved: what is left goes before anything else comes into the folder.
        return spend(folder, out);
    }
    int listError = 0;
    const QDateTime ended = lastWritten(folder, ogg, listError);
    const std::string titleText = DefaultTitleText(context.TitleColour1, context.TitleColour2, toDateTime(ended));
    const std::string opening = "Quorvel did not end normally last time, and its Lecture file had not been saved.\r\n";
    if (listError != 0) {
        // Filed now, the recording would take this start's time for its own: it waits, as it was
        // left, for a start that can read the folder.
        out.Outcome = TOutcome::Left;
        out.Text = opening + "What it recorded could not be recovered now (the folder " + folder +
                   " could not be read: " + std::strerror(listError) + "). It waits, as it was left, in the folder:\r\n\t" + folder;
        return out;
    }
    const KeepRecordingTime keepTime(folder, ogg, ended);
    const std::string stamp = ended.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")).toStdString();
    const std::string keptStem = folder + "Quorvel recovered " + stamp;
    TRecoveryResult recovered;
    if (audioThere)
        recovered = ogg ? RecordingRecovery::RecoverOgg(folder, titleText, context.OggQuality, keptStem + " journal.jnl")
                        : RecordingRecovery::Recover(folder, titleText, context.PcmFormatWord, keptStem + " journal.jnl");
    // A journal that did not fit the files was set aside, and the audio filed as found: the box
    // says so whatever else it says.
    const std::string journalText =
        recovered.JournalRefused.empty()
            ? std::string()
            : "The journal of the recording that was running did not fit its working files (" + recovered.JournalRefused +
                  "), so nothing it said was trusted: the audio was recovered as it was found. The journal is kept "
                  "as:\r\n\t" + recovered.JournalKept + "\r\n";
    if (recovered.Failed) {
        // Nothing could be put in order: everything stays where it is, and the folder unused.
        out.Outcome = TOutcome::Left;
        out.Text = opening + journalText + "What it recorded could not be recovered now (" + recovered.Error +
                   "). It waits, as it was left, in the folder:\r\n\t" + folder;
        return out;
    }
    std::vector<std::string> unfiled = recovered.Unfiled;
    unfiled.insert(unfiled.end(), others.begin(), others.end());
    // Audio and notes that are exactly what the document holds as saved are no loss.
    const bool audioUnsaved =
        recovered.HoldsAudio &&
        (recovered.RecordingFiled ||
         !(ogg ? RecordingRecovery::SavedInOgg(folder, document) : RecordingRecovery::SavedIn(cassette, document)));
    if (!audioUnsaved && !notesUnsaved && unfiled.empty() && recovered.OverLimit.empty()) {
        out.Outcome = recovered.HoldsAudio ? TOutcome::Saved : TOutcome::Nothing;
        if (!journalText.empty())
            out.Text = "Quorvel did not end normally last time. Nothing unsaved was found in its working files.\r\n" +
                       journalText;
        return spend(folder, out);
    }

    std::string name = DocumentNames::RecoverableName(document, context.DefaultName);
    // The lecture file goes only into a folder of this user's that no one else may write, held
    // while it is written there: never through a link that now leads into someone else's folder.
    // The document's folder, else the default one, else the working folder itself.
    OwnFiles::HeldFolder targetFolder;
    std::string into = folder;
    for (const std::string &candidate : {ExtractFilePath(name), context.DefaultFolder, folder}) {
        if (!candidate.empty() && !Files::IsReadOnlyLocation(candidate) && WorkingFiles::HoldOwnedAlone(targetFolder, candidate)) {
            into = candidate;
            break;
        }
    }
    name = IncludeTrailingPathDelimiter(into) + ExtractFileName(name);
    // Anything at all under a name takes it, even a link that leads nowhere.
    std::vector<std::string> taken;
    std::string target = DocumentNames::RecoveredName(name, [&taken](const std::string &path) {
        struct stat st {};
        const bool there = OwnFiles::Stat(path, &st, false) == 0 || errno != ENOENT;
        if (there)
            taken.push_back(path);
        return there;
    });
    // A recovery cut off after its lecture file was whole, before the working files were gone
    // (a power cut drops their removal), left both: that file holds them already, and is the one
    // told of, never a second copy.
    std::string earlier;
    if (unfiled.empty() && recovered.OverLimit.empty())
        for (const std::string &candidate : taken)
            if (holdsAll(folder, candidate, notes, ogg)) {
                earlier = candidate;
                break;
            }

    TContainerSource source;
    source.Ogg = ogg;
    source.Cassette = ownOrNone(cassette);
    // What a dead session left is recovered as it is: a section the footer names whose file is
    // not there goes into the lecture file empty.
    for (int n = 1; ogg && n <= recovered.SectionCount; ++n) {
        const std::string file = WorkingFiles::SectionFile(folder, n);
        source.SectionFiles.push_back(FileExists(file) ? file : std::string());
    }
    source.Footer = ownOrNone(WorkingFiles::Footer(folder));
    source.FormatWord = recovered.FormatWord;
    source.NewEntryTitle = titleText;
    source.TextParts = notes;
    std::string error;
    int result = wrFailed;
    if (!earlier.empty()) {
        target = earlier;
    } else {
        // Readable by no more users than the document, and by this user only where others may
        // write the folder written to (the folder the files came from is one no one else may
        // write: nothing is recovered from any other).
        const FileModeLimit limit(recoveredFileMode(ExtractFilePath(target), document));
        // A PCM folder with no cassette at all holds notes and nothing to take audio from: the
        // lecture file gets the notes and an empty directory.
        const bool notesOnly = !ogg && source.Cassette.empty();
        if (notesOnly && source.FormatWord == 0)
            source.FormatWord = context.PcmFormatWord;
        result = LectureContainer::Write(source, target, notesOnly ? smTextOnly : smFull, nullptr, &error);
        // The free space the disk gave is too little: the box names the folder and the reason.
        if (result == wrNoRoom)
            error = "Not enough free space in " + ExtractFilePath(target) + "." + SystemSaysText(ENOSPC);
    }
    // Only a lecture file that reads back whole lets the working files go.
    LectureContainer::TReadInfo info;
    const bool written = !earlier.empty() ||
                         ((result == wrCopied || result == wrMoved) && LectureContainer::Validate(target, &info, &error));
    if (result == wrCopied && !written)
        DeleteFile(target); // the working files still hold all of it
    // What became of the recording that was running: an insert went into its section and that
    // section kept its title; a new recording is a section titled with the time it ended.
    std::string running;
    if (recovered.RecordingFiled && recovered.Inserted)
        running = "The insert recording that was running then is in section " + std::to_string(recovered.SectionNumber) +
                  ", where it was made.\r\n";
    else if (recovered.RecordingFiled && recovered.FiledAtEnd)
        running = "The recording that was running then is its section " + std::to_string(recovered.SectionNumber) +
                  ", after the last one, titled " +
                  ended.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdString() + ".\r\n";
    else if (recovered.RecordingFiled)
        running = "The recording that was running then is its section " + std::to_string(recovered.SectionNumber) +
                  ", titled " + ended.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdString() + ".\r\n";
    // Audio no section could be made of is kept as it is, under a name of its own; so is audio
    // beyond the most sections a document may hold.
    std::vector<std::pair<std::string, std::string>> unreadable, overLimit;
    for (size_t i = 0; i < unfiled.size(); ++i)
        unreadable.emplace_back(unfiled[i], keptStem + " unread " + std::to_string(i + 1) + ExtractFileExt(unfiled[i]));
    for (size_t i = 0; i < recovered.OverLimit.size(); ++i)
        overLimit.emplace_back(recovered.OverLimit[i],
                               keptStem + " beyond section " + std::to_string(MAX_SECTIONS) + " " + std::to_string(i + 1) +
                                   (ogg ? ".ogg" : ExtractFileExt(recovered.OverLimit[i])));
    if (written) {
        out.Target = target;
        out.Text = opening + journalText + running + "The recovered Lecture file is saved as:\r\n\t" + target;
        std::string keptText, overText;
        bool allKept = keepAside(unreadable, keptText);
        allKept = keepAside(overLimit, overText) && allKept;
        if (!unreadable.empty())
            out.Text += "\r\nAudio that could not be read as a section is kept as it was in:" + keptText;
        if (!overLimit.empty())
            out.Text += "\r\nThe Lecture file holds the most sections it can (" + std::to_string(MAX_SECTIONS) +
                        "). The audio beyond them is kept as it was in:" + overText;
        // Everything is in the lecture file or kept now; the working files would only be found again.
        out.Outcome = allKept ? TOutcome::Recovered : TOutcome::Left;
        return allKept ? spend(folder, out) : out;
    }
    // The lecture file cannot be written: the audio is put where no new document will delete it,
    // and the notes beside it.
    std::vector<std::pair<std::string, std::string>> keep;
    if (ogg) {
        // Each section is a playable Ogg Vorbis file of its own.
        for (int n = 1; n <= recovered.SectionCount; ++n)
            keep.emplace_back(WorkingFiles::SectionFile(folder, n), keptStem + " section " + std::to_string(n) + ".ogg");
    } else if (recovered.HoldsAudio) {
        keep.emplace_back(cassette, keptStem + ".cas");
    }
    keep.insert(keep.end(), unreadable.begin(), unreadable.end());
    keep.insert(keep.end(), overLimit.begin(), overLimit.end());
    const auto notesKept = notesToKeep(notes, keptStem);
    keep.insert(keep.end(), notesKept.begin(), notesKept.end());
    std::string keptText;
    const bool allKept = keepAside(keep, keptText);
    // What is worth keeping lies under names of its own now; the rest (the journal, a footer)
    // would only be found again.
    out.Outcome = allKept ? TOutcome::Kept : TOutcome::Left;
    out.Text = opening + journalText + running + "The recovered Lecture file could not be saved as " + target + " (" + error + ").\r\n" +
               "The recorded audio and the notes are kept in:" + (keptText.empty() ? "\r\n\t" + folder : keptText);
    return allKept ? spend(folder, out) : out;
}

} // namespace

} // namespace LeftWorkingFiles
