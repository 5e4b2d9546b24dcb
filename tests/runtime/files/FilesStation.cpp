// Another station for the driver's tests: opens the items files in a folder and does one thing.
//   files_station DIR hold commit|rollback   lock both files in a transaction, add an item to
//                                            each, say "locked", wait for the end of input
//   files_station DIR add NAME               add one item, say "added"
#include <unistd.h>

#include <cstdio>
#include <string>

#include "TestFiles.h"
#include "core/Errors.h"

namespace {
rt::DataFile& others()
{
    static rt::DataFile file(itemDeclaration("OTHERS"), [] { return reinterpret_cast<char*>(&ITM); });
    return file;
}

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void waitForEndOfInput()
{
    char c;
    while (::read(0, &c, 1) == 1) {
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    rt::DataFile::setDirectory(argv[1]);
    const std::string command = argv[2];
    items().open();
    if (rt::errorCode() != 0)
        return 3;
    if (command == "hold" && argc == 4) {
        others().open();
        rt::logout(5, {&items(), &others()});
        if (rt::errorCode() != 0)
            return 4;
        setItem("station", 99);
        items().add();
        others().add();
        say("locked");
        waitForEndOfInput();
        std::string(argv[3]) == "commit" ? rt::commit() : rt::rollback();
        return rt::errorCode() == 0 ? 0 : 5;
    }
    if (command == "add" && argc == 4) {
        setItem(argv[3], 1);
        items().add();
        say(rt::errorCode() == 0 ? "added" : "failed");
        return 0;
    }
    return 2;
}
