// The main window's working folder and working-file names.
#include "app/KIVMainForm.h"

#include <algorithm>

#include <QGuiApplication>
#include <QTimer>

#include "app/KIVMessages.h"
#include "app/ShellUtils.h"
#include "base/Classes.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "recorder/WorkingFiles.h"
#include "recorder/WorkingFilesSpent.h"

std::string TKIVForm::SectionFileName(const std::string &folder, int n) const
{
    return WorkingFiles::SectionFile(folder, n);
}

void TKIVForm::HideFile(const std::string &path) { WorkingFiles::HideFile(path); }

std::string TKIVForm::GetSystemTempFolder() const { return WorkingFiles::SystemTempFolder(); }

bool TKIVForm::IsCdRomFolder(const std::string &folder) const
{
    return DirectoryExists(folder) && Files::IsReadOnlyLocation(folder);
}

std::string TKIVForm::DefaultDocumentFolder()
{
    return WorkingFiles::DefaultDocumentFolder(GetShellFolderPath(Shell::CSIDL_PERSONAL), Doc().FTempFolder);
}

bool TKIVForm::DeleteSectionTempFiles()
{
    if (Doc().FTempFolder.empty())
        return true;
    RecoverPendingLeftFiles();
    // What a dead session left where no other folder could be had stays as it was.
    if (FLeftFolders.Holds(Doc().FTempFolder))
        return true;
    Doc().CloseCassetteStream();
    // The removal's marks are forced to the disk: they may wait for a busy disk with the window
    // going on, the document held busy meanwhile so that no command starts inside it.
    TBusyScope busy(Doc().FBusy);
    FinishNotesWrites(); // no autosave lands after the files are gone
    // The document's work is saved or given up: a removal cut off part-way is finished by the
    // next look at the folder, never filed as unsaved work.
    if (!WorkingFiles::RemoveSpent(Doc().FTempFolder, {}))
        return false;
    DeleteNotesFiles();
    return true;
}

void TKIVForm::SetCurrentFolder(const std::string &folder)
{
    FCurrentFolder = folder;
    SetTempFolder(folder);
    Settings.FMoveTempFiles = false;
    WriteSetting("CurrentFolder", folder);
}

void TKIVForm::SetTempFolder(const std::string &value)
{
    RecoverPendingLeftFiles();
    const bool carryOver = Settings.FMoveTempFiles;
    Settings.FMoveTempFiles = false;
    const auto choice = WorkingFiles::ChooseFolder(static_cast<WorkingFiles::TFolderMode>(Settings.FTempFolderSelection), value,
                                                   Settings.FTempFolderCustom, FCurrentFolder, GetSystemTempFolder());
    // No folder at all (no private folder could be made): the working files stay where they are.
    if (!choice.Change || choice.Folder.empty())
        return;
    Settings.FTempFolderSelection = static_cast<TTempFolderMode>(choice.Mode);
    // The working files of a folder belong to the session that holds its lock. When another
    // session (another login, another machine on the same folder) holds them, or something that
    // is not this user's own file lies under their names, this session works in its own
    // private folder instead and never touches them. So it does in a folder others may write
    // (a shared folder, /tmp), where anyone could put a file under a working file's name.
    WorkingFiles::FolderLock taken;
    std::string folder;
    for (const std::string &candidate : {choice.Folder, GetSystemTempFolder()}) {
        // A folder whose left working files could not be recovered is never taken.
        if (candidate.empty() || FLeftFolders.Holds(candidate))
            continue;
        if (candidate == Doc().FTempFolder && Doc().FTempFolderLock.Holds()) {
            folder = candidate;
            break;
        }
        if (!WorkingFiles::IsOwnedAlone(candidate)) {
            // Nothing there is read, recovered or removed: what lies under the working files'
            // names is only named to the user.
            if (FRecoverOnTaking)
                NameLeftFilesIn(candidate);
            else
                FSharedFolderPending = candidate;
            continue;
        }
        if (!WorkingFiles::HoldsForeignFiles(candidate) && taken.Take(candidate)) {
            // What a session that died here left is recovered before anything writes over it.
            if (RecoverBeforeTaking(taken)) {
                folder = candidate;
                WorkingFiles::RemoveLeftTemporaries(taken);
                break;
            }
            taken.Leave();
        }
    }
    if (folder.empty()) {
        const std::string own = WorkingFiles::SessionFolder();
        if (own.empty() || !taken.Take(own))
            return;
        folder = own;
    }
    if (folder == Doc().FTempFolder) {
        if (!carryOver)
            DeleteSectionTempFiles();
        return;
    }
    const std::string oldFolder = Doc().FTempFolder;
    const bool reopen = !Doc().GetSleep();
    // The notes autosave pauses while the part files move, and resumes afterwards.
    struct AutosavePause {
        QTimer *timer;
        bool wasActive;
        ~AutosavePause()
        {
            if (timer && wasActive)
                timer->start();
        }
    } pause{Notes.WriteRTFTimer, Notes.WriteRTFTimer && Notes.WriteRTFTimer->isActive()};
    if (Notes.WriteRTFTimer)
        Notes.WriteRTFTimer->stop();
    FinishNotesWrites(); // what the autosave was handed lands before the files move
    Doc().CloseCassetteStream();
    if (carryOver && !oldFolder.empty()) {
        bool moved = false;
        {
            TBusyScope busy(Doc().FBusy);
            // The hourglass while the files travel: to another disk they are copied whole.
            struct WaitCursor {
                WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
                ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
            } wait;
            moved = WorkingFiles::CarryOver(oldFolder, folder);
        }
        if (!moved) {
            // The document stays where all of its files still are.
            Dialogs::MessageBox(this,
                                QString::fromStdString("The working files could not be moved to " + folder +
                                                       ". They stay in " + oldFolder + "."),
                                QStringLiteral("Quorvel"), mbOK, TMsgDlgType::mtWarning);
            if (reopen && FileExists(Doc().GetFTmpCassetteFileName()))
                Doc().OpenCassetteStream(Doc().FTmpCassetteFileName, fmOpenReadWrite | fmShareDenyWrite);
            return;
        }
    }
    Doc().FTempFolder = folder;
    FDocument.NameWorkingFiles();
    if (!oldFolder.empty() && Doc().FTempFolderLock.Folder() == oldFolder)
        WorkingFiles::DeleteAll(oldFolder);
    // The old folder's files are gone: its lock goes with them, and a folder of this session's own with it.
    Doc().FTempFolderLock = std::move(taken);
    Doc().FTempFolderLock.SetDocument(Doc().CurrentKIVFile);
    FLeftFilesPending = !FRecoverOnTaking;
    WorkingFiles::RemoveSessionFolder(oldFolder);
    if (reopen) {
        // A new compressed document makes its first section's file when it opens it. Beside files
        // a dead session left here, still to be recovered, it makes none: the recovery must find
        // them as they were left (a cut-off decompress had removed the first section's file, the
        // cassette holding it then; an empty one in its place makes the cassette look like a copy).
        const std::vector<std::string> parts = WorkingFiles::DocumentFiles(folder);
        const bool leftThere = FLeftFilesPending && Doc().CassTypeIsVorbis() && Doc().FMessageNumber <= 0 &&
                               std::any_of(parts.begin(), parts.end(), [](const std::string &f) { return FileExists(f); });
        const std::string cassette = leftThere ? std::string() : Doc().GetFTmpCassetteFileName();
        if (cassette.empty() || !FileExists(cassette) ||
            !Doc().OpenCassetteStream(cassette, fmOpenReadWrite | fmShareDenyWrite))
            Doc().FSleep = true;
    }
}
