// Shared entry point of every test program: a QApplication on the offscreen platform (unless a
// test run sets another), and private XDG folders so that no test touches the user's own files.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

#include "platform/UserInterface.h"

int main(int argc, char **argv)
{
    // Suites that need an X server ask for xcb; without a display they run offscreen and skip.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, dir.toUtf8());
    }
    qputenv("QUORVEL_TEST_HOME", home.path().toUtf8());
    // Documents and other user folders resolve below HOME: keep them in the temporary home too.
    qputenv("HOME", home.path().toUtf8());
    qputenv("QUORVEL_AUDIO", "virtual");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // No test may ever wait for a person: a message box that a test did not script is answered
    // with its first button and written to the log.
    UserInterface::Install(nullptr);
    return RUN_ALL_TESTS();
}
