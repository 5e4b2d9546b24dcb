// Start-up as the user waits for it: from starting the process to the frame exposed on the
// screen (the platform's first expose of its window), the program (zavodemo's entry, its data
// files made at the first start) beside a bare QApplication showing an empty QMainWindow. Each
// start is a fresh process of this program (`startup_bench --child program|bare|bare-menus`), timed from
// before its fork to the moment it sees its frame exposed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Entry.h"

namespace {

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Ends the child at its frame's first expose, writing the moment to its output.
class FirstExpose : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            // The frame's window: the top-level widget of the frame structure ("MAIN$...").
            auto* window = qobject_cast<QWindow*>(watched);
            auto* widget = window ? QWidget::find(window->winId()) : nullptr;
            if (window && window->isExposed() && widget && widget->objectName().startsWith("MAIN$")) {
                std::printf("%.9f\n", now());
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return false;
    }
};

void watchForTheFrame()
{
    auto* watcher = new FirstExpose;
    QCoreApplication::instance()->installEventFilter(watcher);
}

// A bare QMainWindow; with `menus`, also the menu bar and status bar every real frame has (Qt's
// menu bar asks the style for its icons, which makes Qt read every image-format plugin).
int bareChild(int argc, char** argv, bool menus)
{
    QApplication app(argc, argv);
    watchForTheFrame();
    QMainWindow frame;
    frame.setObjectName("MAIN$bare");
    frame.resize(800, 600);
    if (menus) {
        for (const char* title : {"&File", "&Edit", "&Browse", "&Reports", "&Window", "&Help"})
            frame.menuBar()->addMenu(title)->addAction("Item");
        frame.statusBar()->showMessage("Ready");
    }
    frame.show();
    return app.exec();
}

int programChild(int argc, char** argv)
{
    qAddPreRoutine(&watchForTheFrame);
    return zavo::programEntry(argc, argv);
}

// One start of `kind` in a fresh process: seconds from before the fork to the exposed frame.
double startOnce(const char* self, const char* kind, const QString& work)
{
    int out[2];
    if (::pipe(out) != 0)
        std::abort();
    QTemporaryDir runtime; // a rendezvous of its own: every start is a first copy
    const std::string runtimeDir = runtime.path().toStdString();
    const double started = now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        if (::chdir(work.toLocal8Bit().constData()) != 0)
            ::_exit(126);
        ::execl(self, self, "--child", kind, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char line[64] = {};
    const ssize_t n = ::read(out[0], line, sizeof line - 1);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return n > 0 ? std::atof(line) - started : -1;
}

const char* selfPath = nullptr;

void startUp(benchmark::State& state, const char* kind)
{
    QTemporaryDir work;
    startOnce(selfPath, kind, work.path()); // the first start makes the data files
    for (auto _ : state) {
        const double seconds = startOnce(selfPath, kind, work.path());
        if (seconds < 0) {
            state.SkipWithError("the child showed no frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_StartUpToTheFrame(benchmark::State& state) { startUp(state, "program"); }
BENCHMARK(BM_StartUpToTheFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareMainWindowStartUp(benchmark::State& state) { startUp(state, "bare"); }
BENCHMARK(BM_BareMainWindowStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareMainWindowWithMenusStartUp(benchmark::State& state) { startUp(state, "bare-menus"); }
BENCHMARK(BM_BareMainWindowWithMenusStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        char* childArgv[] = {argv[0], nullptr};
        int childArgc = 1;
        if (std::strncmp(argv[2], "bare", 4) == 0)
            return bareChild(childArgc, childArgv, std::strcmp(argv[2], "bare-menus") == 0);
        return programChild(childArgc, childArgv);
    }
    selfPath = "/proc/self/exe";
    static std::string exe;
    char buffer[4096] = {};
    if (const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1); n > 0)
        exe.assign(buffer, static_cast<std::size_t>(n));
    selfPath = exe.c_str();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
