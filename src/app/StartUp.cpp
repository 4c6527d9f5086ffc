#include "StartUp.h"

#include <QApplication>
#include <exception>

#include "KIVMainForm.h"
#include "SettingsKeys.h"
#include "base/SysUtils.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"

std::string CommandText(const std::vector<std::string> &arguments)
{
    std::string text;
    for (const auto &argument : arguments)
        text += " " + argument;
    return Trim(text);
}

int HandOverToRunningInstance(const std::vector<std::string> &arguments)
{
    const std::string key = SettingsKeyPath(AppVersion);
    const std::string handle = Registry::ReadString(Hive::CurrentUser, key, "KIVHandle").value_or("");
    const std::string command = CommandText(arguments);
    int message = WM_SHOWMAINWINDOW;
    if (!arguments.empty() && FileExists(command)) {
        Registry::WriteString(Hive::CurrentUser, key, "NewKIVCassette", command);
        message = WM_OPENHANDEDOVERFILE;
    }
    if (handle.empty())
        return 0;
    // A handle that is not a number, or a window that is gone, receives nothing.
    return PostWindowMessage(handle, message) ? message : 0;
}

int WinMain(int argc, char **argv)
{
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    // The lock lives as long as the process; the system releases it when the process ends.
    static NamedMutex mutex("QuorvelMutex");
    if (mutex.AlreadyExists()) {
        QCoreApplication core(argc, argv);
        HandOverToRunningInstance(arguments);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    try {
        auto *form = new TKIVForm;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->OpenStartDocument(CommandText(arguments));
        form->show();
        QApplication::exec();
    } catch (const std::exception &e) {
        Dialogs::MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::mtError, mbOK);
    }
    return 0;
}
