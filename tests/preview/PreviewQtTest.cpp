// The real preview widgets: a click in the page zooms and scrolls as under the headless front
// end, and a selection typed and then printed with the tool bar button is the one printed.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QStyleOptionSpinBox>
#include <QLineEdit>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <optional>
#include <ostream>

#include "PageImages.h"
#include "PreviewFixture.h"
#include "core/Runtime.h"
#include "core/Window.h"
#include "core/WindowRegistry.h"
#include "preview/Preview.h"
#include "qttesting/TestSession.h"
#include "testing/Headless.h"

using namespace preview_test;

namespace {

// What the preview shows after a click: the zoom box, the page's rectangle, the thumbs.
struct Outcome {
    std::string zoom;
    int x = 0, y = 0, w = 0, h = 0;
    int thumbH = 0, thumbV = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << "zoom " << o.zoom << ", page " << o.x << "," << o.y << " " << o.w << "x" << o.h << ", thumbs "
              << o.thumbH << "/" << o.thumbV;
}

rt::Window* previewWindow()
{
    for (rt::Window* w : rt::runtime().windows().openWindows())
        if (w->structure() == PreviewStructure)
            return w;
    return nullptr;
}

Outcome outcome()
{
    rt::BatonGuard guard;
    const rt::Window* w = previewWindow();
    const rt::Rect page = w->position(w->fieldOf("?ZOOMEDIMAGE"));
    return {w->text(w->fieldOf("?ZOOMPCTVAL")), page.x, page.y, page.w, page.h, w->scrollPos(0), w->scrollPos(1)};
}

// Clicks in the page, in dialog units of the body: the first zooms in, the second back out.
struct Clicks {
    int inX, inY, outX, outY;
};

// The preview under the real widgets, clicked with the mouse. Also checks that the widgets
// show what the model says.
std::vector<Outcome> clickWithTheMouse(PageImages& pages, Clicks at, double& duX, double& duY)
{
    rt::qt::TestSession qt;
    qt.start([&pages] { PRINTPREVIEW(pages.list(), 150); });
    EXPECT_TRUE(qt.waitUntil([&] { return qt.control(PreviewStructure, "?IMAGEREGION") != nullptr; }));
    EXPECT_TRUE(qt.settle());
    QWidget* region = qt.control(PreviewStructure, "?IMAGEREGION");
    QWidget* page = qt.control(PreviewStructure, "?ZOOMEDIMAGE");
    QScrollArea* body = qt.control<QScrollArea>(PreviewStructure, "ZavoScrollArea");
    if (!region || !page || !body)
        return {};
    {
        rt::BatonGuard guard;
        duX = previewWindow()->duX();
        duY = previewWindow()->duY();
    }
    // The middle of a dialog unit, in the region's own pixels (the body is not scrolled yet).
    auto pixel = [&](int x, int y) { return QPoint(int((x + 0.5) * duX), int((y + 0.5) * duY)) - region->pos(); };

    std::vector<Outcome> seen;
    QTest::mouseClick(region, Qt::LeftButton, {}, pixel(at.inX, at.inY));
    EXPECT_TRUE(qt.settle());
    seen.push_back(outcome());
    EXPECT_NEAR(page->width(), seen.back().w * duX, 2);
    EXPECT_NEAR(page->height(), seen.back().h * duY, 2);
    for (QScrollBar* bar : {body->horizontalScrollBar(), body->verticalScrollBar()}) {
        const int thumb = bar == body->horizontalScrollBar() ? seen.back().thumbH : seen.back().thumbV;
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_NEAR(bar->value(), double(thumb) * bar->maximum() / 255, 1.0 + bar->maximum() / 255.0);
    }
    // Zooming back out from a point in the far part of the zoomed page, given to whichever
    // widget lies there, as the mouse would.
    QWidget* content = region->parentWidget();
    const QPoint far = page->geometry().bottomRight() - QPoint(4, 4);
    QWidget* hit = content->childAt(far);
    EXPECT_EQ(hit, region);
    QTest::mouseClick(hit ? hit : content, Qt::LeftButton, {}, hit ? hit->mapFrom(content, far) : far);
    EXPECT_TRUE(qt.settle());
    seen.push_back(outcome());
    return seen;
}

std::vector<Outcome> clickHeadless(PageImages& pages, Clicks at, double duX, double duY)
{
    rt::testing::Headless ui;
    ui.setDialogUnits(duX, duY);
    ui.start([&pages] { PRINTPREVIEW(pages.list(), 150); });
    rt::Window* w = ui.window(PreviewStructure);
    const int region = w->fieldOf("?IMAGEREGION");
    std::vector<Outcome> seen;
    ui.click(*w, region, at.inX, at.inY);
    seen.push_back(outcome());
    ui.click(*w, region, at.outX, at.outY);
    seen.push_back(outcome());
    return seen;
}

// Types a percentage into the zoom box and accepts it with Enter.
void typeZoom(QComboBox* zoom, const char* percent)
{
    zoom->setFocus();
    zoom->lineEdit()->selectAll();
    QTest::keyClicks(zoom->lineEdit(), percent);
    QTest::keyClick(zoom, Qt::Key_Return);
}

} // namespace

TEST(PreviewQt, ClickInThePageZoomsAndScrollsAsHeadlessDoes)
{
    PageImages pages(3);
    Clicks at{200, 30, 0, 0};
    double duX = 0, duY = 0;
    const std::vector<Outcome> qt = clickWithTheMouse(pages, at, duX, duY);
    ASSERT_EQ(qt.size(), 2u);
    EXPECT_EQ(qt[0].zoom, "250");
    EXPECT_NE(qt[1].zoom, "250"); // the far corner of the zoomed page took the click
    // The same window measured in the same dialog units.
    const std::vector<Outcome> headless = clickHeadless(pages, at, duX, duY);
    EXPECT_EQ(qt[0], headless[0]);
    EXPECT_EQ(qt[1], headless[1]);
}

TEST(PreviewQt, SelectionTypedThenPrintedWithTheButtonIsTheOnePrinted)
{
    PageImages pages(4);
    std::optional<std::int32_t> result;
    rt::qt::TestSession qt;
    qt.start([&] { result = PRINTPREVIEW(pages.list(), 150); });
    ASSERT_TRUE(qt.waitUntil([&] { return qt.control(PreviewStructure, "?PGSTOPRINT") != nullptr; }));
    ASSERT_TRUE(qt.settle());
    auto* entry = qt.control<QLineEdit>(PreviewStructure, "?PGSTOPRINT");
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, "2-3");
    QTest::mouseClick(qt.control(PreviewStructure, "?PRINT"), Qt::LeftButton);
    ASSERT_TRUE(qt.waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pages.pagesInList(), (std::vector<int>{2, 3}));
    EXPECT_EQ(pages.pagesOnDisk(), (std::vector<int>{2, 3}));
}

TEST(PreviewQt, ToolBarButtonsAreNamedReachedWithTabAndPressedWithSpace)
{
    const std::vector<std::pair<std::string, QString>> buttons = {
        {"?FULLWIDTH", "Fit to Width"}, {"?FULLHEIGHT", "Fit to Height"}, {"?FIRSTPAGE", "First Page"},
        {"?PREVPAGE", "Previous Page"}, {"?NEXTPAGE", "Next Page"},       {"?LASTPAGE", "Last Page"},
        {"?PRINT", "Print"},            {"?CLOSE", "Close"}};
    PageImages pages(3);
    std::optional<std::int32_t> result;
    rt::qt::TestSession qt;
    qt.start([&] { result = PRINTPREVIEW(pages.list(), 150); });
    ASSERT_TRUE(qt.waitUntil([&] { return qt.control(PreviewStructure, "?CLOSE") != nullptr; }));
    ASSERT_TRUE(qt.settle());
    for (const auto& [use, name] : buttons) {
        QWidget* button = qt.control(PreviewStructure, use);
        ASSERT_NE(button, nullptr) << use;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), name) << use;
        EXPECT_EQ(button->toolTip(), name) << use;
    }

    auto pressWithSpace = [&](const char* use) {
        QWidget* button = qt.control(PreviewStructure, use);
        button->window()->activateWindow();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
    };
    pressWithSpace("?NEXTPAGE");
    EXPECT_TRUE(qt.waitUntil([&] {
        const rt::Window* w = previewWindow();
        return w && w->text(w->fieldOf("?VISIBLEPAGENUMBER")) == "2";
    }));
    ASSERT_TRUE(qt.settle());

    // On a middle page every button is usable: Tab from the first visits each, in tool-bar order.
    // (On page 1 the first and previous page buttons are disabled, so Tab passes them by.)
    QWidget* first = qt.control(PreviewStructure, "?FULLWIDTH");
    first->setFocus(Qt::TabFocusReason);
    std::vector<std::string> reached;
    for (int step = 0; step < 20 && reached.size() < buttons.size(); ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (qobject_cast<QToolButton*>(focused))
            reached.push_back(focused->objectName().toStdString());
        QTest::keyClick(focused, Qt::Key_Tab);
        ASSERT_TRUE(qt.settle());
    }
    std::vector<std::string> expected;
    for (const auto& button : buttons)
        expected.push_back(button.first);
    EXPECT_EQ(reached, expected);

    pressWithSpace("?CLOSE");
    ASSERT_TRUE(qt.waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 2);
}

TEST(PreviewQt, ThePageKeepsItsOwnProportionsAtEveryZoomAndFit)
{
    const struct {
        const char* name;
        QSize mils;
    } papers[] = {{"letter, portrait", letterPortrait}, {"envelope, landscape", QSize(9500, 4125)}};
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.name);
        PageImages pages(2, paper.mils);
        rt::qt::TestSession qt;
        qt.start([&pages] { PRINTPREVIEW(pages.list(), 100); });
        ASSERT_TRUE(qt.waitUntil([&] { return qt.control(PreviewStructure, "?ZOOMEDIMAGE") != nullptr; }));
        ASSERT_TRUE(qt.settle());
        QWidget* page = qt.control(PreviewStructure, "?ZOOMEDIMAGE");
        auto* zoom = qt.control<QComboBox>(PreviewStructure, "?ZOOMPCTVAL");
        ASSERT_NE(zoom, nullptr);
        const double printed = double(paper.mils.height()) / paper.mils.width();
        double duY = 0;
        {
            rt::BatonGuard guard;
            duY = previewWindow()->duY();
        }

        const std::vector<std::pair<std::string, std::function<void()>>> views = {
            {"25 %", [&] { typeZoom(zoom, "25"); }},
            {"100 %", [&] { typeZoom(zoom, "100"); }},
            {"250 %", [&] { typeZoom(zoom, "250"); }},
            {"fit to width", [&] { QTest::mouseClick(qt.control(PreviewStructure, "?FULLWIDTH"), Qt::LeftButton); }},
            {"fit to height", [&] { QTest::mouseClick(qt.control(PreviewStructure, "?FULLHEIGHT"), Qt::LeftButton); }},
        };
        for (const auto& [view, show] : views) {
            show();
            ASSERT_TRUE(qt.settle()) << view;
            ASSERT_GT(page->width(), 0) << view;
            const double shown = double(page->height()) / page->width();
            // Within 1 %, or within the one dialog unit of height that sizes are rounded to (a
            // flat envelope at 25 % is only some 50 units high).
            const double tolerance = std::max(0.01, duY / page->height());
            EXPECT_NEAR(shown / printed, 1.0, tolerance) << view << ": " << page->width() << " x " << page->height();
        }
        // At 100 % the page is its size at 96 pixels per inch, as printed.
        typeZoom(zoom, "100");
        ASSERT_TRUE(qt.settle());
        EXPECT_NEAR(page->width(), paper.mils.width() * 96 / 1000.0, paper.mils.width() * 96 / 1000.0 * 0.01);
    }
}

TEST(PreviewQt, APageNumberTypedIntoThePageBoxShowsOnceItStandsStill)
{
    PageImages pages(5);
    rt::qt::TestSession qt;
    qt.start([&pages] { PRINTPREVIEW(pages.list(), 150); });
    ASSERT_TRUE(qt.waitUntil([&] { return qt.control(PreviewStructure, "?VISIBLEPAGENUMBER") != nullptr; }));
    ASSERT_TRUE(qt.settle());
    auto shownPicture = [] {
        rt::BatonGuard guard;
        const rt::Window* w = previewWindow();
        return w->control(w->fieldOf("?ZOOMEDIMAGE"))->imageFile;
    };
    auto* box = qt.control<QAbstractSpinBox>(PreviewStructure, "?VISIBLEPAGENUMBER");
    ASSERT_NE(box, nullptr);
    QLineEdit* text = box->findChild<QLineEdit*>();
    box->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "4"); // no Enter
    QElapsedTimer typed;
    typed.start();
    ASSERT_TRUE(qt.waitUntil([&] { return shownPicture() == pages.file(4); }, 3000)) << "page 4 is shown without Enter";
    EXPECT_GE(typed.elapsed(), 300) << "not before the number stood for 0.30 s";
}

// The page box and the count show every page number a preview may have in full (the
// largest: 32767), four-digit ones as the name report for 10,000 people has, and a number of
// that many digits can be typed into the box.
class PageBoxQt : public ::testing::TestWithParam<int> {};

TEST_P(PageBoxQt, ShowsTheLargestPageNumberInFullWithArrowsToHit)
{
    const int count = GetParam();
    const QString last = QString::number(count);
    PageImages pages(count);
    rt::qt::TestSession qt;
    qt.start([&pages] { PRINTPREVIEW(pages.list(), 150); });
    ASSERT_TRUE(qt.waitUntil([&] { return qt.control(PreviewStructure, "?LASTPAGE") != nullptr; }));
    ASSERT_TRUE(qt.settle());
    QTest::mouseClick(qt.control(PreviewStructure, "?LASTPAGE"), Qt::LeftButton);
    ASSERT_TRUE(qt.settle());
    auto* box = qt.control<QAbstractSpinBox>(PreviewStructure, "?VISIBLEPAGENUMBER");
    ASSERT_NE(box, nullptr);
    QLineEdit* text = box->findChild<QLineEdit*>();
    ASSERT_EQ(text->text(), last);
    // Qt's line edit keeps two pixels clear at each end of its text.
    const QMargins margins = text->textMargins();
    const int room = text->contentsRect().width() - margins.left() - margins.right() - 4;
    for (const QString& number : {last, QStringLiteral("32767")})
        EXPECT_GE(room, text->fontMetrics().horizontalAdvance(number))
            << number.toStdString() << ": box " << box->width() << " px, text " << text->width();
    auto* label = qt.control<QLabel>(PreviewStructure, "?PAGECOUNT");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "of  " + last);
    for (const QString& shown : {label->text(), QStringLiteral("of  32767")})
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(shown))
            << shown.toStdString() << ": label " << label->width() << " px";
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.frame = box->hasFrame();
    for (auto arrow : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect r = box->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, box);
        EXPECT_GE(r.width(), 12) << "arrow " << r.width() << " x " << r.height();
        EXPECT_GE(r.height(), 8) << "arrow " << r.width() << " x " << r.height();
    }
    // As many digits typed go in whole, and that page shows.
    const QString typed = QString::number(count - 1);
    box->setFocus();
    text->selectAll();
    QTest::keyClicks(text, typed);
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_TRUE(qt.settle());
    EXPECT_EQ(text->text(), typed);
    QDir shots(qEnvironmentVariable("ZAVO_SHOTS"));
    if (!shots.path().isEmpty() && shots.path() != ".")
        qt.window(PreviewStructure)->grab().save(shots.filePath(QStringLiteral("page-box-%1.png").arg(count)));
}

INSTANTIATE_TEST_SUITE_P(Pages, PageBoxQt, ::testing::Values(631, 1272));

namespace {
// The darkest grey a widget is drawn with, and whether it shows any colour at all.
struct Drawn {
    int darkest = 255;
    bool coloured = false;
};

Drawn drawn(QWidget* w)
{
    const QImage image = w->grab().toImage();
    Drawn d;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            d.darkest = std::min(d.darkest, qGray(c.rgb()));
            d.coloured = d.coloured || c.hsvSaturation() > 80;
        }
    return d;
}
} // namespace

// While a message box holds the preview, the page buttons look as disabled as the rest of the
// tool bar (no darker than its greyed text); after it they show which pages there are to turn to.
TEST(PreviewQt, PageButtonsLookDisabledWhileTheWindowTakesNoInput)
{
    PageImages pages(3);
    rt::qt::TestSession qt;
    qt.start([&] { PRINTPREVIEW(pages.list(), 150); });
    ASSERT_TRUE(qt.waitUntil([&] { return qt.control(PreviewStructure, "?PGSTOPRINT") != nullptr; }));
    ASSERT_TRUE(qt.settle());
    auto* entry = qt.control<QLineEdit>(PreviewStructure, "?PGSTOPRINT");
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, "12-x");
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(qt.settle());
    QWidget* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ZavoMessage" && w->isVisible())
            box = w;
    ASSERT_NE(box, nullptr) << "the invalid selection is reported";

    const int greyedText = qGray(entry->palette().color(QPalette::Disabled, QPalette::WindowText).rgb());
    struct Page {
        const char* use;
        bool usableOnPageOne;
    };
    const Page buttons[] = {{"?FIRSTPAGE", false}, {"?PREVPAGE", false}, {"?NEXTPAGE", true}, {"?LASTPAGE", true}};
    for (const Page& b : buttons) {
        QWidget* button = qt.control(PreviewStructure, b.use);
        ASSERT_NE(button, nullptr) << b.use;
        EXPECT_FALSE(button->isEnabled()) << b.use;
        const Drawn look = drawn(button);
        EXPECT_GE(look.darkest, greyedText - 8) << b.use << " is drawn darker than the greyed text";
        EXPECT_FALSE(look.coloured) << b.use;
    }

    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(qt.settle());
    for (const Page& b : buttons) {
        QWidget* button = qt.control(PreviewStructure, b.use);
        EXPECT_EQ(button->isEnabled(), b.usableOnPageOne) << b.use;
        EXPECT_EQ(drawn(button).coloured, b.usableOnPageOne) << b.use;
    }
}
