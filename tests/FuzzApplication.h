#pragma once
// The Qt application a fuzz entry needs for documents, images or widgets: made on the first
// input, offscreen, and kept for the life of the process.
#include <QByteArray>

template <class Application> void StartOffscreenApplication()
{
    static int argc = 1;
    static char name[] = "quorvel-fuzz";
    static char *argv[] = {name, nullptr};
    static Application *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new Application(argc, argv);
    }();
    (void)app;
}
