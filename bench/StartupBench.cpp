// Start-up time of the program: from launching the process until its main window is mapped on
// the X server, beside the same time of a Qt Widgets hello world built with the same flags.
// Run under an X server (xvfb-run); each start has settings folders of its own.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <poll.h>
#include <vector>

namespace {

// Windows come and go while the tree is read; a window that vanished is simply passed over.
int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

// True when a viewable top-level window of that title exists.
bool windowMapped(Display *display, const char *title)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        char *name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            found = std::strcmp(name, title) == 0;
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

struct Program {
    QString path;
    const char *title;
    std::vector<double> seconds;
};

// Starts the program with its settings under home, waits for its window and ends it as the
// session would (SIGTERM), so that what it keeps is written. Returns the seconds from launch to
// the mapped window, or a negative number when the window never came.
double startOnce(Display *display, const Program &program, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home + "/" + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), dir);
    }
    env.insert("HOME", home);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QUORVEL_AUDIO", "virtual");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program.path, {});
    // The X server reports each window mapped on the root; between reports nothing runs here,
    // so the watch takes no processor time from the program it measures.
    bool shown = windowMapped(display, program.title);
    while (!shown && timer.elapsed() < 20000) {
        pollfd connection {ConnectionNumber(display), POLLIN, 0};
        if (!XPending(display))
            poll(&connection, 1, 100);
        while (!shown && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            shown = event.type == MapNotify && windowMapped(display, program.title);
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    // The window is gone before the next start looks for it.
    while (windowMapped(display, program.title) && timer.elapsed() < 30000)
        QThread::msleep(2);
    return shown ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Nine starts of each program, taken in turns so that a busy machine weighs on all of them
// alike. Argument 0: every start with fresh settings; 1: the second start on settings that a
// first one left. The time is the program's median; the counters hold the medians in
// milliseconds and their ratio to the hello world. QUORVEL_BENCH_BEFORE names another build of
// the program to measure in the same turns (an older one, to compare against).
void StartToShownWindow(benchmark::State &state)
{
    // One connection for the whole run: the X server resets when its last client leaves.
    static Display *const display = XOpenDisplay(nullptr);
    XSetErrorHandler(ignoreXErrors);
    if (!display) {
        state.SkipWithError("needs an X server (run under xvfb-run)");
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const bool saved = state.range(0) == 1;
    const QString folder = QCoreApplication::applicationDirPath();
    std::vector<Program> programs {{folder + "/quorvel", " Quorvel", {}},
                                   {folder + "/bench_hello_world", " Hello world", {}}};
    const QString before = qEnvironmentVariable("QUORVEL_BENCH_BEFORE");
    if (!before.isEmpty())
        programs.push_back({before, " Quorvel", {}});
    for (auto _ : state) {
        for (int run = 0; run < 9; ++run) {
            for (Program &program : programs) {
                QTemporaryDir home;
                if (saved && startOnce(display, program, home.path()) < 0) {
                    state.SkipWithError("the window never appeared");
                    break;
                }
                const double seconds = startOnce(display, program, home.path());
                if (seconds < 0) {
                    state.SkipWithError("the window never appeared");
                    break;
                }
                program.seconds.push_back(seconds);
            }
        }
        state.SetIterationTime(median(programs[0].seconds));
    }
    const double hello = median(programs[1].seconds);
    state.counters["quorvel_ms"] = median(programs[0].seconds) * 1000;
    state.counters["hello_ms"] = hello * 1000;
    state.counters["ratio"] = hello > 0 ? median(programs[0].seconds) / hello : 0;
    if (programs.size() > 2) {
        state.counters["before_ms"] = median(programs[2].seconds) * 1000;
        state.counters["before_ratio"] = hello > 0 ? median(programs[2].seconds) / hello : 0;
    }
}

} // namespace

BENCHMARK(StartToShownWindow)->ArgName("saved")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
