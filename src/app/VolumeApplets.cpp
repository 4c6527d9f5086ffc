#include "VolumeApplets.h"

#include <QProcess>
#include <QStandardPaths>

std::optional<AppletCommand> VolumeAppletCommand(VolumeApplet applet, const ProgramFinder &find)
{
    const QString pavucontrol = find(QStringLiteral("pavucontrol"));
    if (!pavucontrol.isEmpty()) {
        const char *tab = applet == VolumeApplet::Mixer ? "1" : applet == VolumeApplet::Playback ? "3" : "4";
        return AppletCommand{pavucontrol, {QStringLiteral("--tab=") + QLatin1String(tab)}};
    }
    const QString alsamixer = find(QStringLiteral("alsamixer"));
    const QString terminal = find(QStringLiteral("x-terminal-emulator"));
    if (alsamixer.isEmpty() || terminal.isEmpty())
        return std::nullopt;
    const QString view = applet == VolumeApplet::Recording ? QStringLiteral("--view=capture")
                                                           : QStringLiteral("--view=playback");
    return AppletCommand{terminal, {QStringLiteral("-e"), alsamixer, view}};
}

bool StartVolumeApplet(VolumeApplet applet)
{
    const auto command =
        VolumeAppletCommand(applet, [](const QString &name) { return QStandardPaths::findExecutable(name); });
    return command && QProcess::startDetached(command->program, command->arguments);
}
