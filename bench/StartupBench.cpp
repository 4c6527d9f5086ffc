// Start-up time of the program: from launching the process until its main window is mapped on
// the X server. Run under an X server (xvfb-run); each run uses fresh settings folders.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// Windows come and go while the tree is read; a window that vanished is simply passed over.
int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

// True when a viewable top-level window titled " Quorvel" exists.
bool mainWindowMapped(Display *display)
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
            found = std::strcmp(name, " Quorvel") == 0;
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

void StartToShownWindow(benchmark::State &state)
{
    XSetErrorHandler(ignoreXErrors);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("needs an X server (run under xvfb-run)");
        return;
    }
    const QString program = QCoreApplication::applicationDirPath() + "/quorvel";
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = home.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(name), dir);
        }
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QUORVEL_AUDIO", "virtual");
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {});
        bool shown = false;
        while (!shown && timer.elapsed() < 20000) {
            shown = mainWindowMapped(display);
            if (!shown)
                QThread::usleep(500);
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        process.kill();
        process.waitForFinished();
        if (!shown) {
            state.SkipWithError("the main window never appeared");
            break;
        }
        state.SetIterationTime(seconds);
    }
    XCloseDisplay(display);
}

} // namespace

BENCHMARK(StartToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
