// Another station for the tests: a second copy of the program working on the same files in DIR.
//
// On the people and relations files (through the data layer, as the program does):
//   other_station DIR change NAME FIELD VALUE  FIELD addr1 or name: changes that field of the person
//   other_station DIR delete NAME              deletes the person (not the relations)
//   other_station DIR rename NAME CHILD NEW    renames the person's relation CHILD to NEW
//   other_station DIR crash NAME MICROS        deletes the person with its relations (the people
//                                              delete rule), killed by SIGKILL after MICROS
//                                              microseconds (0: never); says the time it took
//   other_station DIR hold-people              holds the people file in a transaction with a
//                                              write, says "holding", waits for the end of input
// On the driver's item files (tests of the driver):
//   other_station DIR hold-items commit|rollback  locks both item files in a transaction, adds an
//                                              item to each, says "holding", waits for the end
//                                              of input, then ends the transaction so
//   other_station DIR add-item NAME            adds one item
//
// Each says "done" or "failed <error> <driver's text>" when it is through (a warning left open
// is said as "warning <text>"). Exit status: 0 done, 2 bad command, 3 the file would not open,
// 4 no such person, 5 the operation failed.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Items.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Integrity.h"
#include "data/Records.h"
#include "testing/Headless.h"

namespace {

enum Status { Done = 0, BadCommand = 2, NotOpened = 3, NoPerson = 4, Failed = 5 };

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Says how the last file operation went and gives the exit status for it.
Status outcome()
{
    if (rt::errorCode() == 0) {
        say("done");
        return Done;
    }
    say("failed " + std::to_string(rt::errorCode()) + " " + rt::fileError());
    return Failed;
}

void waitForEndOfInput()
{
    char c;
    while (::read(0, &c, 1) == 1) {
    }
}

bool findPerson(const std::string& name)
{
    clear(NPD);
    rt::assignText(NPD.NAME, name);
    zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
    zavo::peopleFile().next();
    return rt::errorCode() == 0 && rt::clippedText(NPD.NAME) == name;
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

Status holdPeople()
{
    rt::logout(1, {&zavo::peopleFile()});
    // A write takes the file's write lock at once, whatever the transaction's start took.
    zavo::peopleFile().set();
    zavo::peopleFile().next();
    if (rt::errorCode() == 0)
        zavo::peopleFile().put();
    if (rt::errorCode() != 0)
        return outcome();
    say("holding");
    waitForEndOfInput();
    rt::rollback();
    return Done;
}

// The commands on one person of the people file.
Status onPerson(const std::vector<std::string>& args)
{
    const std::string& command = args[0];
    if (args.size() < 2)
        return BadCommand;
    if (!findPerson(args[1])) {
        say("failed: no " + args[1]);
        return NoPerson;
    }
    if (command == "change" && args.size() == 4) {
        rt::assignText(args[2] == "name" ? NPD.NAME : NPD.ADDR1, args[3]);
        zavo::peopleFile().put();
        return outcome();
    }
    if (command == "delete" && args.size() == 2) {
        zavo::peopleFile().remove();
        return outcome();
    }
    if (command == "rename" && args.size() == 4) {
        zavo::useRelationsFile();
        const std::int16_t family = NPD.FAMILYNBR;
        zavo::setToRelationsOf(family);
        while (zavo::nextRelationOf(family) && rt::clippedText(CHI.CHILDNAME) != args[2]) {
        }
        rt::assignText(CHI.CHILDNAME, args[3]);
        zavo::relationsFile().put();
        return outcome();
    }
    if (command == "crash" && args.size() == 3) {
        zavo::useRelationsFile();
        killAfter(std::stol(args[2]));
        const auto start = std::chrono::steady_clock::now();
        const int result = zavo::peopleDeleteRule();
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        say(result == 0 ? "done " + std::to_string(micros) : "failed");
        return result == 0 ? Done : Failed;
    }
    return BadCommand;
}

// The people commands run as a procedure of the program would, under a front end that shows
// nothing: a warning the data layer raises is said and ends the station.
Status onPeopleFiles(const std::vector<std::string>& args)
{
    Status status = BadCommand;
    rt::testing::Headless ui;
    ui.start([&] {
        zavo::usePeopleFile();
        if (rt::errorCode() != 0) {
            status = NotOpened;
            return;
        }
        status = args[0] == "hold-people" ? holdPeople() : onPerson(args);
    });
    // A warning left open here means the station could not do its work.
    if (ui.messageBox()) {
        say("warning " + ui.messageBox()->text);
        return Failed;
    }
    return status;
}

Status onItemFiles(const std::vector<std::string>& args)
{
    const std::string& command = args[0];
    items().open();
    if (rt::errorCode() != 0)
        return NotOpened;
    if (command == "hold-items" && args.size() == 2) {
        others().open();
        rt::logout(5, {&items(), &others()});
        if (rt::errorCode() != 0)
            return outcome();
        setItem("station", 99);
        items().add();
        others().add();
        say("holding");
        waitForEndOfInput();
        args[1] == "commit" ? rt::commit() : rt::rollback();
        return rt::errorCode() == 0 ? Done : Failed;
    }
    if (command == "add-item" && args.size() == 2) {
        setItem(args[1], 1);
        items().add();
        return outcome();
    }
    return BadCommand;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return BadCommand;
    rt::DataFile::setDirectory(argv[1]);
    const std::vector<std::string> args(argv + 2, argv + argc);
    const bool onItems = args[0].ends_with("-items") || args[0].ends_with("-item");
    return onItems ? onItemFiles(args) : onPeopleFiles(args);
}
