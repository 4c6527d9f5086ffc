#pragma once
// A test program also serves as the helper processes its tests start (a recorder to kill, say):
// a function registered under a name runs instead of the tests when the program is started with
// the argument ChildProcessArgument(name). It is not a test, so test runs never list it. A failed
// expectation inside it makes the process exit with 1.
#include <QString>

using ChildProcessMain = void (*)();

bool RegisterChildProcess(const char *name, ChildProcessMain main);
QString ChildProcessArgument(const char *name);
// Runs the registered function named on the command line, if any: true with its exit code.
bool RunChildProcessIfAsked(int argc, char **argv, int *exitCode);
