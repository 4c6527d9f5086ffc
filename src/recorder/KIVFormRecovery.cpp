// At start: the working files that a run of the program left behind when it ended without
// closing its document (killed, crashed, the machine switched off) are made into a lecture file
// again, so that no recorded audio is ever thrown away unsaved.
#include "app/KIVMainForm.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

#include "base/SysUtils.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "recorder/DocumentNames.h"
#include "recorder/LectureContainer.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

TDateTime toDateTime(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(c.hour(), c.minute(), c.second(), 0);
}

void tell(QWidget *parent, const std::string &text)
{
    Dialogs::MessageBox(parent, QString::fromStdString(text), QStringLiteral("Quorvel - Recovered Lecture file"), mbOK,
                        TMsgDlgType::mtWarning);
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

} // namespace

// At start, with no other copy running: makes the working files a run that ended without
// closing its document left behind (in the working folder, or in the cache folder where a run
// works when another session holds its folder) into lecture files, tells the user where they
// are and returns the path of the first (empty when nothing was left).
std::string TKIVForm::RecoverLeftWorkingFiles()
{
    const auto recoverIn = [this](const std::string &folder) -> std::string {
        const std::string cassette = WorkingFiles::Cassette(folder);
        const bool ogg = RecordingRecovery::HoldsOggWorkingFiles(folder);
        // Only this user's own regular files are recovered: a link, a pipe or another user's file
        // under a working file's name (planted in a folder others may write) is never read.
        if (ogg) {
            const auto numbers = WorkingFiles::SectionFileNumbers(folder);
            if (std::none_of(numbers.begin(), numbers.end(),
                             [&](int n) { return WorkingFiles::IsOwnFile(WorkingFiles::SectionFile(folder, n)); })
                && !WorkingFiles::IsOwnFile(WorkingFiles::Insert(folder)))
                return {};
        } else if (!WorkingFiles::IsOwnFile(cassette)) {
            return {};
        }
        // A recording filed now is titled, as every recording is, with the time it ended: the last
        // time its audio reached the disk.
        std::vector<std::string> audioFiles;
        if (ogg) {
            for (int n : WorkingFiles::SectionFileNumbers(folder))
                audioFiles.push_back(WorkingFiles::SectionFile(folder, n));
            audioFiles.push_back(WorkingFiles::Insert(folder));
        } else {
            audioFiles.push_back(cassette);
        }
        QDateTime ended;
        for (const std::string &file : audioFiles) {
            const QFileInfo info(QString::fromStdString(file));
            if (info.exists() && (!ended.isValid() || info.lastModified() > ended))
                ended = info.lastModified();
        }
        if (!ended.isValid())
            ended = QDateTime::currentDateTime();
        const std::string titleText = DefaultTitleText(Settings.mnameTextColor1, Settings.mnameTextColor2, toDateTime(ended));
        const TRecoveryResult recovered =
            ogg ? RecordingRecovery::RecoverOgg(folder, titleText, Settings.FNewOggQuality)
                : RecordingRecovery::Recover(folder, titleText,
                                             MakePcmFormatWord(Doc().CassChannels, Doc().CassBits, static_cast<uint32_t>(Doc().FSampleRate)));
        if (!recovered.HoldsAudio)
            return {};
        const std::string last = ReadSetting("CurrentKIVFile");
        if (!recovered.RecordingFiled
            && (ogg ? RecordingRecovery::SavedInOgg(folder, last) : RecordingRecovery::SavedIn(cassette, last)))
            return {};

        std::string name = DocumentNames::WithKivExtension(last.empty() ? DefaultFileName() : last);
        const std::string targetFolder = ExtractFilePath(name);
        if (targetFolder.empty() || !DirectoryExists(targetFolder) || Files::IsReadOnlyLocation(targetFolder))
            name = FDefaultFolder + ExtractFileName(name);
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
        int result = wrFailed;
        {
            // Recovered from a folder others may write, the lecture file is readable by this user only.
            const PrivateFileMode narrow(!WorkingFiles::IsOwnedAlone(folder));
            result = LectureContainer::Write(source, target, smFull, nullptr, &FLastDocumentError);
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
        if (result == wrCopied || result == wrMoved) {
            // Everything is in the lecture file now; the working files would only be found again.
            WorkingFiles::DeleteAll(folder);
            AddRecentFile(target);
            tell(this, "Quorvel did not end normally last time, and its Lecture file had not been saved.\r\n" + running +
                           "The recovered Lecture file is saved as:\r\n\t" + target);
            return target;
        }
        // The lecture file cannot be written: the audio is put where no new document will delete it.
        const std::string stamp = ended.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")).toStdString();
        std::string keptText;
        if (ogg) {
            // Each section is a playable Ogg Vorbis file of its own.
            for (int n = 1; n <= recovered.SectionCount; ++n) {
                const std::string from = WorkingFiles::SectionFile(folder, n);
                const std::string kept = folder + "Quorvel recovered " + stamp + " section " + std::to_string(n) + ".ogg";
                keptText += "\r\n\t" + (WorkingFiles::MoveFileVerified(from, kept) ? kept : from);
            }
        } else {
            const std::string kept = folder + "Quorvel recovered " + stamp + ".cas";
            keptText = "\r\n\t" + (WorkingFiles::MoveFileVerified(cassette, kept) ? kept : cassette);
        }
        tell(this, "Quorvel did not end normally last time, and its Lecture file had not been saved.\r\n" + running +
                       "The recovered Lecture file could not be saved as " + target + " (" + FLastDocumentError + ").\r\n" +
                       "The recorded audio is kept in:" + keptText);
        return {};
    };
    // Only working files this session holds are taken: those of a living session stay its own.
    std::string recovered;
    if (!Doc().FTempFolder.empty() && Doc().FTempFolderLock.Folder() == Doc().FTempFolder)
        recovered = recoverIn(Doc().FTempFolder);
    // A run that found its folder's working files held by another session worked in the user's
    // cache folder, or in a folder of its own there: what it left is recovered too, once no
    // living session holds it.
    std::vector<std::string> others;
    if (const std::string cache = GetSystemTempFolder(); !cache.empty()) {
        others.push_back(cache);
        for (const std::string &folder : WorkingFiles::SessionFolders(cache))
            others.push_back(folder);
    }
    for (const std::string &folder : others) {
        WorkingFiles::FolderLock lock;
        if (folder == Doc().FTempFolder || WorkingFiles::HoldsForeignFiles(folder) || !lock.Take(folder))
            continue;
        const std::string found = recoverIn(folder);
        if (recovered.empty())
            recovered = found;
        lock.Release();
        WorkingFiles::RemoveSessionFolder(folder);
    }
    return recovered;
}
