// Start-up as the user waits for it: from starting the process to the frame exposed on the
// screen (the platform's first expose of its window), the program (zavodemo's entry, its data
// files made at the first start) beside the minimal raw equivalent, a program of its own that
// links Qt Widgets alone and shows an empty QMainWindow (startup_bare), and the same with a menu
// bar and a status bar. Each start is a fresh process, timed from before its fork to the moment
// it sees its frame exposed.
//
// Offscreen by default; on a display (the frame mapped by a window manager), for example
//     Xvfb :9 & DISPLAY=:9 openbox & DISPLAY=:9 QT_QPA_PLATFORM=xcb build/bench/app/startup_bench
// Rounds interleaved, so a loaded machine weighs on every side alike:
//     startup_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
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

// A program to start: its path and its arguments.
struct Child {
    std::string path;
    std::vector<std::string> arguments;
};

// One start of `child` in a fresh process: seconds from before the fork to the exposed frame.
double startOnce(const Child& child, const QString& work)
{
    int out[2];
    if (::pipe(out) != 0)
        std::abort();
    // A rendezvous of its own, so every start is a first copy; in memory, as a desktop session's
    // runtime folder (/run/user/<uid>) is.
    QTemporaryDir runtime(QFileInfo::exists("/dev/shm") ? "/dev/shm/startup-XXXXXX" : QString());
    const std::string runtimeDir = runtime.path().toStdString();
    std::vector<char*> argv{const_cast<char*>(child.path.c_str())};
    for (const std::string& argument : child.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const double started = now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        if (::chdir(work.toLocal8Bit().constData()) != 0)
            ::_exit(126);
        ::execv(child.path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char line[64] = {};
    const ssize_t n = ::read(out[0], line, sizeof line - 1);
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return n > 0 ? std::atof(line) - started : -1;
}

void startUp(benchmark::State& state, const Child& child)
{
    QTemporaryDir work;
    startOnce(child, work.path()); // the first start makes the data files
    for (auto _ : state) {
        const double seconds = startOnce(child, work.path());
        if (seconds < 0) {
            state.SkipWithError("the child showed no frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

std::string selfPath()
{
    char buffer[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("/proc/self/exe");
}

void registerStarts()
{
    const auto add = [](const char* name, Child child) {
        benchmark::RegisterBenchmark(name, [child](benchmark::State& state) { startUp(state, child); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    };
    add("BM_StartUpToTheFrame", {selfPath(), {"--child", "program"}});
    add("BM_BareMainWindowStartUp", {STARTUP_BARE, {"bare"}});
    add("BM_BareMainWindowWithMenusStartUp", {STARTUP_BARE, {"bare-menus"}});
    // Another build's startup_bench (STARTUP_BEFORE=path), for a before and after in one run.
    if (const char* before = std::getenv("STARTUP_BEFORE"))
        add("BM_StartUpToTheFrameOfTheBuildBefore", {before, {"--child", "program"}});
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        char* childArgv[] = {argv[0], nullptr};
        return programChild(1, childArgv);
    }
    registerStarts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
