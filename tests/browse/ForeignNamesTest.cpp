// Names that the sqlite3 shell or psql stored longer than their field, in the browse, the person form
// and its relation list: every person and relation is shown once, in name order, and a change
// of the address keeps the whole name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "BrowseFixture.h"
#include "ForeignTools.h"
#include "StoreUnderTest.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "globals/Globals.h"

using namespace browsetest;

namespace {

using Names = std::vector<std::string>;

// Pairs of names longer than the field that share its first `width` characters: "Person 01"
// filled with dots to the width, then "-a" and "-b".
std::string longName(int pair, char which, std::size_t width)
{
    char head[16];
    std::snprintf(head, sizeof head, "Person %02d", pair);
    std::string name = head;
    return name + std::string(width - name.size(), '.') + "-" + which;
}

std::string shown(int pair, std::size_t width) { return longName(pair, 'a', width).substr(0, width); }

constexpr int Pairs = 12;
constexpr std::size_t NameWidth = 25, RelationWidth = 20;

class ForeignNames : public BrowseTest, public ::testing::WithParamInterface<Driver> {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        server.emplace(GetParam(), dir.path().toStdString());
        store({{"Ann Archer", "1 Arrow Street", "", "", 1}}); // the files as the program makes them
        std::string people, relations;
        for (int i = Pairs; i >= 1; --i)
            for (char which : {'b', 'a'}) {
                people += std::string(people.empty() ? "" : ", ") + "('" + longName(i, which, NameWidth) +
                          "', 'Street " + std::to_string(i) + which + "', '', '', 2)";
                relations += std::string(relations.empty() ? "" : ", ") + "(1, '" +
                             longName(i, which, RelationWidth) + "')";
            }
        write("ZAVODEM1", "(NAME, ADDR1, ADDR2, ADDR3, FAMILYNBR) VALUES " + people);
        write("ZAVODEM2", "(FAMILYNBR, CHILDNAME) VALUES " + relations);
    }
    // `rest` after the file's table (INSERT INTO <table> rest, or SELECT ... FROM <table> rest)
    // with the store's own tool: the sqlite3 shell or psql.
    std::string write(const char* file, const std::string& rest, const std::string& select = "")
    {
        const std::string table = GetParam() == Driver::Sqlite ? "records" : zavoTable(file);
        const std::string sql = (select.empty() ? "INSERT INTO " + table + rest : "SELECT " + select + " FROM " + table + rest) + ";";
        return GetParam() == Driver::Sqlite ? foreign::sqlite3(dir.path().toStdString() + "/" + file + ".db", sql)
                                            : foreign::psql(server->database().url(), sql);
    }
    static std::string zavoTable(const char* file) { return file[7] == '1' ? "zavodem1" : "zavodem2"; }
    void TearDown() override
    {
        BrowseTest::TearDown();
        server.reset();
    }

    // The person form changing the first person whose name begins with `name`.
    rt::Window* openPerson(const std::string& name)
    {
        callDirect(call, REQ::CHANGE, UPDATEPROC, [name] {
            clear(NPD);
            rt::assignText(NPD.NAME, name);
            zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
            zavo::peopleFile().next();
        });
        return personForm();
    }
    DirectCall call;
    std::optional<StoreUnderTest> server;

    // The highlighted row after each of `presses` presses of `key`.
    Names highlightedAfter(rt::Window& w, int list, int key, int presses)
    {
        Names seen;
        for (int i = 0; i < presses; ++i) {
            ui.key(w, list, key);
            seen.push_back(highlightedName(w, list));
        }
        return seen;
    }
    // `first`, then every name of the pairs, each twice, as the field shows it: the rows in order.
    static Names rows(std::size_t width, const std::string& first = "")
    {
        Names out;
        if (!first.empty())
            out.push_back(first);
        for (int i = 1; i <= Pairs; ++i)
            out.insert(out.end(), 2, shown(i, width));
        return out;
    }
    // What a list of `rows` highlights after each of `presses` steps of `step` from row `from`.
    static Names walk(const Names& rows, int from, int step, int presses)
    {
        Names out;
        for (int i = 1; i <= presses; ++i)
            out.push_back(rows.at(std::size_t(std::clamp(from + step * i, 0, int(rows.size()) - 1))));
        return out;
    }
};

} // namespace

TEST_P(ForeignNames, TheBrowseShowsEachPersonOnceEitherWay)
{
    rt::Window& w = openBrowse();
    ASSERT_EQ(highlightedName(w, BrowseWindow::LIST), "Ann Archer");
    const Names all = rows(NameWidth, "Ann Archer");
    const int last = int(all.size()) - 1;
    EXPECT_EQ(highlightedAfter(w, BrowseWindow::LIST, rt::Key::Down, last + 2), walk(all, 0, 1, last + 2));
    EXPECT_EQ(highlightedAfter(w, BrowseWindow::LIST, rt::Key::Up, last + 2), walk(all, last, -1, last + 2));

    // Page Down reaches the end of the file and stops there.
    ui.key(w, BrowseWindow::LIST, rt::Key::CtrlHome);
    const Names pages = highlightedAfter(w, BrowseWindow::LIST, rt::Key::PgDn, 2 * Pairs);
    EXPECT_EQ(pages.back(), shown(Pairs, NameWidth));
    EXPECT_EQ(names(w, BrowseWindow::LIST).back(), shown(Pairs, NameWidth));
    EXPECT_EQ(w.thumb(BrowseWindow::LIST), 100);
}

TEST_P(ForeignNames, TheRelationListShowsEachRelationOnce)
{
    rt::Window* f = openPerson("Ann Archer");
    ASSERT_NE(f, nullptr);
    const Names all = rows(RelationWidth);
    const int last = int(all.size()) - 1;
    ASSERT_EQ(highlightedName(*f, PersonForm::LIST), all.front());
    EXPECT_EQ(highlightedAfter(*f, PersonForm::LIST, rt::Key::Down, last + 2), walk(all, 0, 1, last + 2));
    EXPECT_EQ(highlightedAfter(*f, PersonForm::LIST, rt::Key::Up, last + 2), walk(all, last, -1, last + 2));
    ui.key(*f, PersonForm::LIST, rt::Key::CtrlHome);
    const Names pages = highlightedAfter(*f, PersonForm::LIST, rt::Key::PgDn, 2 * Pairs);
    EXPECT_EQ(pages.back(), shown(Pairs, RelationWidth));
    EXPECT_EQ(f->thumb(PersonForm::LIST), 100);
    ui.press(*f, PersonForm::CANCEL);
}

// A changed address is saved with the whole name another program stored, not the 25
// characters the form showed.
TEST_P(ForeignNames, AChangedAddressKeepsTheWholeName)
{
    rt::Window* f = openPerson("Person 03");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(PersonForm::NPD_NAME), shown(3, NameWidth));
    EXPECT_EQ(f->text(PersonForm::NPD_ADDR1), "Street 3a");
    ui.type(*f, PersonForm::NPD_ADDR1, "New Street 3");
    ui.press(*f, PersonForm::OK);
    EXPECT_EQ(personForm(), nullptr);
    EXPECT_EQ(write("ZAVODEM1", " WHERE ADDR1 = 'New Street 3'", "NAME"), longName(3, 'a', NameWidth) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Drivers, ForeignNames, BothDrivers, driverName);
