#pragma once
// SIGTERM and SIGHUP (the session is logging out, or the system is shutting down) end the
// program in order instead of killing it: the handler only writes a byte to a pipe, and the
// main thread, woken by it, files a running recording and closes the window.
class TKIVForm;

// Installs the handlers for the window; a later call moves them to another window.
void InstallTerminationSignals(TKIVForm *form);
