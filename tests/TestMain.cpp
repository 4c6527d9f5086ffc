// Shared entry point of every test program: a QApplication on the offscreen platform (unless a
// test run sets another), and private XDG folders so that no test touches the user's own files.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

#include "ChildProcess.h"
#include "platform/UserInterface.h"

#include <cstring>
#include <map>
#include <string>

namespace {
std::map<std::string, ChildProcessMain> &childProcesses()
{
    static std::map<std::string, ChildProcessMain> registered;
    return registered;
}
const char kChildOption[] = "--child-process=";
} // namespace

bool RegisterChildProcess(const char *name, ChildProcessMain main)
{
    childProcesses()[name] = main;
    return true;
}

QString ChildProcessArgument(const char *name) { return QString::fromLatin1(kChildOption) + QString::fromUtf8(name); }

bool RunChildProcessIfAsked(int argc, char **argv, int *exitCode)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kChildOption, sizeof kChildOption - 1) != 0)
            continue;
        const auto found = childProcesses().find(argv[i] + sizeof kChildOption - 1);
        if (found == childProcesses().end()) {
            std::cerr << "no child process " << argv[i] << "\n";
            *exitCode = 2;
            return true;
        }
        found->second();
        *exitCode = ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0;
        return true;
    }
    return false;
}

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
    if (int code = 0; RunChildProcessIfAsked(argc, argv, &code))
        return code;
    return RUN_ALL_TESTS();
}
