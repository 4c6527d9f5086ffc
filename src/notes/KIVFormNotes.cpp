// The notes beside the recording: the four header fields and the two rich-text notes, their
// working part files, the change flag and the autosave (every 30 seconds, and a moment after typing
// pauses), whose writes run on a thread of their own.
#include "app/KIVMainForm.h"

#include <algorithm>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "controls/LrRichEdit.h"
#include "conversion/DiskFull.h"
#include "notes/AnsiText.h"
#include "notes/NoteParts.h"
#include "notes/NotePartsWriter.h"
#include "app/KIVMessages.h"
#include "platform/BackgroundSync.h"
#include "platform/Dialogs.h"
#include "recorder/WorkingFiles.h"

namespace {

QString shortDate(int32_t dayNumber)
{
    int y, m, d;
    DecodeDate(dayNumber, y, m, d);
    return QLocale::system().toString(QDate(y, m, d), QLocale::ShortFormat);
}

TNotePartNames partNames(const std::string &base) { return NotePartNames(base, 0); }

// The three parts as the fields hold them now (cheap: the texts are serialised, nothing is
// written). A note that cannot be serialised is left out, and failed says why.
std::vector<NotePartsWriter::TPart> partsOf(const TNotesPanel &notes, const TNotePartNames &names, std::string &failed)
{
    // A part that could not be read is left on disk as it is: the empty field is no copy of it.
    const auto unread = [&](const std::string &path) {
        return std::find(notes.FUnreadParts.begin(), notes.FUnreadParts.end(), path) != notes.FUnreadParts.end();
    };
    std::vector<NotePartsWriter::TPart> parts;
    if (!unread(names.Strings))
        parts.push_back({names.Strings, StringsPartBytes(AnsiFromQString(notes.edClass->text()), notes.FLectureDate,
                                                         AnsiFromQString(notes.edSubject->text()),
                                                         AnsiFromQString(notes.edProfessor->text()))});
    for (auto [edit, path] : {std::pair{notes.reDigest, names.Digest}, std::pair{notes.reNotes, names.Notes}}) {
        if (unread(path))
            continue;
        try {
            TMemoryStream rtf;
            edit->Lines.SaveToStream(rtf);
            const auto &data = rtf.Data();
            parts.push_back({path, std::string(data.begin(), data.end())});
        } catch (const std::exception &e) {
            if (failed.empty())
                failed = "The notes could not be written to the working file " + path + ": " + e.what() + ".";
        }
    }
    return parts;
}

} // namespace

void TKIVForm::GetNotesFileNames(int n, std::string &stringsFile, std::string &digestFile, std::string &notesFile)
{
    const TNotePartNames names = NotePartNames(Doc().FTmpRTFFileName, n);
    stringsFile = names.Strings;
    notesFile = names.Notes;
    digestFile = names.Digest;
}

// The date field shows the lecture day in the short date form.
void TKIVForm::ShowLectureDate()
{
    if (Notes.edDate)
        Notes.edDate->setText(shortDate(Notes.FLectureDate));
}

void TKIVForm::ClearNotes()
{
    if (!Doc().FCassetteIn)
        return;
    Notes.FLoadingTexts = true;
    Notes.edClass->clear();
    Notes.FLectureDate = static_cast<int32_t>(Date());
    ShowLectureDate();
    Notes.edSubject->clear();
    Notes.edProfessor->clear();
    Notes.reDigest->Lines.Clear();
    Notes.reNotes->Lines.Clear();
    ApplyNotesFont();
    Notes.reDigest->Paragraph.SetAlignment(paLeftJustify);
    Notes.reNotes->Paragraph.SetAlignment(paLeftJustify);
    Notes.FLoadingTexts = false;
}

void TKIVForm::LoadNotes()
{
    if (!Doc().FCassetteIn)
        return;
    FinishNotesWrites();
    const TNotePartNames names = partNames(Doc().FTmpRTFFileName);
    ClearNotes();
    Notes.FLoadingTexts = true;
    Notes.FUnreadParts.clear();
    std::string told;
    const auto unread = [&](const std::string &path, int error) {
        Notes.FUnreadParts.push_back(path);
        if (told.empty())
            told = WorkingFiles::ReadFailureText(path, error, "it cannot be read");
    };
    int error = 0;
    if (const auto bytes = ReadPartFile(names.Strings, &error)) {
        if (const auto part = ParseStringsPart(*bytes)) {
            Notes.edClass->setText(QStringFromAnsi(part->Course));
            Notes.FLectureDate = part->LectureDate.value_or(static_cast<int32_t>(Date()));
            ShowLectureDate();
            Notes.edSubject->setText(QStringFromAnsi(part->Subject));
            Notes.edProfessor->setText(QStringFromAnsi(part->Lecturer));
        }
    } else if (error != 0 && error != ENOENT) {
        unread(names.Strings, error);
    }
    // A damaged rich-text part leaves its field empty and the other parts loaded; one that cannot
    // be read is kept as it is on disk. Each part is read once and loaded from those bytes, so
    // that a read failing is always told apart from a text that does not load.
    for (auto [edit, path] : {std::pair{Notes.reDigest, names.Digest}, std::pair{Notes.reNotes, names.Notes}}) {
        if (!FileExists(path))
            continue;
        const auto bytes = ReadPartFile(path, &error);
        if (!bytes) {
            if (error != 0 && error != ENOENT)
                unread(path, error);
            continue;
        }
        try {
            TMemoryStream rtf;
            rtf.Write(bytes->data(), static_cast<int64_t>(bytes->size()));
            rtf.Seek(0, soBeginning);
            edit->Lines.LoadFromStream(rtf);
        } catch (const std::exception &) {
            edit->Lines.Clear();
        }
    }
    Notes.FLoadingTexts = false;
    if (!told.empty()) {
        Keys.FSkipNextKey = true;
        Dialogs::MessageBox(TransportBoxOwner(),
                            QString::fromStdString(told + "\r\nThe notes it holds are kept in it as they are; "
                                                          "they are not shown and not written over."),
                            QStringLiteral("Quorvel"), mbOK, TMsgDlgType::mtError);
    }
}

bool TKIVForm::SaveNotes(std::string *error)
{
    // Each part is written to a temporary file and renamed into place, so a failed write (a
    // full disk, a locked folder) keeps the last good copy. A save hears of a failure, as a
    // lecture file written now would carry the older part. An autosave still on its way lands
    // first, never over what is written here. The parts' writes may wait for a busy disk with the
    // window going on, the document held busy meanwhile.
    TBusyScope busy(Doc().FBusy);
    FinishNotesWrites();
    std::string failed;
    for (const NotePartsWriter::TPart &part : partsOf(Notes, partNames(Doc().FTmpRTFFileName), failed)) {
        if (!WriteChangedPart(part.Path, part.Bytes) && failed.empty())
            failed = "The notes could not be written to the working file " + part.Path + ": " + std::strerror(errno) + ".";
    }
    if (failed.empty())
        Notes.FWriteFailureTold = false;
    if (error)
        *error = failed;
    return failed.empty();
}

bool TKIVForm::SaveNotesOrSay(QWidget *owner, const std::string &undone, const std::string &caption)
{
    // For a command that goes on from the working part files (a lecture file written from them, or
    // the notes loaded back from them): with a part that cannot be written it would carry or show
    // the older part, so the command stops here, leaving the window's text as typed.
    std::string error;
    if (SaveNotes(&error))
        return true;
    Notes.FWriteFailureTold = true;
    Keys.FSkipNextKey = true;
    Dialogs::MessageBox(owner, QString::fromStdString(error + "\r\n" + undone), QString::fromStdString(caption), mbOK,
                        TMsgDlgType::mtError);
    return false;
}

void TKIVForm::DeleteNotesFiles()
{
    FinishNotesWrites();
    const TNotePartNames names = partNames(Doc().FTmpRTFFileName);
    DeleteFile(names.Strings);
    DeleteFile(names.Digest);
    DeleteFile(names.Notes);
}

void TKIVForm::DeleteNotesFilesIn(const std::string &folder)
{
    const std::string kept = Doc().FTmpRTFFileName;
    Doc().FTmpRTFFileName = IncludeTrailingPathDelimiter(folder) + "~$mvkiv.rtf";
    DeleteNotesFiles();
    Doc().FTmpRTFFileName = kept;
}

void TKIVForm::MoveNotesFiles(const std::string &oldBaseName)
{
    FinishNotesWrites();
    const TNotePartNames from = partNames(oldBaseName), to = partNames(Doc().FTmpRTFFileName);
    for (auto [source, target] : {std::pair{from.Strings, to.Strings}, std::pair{from.Digest, to.Digest},
                                  std::pair{from.Notes, to.Notes}}) {
        if (FileExists(source) && WorkingFiles::MoveFileVerified(source, target))
            HideFile(target);
    }
}

int32_t TKIVForm::GetNotesSize()
{
    const int64_t size = NotesSize(partNames(Doc().FTmpRTFFileName));
    return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

void TKIVForm::SetrtfStat(TActiveRTF value)
{
    if (value != arNon) {
        if (!Notes.WriteRTFTimer->isActive())
            Notes.WriteRTFTimer->start();
    } else {
        if (Doc().FModified)
            SaveNotes();
        Notes.WriteRTFTimer->stop();
    }
    Notes.FrtfStat = value;
    Notes.reDigest->SetHideSelection(value != arDigest);
    Notes.reNotes->SetHideSelection(value != arNotes);
    SyncFormatToolbar();
}

void TKIVForm::WriteRTFTimerTimer() { AutosaveNotes(); }

void TKIVForm::AutosaveNotes()
{
    if (!Notes.Writer)
        return;
    // Never inside a save or an open: a moment later it is tried again.
    if (Doc().FBusy) {
        Notes.TypingPauseTimer->start();
        return;
    }
    std::string failed; // a note that cannot be serialised is tried again at the next autosave
    Notes.Writer->Write(partsOf(Notes, partNames(Doc().FTmpRTFFileName), failed));
}

void TKIVForm::NotesAutosaveDone(int error, const std::string &path)
{
    if (error == 0) {
        Notes.FWriteFailureTold = false;
        return;
    }
    // Said once; the autosave goes on trying, and says it again only after a write that worked.
    if (std::exchange(Notes.FWriteFailureTold, true))
        return;
    const std::string text =
        WithWriteFailureNote("The notes could not be written to the working file " + path +
                                 ". What was typed since the last write would be lost if Quorvel ended now; "
                                 "Quorvel goes on trying.",
                             path, error);
    Keys.FSkipNextKey = true;
    Dialogs::MessageBox(TransportBoxOwner(), QString::fromStdString(text), QStringLiteral("Quorvel"), mbOK,
                        TMsgDlgType::mtError);
}

void TKIVForm::FinishNotesWrites()
{
    // The window goes on while the autosave lands (Close and New wait for it too, outside any
    // long file operation): the document is held busy meanwhile, so that no command starts inside
    // the wait. With nothing on its way the window's events are not run at all: the command that
    // asked goes on at once, as it would without a writer.
    if (Notes.Writer && !Notes.Writer->Idle()) {
        TBusyScope busy(Doc().FBusy);
        BackgroundSync::RunAside([this] { Notes.Writer->Finish(); });
    }
}

void TKIVForm::edClassChange()
{
    if (Notes.FLoadingTexts)
        return;
    Doc().FModified = true;
    // Written a moment after the typing pauses.
    if (Notes.TypingPauseTimer)
        Notes.TypingPauseTimer->start();
}

void TKIVForm::NotesKeyPress() { Doc().FModified = true; }
