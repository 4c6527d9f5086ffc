// The working files that a run of the program left behind when it ended without closing its
// document (killed, crashed, the machine switched off) are made into a lecture file again before
// any session uses their folder, so that no recorded audio is ever thrown away unsaved.
#include "app/KIVMainForm.h"

#include <set>
#include <utility>

#include "notes/NoteParts.h"
#include "platform/Dialogs.h"
#include "recorder/DocumentLeftFiles.h"
#include "recorder/LeftWorkingFiles.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

// Names to the user, once in a run, the files of this user's own under working files' names in
// folder, a folder other users may write: nothing there is recovered or touched.
void NameLeftInSharedFolder(QWidget *parent, const std::string &folder)
{
    static std::set<std::string> named;
    const std::string text = LeftWorkingFiles::SharedFolderText(folder, WorkingFiles::LeftFileNames(folder));
    if (text.empty() || !named.insert(folder).second)
        return;
    Dialogs::MessageBox(parent, QString::fromStdString(text), QStringLiteral("Quorvel - Left working files"), mbOK,
                        TMsgDlgType::mtWarning);
}

} // namespace

// Recovers what a session that held lock's folder before left there, says so, and returns the
// outcome. Which document the files belong to is what that session said in the lock file; a lock
// file that names none (written by an earlier version) leaves it to the last document of the
// settings.
LeftWorkingFiles::TOutcome TKIVForm::RecoverLeftIn(const WorkingFiles::FolderLock &lock)
{
    LeftWorkingFiles::TContext context;
    context.TitleColour1 = Settings.mnameTextColor1;
    context.TitleColour2 = Settings.mnameTextColor2;
    context.OggQuality = Settings.FNewOggQuality;
    context.PcmFormatWord = MakePcmFormatWord(Doc().CassChannels, Doc().CassBits, static_cast<uint32_t>(Doc().FSampleRate));
    context.Document = lock.LeftNamedDocument() ? lock.LeftDocument() : ReadSetting("CurrentKIVFile");
    context.SavingAs = lock.LeftSavingAs();
    context.NoteError = lock.LeftNoteError();
    context.DefaultName = DefaultFileName();
    context.DefaultFolder = FDefaultFolder;
    context.NotesHoldText = NotesHoldText;
    const LeftWorkingFiles::TResult result = LeftWorkingFiles::Recover(lock.Folder(), context);
    // What could not be recovered stays as it was: this session never takes that folder.
    if (result.Outcome == LeftWorkingFiles::TOutcome::Left)
        FLeftFolders.Add(lock.Folder());
    if (result.Outcome == LeftWorkingFiles::TOutcome::Recovered) {
        AddRecentFile(result.Target);
        if (FRecoveredFile.empty())
            FRecoveredFile = result.Target;
    }
    // A box that says where files wait, nothing of them recovered, is captioned for that.
    if (!result.Text.empty())
        Dialogs::MessageBox(this, QString::fromStdString(result.Text),
                            result.Outcome == LeftWorkingFiles::TOutcome::Left
                                ? QStringLiteral("Quorvel - Left working files")
                                : QStringLiteral("Quorvel - Recovered Lecture file"),
                            mbOK, TMsgDlgType::mtWarning);
    return result.Outcome;
}

bool TKIVForm::RecoverBeforeTaking(const WorkingFiles::FolderLock &lock)
{
    if (!FRecoverOnTaking)
        return true;
    return RecoverLeftIn(lock) != LeftWorkingFiles::TOutcome::Left;
}

// The working folder taken while the window was built is looked at once, before anything of it
// is used or deleted. What could not be recovered there stays as it was, with its lock file, and
// this session works in another folder.
void TKIVForm::RecoverPendingLeftFiles()
{
    if (const std::string shared = std::exchange(FSharedFolderPending, std::string()); !shared.empty())
        NameLeftFilesIn(shared);
    if (!std::exchange(FLeftFilesPending, false) || !Doc().FTempFolderLock.Holds() ||
        RecoverLeftIn(Doc().FTempFolderLock) != LeftWorkingFiles::TOutcome::Left)
        return;
    Doc().CloseCassetteStream();
    Doc().FTempFolderLock.Leave();
    const bool carryOver = std::exchange(Settings.FMoveTempFiles, false);
    SetTempFolder(FCurrentFolder);
    Settings.FMoveTempFiles = carryOver;
}

// Names in a box each folder of folders where a session that died left working files that no
// session may take (their lock file has a second name), but those told at start when the start
// document opens right after; returns all such folders.
std::vector<std::string> TKIVForm::TellUntakeableLeftFiles(const std::vector<std::string> &folders)
{
    const std::vector<std::string> untakeable = DocumentLeftFiles::Untakeable(folders);
    for (const std::string &folder : untakeable) {
        if (FToldAtStart.Holds(folder))
            continue;
        const std::string text =
            "Quorvel did not end normally last time, and what it left could not be recovered now (its lock file " +
            std::string(WorkingFiles::LockName) +
            " has a second name, a link someone else made to it, so no session may take its files). It waits, as it "
            "was left, in the folder:\r\n\t" +
            folder;
        Dialogs::MessageBox(this, QString::fromStdString(text), QStringLiteral("Quorvel - Left working files"), mbOK,
                            TMsgDlgType::mtWarning);
    }
    return untakeable;
}

// At start: recovers what runs that ended without closing their document left in the working
// folder, and in the cache folder where a run works when another session holds its folder, and
// returns the path of the first lecture file made since the window was built (empty when
// nothing was left).
std::string TKIVForm::RecoverLeftWorkingFiles()
{
    RecoverPendingLeftFiles();
    // Only working files no living session holds are taken. A run that found its folder's working
    // files held by another session worked in the user's cache folder, or in a folder of its own
    // there: what it left is recovered too, once no living session holds it.
    std::vector<std::string> others;
    if (const std::string cache = GetSystemTempFolder(); !cache.empty()) {
        others.push_back(cache);
        for (const std::string &folder : WorkingFiles::SessionFolders(cache))
            others.push_back(folder);
    }
    for (const std::string &folder : others) {
        WorkingFiles::FolderLock lock;
        if (folder == Doc().FTempFolder || FLeftFolders.Holds(folder) || WorkingFiles::HoldsForeignFiles(folder) ||
            !lock.Take(folder))
            continue;
        const LeftWorkingFiles::TOutcome outcome = RecoverLeftIn(lock);
        // Files that stay keep the lock file that says whose they are.
        if (outcome == LeftWorkingFiles::TOutcome::Left) {
            lock.Leave();
            continue;
        }
        lock.Release();
        WorkingFiles::RemoveSessionFolder(folder);
    }
    // Working files nobody may take are named, wherever a session of the last document worked;
    // the start document's open does not name them again.
    const std::vector<std::string> folders = DocumentLeftFiles::Folders(
        ReadSetting("CurrentKIVFile"), {FCurrentFolder, Settings.FTempFolderCustom, FDefaultFolder}, GetSystemTempFolder());
    for (const std::string &folder : TellUntakeableLeftFiles(folders))
        FToldAtStart.Add(folder);
    return std::exchange(FRecoveredFile, std::string());
}

void TKIVForm::NameLeftFilesIn(const std::string &folder) { NameLeftInSharedFolder(this, folder); }

void TKIVForm::RecoverLeftForDocument(const std::string &document)
{
    if (!FRecoverOnTaking)
        return;
    const std::vector<std::string> folders =
        DocumentLeftFiles::Folders(document, {Settings.FTempFolderCustom, FDefaultFolder}, GetSystemTempFolder());
    for (const std::string &folder : DocumentLeftFiles::SharedFoldersWithLeftFiles(folders))
        NameLeftInSharedFolder(this, folder);
    DocumentLeftFiles::Recover(document, folders, Doc().FTempFolderLock.Folder(),
                               [this](const WorkingFiles::FolderLock &lock) {
                                   // A folder left as it was once is not looked at again.
                                   return FLeftFolders.Holds(lock.Folder()) ? LeftWorkingFiles::TOutcome::Left
                                                                            : RecoverLeftIn(lock);
                               });
    TellUntakeableLeftFiles(folders);
}
