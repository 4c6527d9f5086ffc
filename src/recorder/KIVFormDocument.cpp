// The document commands New, Open, Save, Save As and Close, the save-changes prompt, and the
// recent files list of the File menu.
#include "app/KIVMainForm.h"

#include <cerrno>
#include <QAction>
#include <algorithm>
#include <QLineEdit>
#include <QMenu>
#include <cstring>

#include "Components/Uc/UcSystem.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "controls/LrRichEdit.h"
#include "conversion/DiskFull.h"
#include "notes/StorableField.h"
#include "platform/Dialogs.h"
#include "platform/UserInterface.h"
#include "platform/FileVersion.h"
#include "platform/Files.h"
#include "recorder/DocumentAudio.h"
#include "recorder/DocumentNames.h"
#include "recorder/LectureContainer.h"
#include "recorder/LectureFile.h"
#include "recorder/RecentFiles.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionExport.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"
#include "recorder/WorkingFilesSpent.h"

namespace {

// The ticker's document item: the colour code and the file name without folder and extension.
std::string tickerDocText(const std::string &colour, const std::string &path)
{
    return DocumentTickerItem(colour, ChangeFileExt(ExtractFileName(path), ""));
}

int box(QWidget *parent, const std::string &text, const std::string &caption, unsigned buttons, TMsgDlgType type,
        unsigned defaultButton = 0)
{
    return Dialogs::MessageBox(parent, QString::fromStdString(text), QString::fromStdString(caption), buttons, type,
                               defaultButton);
}

// What the user chose for a save over a lecture file that changed since this session knew it.
enum class TChangedFileChoice { Replace, OtherName, Cancel };

// A lecture file that another program wrote since this session opened or saved it (or that
// appeared under the document's name) is not replaced unasked; a missing file or the one this
// session knows is.
TChangedFileChoice askReplacingChanged(TKIVForm &form, const std::string &path)
{
    const LectureDocument &doc = form.Doc();
    if (!Files::StampOf(path) || (doc.FKnownFile == path && doc.FKnownStamp && doc.FKnownStamp->StillAt(path)))
        return TChangedFileChoice::Replace;
    form.Keys.FSkipNextKey = true;
    const int answer = box(&form,
                           path + " was changed by another program since it was opened. Replace it?\r\n"
                                  "Yes replaces it with this document; No saves this document under another name; "
                                  "Cancel saves nothing.",
                           "Quorvel - Lecture file changed", mbYesNoCancel, TMsgDlgType::mtWarning, mbNo);
    return answer == mrYes ? TChangedFileChoice::Replace
           : answer == mrNo ? TChangedFileChoice::OtherName
                            : TChangedFileChoice::Cancel;
}

// The box of an open refused for the room its working files need in folder; reason: the free
// space the disk answered and the need, in the system's words.
void sayNoRoomToOpen(TKIVForm &form, const std::string &folder, const std::string &reason)
{
    form.Keys.FSkipNextKey = true;
    box(&form,
        "Low disk free space on drive: " + folder +
            ".\r\nPlease free some space on this drive or try to move this Lecture file and open it from another location." +
            (reason.empty() ? std::string() : "\r\n" + reason),
        "Cannot open Lecture file!", mbOK, TMsgDlgType::mtError);
}

// What the course, subject and lecturer hold beyond their code page is said before a save
// stores it.
void tellUnstorableHeader(TKIVForm &form)
{
    for (QLineEdit *field : {form.Notes.edClass, form.Notes.edSubject, form.Notes.edProfessor})
        if (field)
            TellWhatCannotBeStoredNow(field);
}

// The question before files are replaced: "Overwrite Existing File(s):" and the files, a long
// list cut in its middle.
std::string replaceQuestion(const std::vector<std::string> &existing)
{
    constexpr size_t ListLimit = 23, ListHead = 22;
    std::string text = existing.size() == 1 ? "Overwrite Existing File:\r\n" : "Overwrite Existing Files:\r\n";
    const size_t shown = existing.size() > ListLimit ? ListHead : existing.size() - 1;
    for (size_t i = 0; i < shown; ++i)
        text += "  " + existing[i] + ",\r\n";
    if (existing.size() > ListLimit)
        text += "  ...\r\n";
    return text + "  " + existing.back() + "?\r\n";
}

// The bytes the audio working files of folder hold: the room given back when they give way.
int64_t workingAudioBytes(const std::string &folder)
{
    int64_t bytes = 0;
    for (int n : WorkingFiles::SectionFileNumbers(folder))
        bytes += std::max<int64_t>(0, FileSizeOf(WorkingFiles::SectionFile(folder, n)));
    bytes += std::max<int64_t>(0, FileSizeOf(WorkingFiles::Cassette(folder)));
    bytes += std::max<int64_t>(0, FileSizeOf(WorkingFiles::Footer(folder)));
    return bytes;
}

} // namespace

// ---- state ----

void TKIVForm::SetCurrentKIVFile(const std::string &path)
{
    if (!FileExists(path))
        SetCassetteIn(false);
    Doc().CurrentKIVFile = path;
    Doc().FTempFolderLock.SetDocument(path);
}

void TKIVForm::SetCassetteIn(bool value)
{
    if (Doc().FCassetteIn == value)
        return;
    if (!value) {
        Doc().CloseCassetteStream();
        Doc().CurrentKIVFile.clear();
        AddRecentFile(std::string());
        Doc().FModified = false;
        // The notes go while the document still counts as open: clearing them is refused once
        // it is closed.
        ClearNotes();
        if (Notes.edDate) {
            const bool loading = Notes.FLoadingTexts;
            Notes.FLoadingTexts = true;
            Notes.edDate->clear();
            Notes.FLoadingTexts = loading;
        }
    }
    Doc().FCassetteIn = value;
    // The notes, the formatting toolbar, saving, printing, sending and the transport take input
    // only while a document is open.
    static const char *const controls[] = {
        "edClass",    "edDate",     "edSubject",   "edProfessor", "reDigest",     "reNotes",         "cmFontName",
        "cmFontSize", "editButton", "saveButton",  "printButton", "sendButton",   "boldButton",      "italicButton",
        "underlineButton", "leftButton", "centerButton", "rightButton", "PauseButton", "playButton", "recButton",
        "stopButton", "rewButton",  "rewSButton",  "forwButton",  "forwEButton",  "delButton"};
    for (const char *name : controls)
        if (QWidget *control = findChild<QWidget *>(QLatin1String(name)))
            control->setEnabled(value);
    if (!value)
        ShowSectionTitle(Settings.mnameTextColor1 + " (open file)");
}

void TKIVForm::WriteFormatSettings()
{
    const std::string quality = DocumentMath::RecQualityOf(Doc().FSampleRate);
    if (!quality.empty())
        WriteSetting("RecQuality", quality);
    WriteSetting("Channels", IntToStr(Doc().CassChannels));
    WriteSetting("Bits", IntToStr(Doc().CassBits));
}

void TKIVForm::AddRecentFile(const std::string &path)
{
    RecentFiles recent([this](const std::string &k) { return ReadSetting(k); },
                       [this](const std::string &k, const std::string &v) { WriteSetting(k, v); },
                       [](const std::string &p) { return FileExists(p); });
    recent.Add(path);
}

// ---- new and empty documents ----

std::string TKIVForm::DefaultFileName()
{
    return DocumentNames::DefaultFileName(FDefaultFolder, Now(), [](const std::string &p) { return FileExists(p); });
}

// A new empty document under the next default name, with its ticker item.
void TKIVForm::NewDefaultCassette()
{
    // The working files go before the lock file names the new document: files left under that
    // name would be taken for its unsaved work.
    DeleteSectionTempFiles();
    SetCurrentKIVFile(DefaultFileName());
    Doc().FTickerDocText = DocumentTickerItem(Settings.mnameTextColor4, ExtractFileName(Doc().CurrentKIVFile));
    NewCassette(Doc().CurrentKIVFile);
}

bool TKIVForm::NewCassette(const std::string &name)
{
    DeleteSectionTempFiles();
    SetCurrentKIVFile(name);
    SetCassetteIn(true);
    ClearNotes();
    Doc().FModified = false;
    Doc().FVorbisRawBytesStale = true;
    InitEmptyCassette();
    return true;
}

namespace {
// The parts both kinds of empty document share: the state reset before the working file is
// made, and the captions and recent-file entry after it.
void ResetToEmptyDocument(TKIVForm &form)
{
    LectureDocument &doc = form.Doc();
    if (form.Settings.FClearNotesOnNew) {
        form.ClearNotes();
        form.DeleteNotesFiles();
    }
    doc.ClearSections();
    // The directory's rate field holds only the five standard rates.
    if (!IsAcceptedSampleRate(static_cast<uint32_t>(doc.FSampleRate)))
        doc.FSampleRate = doc.FPlayRate = 44100;
}

void ShowEmptyDocument(TKIVForm &form)
{
    LectureDocument &doc = form.Doc();
    form.SetCassetteIn(true);
    form.ShowCounter(0, 0, true);
    // Only recording is offered: there is nothing to play or to move through.
    doc.Buttons.Sectionless(false);
    form.ShowTransportHints(false);
    form.SetMessageCaption("0/0");
    form.ShowSectionTitle(doc.FTickerDocText + form.Settings.mnameTextColor1 + " (empty)");
    form.AddRecentFile(doc.CurrentKIVFile);
}
} // namespace

void TKIVForm::InitEmptyCassette() { EmptyCassette(Settings.FNewFileTypeOgg, Settings.FNewOggQuality); }

namespace {
// The format of an empty document of this kind: the open document's, at a rate the directory takes.
uint32_t emptyFormatWord(const LectureDocument &doc, bool ogg, int32_t oggQuality)
{
    const uint32_t rate = IsAcceptedSampleRate(static_cast<uint32_t>(doc.FSampleRate)) ? static_cast<uint32_t>(doc.FSampleRate) : 44100;
    return ogg ? MakeOggFormatWord(oggQuality, rate) : MakePcmFormatWord(doc.CassChannels, doc.CassBits, rate);
}
} // namespace

bool TKIVForm::EmptyWorkingAudio(bool ogg, int32_t oggQuality, std::string *why)
{
    Doc().CloseCassetteStream();
    const std::string folder = FDocument.WorkingFolder();
    const uint32_t word = emptyFormatWord(Doc(), ogg, oggQuality);
    if (ogg)
        return SectionFiles::DeleteAllSections(folder, Doc().FSectionCount, word, why);
    // The cassette is replaced whole: written aside, forced to disk, renamed over the old one.
    const std::string cassette = WorkingFiles::Cassette(folder);
    errno = 0;
    if (Files::WriteFileAtomically(cassette, SectionDirectory{word, {}}.Bytes()))
        return true;
    if (why)
        *why = WorkingFiles::WriteFailureText(cassette, errno, SWriteError);
    return false;
}

void TKIVForm::EmptyCassette(bool ogg, int32_t oggQuality, bool audioMade)
{
    View.FTickerHint = "Click to Enter Note";
    Doc().CloseCassetteStream();
    // The kind is the one of the working files made here, whatever the new-document setting
    // or a lecture file of the same name on disk says later.
    LectureDocument &doc = Doc();
    doc.FCassType = ogg ? ctOgg : ctPCM;
    doc.FCassTypeIsVorbis = ogg;
    doc.FOggQuality = oggQuality;
    if (ogg) {
        InitEmptyOggCassette(audioMade);
        return;
    }
    const std::string cassette = WorkingFiles::Cassette(Doc().FTempFolder);
    Doc().FTmpCassetteFileName = cassette;
    ResetToEmptyDocument(*this);
    // The new cassette replaces the old one in one step: a cut-off write never leaves a part of a
    // directory that a later start would take for audio.
    std::string why;
    if (!audioMade && !EmptyWorkingAudio(false, oggQuality, &why)) {
        box(this, "The working cassette cannot be created: " + why, "Quorvel", mbOK, TMsgDlgType::mtError);
    } else if (Doc().OpenCassetteStream(cassette, fmOpenReadWrite | fmShareDenyWrite)) {
        HideFile(cassette);
        Doc().FCassetteStream->Seek(0, soEnd);
    }
    ShowEmptyDocument(*this);
    WriteFormatSettings();
}

void TKIVForm::InitEmptyOggCassette(bool audioMade)
{
    if (!audioMade)
        for (int n : WorkingFiles::SectionFileNumbers(Doc().FTempFolder))
            DeleteFile(Doc().SectionTempFileName(n));
    Doc().FTmpFooterFileName = WorkingFiles::Footer(Doc().FTempFolder);
    ResetToEmptyDocument(*this);
    // The empty footer replaces the old one in one step.
    if (!audioMade) {
        errno = 0;
        const std::string header = SectionDirectory{emptyFormatWord(Doc(), true, Doc().FOggQuality), {}}.Bytes();
        if (!Files::WriteFileAtomically(Doc().FTmpFooterFileName, header))
            box(this, "The working footer cannot be created: " + WorkingFiles::WriteFailureText(Doc().FTmpFooterFileName, errno, SWriteError),
                "Quorvel", mbOK, TMsgDlgType::mtError);
        HideFile(Doc().FTmpFooterFileName);
    }
    ShowEmptyDocument(*this);
}

// ---- opening ----

bool TKIVForm::CheckLectureFile(const std::string &path)
{
    if (LectureContainer::IsUnopenable(path)) {
        box(this, CannotOpenLectureText(path), "Quorvel - Error opening file", mbOK, TMsgDlgType::mtError);
        return false;
    }
    if (!DocumentNames::HasKivExtension(path)) {
        box(this, "Unknown file extension! Only *.kiv are valid KIV files.", "Quorvel - Unsupported file format", mbOK,
            TMsgDlgType::mtWarning);
        return false;
    }
    if (!FileExists(path)) {
        box(this, "Cannot find specified file: " + path, "Quorvel - File doesn't exist", mbOK, TMsgDlgType::mtWarning);
        return false;
    }
    if (!LectureContainer::Validate(path, nullptr, &FLastDocumentError)) {
        box(this, CannotOpenLectureText(path), "Quorvel - Error opening file", mbOK, TMsgDlgType::mtError);
        return false;
    }
    return true;
}

bool TKIVForm::OpenCassette(const std::string &path)
{
    // A folder, a loop of links or a name the system cannot take is named as such, whatever
    // its extension.
    if (LectureContainer::IsUnopenable(path)) {
        box(this, CannotOpenLectureText(path), "Quorvel - Error opening file", mbOK, TMsgDlgType::mtError);
        return false;
    }
    if (!DocumentNames::HasKivExtension(path)) {
        box(this, "Unknown file extension! Only *.kiv are valid KIV files.", "Quorvel - Unsupported file format", mbOK,
            TMsgDlgType::mtWarning);
        return false;
    }
    View.FTickerHint = "Click to Edit Section";
    if (!FileExists(path)) {
        box(this, "Cannot find specified file: " + path, "Quorvel - File doesn't exist", mbOK, TMsgDlgType::mtWarning);
        return false;
    }
    // A FIFO or a device would block the window's thread in its open, or never end.
    if (!LectureContainer::IsRegularFile(path)) {
        box(this, CannotOpenLectureText(path), "Quorvel - Error opening file", mbOK, TMsgDlgType::mtError);
        return false;
    }
    // A session that died with this document open may have worked in another folder than this one.
    RecoverLeftForDocument(path);
    const std::string remembered = Doc().CurrentKIVFile;
    const TCassType rememberedType = Doc().FCassType;
    Doc().CurrentKIVFile = path;
    Doc().FCassType = ctUnknown;
    // Taken before the file is read: a change while it is read counts as a change.
    const std::optional<FileVersion> stamp = FileVersion::Of(path);
    // The working files are the file's from now on, for whoever finds them after a crash too. A
    // note that cannot say so would have them filed under the document before, as unsaved work:
    // the open stops here, with the working files as they were.
    if (!Doc().FTempFolderLock.SetDocument(path)) {
        Doc().CurrentKIVFile = remembered;
        Doc().FCassType = rememberedType;
        box(this,
            "Cannot open " + path + ": the note beside the working files that names their document, " +
                Doc().FTempFolderLock.Folder() + WorkingFiles::LockName +
                ", could not be written: " + std::strerror(Doc().FTempFolderLock.NoteError()) + ".",
            "Quorvel - Error opening file", mbOK, TMsgDlgType::mtError);
        return false;
    }
    const int result = ReadContainer(path);
    if (result == rrDone) {
        Doc().FKnownFile = path;
        Doc().FKnownStamp = stamp;
        Doc().FTmpFooterFileName = WorkingFiles::Footer(Doc().FTempFolder);
        Doc().CloseCassetteStream();
        if (!Doc().OpenCassetteStream(Doc().GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite)) {
            const int reason = errno;
            box(this,
                "File is not available: " + path + "\r\n" +
                    WorkingFiles::ReadFailureText(Doc().GetFTmpCassetteFileName(), reason, "it cannot be opened"),
                "Quorvel - Error opening file", mbOK, TMsgDlgType::mtError);
            // The working files hold only what the lecture file holds: they go before the lock file
            // names the document before, whose unsaved work they would otherwise be taken for.
            WorkingFiles::RemoveSpent(Doc().FTempFolder, {});
            Doc().CurrentKIVFile = remembered;
            Doc().FTempFolderLock.SetDocument(remembered);
            return false;
        }
        if (ReadCassetteFooter())
            AddRecentFile(Doc().CurrentKIVFile);
        return true;
    }
    Doc().CurrentKIVFile = remembered;
    Doc().FTempFolderLock.SetDocument(remembered);
    Doc().FCassType = rememberedType;
    if (result == rrNoRoom) {
        sayNoRoomToOpen(*this, Doc().FTempFolder, FLastDocumentError);
    } else if (!FLastDocumentError.empty()) {
        // The file read, but its parts could not be made the working files: the box says why.
        box(this, "Cannot open specified file: " + path + "\r\n" + FLastDocumentError, "Quorvel - Error opening file",
            mbOK, TMsgDlgType::mtError);
    } else {
        box(this, CannotOpenLectureText(path), "Quorvel - Error opening file", mbOK, TMsgDlgType::mtError);
    }
    return false;
}

void TKIVForm::OpenCassetteOrNew(const std::string &path)
{
    if (OpenCassette(path))
        return;
    // A refused file touched nothing: the document that was open stays open.
    if (Doc().FCassetteIn && Doc().WorkingAudioPresent()) {
        if (!Doc().CassTypeIsVorbis())
            Doc().OpenCassetteStream(Doc().GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
        Doc().FTickerDocText = tickerDocText(Settings.mnameTextColor4, Doc().CurrentKIVFile);
        RefreshDocumentTicker(ExtractFileName(Doc().CurrentKIVFile));
        return;
    }
    NewDefaultCassette();
}

// Opens the document named on the command line, or a new empty one.
void TKIVForm::OpenStartDocument(const std::string &path)
{
    if (path.empty()) {
        NewDefaultCassette();
    } else {
        // The document's folder is the current folder, as for a document opened from the menu:
        // the working files go beside it when the settings choose the current folder.
        if (FileExists(path))
            SetCurrentFolder(ExtractFilePath(path));
        Doc().FTickerDocText = tickerDocText(Settings.mnameTextColor4, path);
        OpenCassetteOrNew(path);
    }
    // Working files the start named as waiting are named again at every later open.
    FToldAtStart.Clear();
    // The buttons were switched off while the window was built; opening the document, or
    // setting up an empty one, has set them for what the document holds.
}

// ---- saving ----

bool TKIVForm::SaveCassette(const std::string &path, TSaveMode mode)
{
    FSaveClosedDocument = false;
    switch (askReplacingChanged(*this, path)) {
    case TChangedFileChoice::Replace:
        break;
    case TChangedFileChoice::OtherName:
        return SaveAsDocument();
    case TChangedFileChoice::Cancel:
        return false;
    }
    TBusyScope busy(Doc().FBusy);
    const std::string folder = ExtractFilePath(path);
    if (Files::IsReadOnlyLocation(folder.empty() ? std::string("./") : folder)) {
        Keys.FSkipNextKey = true;
        box(this, "Unable to Save on a read-only device. Select different location.", "Cannot save Lecture file!", mbOK,
            TMsgDlgType::mtError);
        return false;
    }
    // A PCM cassette whose directory is gone would be written as a file that opens empty: a file
    // already there keeps its sections instead, and the user hears which working file is damaged.
    if (mode != smTextOnly && !Doc().CassTypeIsVorbis() && FileExists(path)) {
        std::string why;
        if (!FDocument.ReadWorkingDirectoryFile(false, &why)) {
            Keys.FSkipNextKey = true;
            box(this, why + "\r\nNo Lecture file was saved. Save it under another name.", "Cannot save Lecture file!", mbOK,
                TMsgDlgType::mtError);
            return false;
        }
    }
    // The lecture file takes the notes from their working part files: with a part that cannot be
    // written it would carry older notes, so then nothing is saved and the document stays changed.
    if (!SaveNotesOrSay(this, "No Lecture file was saved.", "Cannot save Lecture file!"))
        return false;
    const int result = WriteContainer(path, mode);
    if (result == wrCopied || result == wrMoved) {
        Doc().FKnownFile = path;
        Doc().FKnownStamp = FileVersion::Of(path);
    }
    switch (result) {
    case wrCopied:
        // The file now holds the audio of the kind just written; its first bytes alone may not
        // tell it (a PCM take can begin with samples that read "OggS").
        if (mode != smTextOnly)
            Doc().FCassType = Doc().FCassTypeIsVorbis ? ctOgg : ctPCM;
        return true;
    case wrMoved:
        Keys.FSkipNextKey = true;
        box(this,
            "Low disk free space on drive: " + folder +
                ".\r\nLecture file is saved, but cannot be opened until more free space is available.",
            "Closing Lecture file!", mbOK, TMsgDlgType::mtError);
        ClearScope();
        NewDefaultCassette();
        // The file is saved: that is what the caller hears, and it must not take the new empty
        // document for the saved one.
        FSaveClosedDocument = true;
        return true;
    case wrReadOnly:
        // Nothing was written; the document stays open with all its changes.
        Keys.FSkipNextKey = true;
        box(this, FLastDocumentError + "\r\nNo Lecture file was saved. Save it under another name.",
            "Cannot save Lecture file!", mbOK, TMsgDlgType::mtError);
        return false;
    default: {
        std::string text;
        if (result == wrNoRoom)
            text = "Low disk free space on drive: " + folder + ".\r\n" +
                   (FLastDocumentError.empty() ? std::string() : FLastDocumentError + "\r\n") +
                   "No Lecture file was saved. You can close this dialog and try to save it on different drive.\r\n" +
                   "If there isn't enough free space on any drive available, You may Export Lecture file into\r\n" +
                   "OGG && RTF files to prevent loss of changes. File will be exported in:\r\n" + "\t\t" + Doc().FTempFolder +
                   "\r\n" +
                   "Note that Current file will be closed on Export. Note also that Export option is irreversible.\r\n";
        else
            text = FLastDocumentError + "\r\nNo Lecture file was saved. " +
                   "You can close this dialog and try to save it on different drive.\r\n" +
                   "If problem persists You may Export Lecture file into OGG && RTF files to prevent loss of data.\r\n" +
                   "File will be exported in:\r\n\t\t" + Doc().FTempFolder + "\r\n" +
                   "Note that Current file will be closed on Export. Note also that Export option is irreversible.\r\n";
        if (UserInterface::Current()->SaveErrorChoice(this, text, FProgramFolder) == secExport)
            ExportWorkingFiles();
        return false;
    }
    }
}

void TKIVForm::ExportWorkingFiles()
{
    std::array<std::string, 3> parts;
    GetNotesFileNames(0, parts[0], parts[1], parts[2]);
    // The working folder may be the person's own lecture folder: a file of theirs under one of
    // the export's names is replaced only when they say so, as a save asks.
    std::vector<std::string> existing;
    for (const std::string &target : WorkingFilesExportTargets(FDocument, parts))
        if (Files::StampOf(target))
            existing.push_back(target);
    if (!existing.empty()) {
        Keys.FSkipNextKey = true;
        if (box(this, replaceQuestion(existing), "Confirm Overwriting", mbYesNo, TMsgDlgType::mtConfirmation, mbNo) != mrYes)
            return;
    }
    const TWorkingFilesExport result = ::ExportWorkingFiles(FDocument, parts);
    std::string text = "Lecture file exported to:\r\n";
    for (const auto &path : result.Files)
        text += "\t" + path + "\r\n";
    if (result.Incomplete)
        text += (result.Error.empty() ? std::string() : result.Error + "\r\n") +
                "Some sections could not be exported; the document stays open.\r\n";
    box(this, text, std::string(), mbOK, TMsgDlgType::mtCustom);
    if (result.AudioMoved) {
        // The person knows where the files are: a start after a crash need not say it again.
        ForgetExport(FDocument);
        Doc().FModified = false;
        NewDefaultCassette();
    }
}

bool TKIVForm::QuerySaveChanges()
{
    SaveSettings();
    // A running recording is filed first, so the question covers it.
    View.StopRecordingForClose();
    if (!Doc().FModified)
        return true;
    const int answer = box(this, "Do You want to save current file: " + Doc().CurrentKIVFile + "?", "Save Changes",
                           mbYesNoCancel, TMsgDlgType::mtConfirmation);
    if (answer == mrNo)
        return true;
    if (answer == mrYes)
        return SaveDocument() && !Doc().FModified;
    return false;
}

bool TKIVForm::SaveDocument()
{
    if (FPlaying) {
        Dialogs::ShowMessage(QStringLiteral("Save is not possible during Playback."), this);
        return false;
    }
    if (FRecording) {
        Dialogs::ShowMessage(QStringLiteral("Save is not possible during Recording."), this);
        return false;
    }
    tellUnstorableHeader(*this);
    if (!FileExists(Doc().CurrentKIVFile))
        return SaveAsDocument();
    if (!LectureContainer::MayReplace(Doc().CurrentKIVFile)) {
        // A document this user may not write is never replaced; its changes can go to another file.
        Keys.FSkipNextKey = true;
        if (box(this, "The Lecture file " + Doc().CurrentKIVFile + " is read-only: it may not be changed.\r\n" +
                          "Do You want to save it under another name?",
                "Cannot save Lecture file!", mbYesNo, TMsgDlgType::mtWarning) == mrYes)
            return SaveAsDocument();
        return false;
    }
    return SaveCassette(Doc().CurrentKIVFile, smFull);
}

bool TKIVForm::SaveAsDocument()
{
    if (FPlaying || FRecording)
        return SaveDocument();
    tellUnstorableHeader(*this);
    // The course as the notes last saved it.
    SaveNotes();
    std::string strings, digest, notes;
    GetNotesFileNames(0, strings, digest, notes);
    std::string course;
    if (FileExists(strings)) {
        // The course only proposes a name: a part that cannot be read proposes none, and the save
        // itself tells what it cannot read.
        try {
            TMemoryStream m;
            m.LoadFromFile(strings);
            // Stored in the ANSI code page; file names are UTF-8.
            course = WideToQString(AnsiToWide(ParseStringsPart(std::string(m.Data().begin(), m.Data().end()), 0).Course))
                         .toStdString();
        } catch (const EStreamError &) {
            course.clear();
        }
    }
    std::string name = DocumentNames::ProposedSaveName(Doc().CurrentKIVFile, course);
    if (!UserInterface::Current()->SaveDocumentFile(this, name) || name.empty())
        return false;
    // The document is saved under the name it will carry.
    name = DocumentNames::WithKivExtension(name);
    if (FileExists(name)) {
        Keys.FSkipNextKey = true;
        if (box(this, "Overwrite Existing File?", "Confirm Overwriting", mbYesNo, TMsgDlgType::mtConfirmation, mbNo) != mrYes)
            return false;
        // The user chose to replace the file as it is now.
        Doc().FKnownFile = name;
        Doc().FKnownStamp = FileVersion::Of(name);
    }
    // While the save runs, the note beside the working files names the new file too: whoever
    // finds them after a crash once it is written sees them saved there. The save goes on when
    // the note cannot be written; it is written again below. The note's syncs, the save and the
    // move of the working files may wait for a busy disk with the window going on: the document
    // is held busy meanwhile, so that no command starts inside them.
    TBusyScope busy(Doc().FBusy);
    const std::string current = Doc().CurrentKIVFile;
    Doc().FTempFolderLock.SetDocument(current, name);
    if (!SaveCassette(name, smFull)) {
        Doc().FTempFolderLock.SetDocument(current);
        return false;
    }
    if (FSaveClosedDocument)
        return true;
    SetCurrentKIVFile(name);
    Settings.FMoveTempFiles = true;
    SetCurrentFolder(ExtractFilePath(name));
    Settings.FMoveTempFiles = false;
    Doc().FTickerDocText = tickerDocText(Settings.mnameTextColor4, name);
    AddRecentFile(Doc().CurrentKIVFile);
    RefreshDocumentTicker(ExtractFileName(Doc().CurrentKIVFile));
    // The note beside the working files says whose they are after a crash: one still naming the
    // old document would file this work against it.
    if (Doc().FTempFolderLock.Holds() && Doc().FTempFolderLock.NoteError() != 0) {
        Keys.FSkipNextKey = true;
        box(this,
            "The document is saved as " + name + ", but the working files' note could not be updated to name it: " +
                std::strerror(Doc().FTempFolderLock.NoteError()) +
                ".\r\nWork recovered after an unexpected end of Quorvel may be filed under another name.",
            "Quorvel", mbOK, TMsgDlgType::mtWarning);
    }
    return true;
}

// ---- commands ----

void TKIVForm::New1Click()
{
    if (Doc().FBusy || FPlaying || FRecording || !QuerySaveChanges())
        return;
    const std::string remembered = Doc().CurrentKIVFile;
    SetCassetteIn(false);
    Keys.FSkipNextKey = true;
    const bool ok = UserInterface::Current()->NewDocumentChoice(this);
    if (ok) {
        Doc().CloseCassetteStream();
        ClearScope();
        NewDefaultCassette();
    } else if (!remembered.empty()) {
        Doc().FTickerDocText = tickerDocText(Settings.mnameTextColor4, remembered);
        if (FileExists(remembered))
            OpenCassetteOrNew(remembered);
        else
            NewCassette(remembered);
    }
    update();
}

void TKIVForm::Open2Click()
{
    if (Doc().FBusy || FPlaying || FRecording || !QuerySaveChanges())
        return;
    const TWaveFormat format = FDocument.Format();
    const std::string initial = FCurrentFolder.empty() ? FDefaultFolder : FCurrentFolder;
    std::string name = ExtractFilePath(Doc().CurrentKIVFile) == initial ? Doc().CurrentKIVFile : std::string();
    // The file is checked before anything of the open document is given up.
    if (UserInterface::Current()->OpenDocumentFile(this, initial, name) && FileExists(name) && CheckLectureFile(name)) {
        update();
        OpenCheckedDocument(name);
    } else {
        FDocument.SetFormat(format);
    }
    WriteFormatSettings();
}

// Gives up the open document and opens a file that passed CheckLectureFile. Taking the file's
// folder gives up the open document's working files, so a file whose working files have no room
// in the folder they would go to is refused first, and the open document stays open.
void TKIVForm::OpenCheckedDocument(const std::string &path)
{
    const std::string documentFolder = ExtractFilePath(path);
    const auto choice = WorkingFiles::ChooseFolder(static_cast<WorkingFiles::TFolderMode>(Settings.FTempFolderSelection),
                                                   documentFolder, Settings.FTempFolderCustom, documentFolder,
                                                   GetSystemTempFolder());
    std::string target = choice.Change && !choice.Folder.empty() ? choice.Folder : Doc().FTempFolder;
    // A folder others may write is passed over for the system temporary folder.
    if (target != Doc().FTempFolder && !WorkingFiles::IsOwnedAlone(target))
        target = GetSystemTempFolder();
    int64_t room = Files::FreeSpace(target);
    // In the working folder itself, the open document's audio gives way before the file is read.
    if (room >= 0 && target == Doc().FTempFolder)
        room += workingAudioBytes(target);
    if (!HasRoomFor(FileSizeOf(path), room)) {
        sayNoRoomToOpen(*this, target, NoRoomText(target, room, RoomNeededFor(FileSizeOf(path))));
        return;
    }
    // Taking the folder, the lock's note and the copy into the working files may wait for a busy
    // disk with the window going on: the document is held busy meanwhile.
    TBusyScope busy(Doc().FBusy);
    Doc().CloseCassetteStream();
    FOpenFileName = path;
    SetCurrentFolder(ExtractFilePath(path));
    Doc().FTickerDocText = tickerDocText(Settings.mnameTextColor4, path);
    ClearScope();
    OpenCassetteOrNew(path);
}

void TKIVForm::Save1Click() { SaveDocument(); }

void TKIVForm::SaveAs1Click() { SaveAsDocument(); }

void TKIVForm::Close1Click()
{
    if (Doc().FBusy || FPlaying || FRecording || !QuerySaveChanges())
        return;
    // The working files' removal and the lock's note of the new document are forced to the disk:
    // they may wait for a busy disk with the window going on, the document held busy meanwhile.
    TBusyScope busy(Doc().FBusy);
    Doc().CloseCassetteStream();
    ClearScope();
    NewDefaultCassette();
}

// ---- recent files ----

void TKIVForm::RecentFileClick(QAction *item)
{
    const std::string path = item ? item->data().toString().toStdString() : std::string();
    if (path.empty())
        return;
    const TWaveFormat format = FDocument.Format();
    if (FileExists(path)) {
        if (!QuerySaveChanges())
            return;
        if (CheckLectureFile(path))
            OpenCheckedDocument(path);
    } else {
        FDocument.SetFormat(format);
    }
    WriteFormatSettings();
}
