// The process-launch component: folder and command-line rules, error texts, and a real program
// started with arguments holding blanks, quotes and shell characters, none of them interpreted;
// the window state asked of the window manager for a started program's window.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "dormant/AppExec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

// Checks the rules that need no launch: one object is filled step by step and read back, so later
// checks run with the values set earlier.
TEST(AppExec, FolderAndCommandLineRules)
{
    TAppExec exec;
    const struct {
        // One trailing separator is dropped, except where the path is a root, which would lose its
        // meaning without it.
        const char *in, *out;
    } paths[] = {{"C:\\x\\", "C:\\x"}, {"C:\\", "C:\\"}, {"\\", "\\"}, {"/tmp/x/", "/tmp/x"}, {"/", "/"}};
    for (const auto &p : paths) {
        exec.SetExePath(p.in);
        EXPECT_EQ(exec.ExePath(), p.out) << p.in;
    }
    exec.ExeName = "name";
    // The folder set last, "/", does not enter the command line.
    EXPECT_EQ(exec.CommandLine(), "name");
    exec.ExeParams = {"p1", "p2"};
    EXPECT_EQ(exec.CommandLine(), "name p1 p2");
    EXPECT_EQ(exec.ErrNo(), -1);
    EXPECT_EQ(exec.GetErrorString(), "No execution");
    exec.SetWindowState(wsMaximized);
    EXPECT_EQ(exec.ShowCommand(), 3);
    EXPECT_TRUE(exec.ChangeDir);
}

// The object is reused on purpose: the error number left by one failure shows whether the next one
// changed it.
TEST(AppExec, MissingProgramsAndOverlongLinesRaise)
{
    TAppExec exec;
    exec.ExeName = "/no/such/folder/program";
    EXPECT_THROW(exec.Execute(), EAppExecWinExec);
    // A path through a folder that does not exist gives 3, while the bare name below, found
    // nowhere, gives 2.
    EXPECT_EQ(exec.ErrNo(), 3);
    exec.ExeName = "quorvel-no-such-program-anywhere";
    try {
        exec.Execute();
        FAIL();
    } catch (const EAppExecWinExec &e) {
        EXPECT_STREQ(e.what(), "File was not found");
        EXPECT_EQ(e.Detail, "quorvel-no-such-program-anywhere");
    }
    EXPECT_EQ(exec.ErrNo(), 2);
    exec.ExeName = "true";
    // The program itself exists, so only the length of the line, 605 characters with the name and
    // the blank, can be what raises.
    exec.ExeParams = {std::string(600, 'a')};
    EXPECT_THROW(exec.Execute(), EAppExec);
    EXPECT_EQ(exec.ErrNo(), 2); // unchanged
    exec.Clear();
    EXPECT_EQ(exec.GetErrorString(), "No execution");
    EXPECT_TRUE(exec.ExeParams.empty());
    // Again an existing program, so that the exception can only come from the folder.
    exec.SetExePath("/no/such/folder");
    exec.ExeName = "true";
    EXPECT_THROW(exec.Execute(), EAppExecChDir);
    TAppExec codes;
    EXPECT_EQ(codes.GetErrorString(), "No execution");
}

// The program touch creates one file per argument, so the names found in the folder show exactly
// how the parameters were split and that no shell expanded them.
TEST(AppExec, StartsARealProgramWithBlanksAndQuotesWithoutAShell)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    TAppExec exec;
    exec.ExeName = "touch";
    // Quoted parameters keep their blanks; shell characters stay literal characters.
    exec.ExeParams = {"\"a file with blanks.txt\"", "\"it's; $(echo x) `y` | z\"", "plain"};
    exec.SetExePath(dir.path().toStdString() + "/");
    // Waiting makes the checks below safe to run at once: touch has ended, and the error number is
    // 0 instead of -1.
    exec.Wait = true;
    exec.Execute();
    EXPECT_EQ(exec.ErrNo(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("a file with blanks.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("it's; $(echo x) `y` | z")));
    EXPECT_TRUE(QFile::exists(dir.filePath("plain")));
    // A parameter split at its blanks would leave extra files, which the three checks above would
    // not notice.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir::currentPath(), before); // the folder was the program's, not ours

    // Without waiting the program is started detached.
    TAppExec detached;
    detached.ExeName = "touch";
    // The path is absolute because ChangeDir is off, and quoted because its name holds a blank.
    detached.ExeParams = {"\"" + dir.filePath("later file").toStdString() + "\""};
    detached.ChangeDir = false;
    detached.Execute();
    EXPECT_EQ(detached.ErrNo(), -1);
    // Nothing signals the end of a detached program, so the file is polled for up to 200 times 10
    // ms, two seconds.
    for (int i = 0; i < 200 && !QFile::exists(dir.filePath("later file")); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(dir.filePath("later file")));
}

namespace {

// A program that shows one window until it is closed (or 20 seconds have passed).
void ShowsAWindow()
{
    QWidget window;
    window.resize(160, 90);
    window.show();
    QTimer::singleShot(20000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}
// The initializer registers the function before main runs, so this same test executable can be
// started again as the program that shows the window.
[[maybe_unused]] const bool showsAWindowRegistered = RegisterChildProcess("ShowsAWindow", ShowsAWindow);

// A private X server whose window manager is this test: a thread maps the windows programs show
// and records the requests to minimize or maximize sent to the window manager, closing the program
// whose window got one.
class PrivateDesktop {
public:
    struct Request {
        xcb_window_t window;
        std::string type;
        std::vector<uint32_t> data;
    };

    // Starts the server, connects and takes the window manager's role; false means the desktop
    // cannot be used. The thread starts last, when the connection it uses is ready.
    bool Start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        // With -displayfd 1 the server picks a free display itself and writes its number to
        // standard output once it accepts connections.
        FServer.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        // Output may arrive in pieces, so this waits for a whole line; a timeout or the server's
        // end also leaves the loop, and the number is then empty.
        while (FServer.waitForReadyRead(10000) && !FServer.canReadLine()) {
        }
        const QByteArray number = FServer.readLine().trimmed();
        if (number.isEmpty())
            return false;
        Display = ":" + number;
        FX = xcb_connect(Display.constData(), nullptr);
        if (xcb_connection_has_error(FX))
            return false;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FX)).data->root;
        // Substructure redirect turns other programs' map requests into events for this client. X
        // grants it to one client at a time, so the request is a checked one and fails if a window
        // manager already runs.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t *error =
            xcb_request_check(FX, xcb_change_window_attributes_checked(FX, FRoot, XCB_CW_EVENT_MASK, &mask));
        std::free(error);
        if (error)
            return false;
        FThread = std::thread([this] { Run(); });
        return true;
    }

    // The thread is joined before the connection it polls is closed, and the server goes last.
    // This also works after a Start that failed halfway.
    ~PrivateDesktop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FX)
            xcb_disconnect(FX);
        FServer.kill();
        FServer.waitForFinished();
    }

    std::vector<Request> Requests()
    {
        std::lock_guard lock(FMutex);
        return FRequests;
    }
    std::vector<xcb_window_t> Mapped()
    {
        std::lock_guard lock(FMutex);
        return FMapped;
    }
    void Clear()
    {
        std::lock_guard lock(FMutex);
        FRequests.clear();
        FMapped.clear();
    }
    // Ends the program that owns the window by cutting its connection; the flush is needed because
    // xcb buffers requests.
    void Close(xcb_window_t window)
    {
        std::lock_guard lock(FMutex);
        xcb_kill_client(FX, window);
        xcb_flush(FX);
    }

    QByteArray Display;

private:
    // Asks the server and waits for the answer. A number that is no atom, such as 0, gives an
    // empty string; the name is not null-terminated, hence the explicit length.
    std::string AtomName(xcb_atom_t atom)
    {
        xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(FX, xcb_get_atom_name(FX, atom), nullptr);
        std::string name = reply ? std::string(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
                                 : std::string();
        std::free(reply);
        return name;
    }

    void Run()
    {
        // Polling with a short sleep, rather than blocking for an event, lets the thread notice
        // FStop within milliseconds.
        while (!FStop) {
            xcb_generic_event_t *event = xcb_poll_for_event(FX);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // The top bit marks events sent by another client, as these client messages are;
            // without the mask they would match no type.
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_MAP_REQUEST) {
                const auto *map = reinterpret_cast<xcb_map_request_event_t *>(event);
                // The redirected window stays hidden until the manager maps it.
                xcb_map_window(FX, map->window);
                xcb_flush(FX);
                std::lock_guard lock(FMutex);
                FMapped.push_back(map->window);
            } else if (type == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                // Only requests to minimize or to add a state count: a program clears states
                // of its own window itself when it shows it.
                const std::string name = AtomName(message->type);
                if (name != "WM_CHANGE_STATE" && !(name == "_NET_WM_STATE" && message->data.data32[0] == 1)) {
                    std::free(event);
                    continue;
                }
                Request request{message->window, AtomName(message->type),
                                std::vector<uint32_t>(message->data.data32, message->data.data32 + 5)};
                // Atom numbers differ between servers, so they are zeroed and their names go into
                // the type instead: {1, vert, horz, 1, 0} becomes {1, 0, 0, 1, 0}. WM_CHANGE_STATE
                // keeps its data, including the 3.
                for (uint32_t &value : request.data)
                    if (request.type == "_NET_WM_STATE" && value > 1)
                        value = 0; // atoms are compared by name below
                std::lock_guard lock(FMutex);
                if (request.type == "_NET_WM_STATE")
                    request.type += " " + AtomName(message->data.data32[1]) + " " + AtomName(message->data.data32[2]);
                // Recorded before the program is killed, so that when a waiting Execute returns
                // the request is already in the list.
                FRequests.push_back(request);
                xcb_kill_client(FX, message->window);
                xcb_flush(FX);
            }
            std::free(event);
        }
    }

    QProcess FServer;
    xcb_connection_t *FX = nullptr;
    xcb_window_t FRoot = 0;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    // Guards FRequests and FMapped, which the thread fills while the test reads and clears them.
    std::mutex FMutex;
    std::vector<Request> FRequests;
    std::vector<xcb_window_t> FMapped;
};

} // namespace

// Runs this executable as a child on the private desktop, once per case, and compares what the
// window manager was asked with the table.
TEST(AppExec, WindowStateAsksTheWindowManagerToShowTheProgramsWindowSo)
{
    PrivateDesktop desktop;
    if (!desktop.Start())
        GTEST_SKIP() << "no private X server";
    struct Case {
        TWindowState state;
        bool wait;
        const char *request; // none for wsNormal
        std::vector<uint32_t> data;
    };
    const Case cases[] = {
        {wsMinimized, true, "WM_CHANGE_STATE", {3, 0, 0, 0, 0}},
        {wsMaximized, false, "_NET_WM_STATE _NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ", {1, 0, 0, 1, 0}},
        {wsMinimized, false, "WM_CHANGE_STATE", {3, 0, 0, 0, 0}},
        {wsNormal, false, nullptr, {}},
    };
    for (const Case &c : cases) {
        desktop.Clear();
        const QByteArray display = qgetenv("DISPLAY"), platform = qgetenv("QT_QPA_PLATFORM");
        // The child inherits these variables, so they are set only around Execute and put back
        // afterwards.
        qputenv("DISPLAY", desktop.Display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        TAppExec exec;
        exec.ExeName = "\"" + QCoreApplication::applicationFilePath().toStdString() + "\"";
        exec.ExeParams = {ChildProcessArgument("ShowsAWindow").toStdString()};
        exec.SetWindowState(c.state);
        exec.Wait = c.wait;
        exec.Execute(); // with Wait, returns once the desktop has closed the program
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", platform);
        // The watch without Wait runs from the event loop.
        for (int i = 0; i < 1500 && desktop.Requests().empty() && (c.request || desktop.Mapped().empty()); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        ASSERT_EQ(desktop.Mapped().size(), 1u) << c.state;
        if (!c.request) {
            // A missing request can only be shown by waiting, so events run for another half
            // second before the list is checked.
            for (int i = 0; i < 50; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }
            EXPECT_TRUE(desktop.Requests().empty());
            // The desktop closes only programs whose request it recorded, so this one must be
            // closed here.
            desktop.Close(desktop.Mapped().front());
            continue;
        }
        const auto requests = desktop.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.state << " wait " << c.wait;
        EXPECT_EQ(requests[0].window, desktop.Mapped().front());
        EXPECT_EQ(requests[0].type, c.request);
        EXPECT_EQ(requests[0].data, c.data);
    }
}
