// The main window's e-mail commands: the send button and the three forms of the document.
#include "app/KIVMainForm.h"

#include "app/MenuButtons.h"
#include "app/MenuItemApply.h"
#include "app/MenuRules.h"
#include "notes/LectureMailSender.h"
#include "platform/Dialogs.h"

#include <QPointer>
#include <QTimer>

namespace {

void errorBox(QWidget *parent, const std::string &text)
{
    Dialogs::MessageBox(parent, QString::fromStdString(text), QString(), mbOK, TMsgDlgType::mtError);
}

// The gate of the three send commands: a document is open and the transport is at rest.
bool sendAllowed(const TKIVForm &form) { return form.Doc().FCassetteIn && !form.FPlaying && !form.FRecording; }

constexpr int SendMenuButton = 4; // the send button among the menu buttons

} // namespace

// A press on the send button: a refusal while sound runs, else the e-mail menu under the button.
// A press that opens nothing also ends the wait of the pointer resting on the button, so no menu
// follows it.
void TKIVForm::sendButtonMouseDown()
{
    if (FPlaying || FRecording) {
        FMenus.MenuTimer->stop();
        Dialogs::ShowMessage(FPlaying ? QStringLiteral("Send is not possible during Playback.")
                                      : QStringLiteral("Send is not possible during Recording."),
                             this);
        return;
    }
    if (!sendAllowed(*this)) {
        FMenus.MenuTimer->stop();
        return;
    }
    MenuButtonMouseDown(*this, SendMenuButton);
}

// The e-mail items of the settings menu's submenu and of the send button's menu: none while no
// document is open or sound runs; else audio only with sections, text only with text, and the
// complete file with both.
void TKIVForm::EMailMenuPopup()
{
    const bool allowed = sendAllowed(*this);
    DocumentState document;
    document.cassetteIn = Doc().FCassetteIn;
    document.sectionCount = Doc().FSectionCount;
    document.hasAudio = Doc().FCassetteIn && Doc().FSectionCount > 0;
    document.hasText = !IsTextEmpty();
    MenuItemStates states = MenuRules::EMailMenu(allowed, document);
    states.push_back({"SendEmail1", allowed, std::nullopt, std::nullopt});
    if (!allowed)
        for (const char *name : {"EMailAll1", "EMailAudio1", "EMailText1"})
            states.push_back({name, false, std::nullopt, std::nullopt});
    ApplyMenuItemStates(this, states);
}

void TKIVForm::EMailAll1Click() { SendByEMail(smFull); }
void TKIVForm::EMailAudio1Click() { SendByEMail(smAudioOnly); }
void TKIVForm::EMailText1Click() { SendByEMail(smTextOnly); }

void TKIVForm::SendByEMail(TSaveMode mode)
{
    // One mail session for the program's run, through the desktop's client (found on PATH at
    // every send). The compose window always opens: the user picks the recipients there.
    static XdgEmailClient client;
    static TEmail Email1(client);
    Email1.ShowDialog = true;
    Email1.TruncAttFN = false;
    // The mail program answers after the send has returned: a missing mail client is told then.
    Email1.OnMapiUnavailable = [form = QPointer<TKIVForm>(this)](TEmail &, const std::string &text) {
        if (form)
            errorBox(form, text);
    };
    const std::string copies = LectureMailSender::DefaultCopyFolder();

    LectureMailCallbacks host;
    host.OnCurrentFile = [this] { return Doc().CurrentKIVFile; };
    host.OnSaveWhole = [this] { return SaveCassette(Doc().CurrentKIVFile, smFull) && !FSaveClosedDocument; };
    host.OnContainerSource = [this] {
        SaveNotes();
        Doc().CloseCassetteStream();
        return ContainerSource();
    };
    host.OnShowError = [this](const std::string &text) { errorBox(this, text); };
    host.OnMakeProgress = [this] { return UserInterface::Current()->MakeProgress(this); };
    TBusyScope busy(Doc().FBusy);
    LectureMailSender sender(Email1, host, copies);
    try {
        sender.Send(mode);
    } catch (const EMapiUnavailable &e) {
        errorBox(this, e.what());
    }
}
