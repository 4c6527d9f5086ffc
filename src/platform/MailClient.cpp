#include "platform/MailClient.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

XdgEmailClient::XdgEmailClient(std::string program) : Program(std::move(program)) {}

static QString locate(const std::string &program)
{
    const QString name = QString::fromStdString(program);
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).isExecutable() ? name : QString();
    return QStandardPaths::findExecutable(name);
}

bool XdgEmailClient::Available() const { return !locate(Program).isEmpty(); }

// The desktop client keeps its own session: there is nothing to log on to.
int XdgEmailClient::Logon() { return Available() ? SUCCESS_SUCCESS : MAPI_E_LOGIN_FAILURE; }

// The arguments are UTF-8 whatever the locale. xdg-email takes no "--" and reads any bare
// argument starting with "-" as an option, so every recipient goes behind its own option; a
// value that follows an option is taken as it stands. Only "--help", "--manual" and "--version"
// are answered wherever they stand (nothing would be sent): such a value goes in a mailto
// address instead.
std::vector<std::string> XdgEmailClient::Arguments(const TMailMessage &message)
{
    std::vector<std::string> args {"--utf8"};
    std::string query;
    const auto add = [&](const char *field, const std::string &value) {
        if (value != "--help" && value != "--manual" && value != "--version") {
            args.insert(args.end(), {std::string("--") + field, value});
            return;
        }
        query += (query.empty() ? "" : "&") + std::string(field) + "=" +
                 QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
    };
    for (const auto &to : message.To)
        add("to", to);
    for (const auto &cc : message.Cc)
        add("cc", cc);
    for (const auto &bcc : message.Bcc)
        add("bcc", bcc);
    if (!message.Subject.empty())
        add("subject", message.Subject);
    if (!message.Text.empty())
        add("body", message.Text);
    for (const auto &file : message.Attachments)
        args.insert(args.end(), {"--attach", QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString()});
    if (!query.empty())
        args.push_back("mailto:?" + query);
    return args;
}

void XdgEmailClient::Send(const TMailMessage &message, TMailHandOverDone done)
{
    const QString program = locate(Program);
    if (program.isEmpty())
        throw EMapiUnavailable();
    QStringList args;
    for (const auto &arg : Arguments(message))
        args << QString::fromStdString(arg);
    // xdg-email returns once the client has the message, but a client started fresh may keep it
    // until its compose window closes: nobody waits for it here. Its end is reported through the
    // event loop, and the process object goes with it.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const auto finish = [process, done](const TMailHandOver &result) {
        process->deleteLater();
        if (done)
            done(result);
    };
    QObject::connect(
        process, &QProcess::finished, process,
        [finish](int exitCode, QProcess::ExitStatus status) {
            TMailHandOver result;
            if (status != QProcess::NormalExit)
                result.Code = MAPI_E_FAILURE;
            else if (exitCode == 3) // a tool it needs is missing: no mail client to reach
                result = {MAPI_E_FAILURE, true};
            else if (exitCode != 0)
                result.Code = MAPI_E_FAILURE;
            finish(result);
        },
        Qt::QueuedConnection);
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [finish](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish({MAPI_E_FAILURE, true});
        },
        Qt::QueuedConnection);
    process->start(program, args);
}
