// Opening the preview, paging through it, and the delayed load of a spun page number.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "PreviewFixture.h"
#include "globals/Globals.h"
#include "core/Events.h"
#include "core/Runtime.h"
#include "core/WindowRegistry.h"

using namespace preview_test;

namespace {
// A letter page at its own size under the headless front end (1.5 x 1.625 pixels per dialog
// unit): 8.5 in x 96 px / 1.5 = 544 units wide, 11 in x 96 px / 1.625 = 650 units high.
constexpr int letterW = 544, letterH = 650;

// Whole percent at which a natural size fills the region, rounded to nearest: a region 400 units
// wide and a page of 544 give 73.5, so 74.
int fitPercent(int region, int natural) { return static_cast<int>(std::lround(100.0 * region / natural)); }
// Size in whole dialog units at a percentage: 544 at 74 % is 402.56, so 403, and 650 at 74 % is
// 481.
int scaledBy(int natural, int percent) { return static_cast<int>(std::lround(natural * percent / 100.0)); }
} // namespace

TEST_F(PreviewTest, EmptyListOpensNoWindowAndPrintsNothing)
{
    PageImages none(0);
    // With no pages the call returns at once, so the result is already there without any user
    // action.
    EXPECT_EQ(open(none), nullptr);
    EXPECT_EQ(result(), 2);
    EXPECT_EQ(rt::runtime().windows().openWindows().size(), 0u);
}

TEST_F(PreviewTest, OpensOnPageOneFittedToTheWindowWidth)
{
    PageImages pages(5);
    ASSERT_NE(open(pages), nullptr);
    const rt::Rect region = clientArea();
    // open passes a zoom of 150, yet the expected percentage comes from the region's width alone:
    // the window opens fitted whatever zoom was asked for.
    const int percent = fitPercent(region.w, letterW);
    EXPECT_EQ(preview().title(), "Report Preview");
    EXPECT_EQ(text("?ZOOMPCTVAL"), std::to_string(percent));
    EXPECT_EQ(text("?PAGECOUNT"), "of  5");
    EXPECT_EQ(text("?PGSTOPRINT"), "All");
    EXPECT_EQ(text("?VISIBLEPAGENUMBER"), "1");
    EXPECT_EQ(shownPage(pages), 1);
    EXPECT_EQ(ui.picturesShown(), (std::vector<std::string>{pages.file(1)})); // no other page is read
    EXPECT_EQ(navigation(), (std::vector<bool>{false, false, true, true}));

    const rt::Rect image = at("?ZOOMEDIMAGE");
    // Both sides are scaled from the already rounded percentage, not from the region, so the page
    // may miss the region's exact width by a few units.
    const int w = scaledBy(letterW, percent), h = scaledBy(letterH, percent);
    EXPECT_EQ((std::vector<int>{image.x, image.y, image.w, image.h}), (std::vector<int>{1, 1, w, h}));
    const rt::Rect border = at("?BORDER");
    // The border starts at 0 and the page at 1, so two extra units in each direction leave a
    // one-unit edge on every side.
    EXPECT_EQ((std::vector<int>{border.x, border.y, border.w, border.h}), (std::vector<int>{0, 0, w + 2, h + 2}));
    EXPECT_FALSE(preview().hidden(field("?ZOOMEDIMAGE")));
    EXPECT_EQ(preview().cursor(field("?IMAGEREGION")), "~ZoomOn.CUR");
    EXPECT_EQ(preview().control(field("?ZOOMPCTVAL"))->choices,
              (std::vector<std::string>{"25", "50", "75", "100", "125", "150", "175", "200", "225", "250"}));
    const rt::Control* spin = preview().control(field("?VISIBLEPAGENUMBER"));
    EXPECT_EQ(spin->rangeLow, 1);
    EXPECT_EQ(spin->rangeHigh, 5);
    EXPECT_NE(GLO::CLIENTWINDOW, 0);
    EXPECT_EQ(GLO::CLIENTWINDOW, preview().clientHandle());
}

TEST_F(PreviewTest, CloseButtonAndCloseBoxPrintNothing)
{
    PageImages pages(2);
    open(pages);
    press("?CLOSE");
    EXPECT_EQ(result(), 2);
    EXPECT_EQ(ui.count(PreviewStructure), 0);

    // The same list is previewed a second time, which needs the first close to have left its page
    // files in place.
    open(pages);
    ui.closeBox(preview());
    EXPECT_EQ(result(), 2);
    EXPECT_EQ(pages.pagesOnDisk(), (std::vector<int>{1, 2}));
}

TEST_F(PreviewTest, OnePageListHasNoWhereToGo)
{
    PageImages pages(1);
    open(pages);
    EXPECT_EQ(text("?PAGECOUNT"), "of  1");
    EXPECT_EQ(navigation(), (std::vector<bool>{false, false, false, false}));
    // The box's range is 1 to 1 here, so a typed 2 is pulled back to 1.
    type("?VISIBLEPAGENUMBER", "2");
    EXPECT_EQ(text("?VISIBLEPAGENUMBER"), "1");
    EXPECT_EQ(shownPage(pages), 1);
}

TEST_F(PreviewTest, ButtonsWalkThePagesAndEnableByWhereTheyStand)
{
    struct Step {
        const char* button;
        int page;
        std::vector<bool> navigation; // first, previous, next, last
    };
    // The steps form one walk, each starting from the page the previous one reached: 1, 2, 3, 5,
    // 4, 1, 5. Reordering them changes the expected pages.
    const Step steps[] = {
        {"?NEXTPAGE", 2, {true, true, true, true}},   {"?NEXTPAGE", 3, {true, true, true, true}},
        {"?LASTPAGE", 5, {true, true, false, false}}, {"?PREVPAGE", 4, {true, true, true, true}},
        {"?FIRSTPAGE", 1, {false, false, true, true}}, {"?LASTPAGE", 5, {true, true, false, false}},
    };
    PageImages pages(5);
    open(pages);
    // Taken before any paging, to show that turning pages leaves the zoom alone.
    const rt::Rect size = at("?ZOOMEDIMAGE");
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " to page " + std::to_string(s.page));
        press(s.button);
        EXPECT_EQ(shownPage(pages), s.page);
        EXPECT_EQ(text("?VISIBLEPAGENUMBER"), std::to_string(s.page));
        EXPECT_EQ(navigation(), s.navigation);
        EXPECT_EQ(at("?ZOOMEDIMAGE").w, size.w);
    }
}

// The name report for 10,000 people has 1,272 pages: the page box and the count show four
// digits in full.
TEST_F(PreviewTest, FourDigitPagesShowInFullInThePageBoxAndTheCount)
{
    PageImages pages(1272);
    ASSERT_NE(open(pages), nullptr);
    EXPECT_EQ(text("?PAGECOUNT"), "of  1272");
    press("?LASTPAGE");
    EXPECT_EQ(text("?VISIBLEPAGENUMBER"), "1272");
    // Typing a number of four digits checks the way in as well as the display, and 1000 lies
    // inside the range, so it must come back unchanged.
    type("?VISIBLEPAGENUMBER", "1000");
    EXPECT_EQ(text("?VISIBLEPAGENUMBER"), "1000");
    EXPECT_EQ(shownPage(pages), 1000);
}

TEST_F(PreviewTest, TypedPageNumberIsHeldToThePagesThereAre)
{
    // All cases run in one preview, so each starts from the page before it. 65537 is 65536 + 1 and
    // would become page 1 if cut to 16 bits before the range check; 5 shows that it is held first.
    // "x" follows page 5 and gives 1, so text that is no number does not simply keep the current
    // page.
    const std::pair<const char*, int> cases[] = {{"3", 3}, {"0", 1}, {"9", 5}, {"4", 4}, {"-4", 1},
                                                 {"99999", 5}, {"65537", 5}, {"x", 1}};
    PageImages pages(5);
    open(pages);
    for (const auto& [typed, page] : cases) {
        SCOPED_TRACE(typed);
        type("?VISIBLEPAGENUMBER", typed);
        EXPECT_EQ(text("?VISIBLEPAGENUMBER"), std::to_string(page));
        EXPECT_EQ(shownPage(pages), page);
    }
}

TEST_F(PreviewTest, EveryPageIsDrawnToTheMeasureOfPageOne)
{
    PageImages pages(1);
    // Declared in the test's own scope because its file is in the list and must exist for as long
    // as the preview runs.
    PageImages landscape(1, QSize(11000, 8500));
    pages.appendForeign(landscape.file(1));
    open(pages);
    const rt::Rect first = at("?ZOOMEDIMAGE");
    press("?NEXTPAGE");
    const rt::Rect second = at("?ZOOMEDIMAGE");
    // The file is compared directly, since it belongs to landscape and not to the pages that
    // shownPage numbers.
    EXPECT_EQ(preview().control(field("?ZOOMEDIMAGE"))->imageFile, landscape.file(1));
    EXPECT_EQ((std::vector<int>{second.x, second.y, second.w, second.h}),
              (std::vector<int>{first.x, first.y, first.w, first.h}));
}

TEST_F(PreviewTest, HeldSpinArrowLoadsOnlyThePageItStopsAt)
{
    PageImages pages(6);
    open(pages);
    const int spin = field("?VISIBLEPAGENUMBER");
    // Time advances in hundredths of a second. The steps fall at 0, 20 and 40, so a wait counted
    // from the first one would have run out by the third; page 1 still showing proves that each
    // step starts the wait again.
    for (int step = 0; step < 3; ++step) {
        ui.spin(preview(), spin, 1);
        ui.advance(20); // the arrow repeats well within 0.30 s
    }
    EXPECT_EQ(text("?VISIBLEPAGENUMBER"), "4");
    EXPECT_EQ(shownPage(pages), 1);
    ui.advance(10); // 0.30 s since the last step: not yet more than that
    EXPECT_EQ(shownPage(pages), 1);
    // 20 + 10 + 1 makes 31 hundredths since the last step, the first moment past the limit.
    ui.advance(1);
    EXPECT_EQ(shownPage(pages), 4);
    // Pages 2 and 3 were passed in the box but their files never reached the image control.
    EXPECT_EQ(ui.picturesShown(), (std::vector<std::string>{pages.file(1), pages.file(4)}));
    EXPECT_EQ(navigation(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(PreviewTest, AcceptingThePageBoxAppliesTheSpunPageAtOnce)
{
    PageImages pages(6);
    open(pages);
    const int spin = field("?VISIBLEPAGENUMBER");
    // Steps from 1 to 3; ten more would make 13, which the range holds at 6.
    ui.spin(preview(), spin, 2);
    ui.spin(preview(), spin, 10); // held at the last page
    EXPECT_EQ(text("?VISIBLEPAGENUMBER"), "6");
    // No time has been advanced, so the page can only come from accepting the box and not from the
    // delayed load.
    ui.accept(preview(), spin);
    EXPECT_EQ(shownPage(pages), 6);
    EXPECT_EQ(navigation(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(ui.picturesShown(), (std::vector<std::string>{pages.file(1), pages.file(6)}));
}
