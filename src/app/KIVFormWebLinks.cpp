// The main window's link commands: the help page, the home page, the support mail and the title
// image's link, each opened by the desktop.
#include "KIVMainForm.h"

#include "app/AboutUnit.h"
#include "app/ModalBoxes.h"
#include "app/MvBrowseWeb.h"
#include "platform/Dialogs.h"

#include <QPointer>

namespace {

// Hands the link to the desktop; when no program opened it (now, or when the desktop's opener
// ends) the user is told so in a box with the command's caption.
void OpenLink(TKIVForm &form, const QString &caption, const std::string &link, const std::string &helpFile = {})
{
    TMvBrowseWeb web;
    web.SetHelpFile(helpFile);
    web.SetUrl(link);
    web.Execute([window = QPointer<TKIVForm>(&form), caption, link](bool opened) {
        if (opened || !window)
            return;
        const QString text = QString::fromStdString(TMvBrowseWeb::NotOpenedText(link));
        RunModalBox(*window, [&] { return Dialogs::MessageBox(window, text, caption, mbOK, TMsgDlgType::mtWarning); });
    });
}

} // namespace

void TKIVForm::OpenHelpPage()
{
    const std::string page = TMvBrowseWeb::HelpPage(FProgramFolder);
    OpenLink(*this, QStringLiteral("Help"), page, page);
}

void TKIVForm::Homepage1Click() { OpenLink(*this, QStringLiteral("Visit Program Homepage"), QuorvelHomePage); }

void TKIVForm::Support1Click()
{
    OpenLink(*this, QStringLiteral("Contact Technical Support"), TMvBrowseWeb::SupportMailLink("Quorvel", VersionLine()));
}

void TKIVForm::UserBMPClick()
{
    if (Doc().FBusy)
        return;
    OpenLink(*this, QStringLiteral("Quorvel"), TMvBrowseWeb::TitleLink(Settings.FUserURL));
}

std::string TKIVForm::VersionLine() { return "Version " + AppVersion + " (build: " + AppBuild + ")"; }

void TKIVForm::About1Click()
{
    TAboutForm about(this);
    about.OnHelp = [this] { OpenHelpPage(); };
    RunModalBox(*this, [&about] { return about.exec(); });
}
