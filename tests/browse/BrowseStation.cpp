// Another station for the browse tests: opens the people file in a folder, does one thing to
// one person and ends.
//   browse_station DIR change NAME addr1|name VALUE
//   browse_station DIR delete NAME
//   browse_station DIR hold                  holds the people file in a transaction, says
//                                            "holding" and waits for the end of its input
// Exit status 0 when done, 3 when the file would not open, 4 when the person is not there.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"

namespace {
bool findPerson(const std::string& name)
{
    clear(NPD);
    rt::assignText(NPD.NAME, name);
    zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
    zavo::peopleFile().next();
    return rt::errorCode() == 0 && rt::clippedText(NPD.NAME) == name;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    rt::DataFile::setDirectory(argv[1]);
    const std::string command = argv[2];
    zavo::peopleFile().open();
    if (rt::errorCode() != 0)
        return 3;
    if (command == "hold") {
        rt::logout(1, {&zavo::peopleFile()});
        // A write takes the file's write lock at once, whatever the transaction's start took.
        zavo::peopleFile().set();
        zavo::peopleFile().next();
        if (rt::errorCode() == 0)
            zavo::peopleFile().put();
        std::printf(rt::errorCode() == 0 ? "holding\n" : "failed\n");
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) == 1) {
        }
        rt::rollback();
        return 0;
    }
    if (argc < 4)
        return 2;
    if (!findPerson(argv[3]))
        return 4;
    if (command == "change" && argc == 6) {
        const std::string field = argv[4];
        rt::assignText(field == "name" ? NPD.NAME : NPD.ADDR1, argv[5]);
        zavo::peopleFile().put();
    } else if (command == "delete") {
        zavo::peopleFile().remove();
    } else {
        return 2;
    }
    return rt::errorCode() == 0 ? 0 : 5;
}
