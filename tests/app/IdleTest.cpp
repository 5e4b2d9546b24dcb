// The real program at rest (its frame open, the splash gone, nothing to do) wakes no more often
// than a bare QMainWindow does beside it: its wake-ups are the voluntary context switches of
// all its threads, counted from /proc over the same seconds for both processes.
// `idle_tests --bare` is the bare QMainWindow.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Voluntary context switches of each thread of `pid`, by thread id.
std::map<int, long> wakeUps(pid_t pid)
{
    std::map<int, long> counts;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                counts[std::atoi(task.path().filename().c_str())] = std::atol(line.c_str() + 24);
    }
    return counts;
}

// Wake-ups per second of the threads alive at both ends.
double perSecond(const std::map<int, long>& before, const std::map<int, long>& after, double seconds)
{
    long total = 0;
    for (const auto& [tid, count] : after)
        if (auto it = before.find(tid); it != before.end())
            total += count - it->second;
    return total / seconds;
}

// A child process, killed and reaped at the end.
class Child {
public:
    Child(const std::string& program, const std::string& argument, const QTemporaryDir& folder)
    {
        const std::string home = folder.path().toStdString();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            ::setenv("XDG_CACHE_HOME", home.c_str(), 1);
            ::setenv("TMPDIR", home.c_str(), 1);
            if (::chdir(home.c_str()) != 0)
                ::_exit(126);
            if (argument.empty())
                ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            else
                ::execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

std::string self;

// Once started, the program wakes only for the splash's timer; after it, no more than the bare
// window (with room for the odd wake-up a loaded machine brings to either).
TEST(AtRest, TheProgramWakesNoMoreThanABareQtWindow)
{
    QTemporaryDir programFolder, bareFolder;
    ASSERT_TRUE(programFolder.isValid() && bareFolder.isValid());
    Child program(ZAVODEMO_PROGRAM, "", programFolder);
    Child bare(self, "--bare", bareFolder);
    constexpr double margin = 10; // wake-ups a second; the 10 ms heartbeat alone is 100

    // At rest: one whole second with the program's wake-ups within the bound.
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    std::ostringstream seen;
    bool rested = false;
    while (!rested && Clock::now() < deadline) {
        ASSERT_TRUE(program.running() && bare.running()) << "a process ended; seen so far:" << seen.str();
        const auto programBefore = wakeUps(program.pid());
        const auto bareBefore = wakeUps(bare.pid());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double programRate = perSecond(programBefore, wakeUps(program.pid()), 1);
        const double bareRate = perSecond(bareBefore, wakeUps(bare.pid()), 1);
        seen << " " << programRate << "/" << bareRate;
        rested = programRate <= bareRate + margin;
    }
    ASSERT_TRUE(rested) << "the program never came to rest; wake-ups a second, program/bare:" << seen.str();

    // Then over a few seconds together.
    constexpr double seconds = 3;
    const auto programBefore = wakeUps(program.pid());
    const auto bareBefore = wakeUps(bare.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double programRate = perSecond(programBefore, wakeUps(program.pid()), seconds);
    const double bareRate = perSecond(bareBefore, wakeUps(bare.pid()), seconds);
    ASSERT_TRUE(program.running());
    EXPECT_LE(programRate, bareRate + margin) << "program " << programRate << "/s, bare QMainWindow " << bareRate << "/s";
}

int bareMainWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.resize(800, 600);
    frame.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0) {
        char* childArgv[] = {argv[0], nullptr};
        int childArgc = 1;
        return bareMainWindow(childArgc, childArgv);
    }
    char buffer[4096] = {};
    if (const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1); n > 0)
        self.assign(buffer, static_cast<std::size_t>(n));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
