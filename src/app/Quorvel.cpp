// Program entry: one running copy per session. A second start hands its document to the running
// copy and ends; the first start builds the main window and runs the message loop.
#include "StartUp.h"

int main(int argc, char **argv) { return WinMain(argc, argv); }
