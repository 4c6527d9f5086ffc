// The main window's link commands: the help page, the home page, the support mail and the title
// image's link, each opened by the desktop.
#include "KIVMainForm.h"

#include "app/AboutUnit.h"
#include "app/ModalBoxes.h"
#include "app/MvBrowseWeb.h"

namespace {

bool OpenLink(const std::string &link, const std::string &helpFile = {})
{
    TMvBrowseWeb web;
    web.SetHelpFile(helpFile);
    web.SetUrl(link);
    return !web.Execute();
}

} // namespace

void TKIVForm::OpenHelpPage()
{
    const std::string page = TMvBrowseWeb::HelpPage(FProgramFolder);
    OpenLink(page, page);
}

void TKIVForm::Homepage1Click() { OpenLink(QuorvelHomePage); }

void TKIVForm::Support1Click() { OpenLink(TMvBrowseWeb::SupportMailLink("Quorvel", VersionLine())); }

void TKIVForm::UserBMPClick()
{
    if (Doc().FBusy)
        return;
    OpenLink(TMvBrowseWeb::TitleLink(Settings.FUserURL));
}

std::string TKIVForm::VersionLine() { return "Version " + AppVersion + " (build: " + AppBuild + ")"; }

void TKIVForm::About1Click()
{
    TAboutForm about(this);
    about.OnHelp = [this] { OpenHelpPage(); };
    RunModalBox(*this, [&about] { return about.exec(); });
}
