// The section commands of the main window: rename, delete (with packing of a PCM cassette, or
// with the section files and footer of a compressed document), the Sections list, the rearrange
// dialog and the exact time positioner. The work is done by the section models and the dialogs;
// this ties them to the open document.
#include "app/ETPUnit1.h"
#include "app/KIVMainForm.h"
#include "app/MessageNameForm.h"
#include "app/ModalBoxes.h"
#include "app/NoteMessageForm.h"
#include "app/RearrangeForm.h"
#include "app/TempFolderUnit.h"

#include "base/SysUtils.h"
#include "conversion/TitleCodePage.h"
#include "platform/Dialogs.h"
#include "platform/UserInterface.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/LectureDocument.h"
#include "recorder/PcmCassette.h"
#include "recorder/PositionerModel.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionEditing.h"
#include "recorder/SectionFiles.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cerrno>
#include <unistd.h>

namespace {

// A dialog the window creates once and owns; the global that reaches it is cleared when the
// window (and with it the dialog) goes, so a later window makes its own.
template <class TDialog>
TDialog *ownedDialog(QWidget *owner, TDialog *&global)
{
    auto *dialog = new TDialog(owner);
    QObject::connect(dialog, &QObject::destroyed, [&global, dialog] {
        if (global == dialog)
            global = nullptr;
    });
    return dialog;
}

TMessageNameForm &nameForm(const std::string &programFolder)
{
    if (!MessageNameForm)
        MessageNameForm = new TMessageNameForm();
    MessageNameForm->ProgramFolder = programFolder;
    return *MessageNameForm;
}
// The section commands run only on a loaded document with nothing running.
bool SectionCommandsAllowed(TKIVForm &form)
{
    const TTransportButtons &b = form.Doc().Buttons;
    return form.Doc().FCassetteIn && !form.Doc().FBusy && !form.TheTransport().Playing() && !form.TheTransport().Recording() &&
           b.PlayButtonState != sbsRunning && b.RecButtonState != sbsRunning;
}

} // namespace

// Stores name as the name of section n; a directory that cannot be read is named in a box over
// owner (the window when none).
void TKIVForm::SetSectionName(int n, const std::string &name, QWidget *owner)
{
    Doc().CloseCassetteStream();
    std::string stored, titleText, why;
    const auto unread = [&] {
        if (why.empty())
            return;
        Keys.FSkipNextKey = true;
        Dialogs::MessageBox(owner ? owner : this, QString::fromStdString(why + "\r\nThe section name was not changed."),
                            QStringLiteral("Cannot rename Section!"), mbOK, TMsgDlgType::mtError);
    };
    if (Doc().CassTypeIsVorbis()) {
        if (!SectionFiles::SetSectionName(FDocument.FTmpFooterFileName, n, Settings.mnameTextColor1, name, &stored, &titleText, &why))
            return unread();
    } else {
        const std::string cassette = Doc().GetFTmpCassetteFileName();
        auto found = PcmCassette::ReadDirectory(cassette, &why);
        if (!found)
            return unread();
        if (!SectionEditing::SetSectionName(found->Directory, n, Settings.mnameTextColor1, name, &stored))
            return;
        PcmCassette::WriteDirectory(cassette, *found);
        titleText = TitleText(found->Directory.Entries[static_cast<size_t>(found->Directory.IndexOfNumber(n))].Title);
    }
    if (n != Doc().FMessageNumber)
        return;
    Doc().FSectionName = stored;
    View.FSectionTickerText = SectionTickerText(Doc().FTickerDocText, Settings.mnameTextColor3, n, titleText);
    // The name stands still on the ticker for Timer3's second, then the full text scrolls again,
    // as on a section switch.
    SetTickerText(Settings.mnameTextColor1 + TitleCodePage::ToUtf8(stored));
    if (View.Timer3)
        View.Timer3->start();
}

// "Edit Section Name ...": asks for a name for the current section.
void TKIVForm::EnterNote1Click()
{
    if (!SectionCommandsAllowed(*this))
        return;
    if (Doc().FSectionCount > 0) {
        Keys.FSkipNextKey = true;
        const std::string text = nameForm(FProgramFolder).AskStored(
            QStringLiteral("New Section Name"), QStringLiteral("Enter New Name for Section #") + QString::number(Doc().FMessageNumber),
            Doc().FSectionName);
        if (!text.empty())
            SetSectionName(Doc().FMessageNumber, text);
    }
    FDocument.SetModified(true);
    Doc().CloseCassetteStream();
}

// "Delete Section": deletes the current section after asking (owner owns the question), then
// packs the working cassette when PackCassette is "YES". Only a deletion marks the document
// modified: answered "No", the document is as it was.
void TKIVForm::DeleteSection(QWidget *owner)
{
    Keys.FSkipNextKey = true;
    if (Dialogs::MessageBox(owner, QStringLiteral("Delete Section?"), QStringLiteral("Confirm Delete"), mbYesNo,
                            TMsgDlgType::mtConfirmation, mbNo) != mrYes)
        return;
    if (Doc().FSectionCount == 0)
        return;
    // Reading the directory again reloads the notes from their working files: the text typed
    // since the last autosave goes there first, and where it cannot, nothing is deleted.
    if (!SaveNotesOrSay(owner, "The section was not deleted.", "Cannot delete Section!"))
        return;
    Doc().CloseCassetteStream();
    SectionEditing::TDeleteResult result;
    if (Doc().CassTypeIsVorbis()) {
        // The footer entry, the section's file and the numbers of the later files.
        std::string error;
        result = SectionFiles::DeleteSection(FDocument.WorkingFolder(), Doc().FMessageNumber, Doc().FSectionCount, &error);
        if (!result.Deleted) {
            if (!error.empty()) {
                Keys.FSkipNextKey = true;
                Dialogs::MessageBox(owner, QString::fromStdString(error + "\r\nThe section was not deleted."),
                                    QStringLiteral("Cannot delete Section!"), mbOK, TMsgDlgType::mtError);
            }
            return;
        }
    } else {
        const std::string cassette = Doc().GetFTmpCassetteFileName();
        std::string why;
        auto found = PcmCassette::ReadDirectory(cassette, &why);
        if (!found) {
            Keys.FSkipNextKey = true;
            Dialogs::MessageBox(owner, QString::fromStdString(why + "\r\nThe section was not deleted."),
                                QStringLiteral("Cannot delete Section!"), mbOK, TMsgDlgType::mtError);
            return;
        }
        result = SectionEditing::DeleteSection(found->Directory, Doc().FMessageNumber, Doc().FSectionCount);
        if (!result.Deleted)
            return;
        errno = 0;
        try {
            PcmCassette::WriteDirectory(cassette, *found);
        } catch (const std::exception &e) {
            const std::string failed = WorkingFiles::WriteFailureText(cassette, e);
            // A directory written part way is put back as it was (from the journal the write
            // keeps), so that every section stays; what cannot be now, the next start does.
            PcmCassette::FinishDirectoryWrite(cassette);
            Keys.FSkipNextKey = true;
            Dialogs::MessageBox(owner, QString::fromStdString(failed + "\r\nThe section was not deleted."),
                                QStringLiteral("Cannot delete Section!"), mbOK, TMsgDlgType::mtError);
            ReadCassetteFooter();
            Doc().CloseCassetteStream();
            return;
        }
    }
    FDocument.SetModified(true);
    Doc().FVorbisRawBytesStale = true;
    if (!CompactFooterFile() && Settings.FPackCassette == "YES")
        PackCassetteFile();
    // The directory as it is now; then the section to show.
    ReadCassetteFooter();
    TheTransport().DocumentChanged();
    if (result.NewCount > 0)
        GoToSection(result.NextNumber);
    Doc().CloseCassetteStream();
}

void TKIVForm::delMsgClick()
{
    // With no section there is nothing to delete: no question either.
    if (!SectionCommandsAllowed(*this) || Doc().FSectionCount == 0)
        return;
    DeleteSection(this);
}

bool TKIVForm::CompactFooterFile()
{
    // Compressed documents keep their directory in the footer file; PCM ones have none.
    if (!Doc().CassTypeIsVorbis())
        return false;
    Doc().CloseCassetteStream();
    SectionFiles::CompactFooter(FDocument.FTmpFooterFileName);
    return true;
}

void TKIVForm::PackCassetteFile()
{
    const int32_t current = Doc().FMessageNumber;
    Doc().CloseCassetteStream();
    const std::string cassette = Doc().GetFTmpCassetteFileName();
    std::unique_ptr<IProgress> progress = UserInterface::Current()->MakeProgress(this);
    PcmCassette::TPackResult packed;
    errno = 0;
    try {
        packed = PcmCassette::Pack(cassette, current, progress.get());
    } catch (const std::exception &e) {
        progress.reset();
        // The section is deleted; only the room it took stays. A pack stopped part way is
        // finished from its journal now, else at the next start, so the audio is never left
        // half moved.
        const std::string failed = WorkingFiles::WriteFailureText(cassette, e);
        const std::string folder = ExtractFilePath(cassette);
        const bool pending = FileExists(folder + WorkingFiles::EditJournalName) &&
                             !AudioEditPcmCut::FinishInterrupted(folder, cassette);
        Keys.FSkipNextKey = true;
        Dialogs::MessageBox(this,
                            QString::fromStdString(failed + (pending ? "\r\nThe working cassette will be packed when Quorvel starts again."
                                                                     : "\r\nThe working cassette was not packed.")),
                            QStringLiteral("Cannot pack the cassette!"), mbOK, TMsgDlgType::mtError);
        return;
    }
    progress.reset();
    if (packed.CurrentFound) {
        FDocument.SetSection(current, packed.Start, packed.End);
        TheTransport().SetCurrentPos(packed.Start);
    }
}

// "Go To Section ...": the Sections list.
void TKIVForm::ListNotations1Click()
{
    if (!SectionCommandsAllowed(*this))
        return;
    Doc().CloseCassetteStream();
    // A directory that cannot be read would list nothing: the command ends with the file and the
    // reason instead.
    std::string why;
    if (!FDocument.ReadWorkingDirectoryFile(Doc().CassTypeIsVorbis(), &why)) {
        Keys.FSkipNextKey = true;
        Dialogs::MessageBox(this, QString::fromStdString(why + "\r\nThe sections cannot be listed."),
                            QStringLiteral("Cannot list Sections!"), mbOK, TMsgDlgType::mtError);
        return;
    }
    const std::string cassette = Doc().GetFTmpCassetteFileName();
    if (!NoteMessage)
        NoteMessage = ownedDialog<TNoteMessage>(this, NoteMessage);
    NoteMessage->ProgramFolder = FProgramFolder;
    NoteMessage->NameForm = &nameForm(FProgramFolder);
    NoteMessage->ReadSections = [this, cassette] {
        if (Doc().CassTypeIsVorbis()) {
            SectionDirectory directory;
            if (!SectionFiles::ReadFooter(FDocument.FTmpFooterFileName, directory))
                return std::vector<SectionEditing::TSectionListItem> {};
            return SectionFiles::SectionList(FDocument.WorkingFolder(), directory);
        }
        const auto found = PcmCassette::ReadDirectory(cassette);
        if (!found)
            return std::vector<SectionEditing::TSectionListItem> {};
        return SectionEditing::PcmSectionList(found->Directory, Doc().OneSecondBytes(), found->Offset);
    };
    NoteMessage->DeleteSection = [this](int index, QWidget *owner) {
        if (Doc().FSectionCount > 1)
            GoToSection(index + 1);
        DeleteSection(owner);
        return static_cast<int>(Doc().FSectionCount);
    };
    NoteMessage->SetSectionName = [this](int number, const std::string &name) { SetSectionName(number, name, NoteMessage); };
    Keys.FSkipNextKey = true;
    const int chosen = NoteMessage->Choose(Doc().FMessageNumber);
    if (chosen >= 0)
        GoToSection(chosen + 1);
    Doc().CloseCassetteStream();
}

// "Rearrange Sections ...".
void TKIVForm::RearrangeCassette1Click()
{
    if (!SectionCommandsAllowed(*this) || Doc().FSectionCount < 2)
        return;
    Doc().CloseCassetteStream();
    RearrangeModel model;
    // A directory that cannot be read ends the command with the file and the reason.
    std::string why;
    const auto unread = [this, &why] {
        if (why.empty())
            return;
        Keys.FSkipNextKey = true;
        Dialogs::MessageBox(this, QString::fromStdString(why + "\r\nThe sections were not rearranged."),
                            QStringLiteral("Cannot rearrange Sections!"), mbOK, TMsgDlgType::mtError);
    };
    if (Doc().CassTypeIsVorbis()) {
        SectionDirectory directory;
        if (!SectionFiles::ReadFooter(FDocument.FTmpFooterFileName, directory, &why))
            return unread();
        model = RearrangeModel::FromOggList(SectionFiles::SectionList(FDocument.WorkingFolder(), directory));
    } else {
        const auto found = PcmCassette::ReadDirectory(Doc().GetFTmpCassetteFileName(), &why);
        if (!found)
            return unread();
        model = RearrangeModel::FromPcmDirectory(found->Directory, Doc().OneSecondBytes(), found->Offset);
    }
    if (!RearrangeForm)
        RearrangeForm = ownedDialog<TRearrangeForm>(this, RearrangeForm);
    TRearrangeForm &form = *RearrangeForm;
    if (!form.Fill(model))
        return;
    form.ProgramFolder = FProgramFolder;
    form.NameForm = &nameForm(FProgramFolder);
    form.DocumentPath = Doc().CurrentKIVFile;
    form.Colour1 = Settings.mnameTextColor1;
    form.Colour2 = Settings.mnameTextColor2;
    form.Now = [] { return Now(); };
    form.WorkingFolder = [this] { return FDocument.WorkingFolder(); };
    form.MakeProgress = [this] { return UserInterface::Current()->MakeProgress(this).release(); };
    form.ChooseCustomTempFolder = [this] {
        // The folder picker starts at the working folder; the folder taken is the one confirmed
        // there, else the working folder itself. A folder that cannot be written to (a CD-ROM)
        // leaves the working folder as it is.
        const std::string working = FDocument.WorkingFolder();
        TTempFolderForm picker(RearrangeForm);
        if (DirectoryExists(working))
            picker.SetFolder(working);
        std::string folder = working;
        if (picker.exec() == 1 && DirectoryExists(picker.Folder()))
            folder = picker.Folder();
        if (!DirectoryExists(folder) || ::access(folder.c_str(), W_OK) != 0)
            return;
        Settings.FTempFolderSelection = tfmCustom;
        Settings.FTempFolderCustom = folder;
        Settings.FMoveTempFiles = true;
        SetTempFolder(folder);
    };
    // Only a saved rearrangement changes the document; a dialog closed without saving leaves it
    // as it was.
    form.Rearranged = [this] {
        ReadCassetteFooter();
        TheTransport().DocumentChanged();
        FDocument.SetModified(true);
        Doc().FVorbisRawBytesStale = true;
        Doc().CloseCassetteStream();
    };
    // The rearranged save reads the directory again, which reloads the notes from their working
    // files: they are written first, and where they cannot be, nothing is rearranged.
    if (!SaveNotesOrSay(this, "The sections were not rearranged.", "Cannot rearrange Sections!"))
        return;
    Keys.FSkipNextKey = true;
    form.exec();
    Doc().CloseCassetteStream();
}

// A click on the counter: the exact time positioner.
void TKIVForm::CountClick()
{
    const bool changedSpeed = Doc().FPlayRate != Doc().FSampleRate;
    const std::string counter = Transport::CounterText(Doc().MessageDuration(), Doc().MessagePosition(), true);
    if (!PositionerModel::CanOpen(Doc().FBusy, TheTransport().Recording(), changedSpeed, counter))
        return;
    if (!ETPForm)
        ETPForm = ownedDialog<TETPForm>(this, ETPForm);
    TETPForm &form = *ETPForm;
    form.MouseWheelStep = Settings.FMouseWheelStep;
    form.OneStep = Doc().FPlayRate;
    form.CounterText = [this] { return Transport::CounterText(Doc().MessageDuration(), Doc().MessagePosition(), true); };
    form.ApplyPosition = [this](int64_t position) {
        Transport &t = TheTransport();
        t.SetCurrentPos(position);
        if (t.Playing()) {
            // The output reopens at the new position, at normal speed and running; a pause ends
            // after the jump, so that nothing of the audio after the pause is heard first.
            t.Player.Jump(position, true);
            if (t.Player.PlayPaused)
                t.pauseButtonClick();
        }
        t.ShowCounter(true);
    };
    // Compressed sections are measured in raw bytes of their file, which have no frames.
    form.Prepare(Doc().GetMessageStart(), Doc().GetMessageEnd(), Doc().GetCurrentPos(), Doc().CassTypeIsVorbis() ? 1 : Doc().CassChannels * Doc().CassBits / 8);
    const QPoint at = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at) : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const QWidget *countLabel = findChild<QWidget *>(QStringLiteral("Count"));
    const QSize size = form.frameGeometry().size();
    const auto place = PositionerModel::Place(at.x(), at.y(), countLabel ? countLabel->height() : 0, size.width(), size.height(),
                                              area.left(), area.top(), area.width(), area.height());
    form.move(place.Left, place.Top);
    RunPositioner(*this, form);
}
