// Another station for the tests: a second copy of the program working on the same files in DIR
// (a folder of SQLite files, or the URL of a PostgreSQL server).
//
// On the people and relations files (through the data layer, as the program does):
//   other_station DIR change NAME FIELD VALUE  FIELD addr1 or name: changes that field of the person
//   other_station DIR delete NAME              deletes the person (not the relations)
//   other_station DIR rename NAME CHILD NEW    renames the person's relation CHILD to NEW
//   other_station DIR cascade NAME KILL        deletes the person with its relations (the people
//                                              delete rule); says the microseconds it took
//   other_station DIR update NAME ADDR1 KILL   changes the person's first address line through
//                                              the people update rule
//   other_station DIR add-relation NAME CHILD KILL  adds a relation of the person's family
//     KILL: when the station is killed by SIGKILL while it works: "N" just before its N-th
//     change of a file on disk (a write, sync or truncation), "Nus" after N microseconds;
//     "0" never.
//   other_station DIR race NAME VALUE          reads the person as a form would, says "ready",
//                                              waits for a line, then changes addr1 to VALUE
//                                              through the people update rule
//   other_station DIR storm STATION SECONDS NAME...  for SECONDS, changes the addr1 of a person
//                                              picked at random among NAMEs to a new value
//                                              through the people update rule, answering every
//                                              warning with OK; says "ok NAME|BEFORE|AFTER" for
//                                              each change accepted and "refused" for each warning
//   other_station DIR serve                    takes commands from its input, a line each, and
//                                              answers each with "done" or "failed ..." (a
//                                              warning shown on the way is said before it):
//                                                read NAME      finds the person (as the person
//                                                               form holds it)
//                                                add CHILD US   after US microseconds, adds a
//                                                               relation of that person's family
//                                                cascade NAME   deletes the person with its
//                                                               relations (the people delete rule)
//   other_station DIR hold-people              holds the people file in a transaction with a
//                                              write, says "holding", waits for the end of input
// On the driver's item files (tests of the driver):
//   other_station DIR hold-items commit|rollback  in a transaction over both item files, changes
//                                              the first item of each (when there is one) and
//                                              adds an item to each, says "holding", waits for
//                                              the end of input, then ends the transaction so
//   other_station DIR add-item NAME            adds one item
//
// Each says "done" or "failed <error> <driver's text>" when it is through (a warning left open
// is said as "warning <text>"). Exit status: 0 done, 2 bad command, 3 the file would not open,
// 4 no such person, 5 the operation failed.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FaultVfs.h"
#include "Items.h"
#include "core/Errors.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Integrity.h"
#include "data/Records.h"
#include "files/Sqlite.h"
#include "files/StoreChoice.h"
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

void killAfterMicros(long micros)
{
    ::signal(SIGALRM, [](int) { ::kill(::getpid(), SIGKILL); });
    itimerval timer{};
    timer.it_value.tv_sec = micros / 1000000;
    timer.it_value.tv_usec = micros % 1000000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void killAt(const std::string& when)
{
    const long n = std::stol(when);
    if (n <= 0)
        return;
    when.ends_with("us") ? killAfterMicros(n) : FaultVfs::install().armKill(static_cast<int>(n));
}

// A rule's result said and turned into the exit status.
Status ruleOutcome(int result, long micros)
{
    say(result == 0 ? "done " + std::to_string(micros) : "failed");
    return result == 0 ? Done : Failed;
}

long microsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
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
    if (command == "race" && args.size() == 3) {
        const PeopleRecord saved = NPD;
        say("ready");
        char c;
        while (::read(0, &c, 1) == 1 && c != '\n') {
        }
        rt::assignText(NPD.ADDR1, args[2]);
        const int result = zavo::peopleUpdateRule(&saved, sizeof saved);
        if (result == 0)
            say("done");
        return result == 0 ? Done : Failed;
    }
    if (command == "cascade" && args.size() == 3) {
        zavo::useRelationsFile();
        killAt(args[2]);
        const auto start = std::chrono::steady_clock::now();
        const int result = zavo::peopleDeleteRule();
        return ruleOutcome(result, microsSince(start));
    }
    if (command == "update" && args.size() == 4) {
        zavo::useRelationsFile();
        const PeopleRecord saved = NPD;
        rt::assignText(NPD.ADDR1, args[2]);
        killAt(args[3]);
        const auto start = std::chrono::steady_clock::now();
        const int result = zavo::peopleUpdateRule(&saved, sizeof saved);
        return ruleOutcome(result, microsSince(start));
    }
    if (command == "add-relation" && args.size() == 4) {
        zavo::useRelationsFile();
        clear(CHI);
        CHI.FAMILYNBR = NPD.FAMILYNBR;
        rt::assignText(CHI.CHILDNAME, args[2]);
        killAt(args[3]);
        zavo::relationsFile().add();
        return outcome();
    }
    return BadCommand;
}

// Changes made as fast as the update rule takes them, from the same saved copy a form keeps.
Status storm(const std::vector<std::string>& args)
{
    const std::string station = args[1];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stol(args[2]));
    const std::vector<std::string> names(args.begin() + 3, args.end());
    std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string>{}(station)));
    rt::testing::Headless ui;
    std::atomic<bool> over{false};
    // A station may save changes for longer than the front end waits for it to settle (no
    // warning for a while): it is then still at work, and is waited for again.
    auto settled = [](auto&& step) {
        try {
            step();
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    };
    bool idle = settled([&] {
        ui.start([&] {
            zavo::usePeopleFile();
            for (long n = 0; std::chrono::steady_clock::now() < end; ++n) {
                const std::string& name = names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(random)];
                if (!findPerson(name))
                    continue;
                const PeopleRecord saved = NPD;
                const std::string after = station + "-" + std::to_string(n);
                rt::assignText(NPD.ADDR1, after);
                if (zavo::peopleUpdateRule(&saved, sizeof saved) == 0)
                    say("ok " + name + "|" + rt::clippedText(saved.ADDR1) + "|" + after);
            }
            zavo::releasePeopleFile();
            over = true;
        });
    });
    while (!over) {
        if (!idle) {
            idle = settled([&] { ui.settle(); });
        } else if (ui.messageBox()) {
            say("refused");
            idle = settled([&] { ui.answer(rt::Button::Ok); });
        } else {
            break; // settled with no warning open: the procedure is through
        }
    }
    return Done;
}

// Commands from the input, one a line, until its end.
Status serve()
{
    zavo::useRelationsFile();
    for (std::string line; std::getline(std::cin, line);) {
        const std::size_t blank = line.find(' ');
        const std::string command = line.substr(0, blank), argument = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (command == "read") {
            findPerson(argument) ? say("done") : say("failed: no " + argument);
        } else if (command == "add") {
            const std::size_t last = argument.rfind(' ');
            std::this_thread::sleep_for(std::chrono::microseconds(std::stol(argument.substr(last + 1))));
            clear(CHI);
            CHI.FAMILYNBR = NPD.FAMILYNBR;
            rt::assignText(CHI.CHILDNAME, argument.substr(0, last));
            zavo::relationsFile().add();
            outcome();
        } else if (command == "cascade" && findPerson(argument)) {
            zavo::peopleDeleteRule() == 0 ? say("done") : say("failed");
        } else {
            say("failed: " + line);
        }
    }
    return Done;
}

// The people commands run as a procedure of the program would, under a front end that shows
// nothing: a warning the data layer raises is said and ends the station.
Status onPeopleFiles(const std::vector<std::string>& args)
{
    if (args[0] == "storm" && args.size() > 3)
        return storm(args);
    Status status = BadCommand;
    // Through the fault VFS, which passes everything on until a kill point is armed.
    rt::files::useVfs(FaultVfs::Name);
    FaultVfs::install();
    rt::testing::Headless ui;
    ui.start([&] {
        zavo::usePeopleFile();
        if (rt::errorCode() != 0) {
            status = NotOpened;
            return;
        }
        status = args[0] == "hold-people" ? holdPeople() : args[0] == "serve" ? serve() : onPerson(args);
    });
    // A warning left open here means the station could not do its work; one that serves
    // goes on after it.
    while (ui.messageBox()) {
        say("warning " + ui.messageBox()->text);
        if (args[0] != "serve")
            return Failed;
        ui.answer(rt::Button::Ok);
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
        for (rt::DataFile* f : {&items(), &others()}) {
            f->set();
            f->next();
            if (rt::errorCode() == 0) {
                ITM.CODE = 98;
                f->put();
            }
        }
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
    const std::string where = argv[1];
    std::string message;
    if (where.rfind("postgres", 0) == 0 && !rt::files::chooseStore(where, message)) {
        say("failed " + message);
        return NotOpened;
    }
    rt::DataFile::setDirectory(where);
    const std::vector<std::string> args(argv + 2, argv + argc);
    const bool onItems = args[0].ends_with("-items") || args[0].ends_with("-item");
    return onItems ? onItemFiles(args) : onPeopleFiles(args);
}
