/*
 * Chooses, starts or explains the lack of a volume program. StartVolumeApplet hands one finder to
 * both the choice and the message, so they search in the same way. An empty text means success
 * throughout, whether a window was raised or a program started.
 */
#include "VolumeApplets.h"

#include "platform/ProgramWindowsX11.h"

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
    // Both are needed: the terminal is the program started, and alsamixer is only an argument to
    // it.
    if (alsamixer.isEmpty() || terminal.isEmpty())
        return std::nullopt;
    // alsamixer has no view for the mixer command here, so Mixer and Playback both get the
    // playback view.
    const QString view = applet == VolumeApplet::Recording ? QStringLiteral("--view=capture")
                                                           : QStringLiteral("--view=playback");
    return AppletCommand{terminal, {QStringLiteral("-e"), alsamixer, view}};
}

QString MissingVolumeAppletText(const ProgramFinder &find)
{
    // Holds only after VolumeAppletCommand found nothing: pavucontrol is then known to be missing,
    // and if alsamixer is there, the terminal must be what is lacking.
    if (find(QStringLiteral("alsamixer")).isEmpty())
        return QStringLiteral("Cannot open the volume controls: neither \"pavucontrol\" nor \"alsamixer\" is installed.\n"
                              "Install pavucontrol (or alsa-utils and a terminal) to set the volumes.");
    return QStringLiteral("Cannot open the volume controls: \"pavucontrol\" is not installed, and there is no terminal "
                          "(\"x-terminal-emulator\") to run \"alsamixer\" in.\n"
                          "Install pavucontrol or a terminal to set the volumes.");
}

QString StartVolumeApplet(VolumeApplet applet)
{
    // The mixer window already open is brought to the front rather than a second one started.
    if (applet == VolumeApplet::Mixer)
        if (const auto windows = ProgramWindowsX11::Open(); windows && windows->RaiseWindowOfClass("pavucontrol"))
            return {};
    const ProgramFinder find = [](const QString &name) { return QStandardPaths::findExecutable(name); };
    const auto command = VolumeAppletCommand(applet, find);
    if (!command)
        return MissingVolumeAppletText(find);
    // Reports only whether the process could be started; a program that fails later goes
    // unnoticed.
    if (!QProcess::startDetached(command->program, command->arguments))
        return QStringLiteral("Cannot start \"%1\".").arg(command->program);
    return {};
}
