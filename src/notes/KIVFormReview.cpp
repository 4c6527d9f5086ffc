// The main window's review and print commands: "Previous Lecture Review ..." shows another lecture
// file's composed text in the review window; "Print ..." (and the skin's Print button) saves the
// open document and prints its composed text.
#include "app/KIVMainForm.h"
#include "app/ModalBoxes.h"

#include "app/ReviewForm.h"
#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"
#include "notes/LecturePrint.h"
#include "notes/LectureReview.h"
#include "platform/Dialogs.h"
#include "platform/UserInterface.h"

#include <QPrinter>
#include <QTextCursor>

namespace {

// Shows what went wrong reading a lecture file; true when there was something to show.
bool reportTrailerRead(QWidget *parent, TTrailerRead result)
{
    const std::string text = TrailerReadMessage(result);
    if (text.empty())
        return false;
    Dialogs::MessageBox(parent, QString::fromStdString(text), QString(), mbOK, TMsgDlgType::mtError);
    return true;
}

} // namespace

void TKIVForm::PreviousReview1Click()
{
    TReviewForm ReviewForm(this);
    std::string name = ReadSetting("RecentKIVFile1");
    if (!UserInterface::Current()->OpenDocumentFile(this, ExtractFilePath(name), name))
        return;
    if (reportTrailerRead(this, ComposeLectureText(name, *ReviewForm.reReview)))
        return;
    ReviewForm.setWindowTitle(QString::fromStdString(ExtractFileName(name)));
    ReviewForm.reReview->setReadOnly(true);
    ReviewForm.reReview->moveCursor(QTextCursor::Start);
    RunModalBox(*this, [&ReviewForm] {
        return UserInterface::Current()->RunModal(ReviewForm.windowTitle().toStdString(),
                                                  [&ReviewForm] { return ReviewForm.exec(); });
    });
    ReviewForm.reReview->setReadOnly(false);
    ReviewForm.reReview->Clear();
}

void TKIVForm::Print1Click()
{
    const std::string path = Doc().CurrentKIVFile;
    QPrinter printer(QPrinter::HighResolution);
    LecturePrint::PreparePrinter(printer, path, ChangeFileExt(path, ".pdf"));
    if (!LecturePrint::PrinterSetupDialog()(printer, this))
        return;
    if (FPlaying) {
        Dialogs::ShowMessage(QStringLiteral("Print is not possible during Playback."), this);
        return;
    }
    if (FRecording) {
        Dialogs::ShowMessage(QStringLiteral("Print is not possible during Recording."), this);
        return;
    }
    if (Doc().FBusy || !SaveCassette(path, smFull))
        return;
    TLrRichEdit text;
    if (reportTrailerRead(this, ComposeLectureText(path, text)))
        return;
    printer.setDocName(LecturePrint::JobName(path));
    if (LecturePrint::PrintDocument(*text.document(), printer) == 0)
        Dialogs::MessageBox(this, QStringLiteral("The printer could not be started."), QString(), mbOK,
                            TMsgDlgType::mtError);
}
