#include "recorder/LeftWorkingFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <vector>

#include "base/SysUtils.h"
#include "platform/Files.h"
#include "recorder/DocumentNames.h"
#include "recorder/LectureContainer.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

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

// While it lives, files this process makes are readable by their user only (when asked).
class PrivateFileMode {
public:
    explicit PrivateFileMode(bool narrow) : FNarrow(narrow), FMask(narrow ? ::umask(077) : 0) {}
    ~PrivateFileMode()
    {
        if (FNarrow)
            ::umask(FMask);
    }
    PrivateFileMode(const PrivateFileMode &) = delete;
    PrivateFileMode &operator=(const PrivateFileMode &) = delete;

private:
    bool FNarrow;
    mode_t FMask;
};

// True when the folder holds audio working files of this user's own to look at.
bool holdsOwnAudio(const std::string &folder, bool ogg)
{
    if (!ogg)
        return WorkingFiles::IsOwnFile(WorkingFiles::Cassette(folder));
    const auto numbers = WorkingFiles::SectionFileNumbers(folder);
    return std::any_of(numbers.begin(), numbers.end(),
                       [&](int n) { return WorkingFiles::IsOwnFile(WorkingFiles::SectionFile(folder, n)); }) ||
           WorkingFiles::IsOwnFile(WorkingFiles::Insert(folder));
}

// The last time the audio reached the disk: a recording filed now is titled, as every recording
// is, with the time it ended.
QDateTime lastWritten(const std::string &folder, bool ogg)
{
    std::vector<std::string> audioFiles;
    if (ogg) {
        for (int n : WorkingFiles::SectionFileNumbers(folder))
            audioFiles.push_back(WorkingFiles::SectionFile(folder, n));
        audioFiles.push_back(WorkingFiles::Insert(folder));
    } else {
        audioFiles.push_back(WorkingFiles::Cassette(folder));
    }
    QDateTime ended;
    for (const std::string &file : audioFiles) {
        const QFileInfo info(QString::fromStdString(file));
        if (info.exists() && (!ended.isValid() || info.lastModified() > ended))
            ended = info.lastModified();
    }
    return ended.isValid() ? ended : QDateTime::currentDateTime();
}

} // namespace

TResult Recover(const std::string &folder, const TContext &context)
{
    TResult out;
    const std::string cassette = WorkingFiles::Cassette(folder);
    const bool ogg = RecordingRecovery::HoldsOggWorkingFiles(folder);
    if (!holdsOwnAudio(folder, ogg))
        return out;
    const QDateTime ended = lastWritten(folder, ogg);
    const std::string titleText = DefaultTitleText(context.TitleColour1, context.TitleColour2, toDateTime(ended));
    const TRecoveryResult recovered = ogg ? RecordingRecovery::RecoverOgg(folder, titleText, context.OggQuality)
                                          : RecordingRecovery::Recover(folder, titleText, context.PcmFormatWord);
    if (!recovered.HoldsAudio)
        return out;
    // Audio that is exactly what the document holds as saved is no loss.
    const std::string &document = context.Document;
    if (!recovered.RecordingFiled &&
        (ogg ? RecordingRecovery::SavedInOgg(folder, document) : RecordingRecovery::SavedIn(cassette, document))) {
        out.Outcome = TOutcome::Saved;
        return out;
    }

    std::string name = DocumentNames::WithKivExtension(document.empty() ? context.DefaultName : document);
    const std::string targetFolder = ExtractFilePath(name);
    if (targetFolder.empty() || !DirectoryExists(targetFolder) || Files::IsReadOnlyLocation(targetFolder))
        name = context.DefaultFolder + ExtractFileName(name);
    const std::string target = RecordingRecovery::RecoveredFileName(name);

    TContainerSource source;
    source.Ogg = ogg;
    source.Cassette = cassette;
    for (int n = 1; ogg && n <= recovered.SectionCount; ++n)
        source.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
    source.Footer = ownOrNone(WorkingFiles::Footer(folder));
    source.FormatWord = recovered.FormatWord;
    source.NewEntryTitle = titleText;
    source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    for (std::string &part : source.TextParts)
        part = ownOrNone(part);
    std::string error;
    int result = wrFailed;
    {
        // Recovered from a folder others may write, the lecture file is readable by this user only.
        const PrivateFileMode narrow(!WorkingFiles::IsOwnedAlone(folder));
        result = LectureContainer::Write(source, target, smFull, nullptr, &error);
    }
    // What became of the recording that was running: an insert went into its section and that
    // section kept its title; a new recording is a section titled with the time it ended.
    std::string running;
    if (recovered.RecordingFiled && recovered.Inserted)
        running = "The insert recording that was running then is in section " + std::to_string(recovered.SectionNumber) +
                  ", where it was made.\r\n";
    else if (recovered.RecordingFiled)
        running = "The recording that was running then is its section " + std::to_string(recovered.SectionNumber) +
                  ", titled " + ended.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdString() + ".\r\n";
    const std::string opening = "Quorvel did not end normally last time, and its Lecture file had not been saved.\r\n";
    if (result == wrCopied || result == wrMoved) {
        // Everything is in the lecture file now; the working files would only be found again.
        WorkingFiles::DeleteAll(folder);
        out.Outcome = TOutcome::Recovered;
        out.Target = target;
        out.Text = opening + running + "The recovered Lecture file is saved as:\r\n\t" + target;
        return out;
    }
    // The lecture file cannot be written: the audio is put where no new document will delete it.
    const std::string stamp = ended.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")).toStdString();
    std::string keptText;
    bool allKept = true;
    const auto keep = [&](const std::string &from, const std::string &kept) {
        const bool moved = WorkingFiles::MoveFileVerified(from, kept);
        allKept = allKept && moved;
        keptText += "\r\n\t" + (moved ? kept : from);
    };
    if (ogg) {
        // Each section is a playable Ogg Vorbis file of its own.
        for (int n = 1; n <= recovered.SectionCount; ++n)
            keep(WorkingFiles::SectionFile(folder, n),
                 folder + "Quorvel recovered " + stamp + " section " + std::to_string(n) + ".ogg");
    } else {
        keep(cassette, folder + "Quorvel recovered " + stamp + ".cas");
    }
    out.Outcome = allKept ? TOutcome::Kept : TOutcome::Left;
    out.Text = opening + running + "The recovered Lecture file could not be saved as " + target + " (" + error + ").\r\n" +
               "The recorded audio is kept in:" + keptText;
    return out;
}

} // namespace LeftWorkingFiles
