// Start-up as the user waits for it: from starting the process to the frame exposed on the
// screen (the platform's first expose of its window), the program (zavodemo's entry, its data
// files made at the first start) beside the minimal raw equivalent, a program of its own that
// links Qt Widgets alone and shows an empty QMainWindow (startup_bare), and the same with a menu
// bar and a status bar. Each start is a fresh process, timed from before its fork to the moment
// it sees its frame exposed.
//
// Offscreen by default; on a display (the frame mapped by a window manager), for example
//     Xvfb :9 & DISPLAY=:9 openbox & DISPLAY=:9 QT_QPA_PLATFORM=xcb build/bench/app/startup_bench

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "FirstExpose.h"
#include "app/Entry.h"

namespace {

using startup::now;

int programChild(int argc, char** argv)
{
    qAddPreRoutine(&startup::watchForTheFrame);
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
        if (std::strncmp(kind, "bare", 4) == 0)
            ::execl(STARTUP_BARE, STARTUP_BARE, kind, static_cast<char*>(nullptr));
        else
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
        return programChild(1, childArgv);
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
