// The page-loaded list, driven through the people browse as the user drives it: one page of
// rows in name order, moved by keys, the wheel and the scroll bar, with the coarse indicator
// in the scroll thumb.
#include <gtest/gtest.h>

#include "BrowseFixture.h"
#include "browse/Fields.h"
#include "browse/PageList.h"
#include "core/Events.h"

using namespace browsetest;
using BrowseWindow::LIST;
using rt::input::ScrollAction;

namespace {

// Each test fills the people file first and opens the browse after that, so the first page is
// loaded from known data. Keys, wheel turns and scroll bar actions then go through `ui`, and the
// result is read back from the window as names, highlight and thumb. A full page is 11 rows, which
// is where expected values such as 11, 12 and 20 come from.
class PageList : public BrowseTest {
protected:
    // An empty list gives an empty string, because front() on an empty vector is undefined.
    std::string first(const rt::Window& w) const
    {
        const auto shown = names(w, LIST);
        return shown.empty() ? std::string() : shown.front();
    }
    void keys(rt::Window& w, int key, int times)
    {
        for (int i = 0; i < times; ++i)
            ui.key(w, LIST, key);
    }
};

// One user action and what the list shows after it.
struct Step {
    const char* what;
    std::function<void(rt::testing::Headless&, rt::Window&)> act;
    int firstRow;    // number of the person in row 1
    int highlighted; // number of the highlighted person
    // The indicator takes three values here: 0 at the top, 50 in between and 100 once the end of
    // the file has been noticed.
    int thumb;
};

// Free functions with the signature of Step::act, so the table can name them directly and its
// lambdas can repeat them. The fixture's keys() needs a fixture object and does not fit there.
void down(rt::testing::Headless& ui, rt::Window& w) { ui.key(w, LIST, rt::Key::Down); }
void up(rt::testing::Headless& ui, rt::Window& w) { ui.key(w, LIST, rt::Key::Up); }

} // namespace

// With no row to act on, Change and Delete are off while Insert stays on as a button. The Insert,
// Delete and Ctrl+Enter keys sent to the disabled list must open no form and raise no message, and
// neither may a thumb dragged to 100.
TEST_F(PageList, EmptyFileShowsADisabledListAndIgnoresScrolling)
{
    rt::Window& w = openBrowse();
    EXPECT_TRUE(names(w, LIST).empty());
    EXPECT_FALSE(w.enabled(LIST));
    EXPECT_FALSE(w.enabled(BrowseWindow::CHANGE));
    EXPECT_FALSE(w.enabled(BrowseWindow::DELETE));
    EXPECT_TRUE(w.enabled(BrowseWindow::INSERT));
    EXPECT_TRUE(w.enabled(BrowseWindow::CLOSE));
    EXPECT_TRUE(w.enabled(BrowseWindow::ENVELOPE));
    for (int key : {rt::Key::Down, rt::Key::PgDn, rt::Key::CtrlEnd, rt::Key::CtrlHome, rt::Key::Insert, rt::Key::Delete,
                    rt::Key::CtrlEnter})
        ui.key(w, LIST, key);
    ui.scrollBar(w, LIST, ScrollAction::Thumb, 100);
    ui.wheel(w, LIST, -1);
    EXPECT_TRUE(names(w, LIST).empty());
    EXPECT_EQ(ui.count(PersonFormStructure), 0);
    EXPECT_TRUE(ui.messagesShown().empty());
}

// With three people no key can bring in another row, so the page stays 1 to 3 and the highlight
// alone moves. Page down would carry it a whole page on from row 1, but it stops at the last
// filled row, 3; page up stops at row 1 in the same way.
TEST_F(PageList, FewerPeopleThanRowsShowsThemAllAndPagingOnlyMovesTheHighlight)
{
    storeNumbered(3);
    rt::Window& w = openBrowse();
    EXPECT_EQ(names(w, LIST), numbered(1, 3));
    EXPECT_EQ(w.thumb(LIST), 0);
    EXPECT_EQ(w.selection(LIST), 1);
    ui.key(w, LIST, rt::Key::PgDn);
    EXPECT_EQ(names(w, LIST), numbered(1, 3));
    EXPECT_EQ(highlightedName(w, LIST), numberedName(3));
    ui.key(w, LIST, rt::Key::PgUp);
    EXPECT_EQ(names(w, LIST), numbered(1, 3));
    EXPECT_EQ(highlightedName(w, LIST), numberedName(1));
    ui.key(w, LIST, rt::Key::CtrlEnd);
    EXPECT_EQ(names(w, LIST), numbered(1, 3));
    EXPECT_EQ(highlightedName(w, LIST), numberedName(3));
    EXPECT_EQ(w.thumb(LIST), 0) << "the whole file is shorter than a page";
}

// Fifteen people on 11 rows leave four to scroll in, so the last page starts at person 5. Showing
// person 15 does not yet set the indicator to 100: the wheel step ends there with 50, and the next
// Down, which finds no one, sets it. A page down from the top finds 4 of 11 rows, so the highlight
// makes up the missing 7: row 1 becomes row 8, which is person 12.
TEST_F(PageList, ScrollingPastBothEndsSetsTheIndicator)
{
    storeNumbered(15);
    rt::Window& w = openBrowse();
    const Step steps[] = {
        {"up on the first row of the file", up, 1, 1, 0},
        {"down to the last row of the page", [](auto& ui, auto& w) { for (int i = 0; i < 10; ++i) down(ui, w); }, 1, 11, 0},
        {"down past the page reads one person", down, 2, 12, 50},
        {"the wheel scrolls three rows", [](auto& ui, auto& w) { ui.wheel(w, LIST, -1); }, 5, 15, 50},
        {"down past the last person adds nothing", down, 5, 15, 100},
        {"page down at the bottom", [](auto& ui, auto& w) { ui.key(w, LIST, rt::Key::PgDn); }, 5, 15, 100},
        {"to the top", [](auto& ui, auto& w) { ui.key(w, LIST, rt::Key::CtrlHome); }, 1, 1, 0},
        {"a page down that ends early moves the highlight on", [](auto& ui, auto& w) { ui.key(w, LIST, rt::Key::PgDn); }, 5, 12, 100},
        {"the scroll bar's arrow up", [](auto& ui, auto& w) { ui.scrollBar(w, LIST, ScrollAction::LineUp); }, 5, 11, 100},
        {"to the bottom", [](auto& ui, auto& w) { ui.key(w, LIST, rt::Key::CtrlEnd); }, 5, 15, 100},
        {"up to the first row and one more", [](auto& ui, auto& w) { for (int i = 0; i < 11; ++i) up(ui, w); }, 4, 4, 50},
        {"page up from three below the top", [](auto& ui, auto& w) { ui.scrollBar(w, LIST, ScrollAction::PageUp); }, 1, 1, 0},
        {"End goes to the bottom as Ctrl+End does", [](auto& ui, auto& w) { ui.key(w, LIST, rt::Key::End); }, 5, 15, 100},
        {"Home goes to the top as Ctrl+Home does", [](auto& ui, auto& w) { ui.key(w, LIST, rt::Key::Home); }, 1, 1, 0},
    };
    // The steps share one window and each starts where the one before ended, so inserting,
    // removing or reordering a step changes what the later ones must expect.
    for (const Step& step : steps) {
        step.act(ui, w);
        EXPECT_EQ(first(w), numberedName(step.firstRow)) << step.what;
        EXPECT_EQ(highlightedName(w, LIST), numberedName(step.highlighted)) << step.what;
        EXPECT_EQ(w.thumb(LIST), step.thumb) << step.what;
        // Steps that reach an end must still leave a full page, never a short one with blank rows.
        EXPECT_EQ(names(w, LIST).size(), 11u) << step.what;
    }
}

// Twelve Downs use ten to reach row 11 and two to scroll, giving persons 3 to 13. Page up can read
// just persons 2 and 1, and the highlight moves up by the 9 rows that could not be read, from row
// 11 to row 2.
TEST_F(PageList, PageUpFromTwoBelowTheTopAddsTwoRowsAndMovesTheHighlight)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    keys(w, rt::Key::Down, 12);
    ASSERT_EQ(first(w), numberedName(3));
    ASSERT_EQ(w.selection(LIST), 11);
    ui.key(w, LIST, rt::Key::PgUp);
    EXPECT_EQ(names(w, LIST), numbered(1, 11));
    EXPECT_EQ(w.selection(LIST), 2) << "row 11 lowered by R - 2 = 9";
    EXPECT_EQ(w.thumb(LIST), 0);
}

// A fill of several rows costs two commands, one before and one after it. Reading a single record,
// or moving inside the page, costs none.
TEST_F(PageList, OnlyFillsOfMoreThanOneRowAreBracketedByQuickScan)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    // Ten Downs put the highlight on row 11, so the first case's Down has to scroll instead of
    // just moving the highlight.
    keys(w, rt::Key::Down, 10);
    struct Case {
        const char* what;
        int key;
        long commands;
    } cases[] = {
        {"one row down past the page", rt::Key::Down, 0},
        {"one row up inside the page", rt::Key::Up, 0},
        {"a page down", rt::Key::PgDn, 2},
        {"a page up", rt::Key::PgUp, 2},
    };
    for (const Case& c : cases) {
        // The counter is static and keeps running, so each check takes a difference. The zavo:: is
        // needed because plain PageList means the fixture inside these tests.
        const long before = zavo::PageList::quickScanCommandsSent();
        ui.key(w, LIST, c.key);
        EXPECT_EQ(zavo::PageList::quickScanCommandsSent() - before, c.commands) << c.what;
    }
    // Scrolling up past the page's first row reads one record, too.
    keys(w, rt::Key::Up, 9);
    // The four cases leave persons 2 to 12 on the page with the highlight on row 10. Nine Ups
    // bring it to row 1, so the next one must read person 1.
    const long before = zavo::PageList::quickScanCommandsSent();
    ui.key(w, LIST, rt::Key::Up);
    EXPECT_EQ(first(w), numberedName(1));
    EXPECT_EQ(zavo::PageList::quickScanCommandsSent() - before, 0);
}

// Thirty people put the last page at 20 to 30. A drag has an effect only at the ends of the scale,
// since the list knows no position in between.
TEST_F(PageList, ThumbDraggedToAnEndJumpsThereAndInTheMiddleChangesNothing)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    ui.scrollBar(w, LIST, ScrollAction::Thumb, 100);
    EXPECT_EQ(names(w, LIST), numbered(20, 30));
    EXPECT_EQ(highlightedName(w, LIST), numberedName(30));
    EXPECT_EQ(w.thumb(LIST), 100);

    // Moves the highlight off the last row first, so that a middle drag wrongly taken as a jump to
    // the bottom would show: it would put the highlight back on 30.
    ui.key(w, LIST, rt::Key::Up);
    ui.scrollBar(w, LIST, ScrollAction::Thumb, 50);
    EXPECT_EQ(names(w, LIST), numbered(20, 30));
    EXPECT_EQ(highlightedName(w, LIST), numberedName(29));

    // A thumb position of 1 already counts as the top, and the indicator then returns to 0.
    ui.scrollBar(w, LIST, ScrollAction::Thumb, 1);
    EXPECT_EQ(names(w, LIST), numbered(1, 11));
    EXPECT_EQ(highlightedName(w, LIST), numberedName(1));
    EXPECT_EQ(w.thumb(LIST), 0);
}

// The reload cannot find person 12, the first row, any more. It has to start from the place that
// person had in name order, so the page begins with 13 and is filled up to 23, instead of going
// back to the top of the file.
TEST_F(PageList, ReloadAnchorsOnTheSavedPositionOfAFirstRowDeletedElsewhere)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    ui.key(w, LIST, rt::Key::PgDn);
    ASSERT_EQ(names(w, LIST), numbered(12, 22));
    // The deletion goes past the open window, so the page still lists person 12 until it is
    // reloaded.
    deleteStored(numberedName(12));
    // Another window takes the focus; coming back reloads the page.
    rt::Window& other = openBrowse();
    ASSERT_NE(&other, &w);
    ui.activate(w);
    EXPECT_EQ(names(w, LIST), numbered(13, 23));
}

// Reading on starts from the edge row's place in the order, even when its record is gone.
// Downwards from 11 the next is 12, and upwards from 13 it is 12 again.
TEST_F(PageList, ScrollingOnFromARowDeletedElsewhereSkipsNoOne)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    keys(w, rt::Key::Down, 10);
    ASSERT_EQ(highlightedName(w, LIST), numberedName(11));
    deleteStored(numberedName(11));
    ui.key(w, LIST, rt::Key::Down);
    EXPECT_EQ(highlightedName(w, LIST), numberedName(12)) << "the deleted row's neighbour comes next";

    // The same from the first row upwards.
    ui.key(w, LIST, rt::Key::PgDn);
    // Page down turns 2 to 12 into 13 to 23 and leaves the highlight on row 11, so ten Ups reach
    // row 1 without scrolling.
    keys(w, rt::Key::Up, 10);
    const std::string top = first(w);
    ASSERT_EQ(top, numberedName(13));
    deleteStored(top);
    ui.key(w, LIST, rt::Key::Up);
    EXPECT_EQ(highlightedName(w, LIST), numberedName(12));
}

// The page starts at the name found if 11 names remain from there, as with Davis to Morgan. Miller
// has just 8 names from itself to Smith, so three earlier ones fill the page and Jones comes first
// with Miller on row 4. A letter after every name ends on the last page with Smith highlighted.
TEST_F(PageList, FirstLetterJumpsToTheFirstNameNotBelowIt)
{
    const char* people[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Fisher", "Green", "Harris", "Irving", "Jones",
                            "King", "Lewis", "Miller", "Morgan", "Nelson", "Owens", "Parker", "Quinn", "Roberts", "Smith"};
    std::vector<Person> stored;
    // Stored in reverse, so the order on screen cannot simply be the order of storing.
    for (auto it = std::rbegin(people); it != std::rend(people); ++it)
        stored.push_back({*it, "Street", "Town", "Country", 0});
    store(stored);
    rt::Window& w = openBrowse();
    struct Case {
        const char* what;
        int keyCode;
        int keyChar;
        const char* firstRow;
        const char* highlighted;
    } cases[] = {
        {"inside the names, in lower case", 'M', 'm', "Jones", "Miller"},
        {"before every name", '0', '0', "Adams", "Adams"},
        {"inside, with a full page after it", 'D', 'D', "Davis", "Davis"},
        {"after every name: the last page", 'Z', 'Z', "Jones", "Smith"},
        {"a blank moves nothing", rt::Key::Space, ' ', "Jones", "Smith"},
    };
    // The cases run in one window. The blank comes after Z, so its expected page and highlight are
    // the ones Z left behind.
    for (const Case& c : cases) {
        ui.key(w, LIST, c.keyCode, c.keyChar);
        EXPECT_EQ(first(w), c.firstRow) << c.what;
        EXPECT_EQ(highlightedName(w, LIST), c.highlighted) << c.what;
        EXPECT_EQ(names(w, LIST).size(), 11u) << c.what;
    }
}
