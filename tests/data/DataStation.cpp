// Another station for the data tests: a second copy of the program working on the same files.
//   data_station DIR change NAME ADDR1   changes the person's first address line
//   data_station DIR delete NAME         deletes the person
//   data_station DIR rename NAME CHILD NEW  renames the person's relation CHILD to NEW
//   data_station DIR crash NAME MICROS   deletes the person with its relations (the people delete
//                                        rule) and is killed by SIGKILL after MICROS microseconds
//                                        (0: never); says the time the rule took
// Each says "done" or "failed <error>" when it is through.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Integrity.h"
#include "data/Records.h"
#include "testing/Headless.h"

namespace {
void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool findPerson(const std::string& name)
{
    clear(NPD);
    rt::assignText(NPD.NAME, name);
    zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
    zavo::peopleFile().next();
    return rt::errorCode() == 0 && rt::clippedText(NPD.NAME) == name;
}

void report()
{
    say(rt::errorCode() == 0 ? "done" : "failed " + std::to_string(rt::errorCode()) + " " + rt::fileError());
}

void killAfter(long micros)
{
    if (micros <= 0)
        return;
    ::signal(SIGALRM, [](int) { ::kill(::getpid(), SIGKILL); });
    itimerval timer{};
    timer.it_value.tv_sec = micros / 1000000;
    timer.it_value.tv_usec = micros % 1000000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    rt::DataFile::setDirectory(argv[1]);
    const std::string command = argv[2];
    const std::string name = argv[3];
    rt::testing::Headless ui;
    ui.start([&] {
        zavo::usePeopleFile();
        if (!findPerson(name)) {
            say("failed: no " + name);
            return;
        }
        if (command == "change" && argc == 5) {
            rt::assignText(NPD.ADDR1, argv[4]);
            zavo::peopleFile().put();
            report();
        } else if (command == "rename" && argc == 6) {
            zavo::useRelationsFile();
            const std::int16_t family = NPD.FAMILYNBR;
            zavo::setToRelationsOf(family);
            while (zavo::nextRelationOf(family) && rt::clippedText(CHI.CHILDNAME) != argv[4]) {
            }
            rt::assignText(CHI.CHILDNAME, argv[5]);
            zavo::relationsFile().put();
            report();
        } else if (command == "delete") {
            zavo::peopleFile().remove();
            report();
        } else if (command == "crash" && argc == 5) {
            zavo::useRelationsFile();
            killAfter(std::stol(argv[4]));
            const auto start = std::chrono::steady_clock::now();
            const int result = zavo::peopleDeleteRule();
            const auto micros =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
            say(result == 0 ? "done " + std::to_string(micros) : "failed");
        }
    });
    // A warning left open here means the station could not do its work.
    if (ui.messageBox())
        say("warning " + ui.messageBox()->text);
    return 0;
}
