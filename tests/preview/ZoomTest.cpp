// The preview's zoom: the fits, the zoom box, and the click in the page with its scroll thumbs.

#include <gtest/gtest.h>

#include <cmath>

#include "PreviewFixture.h"
#include "globals/Globals.h"
#include "core/Events.h"
#include "core/Platform.h"
#include "core/Runtime.h"

using namespace preview_test;

namespace {
constexpr int letterW = 544, letterH = 650; // a letter page's own size, see PreviewWindowTest
constexpr int horizontal = 0, vertical = 1;

int fitPercent(int region, int natural) { return static_cast<int>(std::lround(100.0 * region / natural)); }
int scaledBy(int natural, int percent) { return static_cast<int>(std::lround(natural * percent / 100.0)); }
int thumbFor(int at, int size) { return static_cast<int>(std::lround(255.0 * at / size)); }

class ZoomTest : public PreviewTest {
protected:
    void SetUp() override { open(pages); }

    int fullWidth() const { return fitPercent(clientArea().w, letterW); }
    int fullHeight() const { return fitPercent(clientArea().h, letterH); }
    // The zoom box and the page agree on the percentage, and the cursor tells the next click.
    void expectZoom(int percent, const char* cursor) const
    {
        EXPECT_EQ(text("?ZOOMPCTVAL"), std::to_string(percent));
        EXPECT_EQ(at("?ZOOMEDIMAGE").w, scaledBy(letterW, percent));
        EXPECT_EQ(at("?ZOOMEDIMAGE").h, scaledBy(letterH, percent));
        EXPECT_EQ(at("?BORDER").w, at("?ZOOMEDIMAGE").w + 2);
        EXPECT_EQ(preview().cursor(field("?IMAGEREGION")), cursor);
    }

    PageImages pages{3};
};
} // namespace

TEST_F(ZoomTest, ZoomBoxIsHeldTo25To250)
{
    const std::pair<const char*, int> cases[] = {
        {"300", 250}, {"10", 25}, {"125", 125}, {"250", 250}, {"25", 25}, {"0", 25}, {"-40", 25}, {"9999", 250}, {"abc", 25},
    };
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        type("?ZOOMPCTVAL", typed);
        expectZoom(shown, "~ZoomOff.CUR");
    }
}

TEST_F(ZoomTest, FitsSetBothTheZoomAndWhereAClickReturnsTo)
{
    press("?FULLHEIGHT");
    expectZoom(fullHeight(), "~ZoomOn.CUR");
    EXPECT_EQ(at("?IMAGEREGION").w, clientArea().w); // a page narrower than the window
    EXPECT_EQ(at("?IMAGEREGION").h, std::max(clientArea().h, at("?BORDER").h));
    clickPage(10, 10);
    expectZoom(250, "~ZoomOff.CUR");
    // The region grows with the page, so the far part of it takes a click too.
    EXPECT_EQ(at("?IMAGEREGION").w, at("?BORDER").w);
    EXPECT_EQ(at("?IMAGEREGION").h, at("?BORDER").h);
    clickPage(10, 10);
    expectZoom(fullHeight(), "~ZoomOn.CUR");
    type("?ZOOMPCTVAL", "175");
    press("?FULLWIDTH");
    expectZoom(fullWidth(), "~ZoomOn.CUR");
    EXPECT_EQ(at("?ZOOMEDIMAGE").x, 1);
    EXPECT_EQ(at("?BORDER").x, 0);
    EXPECT_TRUE(preview().scrollBarsOn());
}

TEST_F(ZoomTest, ChosenPercentageIsZoomedInAndTheNextClickGoesBack)
{
    ui.chooseChoice(preview(), field("?ZOOMPCTVAL"), 6); // "150"
    expectZoom(150, "~ZoomOff.CUR");
    clickPage(20, 20);
    expectZoom(fullWidth(), "~ZoomOn.CUR"); // the return factor of the open
    clickPage(20, 20);
    expectZoom(150, "~ZoomOff.CUR");
}

TEST_F(ZoomTest, ClickZoomsInWithTheThumbsAtTheClickedShareOfThePage)
{
    press("?FULLHEIGHT");
    const rt::Rect page = at("?ZOOMEDIMAGE");
    const int x = page.w / 4, y = page.h * 3 / 4;
    clickPage(x, y);
    expectZoom(250, "~ZoomOff.CUR");
    EXPECT_EQ(thumb(horizontal), thumbFor(x, page.w));
    EXPECT_EQ(thumb(vertical), thumbFor(y, page.h));
    EXPECT_EQ(win::GetScrollPos(GLO::CLIENTWINDOW, win::SB_VERT), thumbFor(y, page.h));

    ui.scrollClient(preview(), vertical, 40); // the user scrolls while zoomed
    clickPage(5, 5);
    expectZoom(fullHeight(), "~ZoomOn.CUR");
    EXPECT_EQ(thumb(horizontal), thumbFor(x, page.w)); // zooming out leaves the thumbs where they stood
    EXPECT_EQ(thumb(vertical), 40);
}

TEST_F(ZoomTest, ClickBesideThePageKeepsThatAxisWhereItWas)
{
    ui.scrollClient(preview(), horizontal, 77);
    ui.scrollClient(preview(), vertical, 9);
    const rt::Rect page = at("?ZOOMEDIMAGE");
    clickPage(page.w + 5, page.h / 2);
    EXPECT_EQ(thumb(horizontal), 77);
    EXPECT_EQ(thumb(vertical), thumbFor(page.h / 2, page.h));
    clickPage(0, 0);
    clickPage(page.w, page.h + 1); // the right edge still lies on the page
    EXPECT_EQ(thumb(horizontal), 255);
    EXPECT_EQ(thumb(vertical), thumbFor(page.h / 2, page.h));
}

TEST_F(ZoomTest, OtherButtonsInThePageDoNotZoom)
{
    {
        rt::BatonGuard guard; // a right click, as the front end posts it
        preview().post(rt::Event::Accepted, field("?IMAGEREGION"), rt::Key::MouseRight);
    }
    ui.settle();
    expectZoom(fullWidth(), "~ZoomOn.CUR");
}

// A caller's zoom of 502 and more becomes the zoom of a click; the reports' 100 and 150 do not.
TEST_F(PreviewTest, CallersZoomFrom502UpBecomesTheZoomOfAClick)
{
    const std::pair<std::int16_t, int> cases[] = {{100, 250}, {150, 250}, {501, 250}, {502, 502}, {640, 640},
                                                  {999, 999}, {1500, 999}, {-700, 250}};
    PageImages pages(1);
    for (const auto& [zoom, clicked] : cases) {
        SCOPED_TRACE(zoom);
        open(pages, zoom);
        clickPage(1, 1);
        EXPECT_EQ(text("?ZOOMPCTVAL"), std::to_string(clicked));
        press("?CLOSE");
    }
}

TEST_F(PreviewTest, UnreadablePageShowsNothingAndStillZooms)
{
    PageImages pages(0);
    pages.appendForeign("/nonexistent/page-image.pic");
    open(pages);
    EXPECT_EQ(text("?ZOOMPCTVAL"), "100");
    EXPECT_EQ(at("?ZOOMEDIMAGE").w, 0);
    EXPECT_EQ(at("?ZOOMEDIMAGE").h, 0);
    clickPage(10, 10);
    EXPECT_EQ(text("?ZOOMPCTVAL"), "250");
    press("?FULLHEIGHT");
    EXPECT_EQ(text("?ZOOMPCTVAL"), "100");
    press("?CLOSE");
    EXPECT_EQ(result(), 2);
}

TEST_F(PreviewTest, PageTenTimesSmallerThanTheWindowFitsAtTheLargestZoom)
{
    PageImages pages(1, QSize(100, 100)); // a tenth of an inch: 6 x 6 units
    open(pages);
    EXPECT_EQ(text("?ZOOMPCTVAL"), "999");
    EXPECT_EQ(at("?ZOOMEDIMAGE").w, 60); // 6 x 9.99
    press("?FULLHEIGHT");
    EXPECT_EQ(text("?ZOOMPCTVAL"), "999");
}

TEST_F(PreviewTest, TwoPreviewsEachScrollTheirOwnPage)
{
    PageImages first(2), second(2);
    rt::Window* a = open(first);
    rt::Window* b = open(second);
    ASSERT_NE(a, b);
    EXPECT_EQ(GLO::CLIENTWINDOW, b->clientHandle()); // the last window opened
    const int region = a->fieldOf("?IMAGEREGION");
    const rt::Rect page = a->position(a->fieldOf("?ZOOMEDIMAGE"));
    ui.click(*a, region, page.w / 2, page.h / 2);
    EXPECT_EQ(a->scrollPos(horizontal), thumbFor(page.w / 2, page.w));
    EXPECT_EQ(a->scrollPos(vertical), thumbFor(page.h / 2, page.h));
    EXPECT_EQ(b->scrollPos(horizontal), 0);
    EXPECT_EQ(b->scrollPos(vertical), 0);
    ui.scrollClient(*b, vertical, 200);
    ui.click(*a, region, 1, 1); // zooming out keeps the first window's own thumbs
    EXPECT_EQ(a->scrollPos(vertical), thumbFor(page.h / 2, page.h));
    EXPECT_EQ(b->scrollPos(vertical), 200);
}
