#pragma once
// Opens web pages, the local help page and mail links with the desktop's handler (xdg-open
// through Qt), never through a shell. Only http, https and mailto links and the program's own
// help page are ever handed over: a link that names a local file, a script or anything else is
// refused, so a link typed into the settings cannot start a program.
#include "platform/Shell.h"

#include <string>

// Quorvel's own addresses.
inline constexpr const char *QuorvelHomePage = "https://www.quorvel.org/";
inline constexpr const char *QuorvelSupportAddress = "support@quorvel.org";

enum class TBrowserState { wsNormal, wsMaximized };

class TMvBrowseWeb {
public:
    TMvBrowseWeb();

    void SetUrl(const std::string &url) { FUrl = url; }
    void SetEMail(const std::string &mail) { FEMail = mail; }
    void SetEmailSubject(const std::string &subject) { FEMailSubject = subject; }
    void SetBrowserState(TBrowserState state) { FBrowserState = state; }
    // The one local page that may be opened: the program's help page.
    void SetHelpFile(const std::string &path) { FHelpFile = path; }

    const std::string &Url() const { return FUrl; }
    const std::string &EMail() const { return FEMail; }
    const std::string &EMailSubject() const { return FEMailSubject; }
    TBrowserState BrowserState() const { return FBrowserState; }

    // Opens Url; true when it failed or was refused. An empty Url opens nothing and is no failure.
    // A link not refused is reported to ended, when given, with whether the desktop opened it
    // (see Shell::Open).
    bool Execute(Shell::OpenEnded ended = {}) const;
    // What to tell the user when the desktop opened no program for the link.
    static std::string NotOpenedText(const std::string &link);
    // Opens "mailto:" + EMail with the subject; true when it failed.
    bool SendEMail() const;

    // Browser program from a command line as the desktop registers it: quotes and leading blanks
    // dropped, lower case, cut after the first ".exe" when there is one.
    static std::string BrowserFromCommandLine(const std::string &commandLine);
    // The link as it is handed over: blanks and non-ASCII characters percent-encoded; a local
    // path becomes a file URL. Empty when the text is no usable link.
    static std::string EncodedLink(const std::string &link);
    // Whether a link may be opened: http, https, mailto, or the given help file.
    static bool Allowed(const std::string &link, const std::string &helpFile);
    // The mail link to the support address with "Support request:  <name>  <version line>".
    static std::string SupportMailLink(const std::string &programName, const std::string &versionLine);
    // The help page beside the program ("Help/index.html", found in any letter case).
    static std::string HelpPage(const std::string &programFolder);
    // The title image's link: the user's link when it is http, https or mailto, else the home page.
    static std::string TitleLink(const std::string &userUrl);

private:
    std::string FUrl;
    std::string FEMail;
    std::string FEMailSubject;
    std::string FHelpFile;
    TBrowserState FBrowserState = TBrowserState::wsNormal;
};
