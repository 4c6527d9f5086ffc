#include "DesktopIntegration.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "base/SysUtils.h"
#include "platform/Files.h"

namespace {

QString xdgFolder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QDir::homePath() + fallback : value;
}

// A text as the string value of a desktop entry: backslashes and line breaks escaped, so that a
// value can neither end early nor start a key of its own.
std::string entryString(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// An argument of the Exec key: quoted with the characters the quoting rule names escaped, "%"
// doubled (a lone one would be a field code), then escaped as a string value.
std::string execQuoted(const std::string &path)
{
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    return entryString(out + "\"");
}

// The user's MIME database folder.
QString mimeFolder() { return xdgFolder("XDG_DATA_HOME", "/.local/share") + "/mime"; }

// Writes content to path unless the file already holds it; written tells whether it was written.
bool writeIfChanged(const std::string &path, const std::string &content, bool *written = nullptr)
{
    if (written)
        *written = false;
    QFile existing(QString::fromStdString(path));
    if (existing.open(QIODevice::ReadOnly) && existing.readAll().toStdString() == content)
        return true;
    QDir().mkpath(QString::fromStdString(ExtractFilePath(path)));
    const bool ok = Files::WriteFileAtomically(path, content);
    if (written)
        *written = ok;
    return ok;
}

std::string xmlEscaped(const std::string &s)
{
    return QString::fromStdString(s).toHtmlEscaped().toStdString();
}

} // namespace

namespace DesktopIntegration {

std::string AutostartFile()
{
    return (xdgFolder("XDG_CONFIG_HOME", "/.config") + "/autostart/quorvel.desktop").toStdString();
}

std::string MimePackageFile()
{
    return (mimeFolder() + "/packages/quorvel-kiv.xml").toStdString();
}

std::string DesktopFile()
{
    return (xdgFolder("XDG_DATA_HOME", "/.local/share") + "/applications/quorvel.desktop").toStdString();
}

bool SetAutostart(bool on, const std::string &executable)
{
    const std::string file = AutostartFile();
    if (!on)
        return !FileExists(file) || DeleteFile(file);
    return writeIfChanged(file, "[Desktop Entry]\nType=Application\nName=Quorvel\nExec=" + execQuoted(executable) +
                                    "\nX-GNOME-Autostart-enabled=true\n");
}

bool RegisterDocumentType(const std::string &executable, const std::string &iconFile, const std::string &description)
{
    const std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-kivfile\">\n"
        "    <comment>" + xmlEscaped(description) + "</comment>\n"
        "    <icon name=\"" + xmlEscaped(iconFile) + "\"/>\n"
        "    <glob pattern=\"*.kiv\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const std::string desktop = "[Desktop Entry]\nType=Application\nName=Quorvel\nComment=" + entryString(description) +
                                "\nExec=" + execQuoted(executable) + " %f\nIcon=" + entryString(iconFile) +
                                "\nMimeType=application/x-kivfile;\nCategories=AudioVideo;Audio;Recorder;\n";
    bool changed = false;
    const bool ok = writeIfChanged(MimePackageFile(), mime, &changed) && writeIfChanged(DesktopFile(), desktop);
    if (ok && changed) {
        // Refresh the desktop's MIME cache when the tool is there; a desktop without it still
        // finds the type by its glob on the next scan.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (!tool.isEmpty())
            QProcess::startDetached(tool, {mimeFolder()});
    }
    return ok;
}

} // namespace DesktopIntegration
