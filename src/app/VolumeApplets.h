#pragma once
// The desktop's volume windows: pavucontrol on the tab that matches the command where it is
// installed, else alsamixer in a terminal; with neither the user is told which program is
// missing. Started with an argument list, never through a shell.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class VolumeApplet { Mixer, Playback, Recording };

struct AppletCommand {
    QString program;
    QStringList arguments;
};

// Finds a program by name on PATH (empty when missing).
using ProgramFinder = std::function<QString(const QString &)>;

// The command for an applet, or none. pavucontrol's tabs: 1 the programs playing, 3 the output
// devices, 4 the input devices (where the microphone level is).
std::optional<AppletCommand> VolumeAppletCommand(VolumeApplet applet, const ProgramFinder &find);
// What to tell the user when there is no command: the programs that are missing.
QString MissingVolumeAppletText(const ProgramFinder &find);
// Starts it detached; the empty text when it started, else what to tell the user. The mixer item
// brings an open pavucontrol window to the front instead of starting another.
QString StartVolumeApplet(VolumeApplet applet);
