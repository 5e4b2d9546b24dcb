/*
 * Runs the file work of the browse tests on threads started through ui and hands the results back
 * as plain structs. SetUp() points the data files at the test's own folder, so it has to come
 * before any store or browse. The store, read and delete helpers work through the shared NPD and
 * CHI buffers inside one started lambda, and count on it having ended when ui.start() returns.
 * TearDown() ends what still runs before it checks the use counts.
 */
#include "BrowseFixture.h"

#include <cstdio>

#include "globals/Globals.h"
#include "globals/Handshake.h"
#include "browse/Browse.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/DataFile.h"
#include "report/Printing.h"

namespace browsetest {

void BrowseTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    rt::DataFile::setDirectory(dir.path().toStdString());
    rt::printing::usePdfSink((dir.path() + "/envelope.pdf").toStdString());
    GLO::REQUEST = 0;
    GLO::RESPONSE = 0;
}

void BrowseTest::TearDown()
{
    // Procedures still running unwind through their exit points: every one must give its
    // files back.
    headless_.reset();
    EXPECT_EQ(zavo::peopleUseCount(), 0u) << "the people file was left taken";
    EXPECT_EQ(zavo::relationsUseCount(), 0u) << "the relations file was left taken";
}

void BrowseTest::store(const std::vector<Person>& people, const std::vector<Relation>& relations)
{
    ui.start([&] {
        zavo::usePeopleFile();
        zavo::useRelationsFile();
        for (const Person& p : people) {
            clear(NPD);
            rt::assignText(NPD.NAME, p.name);
            rt::assignText(NPD.ADDR1, p.addr1);
            rt::assignText(NPD.ADDR2, p.addr2);
            rt::assignText(NPD.ADDR3, p.addr3);
            NPD.FAMILYNBR = p.family;
            zavo::peopleFile().add();
            // EXPECT records a failed add and lets the loop go on; the code is read right after
            // add(), before another file call can change it.
            EXPECT_EQ(rt::errorCode(), 0) << rt::error() << " " << rt::fileError();
        }
        for (const Relation& r : relations) {
            clear(CHI);
            CHI.FAMILYNBR = r.family;
            rt::assignText(CHI.CHILDNAME, r.name);
            zavo::relationsFile().add();
            EXPECT_EQ(rt::errorCode(), 0) << rt::error() << " " << rt::fileError();
        }
        zavo::releaseRelationsFile();
        zavo::releasePeopleFile();
    });
}

std::string BrowseTest::numberedName(int i)
{
    char name[16];
    // Two digits keep name order and number order the same up to 99; "Person 100" would sort
    // before "Person 11".
    std::snprintf(name, sizeof name, "Person %02d", i);
    return name;
}

std::vector<std::string> BrowseTest::numbered(int from, int to)
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back(numberedName(i));
    return out;
}

void BrowseTest::storeNumbered(int n)
{
    std::vector<Person> people;
    // Adding from n down to 1 makes stored order the reverse of name order, so a list in name
    // order cannot come from the order of storage by chance.
    for (int i = n; i >= 1; --i)
        people.push_back({numberedName(i), "Street " + std::to_string(i), "Town", "Country", static_cast<std::int16_t>(i)});
    store(people);
}

std::vector<Person> BrowseTest::storedPeople()
{
    std::vector<Person> out;
    ui.start([&] {
        zavo::usePeopleFile();
        // The loop ends at the first next() that sets an error code, so whatever stops the reading
        // also ends the result.
        zavo::peopleFile().set(zavo::KEY_NAME());
        for (zavo::peopleFile().next(); rt::errorCode() == 0; zavo::peopleFile().next())
            out.push_back({rt::clippedText(NPD.NAME), rt::clippedText(NPD.ADDR1), rt::clippedText(NPD.ADDR2),
                           rt::clippedText(NPD.ADDR3), NPD.FAMILYNBR});
        zavo::releasePeopleFile();
    });
    return out;
}

std::vector<Relation> BrowseTest::storedRelations()
{
    std::vector<Relation> out;
    ui.start([&] {
        zavo::useRelationsFile();
        zavo::relationsFile().set(zavo::CHI_FAMILYNBR_KE());
        for (zavo::relationsFile().next(); rt::errorCode() == 0; zavo::relationsFile().next())
            out.push_back({CHI.FAMILYNBR, rt::clippedText(CHI.CHILDNAME)});
        zavo::releaseRelationsFile();
    });
    return out;
}

void BrowseTest::deleteStored(const std::string& name)
{
    ui.start([&] {
        zavo::usePeopleFile();
        clear(NPD);
        rt::assignText(NPD.NAME, name);
        zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
        zavo::peopleFile().next();
        // ASSERT leaves the lambda at once, so if the read lands on another person nothing is
        // deleted.
        ASSERT_EQ(rt::errorCode(), 0);
        ASSERT_EQ(rt::clippedText(NPD.NAME), name);
        zavo::peopleFile().remove();
        EXPECT_EQ(rt::errorCode(), 0) << rt::error() << " " << rt::fileError();
        zavo::releasePeopleFile();
    });
}

rt::Window& BrowseTest::openBrowse()
{
    ui.start(BROWSEBYNAME);
    rt::Window* w = browse();
    // An exception, because the ASSERT macros return nothing and cannot be used in a function that
    // returns a reference.
    if (!w)
        throw std::runtime_error("the browse did not open");
    return *w;
}

void BrowseTest::callDirect(DirectCall& call, std::int32_t request, void (*procedure)(), std::function<void()> prepare)
{
    // Only call is held by reference, so it has to outlive the procedure; the rest is copied,
    // since callDirect() may return while the procedure still waits for the user.
    ui.start([&call, request, procedure, prepare] {
        // The caller holds the files, as the browse does around its call of the form, and
        // gives them back however the call ends (the test may end while the form is open).
        zavo::usePeopleFile();
        zavo::useRelationsFile();
        zavo::ExitPoint release([] {
            zavo::releaseRelationsFile();
            zavo::releasePeopleFile();
        });
        // Runs before REQUEST is set, so nothing prepare does can change the request.
        if (prepare)
            prepare();
        GLO::REQUEST = request;
        procedure();
        call.response = GLO::RESPONSE;
        call.person = {rt::clippedText(NPD.NAME), rt::clippedText(NPD.ADDR1), rt::clippedText(NPD.ADDR2),
                       rt::clippedText(NPD.ADDR3), NPD.FAMILYNBR};
        call.relation = {CHI.FAMILYNBR, rt::clippedText(CHI.CHILDNAME)};
    });
}

std::vector<std::string> BrowseTest::names(const rt::Window& window, int listField) const
{
    std::vector<std::string> out;
    const rt::Control* list = window.control(listField);
    if (!list || !list->source)
        return out;
    for (int row = 1; row <= list->source->rowCount(); ++row)
        out.push_back(rt::clip(list->source->cells(row).at(0)));
    return out;
}

std::string BrowseTest::highlightedName(const rt::Window& window, int listField) const
{
    const auto shown = names(window, listField);
    const int row = window.selection(listField);
    // A selection of 5 picks shown[4]; 0, or a row past the end, gives an empty name.
    return row >= 1 && row <= static_cast<int>(shown.size()) ? shown[row - 1] : std::string();
}

std::vector<std::string> BrowseTest::newMessages()
{
    std::vector<std::string> out;
    const auto& shown = ui.messagesShown();
    // messagesSeen_ keeps its place between calls: with 3 seen and 5 shown, the last two captions
    // come back.
    for (; messagesSeen_ < shown.size(); ++messagesSeen_)
        out.push_back(shown[messagesSeen_].caption);
    return out;
}

// station_ is declared first, so the helper is started before holding_ reads its line; any line
// but "holding" leaves it false.
HoldingStation::HoldingStation(const std::string& dataDir)
    : station_(otherStation(dataDir, {"hold-people"})), holding_(station_.readLine() == "holding")
{
}

} // namespace browsetest
