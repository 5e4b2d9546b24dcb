#pragma once
// What the program's command line asks for. Besides its own options it lets through the
// window-system options that QApplication reads itself (-platform, -display, -style, ...),
// so a start that worked before still works.

#include <QString>

#include <optional>
#include <string>

namespace zavo {

struct CommandLine {
    enum class Request {
        Run,      // start the program
        Help,     // print `output` on standard output and end with 0
        Version,  // the same
        Refused,  // print `output` (the complaint and a short usage) on standard error, end with 2
    };
    Request request = Request::Run;
    std::optional<std::string> databaseUrl;  // `--database URL`, when given
    bool userDataFolder = false;             // `--user-data`: the files in the user's data folder
    QString output;
};

// Reads `argv` (the program's name first). Needs no Qt application.
CommandLine readCommandLine(int argc, char** argv);

// For a request other than Run: prints its output where it belongs and returns the exit status.
int answerCommandLine(const CommandLine& line);

} // namespace zavo
