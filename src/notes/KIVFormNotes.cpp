// The notes beside the recording: the four header fields and the two rich-text notes, their
// working part files, the change flag and the 30-second autosave.
#include "app/KIVMainForm.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "base/Classes.h"
#include "controls/LrRichEdit.h"
#include "notes/AnsiText.h"
#include "notes/NoteParts.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "recorder/WorkingFiles.h"

namespace {

QString shortDate(int32_t dayNumber)
{
    int y, m, d;
    DecodeDate(dayNumber, y, m, d);
    return QLocale::system().toString(QDate(y, m, d), QLocale::ShortFormat);
}

TNotePartNames partNames(const std::string &base) { return NotePartNames(base, 0); }

// Writes the part file unless it already holds these bytes: the autosave ticks every 30
// seconds while a field is active, mostly with nothing changed. False (errno set) when it could
// not be written.
bool writeChangedPart(const std::string &path, const std::string &bytes)
{
    if (ReadPartFile(path) == bytes)
        return true;
    if (!Files::WriteFileAtomically(path, bytes))
        return false;
    WorkingFiles::HideFile(path);
    return true;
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
    const TNotePartNames names = partNames(Doc().FTmpRTFFileName);
    ClearNotes();
    Notes.FLoadingTexts = true;
    if (const auto bytes = ReadPartFile(names.Strings)) {
        if (const auto part = ParseStringsPart(*bytes)) {
            Notes.edClass->setText(QStringFromAnsi(part->Course));
            Notes.FLectureDate = part->LectureDate.value_or(static_cast<int32_t>(Date()));
            ShowLectureDate();
            Notes.edSubject->setText(QStringFromAnsi(part->Subject));
            Notes.edProfessor->setText(QStringFromAnsi(part->Lecturer));
        }
    }
    // A damaged rich-text part leaves its field empty and the other parts loaded.
    for (auto [edit, path] : {std::pair{Notes.reDigest, names.Digest}, std::pair{Notes.reNotes, names.Notes}}) {
        if (!FileExists(path))
            continue;
        try {
            edit->Lines.LoadFromFile(path);
        } catch (const std::exception &) {
            edit->Lines.Clear();
        }
    }
    Notes.FLoadingTexts = false;
}

bool TKIVForm::SaveNotes(std::string *error)
{
    // Each part is written to a temporary file and renamed into place, so a failed write (a
    // full disk, a locked folder) keeps the last good copy. The autosave ignores a failure and
    // tries again at the next tick; a save hears it, as a lecture file written now would carry
    // the older part.
    const TNotePartNames names = partNames(Doc().FTmpRTFFileName);
    std::string failed;
    const auto note = [&failed](const std::string &path, const std::string &reason) {
        if (failed.empty())
            failed = "The notes could not be written to the working file " + path + ": " + reason + ".";
    };
    const std::string strings =
        StringsPartBytes(AnsiFromQString(Notes.edClass->text()), Notes.FLectureDate, AnsiFromQString(Notes.edSubject->text()),
                         AnsiFromQString(Notes.edProfessor->text()));
    if (!writeChangedPart(names.Strings, strings))
        note(names.Strings, std::strerror(errno));
    for (auto [edit, path] : {std::pair{Notes.reDigest, names.Digest}, std::pair{Notes.reNotes, names.Notes}}) {
        try {
            TMemoryStream rtf;
            edit->Lines.SaveToStream(rtf);
            const auto &data = rtf.Data();
            if (!writeChangedPart(path, std::string(data.begin(), data.end())))
                note(path, std::strerror(errno));
        } catch (const std::exception &e) {
            note(path, e.what());
        }
    }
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
    Keys.FSkipNextKey = true;
    Dialogs::MessageBox(owner, QString::fromStdString(error + "\r\n" + undone), QString::fromStdString(caption), mbOK,
                        TMsgDlgType::mtError);
    return false;
}

void TKIVForm::DeleteNotesFiles()
{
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

void TKIVForm::WriteRTFTimerTimer()
{
    // Never inside a save or an open; the next tick writes them.
    if (!Doc().FBusy)
        SaveNotes();
}

void TKIVForm::edClassChange()
{
    if (!Notes.FLoadingTexts)
        Doc().FModified = true;
}

void TKIVForm::NotesKeyPress() { Doc().FModified = true; }
