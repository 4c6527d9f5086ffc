// The main window's e-mail commands: the send button and the three forms of the document.
#include "app/KIVMainForm.h"

#include "notes/LectureMailSender.h"
#include "platform/Dialogs.h"

namespace {

void errorBox(QWidget *parent, const std::string &text)
{
    Dialogs::MessageBox(parent, QString::fromStdString(text), QString(), mbOK, TMsgDlgType::mtError);
}

} // namespace

void TKIVForm::sendButtonMouseDown()
{
    if (FPlaying) {
        Dialogs::ShowMessage(QStringLiteral("Send is not possible during Playback."), this);
        return;
    }
    if (FRecording) {
        Dialogs::ShowMessage(QStringLiteral("Send is not possible during Recording."), this);
        return;
    }
    FActiveMenuButton = 4;
    PopupButtonMenu();
}

void TKIVForm::EMailAll1Click() { SendByEMail(smFull); }
void TKIVForm::EMailAudio1Click() { SendByEMail(smAudioOnly); }
void TKIVForm::EMailText1Click() { SendByEMail(smTextOnly); }

void TKIVForm::SendByEMail(TSaveMode mode)
{
    // One mail session for the program's run, through the desktop's client (found on PATH at
    // every send). The compose window always opens: the user picks the recipients there.
    static XdgEmailClient client;
    static TEmail Email1 = [] {
        TEmail mail(client);
        mail.ShowDialog = true;
        mail.TruncAttFN = false;
        return mail;
    }();
    const std::string copies = LectureMailSender::DefaultCopyFolder();
    static const bool purged = (LectureMailSender::PurgeCopies(copies), true);
    (void)purged;

    LectureMailCallbacks host;
    host.OnCurrentFile = [this] { return CurrentKIVFile; };
    host.OnSaveWhole = [this] { return SaveCassette(CurrentKIVFile, smFull) && !FSaveClosedDocument; };
    host.OnContainerSource = [this] {
        SaveNotes();
        CloseCassetteStream();
        return ContainerSource();
    };
    host.OnShowError = [this](const std::string &text) { errorBox(this, text); };
    host.OnMakeProgress = [this] { return UserInterface::Current()->MakeProgress(this); };
    TBusyScope busy(FBusy);
    LectureMailSender sender(Email1, host, copies);
    try {
        sender.Send(mode);
    } catch (const EMapiUnavailable &e) {
        errorBox(this, e.what());
    }
}
