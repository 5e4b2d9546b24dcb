#pragma once
// The tools other programs use on the stores: the sqlite3 shell on a data file and psql on the
// server. Tests write rows and schemas with them that this program never wrote itself.

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace foreign {

// Runs `command` with `sql` as its input file; what it printed (both streams). Throws with the
// output when it fails.
inline std::string runWithInput(const std::string& command, const std::string& sql)
{
    char name[] = "/tmp/zavo-foreign-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("no temporary file for the SQL");
    ::close(fd);
    std::ofstream(name) << sql;
    FILE* p = ::popen((command + " < '" + name + "' 2>&1").c_str(), "r");
    std::string out;
    char chunk[4096];
    for (std::size_t n; p && (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;)
        out.append(chunk, n);
    const int status = p ? ::pclose(p) : -1;
    ::unlink(name);
    if (status != 0)
        throw std::runtime_error(command + " failed: " + out);
    return out;
}

// `text` in single quotes for the shell.
inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The sqlite3 shell on `file`, stopping at the first error; its output.
inline std::string sqlite3(const std::string& file, const std::string& sql)
{
    return runWithInput("sqlite3 -bail -batch " + shellQuoted(file), sql);
}

// psql on the database at `url`, stopping at the first error; its output, unaligned, tuples only.
inline std::string psql(const std::string& url, const std::string& sql)
{
    return runWithInput("psql -X -q -A -t -v ON_ERROR_STOP=1 " + shellQuoted(url), sql);
}

} // namespace foreign
