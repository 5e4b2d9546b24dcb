#pragma once
// The program's two data files in a fresh folder per test, filled with a few people and
// relations, and the helper process that plays another station.

#include <functional>
#include <string>
#include <vector>

#include "Station.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "data/Warnings.h"
#include "testing/Headless.h"

struct Person {
    std::string name;
    std::int16_t family;
    std::vector<std::string> relations;
    std::string addr1 = "1 High Street";
};

// Writes people and their relations into both files (emptied first) and leaves them closed,
// so that the first procedure to use them opens them through the file check.
inline void seed(const std::vector<Person>& people)
{
    zavo::startEmpty();
    rt::logout(2, {&zavo::peopleFile(), &zavo::relationsFile()});
    for (const Person& p : people) {
        clear(NPD);
        rt::assignText(NPD.NAME, p.name);
        rt::assignText(NPD.ADDR1, p.addr1);
        rt::assignText(NPD.ADDR2, "Springfield");
        NPD.FAMILYNBR = p.family;
        zavo::peopleFile().add();
        for (const std::string& r : p.relations) {
            clear(CHI);
            CHI.FAMILYNBR = p.family;
            rt::assignText(CHI.CHILDNAME, r);
            zavo::relationsFile().add();
        }
    }
    rt::commit();
    zavo::peopleFile().close();
    zavo::relationsFile().close();
}

// Finds the first person with that name (NPD holds it, current in NPD:KEY_NAME).
inline bool findPerson(std::string_view name)
{
    clear(NPD);
    rt::assignText(NPD.NAME, name);
    zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
    zavo::peopleFile().next();
    return rt::errorCode() == 0 && rt::clippedText(NPD.NAME) == name;
}

// The relations of a family, in name order, as stored.
inline std::vector<std::string> relationsOf(std::int16_t family)
{
    std::vector<std::string> names;
    zavo::setToRelationsOf(family);
    while (zavo::nextRelationOf(family))
        names.push_back(rt::clippedText(CHI.CHILDNAME));
    return names;
}

// Opens both files on the calling thread for a look at what they hold, and closes them after.
template <typename Look>
auto lookAtFiles(Look&& look)
{
    zavo::peopleFile().open();
    zavo::relationsFile().open();
    struct Close {
        ~Close()
        {
            zavo::peopleFile().close();
            zavo::relationsFile().close();
        }
    } close;
    return look();
}

// The messages the standard file check of both files shows when a procedure opens them.
inline std::vector<rt::testing::ShownMessage> messagesOnOpening()
{
    rt::testing::Headless ui;
    ui.start([] {
        zavo::standardFileCheck(zavo::peopleFile());
        zavo::standardFileCheck(zavo::relationsFile());
        zavo::peopleFile().close();
        zavo::relationsFile().close();
    });
    return ui.messagesShown();
}
