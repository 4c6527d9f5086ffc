/*
 * Sorts link text into web, mail and local-path cases and passes what is accepted to Shell::Open.
 * Execute puts the link through Allowed, then sends either the bare local path or the text encoded
 * by EncodedLink; SendEMail builds its own mailto URL and checks that instead. IsWebOrMail and
 * LocalPath hold the tests behind these decisions, and the link functions trim the text before
 * using them. Execute and SendEMail return true for failure, the reverse of Shell::Open.
 */
#include "MvBrowseWeb.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cctype>

namespace {

bool IsWebOrMail(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto URL has no host; its address is the path, so that part must not be empty. For http
    // and https the host must be present instead, which turns down text such as "https:page".
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// A local path named by the text: a plain absolute path or a file URL.
QString LocalPath(const QString &text)
{
    // cleanPath resolves "." and ".." in the text without asking the disk, so Allowed can compare
    // two paths as strings: "/opt/q/Help/../Help/index.html" becomes "/opt/q/Help/index.html". An
    // empty result means the text names no local path.
    if (text.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(text);
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isLocalFile())
        return QDir::cleanPath(url.toLocalFile());
    return {};
}

} // namespace

TMvBrowseWeb::TMvBrowseWeb() : FUrl(QuorvelHomePage), FEMail(QuorvelSupportAddress) {}

std::string TMvBrowseWeb::BrowserFromCommandLine(const std::string &commandLine)
{
    std::string s = commandLine;
    // For an empty or all-blank string find_first_not_of gives npos; min cuts that to the string's
    // length, so everything is erased.
    auto trimLeft = [&s] { s.erase(0, std::min(s.find_first_not_of(' '), s.size())); };
    trimLeft();
    if (!s.empty() && s.front() == '"') {
        while (!s.empty() && s.front() == '"')
            s.erase(0, 1);
        const auto quote = s.find('"');
        if (quote != std::string::npos)
            s.resize(quote);
    }
    trimLeft();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The search runs after lower-casing, so it finds ".EXE" too: "/opt/App/Run.EXE" -new, with
    // its quotes, ends as /opt/app/run.exe. An unquoted line without ".exe" keeps its arguments.
    const auto exe = s.find(".exe");
    if (exe != std::string::npos)
        s.resize(exe + 4);
    return s;
}

std::string TMvBrowseWeb::EncodedLink(const std::string &link)
{
    const QString text = QString::fromStdString(link).trimmed();
    if (text.isEmpty())
        return {};
    const QString local = LocalPath(text);
    if (!local.isEmpty())
        return QUrl::fromLocalFile(local).toEncoded().toStdString();
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    return url.toEncoded().toStdString();
}

bool TMvBrowseWeb::Allowed(const std::string &link, const std::string &helpFile)
{
    const QString text = QString::fromStdString(link).trimmed();
    if (IsWebOrMail(text))
        return true;
    // The comparison is case-sensitive, and the file must exist at the moment of the check.
    const QString local = LocalPath(text);
    return !local.isEmpty() && !helpFile.empty() && local == QDir::cleanPath(QString::fromStdString(helpFile)) &&
           QFileInfo(local).isFile();
}

bool TMvBrowseWeb::Execute(Shell::OpenEnded ended) const
{
    if (FUrl.empty())
        return false;
    // A refused link counts as a failure, but ended is not called for it, nor for the empty link
    // above.
    if (!Allowed(FUrl, FHelpFile))
        return true;
    const QString text = QString::fromStdString(FUrl).trimmed();
    const QString local = LocalPath(text);
    // The shell layer turns a local path into a file URL itself.
    const std::string target = local.isEmpty() ? EncodedLink(FUrl) : local.toStdString();
    return !Shell::Open(target, std::move(ended));
}

std::string TMvBrowseWeb::NotOpenedText(const std::string &link)
{
    const QString text = QString::fromStdString(link).trimmed();
    const QUrl url(text, QUrl::TolerantMode);
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
        const std::string address = url.path().toStdString();
        return "Cannot write to " + address +
               ": no mail program opened a message (\"xdg-open\" failed).\n"
               "Install a mail program, or write to " + address + " from another one.";
    }
    const QString local = LocalPath(text);
    if (!local.isEmpty())
        return "Cannot show the help page \"" + local.toStdString() +
               "\": no web browser opened it (\"xdg-open\" failed).\n"
               "Install a web browser, or make one the desktop's default, to read the help.";
    return "Cannot open \"" + link + "\": no web browser opened it (\"xdg-open\" failed).\n"
           "Install a web browser, or make one the desktop's default, to visit the page.";
}

bool TMvBrowseWeb::SendEMail() const
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromStdString(FEMail));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromStdString(FEMailSubject));
    url.setQuery(query);
    // An empty FEMail leaves the URL without a path, so it is reported as failed before the
    // desktop is asked.
    if (!IsWebOrMail(url.toString()))
        return true;
    return !Shell::Open(url.toEncoded().toStdString());
}

std::string TMvBrowseWeb::SupportMailLink(const std::string &programName, const std::string &versionLine)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromLatin1(QuorvelSupportAddress));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QString::fromStdString("Support request:  " + programName + "  " + versionLine));
    url.setQuery(query);
    return url.toEncoded().toStdString();
}

std::string TMvBrowseWeb::HelpPage(const std::string &programFolder)
{
    QDir folder(QString::fromStdString(programFolder));
    // Names on disk may differ in letter case from the ones the program uses.
    auto find = [](const QDir &dir, const QString &name) -> QString {
        // An exact match wins over one that differs in case. When nothing matches, the name comes
        // back unchanged, so the caller still gets a path, though perhaps of a page that does not
        // exist.
        if (dir.exists(name))
            return name;
        for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return entry;
        return name;
    };
    const QString help = find(folder, QStringLiteral("Help"));
    const QDir helpDir(folder.filePath(help));
    return QDir::cleanPath(helpDir.filePath(find(helpDir, QStringLiteral("index.html")))).toStdString();
}

std::string TMvBrowseWeb::TitleLink(const std::string &userUrl)
{
    const QString text = QString::fromStdString(userUrl).trimmed();
    return IsWebOrMail(text) ? text.toStdString() : std::string(QuorvelHomePage);
}
