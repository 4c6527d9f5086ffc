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
// closing its document left behind into a lecture file, tells the user where it is and
// returns its path (empty when nothing was left).
std::string TKIVForm::RecoverLeftWorkingFiles()
{
    // Only working files this session holds are taken: those of a living session stay its own.
    if (Doc().FTempFolder.empty() || Doc().FTempFolderLock.Folder() != Doc().FTempFolder)
        return {};
    const std::string cassette = WorkingFiles::Cassette(Doc().FTempFolder);
    const bool ogg = RecordingRecovery::HoldsOggWorkingFiles(Doc().FTempFolder);
    // Only this user's own regular files are recovered: a link, a pipe or another user's file
    // under a working file's name (planted in a folder others may write) is never read.
    if (ogg) {
        const auto numbers = WorkingFiles::SectionFileNumbers(Doc().FTempFolder);
        if (std::none_of(numbers.begin(), numbers.end(),
                         [&](int n) { return WorkingFiles::IsOwnFile(WorkingFiles::SectionFile(Doc().FTempFolder, n)); })
            && !WorkingFiles::IsOwnFile(WorkingFiles::Insert(Doc().FTempFolder)))
            return {};
    } else if (!WorkingFiles::IsOwnFile(cassette)) {
        return {};
    }
    // A recording filed now is titled, as every recording is, with the time it ended: the last
    // time its audio reached the disk.
    std::vector<std::string> audioFiles;
    if (ogg) {
        for (int n : WorkingFiles::SectionFileNumbers(Doc().FTempFolder))
            audioFiles.push_back(WorkingFiles::SectionFile(Doc().FTempFolder, n));
        audioFiles.push_back(WorkingFiles::Insert(Doc().FTempFolder));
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
        ogg ? RecordingRecovery::RecoverOgg(Doc().FTempFolder, titleText, Settings.FNewOggQuality)
            : RecordingRecovery::Recover(Doc().FTempFolder, titleText,
                                         MakePcmFormatWord(Doc().CassChannels, Doc().CassBits, static_cast<uint32_t>(Doc().FSampleRate)));
    if (!recovered.HoldsAudio)
        return {};
    const std::string last = ReadSetting("CurrentKIVFile");
    if (!recovered.RecordingFiled
        && (ogg ? RecordingRecovery::SavedInOgg(Doc().FTempFolder, last) : RecordingRecovery::SavedIn(cassette, last)))
        return {};

    std::string name = DocumentNames::WithKivExtension(last.empty() ? DefaultFileName() : last);
    const std::string folder = ExtractFilePath(name);
    if (folder.empty() || !DirectoryExists(folder) || Files::IsReadOnlyLocation(folder))
        name = FDefaultFolder + ExtractFileName(name);
    const std::string target = RecordingRecovery::RecoveredFileName(name);

    TContainerSource source;
    source.Ogg = ogg;
    source.Cassette = cassette;
    for (int n = 1; ogg && n <= recovered.SectionCount; ++n)
        source.SectionFiles.push_back(WorkingFiles::SectionFile(Doc().FTempFolder, n));
    source.Footer = ownOrNone(WorkingFiles::Footer(Doc().FTempFolder));
    source.FormatWord = recovered.FormatWord;
    source.NewEntryTitle = titleText;
    source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(Doc().FTempFolder));
    for (std::string &part : source.TextParts)
        part = ownOrNone(part);
    int result = wrFailed;
    {
        // Recovered from a folder others may write, the lecture file is readable by this user only.
        const PrivateFileMode narrow(!WorkingFiles::IsOwnedAlone(Doc().FTempFolder));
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
        WorkingFiles::DeleteAll(Doc().FTempFolder);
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
            const std::string from = WorkingFiles::SectionFile(Doc().FTempFolder, n);
            const std::string kept = Doc().FTempFolder + "Quorvel recovered " + stamp + " section " + std::to_string(n) + ".ogg";
            keptText += "\r\n\t" + (WorkingFiles::MoveFileVerified(from, kept) ? kept : from);
        }
    } else {
        const std::string kept = Doc().FTempFolder + "Quorvel recovered " + stamp + ".cas";
        keptText = "\r\n\t" + (WorkingFiles::MoveFileVerified(cassette, kept) ? kept : cassette);
    }
    tell(this, "Quorvel did not end normally last time, and its Lecture file had not been saved.\r\n" + running +
                   "The recovered Lecture file could not be saved as " + target + " (" + FLastDocumentError + ").\r\n" +
                   "The recorded audio is kept in:" + keptText);
    return {};
}
