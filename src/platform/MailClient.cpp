#include "platform/MailClient.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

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

std::vector<std::string> XdgEmailClient::Arguments(const TMailMessage &message)
{
    std::vector<std::string> args;
    for (const auto &cc : message.Cc)
        args.insert(args.end(), {"--cc", cc});
    for (const auto &bcc : message.Bcc)
        args.insert(args.end(), {"--bcc", bcc});
    if (!message.Subject.empty())
        args.insert(args.end(), {"--subject", message.Subject});
    if (!message.Text.empty())
        args.insert(args.end(), {"--body", message.Text});
    for (const auto &file : message.Attachments)
        args.insert(args.end(), {"--attach", QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString()});
    for (const auto &to : message.To)
        args.push_back(to);
    return args;
}

int XdgEmailClient::Send(const TMailMessage &message)
{
    const QString program = locate(Program);
    if (program.isEmpty())
        throw EMapiUnavailable();
    QStringList args;
    for (const auto &arg : Arguments(message))
        args << QString::fromStdString(arg);
    // xdg-email returns once the client has the message; a client started fresh may keep it
    // until its compose window closes. Past the wait the process is left to finish on its own.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, args);
    if (!process->waitForStarted(10000)) {
        delete process;
        throw EMapiUnavailable();
    }
    if (!process->waitForFinished(15000)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return SUCCESS_SUCCESS;
    }
    const int status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
    if (status == 0)
        return SUCCESS_SUCCESS;
    if (status == 3) // a tool it needs is missing: no mail client to reach
        throw EMapiUnavailable();
    return MAPI_E_FAILURE;
}
