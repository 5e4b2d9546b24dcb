#pragma once
// A fresh folder per test, and the helper process that plays another station: the program
// `other_station` (OtherStation.cpp lists its commands), run on the same data folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zavo-files-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Another station: a helper process started with `args`, talked to through its standard input
// and output. Closing its input tells it to finish.
class Station {
public:
    explicit Station(const std::vector<std::string>& args)
    {
        // Close-on-exec, so that a station started later holds no end of this one's pipes (this
        // one's input would never end).
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }
    ~Station() { finish(); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    pid_t pid() const { return pid_; }
    // The next line the station writes (without the newline); empty when it ended.
    std::string readLine()
    {
        std::string line;
        char c;
        while (::read(out_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Sends a line to the station's input.
    void writeLine(const std::string& line)
    {
        const std::string text = line + "\n";
        if (::write(in_, text.data(), text.size()) != ssize_t(text.size()))
            std::abort();
    }
    // Ends the station's input (it finishes when it has read it all).
    void endInput()
    {
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
    }
    // Lets the station finish and returns its exit status (as waitpid gives it).
    int finish()
    {
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
        if (pid_ > 0) {
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
            ::close(out_);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int status_ = 0;
};

// The other station's command line: `other_station DIR ARGS...`.
inline std::vector<std::string> otherStation(const std::string& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), {OTHER_STATION, dir});
    return args;
}

// Runs the other station to its end and returns its exit status (0 when it did it, -1 when
// it did not end by itself).
inline int runOtherStation(const std::string& dir, std::vector<std::string> args)
{
    Station station(otherStation(dir, std::move(args)));
    const int status = station.finish();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
