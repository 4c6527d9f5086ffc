// Program entry: one running copy per session. A second start hands its document to the running
// copy and ends; the first start builds the main window and runs the message loop.
#include <QApplication>

#include "KIVMainForm.h"
#include "StartUp.h"
#include "dormant/DormantUnits.h"

int main(int argc, char **argv)
{
    // Started before anything else and stopped after the window and the application are gone.
    DormantUnits units;
    return WinMain(argc, argv);
}
