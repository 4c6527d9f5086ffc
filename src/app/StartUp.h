#pragma once
// The start sequence of the process.
#include <string>
#include <vector>

class QWidget;

// The command line's arguments 1..n joined by single blanks and trimmed: an unquoted path with
// blanks arrives whole.
std::string CommandText(const std::vector<std::string> &arguments);

// The absolute path the arguments name, as the bytes the system gave (whether or not a file is
// there: opening it tells what is wrong), or the empty text when there are none.
std::string DocumentArgument(const std::vector<std::string> &arguments);

// What a second start does: reads the running window's handle, hands over an existing document
// or asks the window to show itself. Returns the message posted (0 when none was).
int HandOverToRunningInstance(const std::vector<std::string> &arguments);

// Tells the user, once, that the settings store was found damaged or unreadable, and where the
// damaged copy was kept. Shows nothing when the store was sound.
void ReportSettingsDamage(QWidget *parent);

class TKIVForm;
// Creates the main window with its long-lived dialogs and opens the start document (document, or
// with recoverLeftFiles the document recovered from working files a run that ended left behind,
// or a new one); the settings the start changes are written to the store once, at the
// end. nullptr when no skin could be loaded.
TKIVForm *OpenMainWindow(const std::string &document, bool recoverLeftFiles = false);

// The application's name as the desktop sees it. Only the name: a display name would be added to
// every window's title, and the boxes' captions already name the program.
void ApplyApplicationIdentity();

// The process entry; returns 0 in every case.
int WinMain(int argc, char **argv);
