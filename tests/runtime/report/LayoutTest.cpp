/*
 * Checks where a running report places its bands and what their controls show. A test changes the
 * bound variables, prints a band by its use name, closes the report and reads the kept page
 * layouts, whose positions are in thousandths of an inch. The listing, envelope and label tests
 * run the program's own reports, while the Flow tests use a small fixture report to pin down page
 * breaks, groups and counts. The last test skips the report and draws a hand-made page into a PDF,
 * then reads its text back.
 */
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/Definitions.h"
#include "report/PageLayout.h"
#include "report/PageRenderer.h"
#include "report/Report.h"
#include "ReportTestSupport.h"

using namespace rt;
using reporttest::PersonBuffer;

namespace {

// Texts a control showed on every page, in page order (e.g. every person's name).
std::vector<std::string> textsOf(const Report& report, BandKind kind, const std::string& use)
{
    // The band kind is part of the search because a use name can stand for different things: in
    // the labels "?NPD:NAME" is a person in a detail band and the count in the group footer.
    std::vector<std::string> texts;
    for (int p = 1; p <= report.pageCount(); ++p)
        for (const PlacedBand* band : report.page(p).bandsOf(kind))
            for (const PlacedControl& c : band->controls)
                if (c.control->use == use)
                    texts.push_back(c.text);
    return texts;
}

// Returns a reference into the band, so the report's page must outlive it. A missing control
// throws, which fails the calling test at that point.
const PlacedControl& control(const PlacedBand& band, const std::string& use)
{
    for (const PlacedControl& c : band.controls)
        if (c.control->use == use)
            return c;
    throw std::runtime_error("no control " + use);
}

// A report run with a preview list attached and never printed: only its layout is looked at.
struct PreviewRun {
    // The report is given this list's address. Members are destroyed in reverse order, so
    // declaring the list first keeps it alive until the report is gone.
    PageImageList list;
    std::unique_ptr<Report> report;

    PreviewRun(const char* module, const char* structure, Bindings bindings)
        : report(Report::build(module, structure, std::move(bindings)))
    {
        // The tests look at pages through page() after they are finished, so the layouts have to
        // be kept.
        report->setPageLayouts(Report::PageLayouts::Keep);
        report->open();
        report->setPreview(&list);
    }
};

// A file that cannot be opened is recorded as a failure and gives an empty text, so the comparison
// in the caller fails as well.
std::string expectedFile(const char* name)
{
    QFile f(QString(ZAVO_REPORT_EXPECTED_DIR) + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll().toStdString();
}

} // namespace

// ---- the name and address listing

class Listing : public ::testing::Test {
protected:
    // The report reads this buffer through its bindings each time a band prints, so it is declared
    // before the run: built first, destroyed last.
    PersonBuffer npd;
    PreviewRun run{"ZAVODEMO$zavod006", "REPORTBYNAME$REPORT", npd.allBindings()};

    // Each person's line, then one line per relation, as the report prints them.
    void printPeople(int people, int relationsEach)
    {
        for (int i = 1; i <= people; ++i) {
            const auto p = reporttest::numberedPerson(i);
            npd.set(p.name, p.addr1, p.addr2, p.addr3);
            run.report->print("?DETAIL1");
            for (int r = 1; r <= relationsEach; ++r) {
                assignText(npd.childName, "Child " + std::to_string(i) + "." + std::to_string(r));
                run.report->print("?DETAIL2");
            }
        }
    }
};

TEST_F(Listing, PageOneMatchesItsExpectedLayout)
{
    npd.set("Ana Kovač", "Trg 1", "1000 Ljubljana", "Slovenia");
    run.report->print("?DETAIL1");
    assignText(npd.childName, "Maja");
    run.report->print("?DETAIL2");
    assignText(npd.childName, "Luka");
    run.report->print("?DETAIL2");
    npd.set("Bor Zupan", "Pot 7", "2000 Maribor");
    run.report->print("?DETAIL1");
    run.report->close();
    ASSERT_EQ(run.report->pageCount(), 1);
    EXPECT_EQ(run.report->page(1).describe(), expectedFile("listing-page1.txt"));
}

TEST_F(Listing, LinesFlowDownTheDetailAreaOntoNewPagesWithTheirHeader)
{
    printPeople(40, 2);
    run.report->close();
    ASSERT_GE(run.report->pageCount(), 3);
    // The lower edge of the area is 1500 + 6240 = 7740, and no line may go past it.
    const QRect area(500, 1500, 10000, 6240);
    for (int p = 1; p <= run.report->pageCount(); ++p) {
        const PageLayout& page = run.report->page(p);
        SCOPED_TRACE("page " + std::to_string(p));
        EXPECT_EQ(page.pageMils, QSize(11000, 8500)) << "landscape letter: the PDF sink's default paper";
        ASSERT_EQ(page.bandsOf(BandKind::Header).size(), 1u);
        EXPECT_EQ(control(*page.bandsOf(BandKind::Header)[0], "?STRING5").text, "Name and Address Report");
        EXPECT_EQ(page.bandsOf(BandKind::Form).at(0)->at, QRect(500, 500, 10000, 7750));
        EXPECT_EQ(page.bandsOf(BandKind::Footer).at(0)->at, QRect(500, 7729, 10000, 250));
        // y is where the next line must start. It begins again at the top of the area on each page
        // and grows by the height of every detail band, whichever of the two kinds it is.
        int y = area.y();
        for (const PlacedBand& band : page.bands) {
            if (band.band->kind != BandKind::Detail)
                continue;
            EXPECT_EQ(band.at.x(), area.x());
            EXPECT_EQ(band.at.y(), y) << "each line right below the one before";
            y += band.at.height();
        }
        EXPECT_LE(y, area.y() + area.height()) << "no line runs past the detail area";
        if (p < run.report->pageCount()) {
            // Takes the height of the line that really came next, since the two kinds of line need
            // not be equally high. Together with the check above it shows that a page is neither
            // overfilled nor ended early.
            const int nextHeight = run.report->page(p + 1).bandsOf(BandKind::Detail).at(0)->at.height();
            EXPECT_GT(y + nextHeight, area.y() + area.height()) << "a page breaks only when the next line does not fit";
        }
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= 40; ++i)
        expected.push_back(reporttest::numberedPerson(i).name);
    // The names are gathered across all pages, so a line lost or printed twice at a page break
    // would show here.
    EXPECT_EQ(textsOf(*run.report, BandKind::Detail, "?NPD:NAME"), expected) << "every person once, in print order";
    EXPECT_EQ(textsOf(*run.report, BandKind::Detail, "?CHI:CHILDNAME").size(), 80u);
    EXPECT_EQ(run.list.count(), run.report->pageCount());
}

TEST_F(Listing, FieldsShowTheBufferWhenTheBandPrints)
{
    npd.set("First");
    run.report->print("?DETAIL1");
    npd.set("Second");
    run.report->print("?DETAIL1");
    // This value is set after the last print and before close(), so it must appear nowhere: texts
    // are taken when a band prints, not when its page is finished.
    npd.set("Changed after printing");
    run.report->close();
    EXPECT_EQ(textsOf(*run.report, BandKind::Detail, "?NPD:NAME"), (std::vector<std::string>{"First", "Second"}));
}

// ---- the envelope

TEST(Envelope, FillsOneNumberTenEnvelopeLandscape)
{
    PersonBuffer npd;
    PreviewRun run("ZAVODEMO$zavod001", "PRINTENVELOPE$REPORT", npd.personBindings());
    // The paper is set before any band prints, while no page has yet been laid out on another
    // size.
    run.report->setPaper(20);
    npd.set("Ana Kovač", "Trg 1", "1000 Ljubljana", "Slovenia");
    run.report->print("?DETAIL");
    run.report->close();
    ASSERT_EQ(run.report->pageCount(), 1);
    EXPECT_EQ(run.report->page(1).describe(), expectedFile("envelope.txt"));
}

// ---- the labels

struct LabelSheet {
    // One label is printed for each person; the other members are what is expected of the result.
    int people;
    int pages;
    int footerPage;
    // Top of the footer: 1000 for each row of labels begun on its page. Three people fill one row
    // and start a second, which gives 2000.
    int footerY;
};

// gtest finds this by the argument's type and uses it in its messages instead of the bytes of the
// struct.
void PrintTo(const LabelSheet& s, std::ostream* os)
{
    *os << s.people << " people";
}

class Labels : public ::testing::TestWithParam<LabelSheet> {};

TEST_P(Labels, TwoAcrossElevenDownThenTheCountBelowTheLastRow)
{
    const LabelSheet sheet = GetParam();
    PersonBuffer npd;
    PreviewRun run("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT", npd.personBindings());
    for (int i = 1; i <= sheet.people; ++i) {
        const auto p = reporttest::numberedPerson(i);
        npd.set(p.name, p.addr1, p.addr2, p.addr3);
        run.report->print("?LABEL");
    }
    run.report->close();
    ASSERT_EQ(run.report->pageCount(), sheet.pages);
    int printed = 0;
    for (int p = 1; p <= sheet.pages; ++p) {
        const auto labels = run.report->page(p).bandsOf(BandKind::Detail, "?LABEL");
        EXPECT_EQ(run.report->page(p).pageMils, QSize(8500, 11000));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const int n = static_cast<int>(i);
            // Labels run across first, then down: the remainder picks the column and the quotient
            // the row. The fourth label, n = 3, lands at x 4000 and y 1000.
            EXPECT_EQ(labels[i]->at, QRect((n % 2) * 4000, (n / 2) * 1000, 4000, 1000)) << "label " << ++printed;
            EXPECT_EQ(control(*labels[i], "?NPD:NAME").at.topLeft(), labels[i]->at.topLeft() + QPoint(313, 104));
        }
        EXPECT_LE(labels.size(), 22u);
    }
    const auto footers = run.report->page(sheet.footerPage).bandsOf(BandKind::GroupFooter);
    ASSERT_EQ(footers.size(), 1u);
    EXPECT_EQ(footers[0]->at.topLeft(), QPoint(0, sheet.footerY));
    EXPECT_EQ(control(*footers[0], "?STRING6").text, "Labels Printed:");
    // The footer's count has the same use name as the name field, so a report that mixed them up
    // would show the last person here.
    EXPECT_EQ(control(*footers[0], "?NPD:NAME").text, std::to_string(sheet.people)) << "the count, not the name";
    EXPECT_EQ(textsOf(*run.report, BandKind::GroupFooter, "?STRING6").size(), 1u) << "the footer prints once";
}

// 22 labels are 11 rows of 1000 and fill the 11000 high page, so the footer moves alone to the top
// of page 2. 1001 labels fill 45 pages with 990, and the 11 left over take six rows on page 46,
// which puts the footer at 6000.
INSTANTIATE_TEST_SUITE_P(Sheets, Labels,
                         ::testing::Values(LabelSheet{1, 1, 1, 1000}, LabelSheet{3, 1, 1, 2000},
                                           LabelSheet{22, 2, 2, 0}, LabelSheet{23, 2, 2, 1000},
                                           LabelSheet{1001, 46, 46, 6000}), // more than the count's 3 digits
                         [](const auto& info) { return std::to_string(info.param.people) + "_people"; });

// ---- flow, groups and pages in a small fixture report (four 250-high lines a page)

class Flow : public ::testing::Test {
protected:
    // The report's bindings refer to this array and to amount, so both must be declared before
    // run. line() changes them and then prints.
    char text[20];
    std::string amount = "0";
    PreviewRun run{"TEST$testrep", "FLOW$REPORT", {{"?TEXT", bindText(text)}, {"?AMOUNT", bindString(amount, 10)}}};

    void line(const std::string& t, const std::string& a = "0")
    {
        assignText(text, t);
        amount = a;
        run.report->print("?LINE");
    }
    // Puts both counts of a page's group footer into one text, so that a test can compare them at
    // once. A page without a footer gives "no footer" instead of an exception from control().
    std::string countsOn(int page) const
    {
        const auto footer = run.report->page(page).bandsOf(BandKind::GroupFooter);
        if (footer.empty())
            return "no footer";
        return control(*footer[0], "?LINES").text + " lines, " + control(*footer[0], "?BANDS").text + " bands";
    }
};

TEST_F(Flow, NumbersShowThroughTheirPicture)
{
    line("a", "45.25");
    line("b", "-3");
    run.report->close();
    // The picture shows one decimal: 45.25 is rounded up to 45.3, and -3 is filled out to -3.0.
    EXPECT_EQ(textsOf(*run.report, BandKind::Detail, "?AMOUNT"), (std::vector<std::string>{"45.3", "-3.0"}));
}

TEST_F(Flow, ABandTallerThanTheDetailAreaGetsAPageOfItsOwn)
{
    line("before");
    run.report->print("?TALL");
    line("after");
    run.report->close();
    ASSERT_EQ(run.report->pageCount(), 3);
    EXPECT_EQ(run.report->page(2).bandsOf(BandKind::Detail).size(), 1u);
    // The detail area is 1000 high, four lines of 250, and this band is 1500. It starts at the top
    // of a fresh page and keeps its full height, and the next line has to go on page 3.
    EXPECT_EQ(run.report->page(2).bandsOf(BandKind::Detail, "?TALL").at(0)->at, QRect(500, 1000, 2000, 1500));
    EXPECT_EQ(run.report->page(3).bandsOf(BandKind::Detail, "?LINE").at(0)->at.topLeft(), QPoint(500, 1000));
}

TEST_F(Flow, TheGroupFooterCountsAndEndsWithTheReport)
{
    for (int i = 0; i < 3; ++i)
        line("x");
    run.report->print("?TALL");   // a page of its own
    line("y");
    run.report->close();
    ASSERT_EQ(run.report->pageCount(), 3);
    EXPECT_EQ(countsOn(1), "no footer");
    // The group runs on over the page breaks: three lines, the tall band and one more line make
    // five bands, of which four are lines.
    EXPECT_EQ(countsOn(3), "4 lines, 5 bands") << "\"counts\" limits a count to one band";
    // One line of 250 stands above the footer on the last page: 1000 + 250 = 1250.
    EXPECT_EQ(run.report->page(3).bandsOf(BandKind::GroupFooter).at(0)->at.topLeft(), QPoint(500, 1250));
}

TEST_F(Flow, AGroupFooterThatDoesNotFitStartsAPageWithTheHeader)
{
    // Four lines of 250 use up the whole detail area, so there is no room left for the footer. It
    // opens page 2 right at the top of the area and still counts the lines of page 1.
    for (int i = 0; i < 4; ++i)
        line("x");
    run.report->close();
    ASSERT_EQ(run.report->pageCount(), 2);
    const PageLayout& last = run.report->page(2);
    EXPECT_EQ(last.bandsOf(BandKind::Header).size(), 1u);
    EXPECT_EQ(last.bandsOf(BandKind::Footer).size(), 1u);
    EXPECT_EQ(last.bandsOf(BandKind::GroupFooter).at(0)->at.topLeft(), QPoint(500, 1000));
    EXPECT_EQ(countsOn(2), "4 lines, 4 bands");
}

TEST_F(Flow, EndPageEndsTheGroupAndLaterBandsCountAnew)
{
    line("a");
    line("b");
    run.report->endPage();
    EXPECT_EQ(run.report->pageCount(), 1);
    EXPECT_EQ(run.list.count(), 1) << "the finished page is listed at once";
    // A second endPage() in a row must not add an empty page, just as the second close() further
    // down must not add a page or a footer.
    run.report->endPage();
    EXPECT_EQ(run.report->pageCount(), 1) << "no page is open: nothing to finish";
    line("c");
    run.report->close();
    run.report->close();
    ASSERT_EQ(run.report->pageCount(), 2);
    EXPECT_EQ(countsOn(1), "2 lines, 2 bands");
    // The count starts again at one, since endPage() printed the footer of the first group and
    // ended it.
    EXPECT_EQ(countsOn(2), "1 lines, 1 bands");
}

TEST_F(Flow, EndPageAfterTheLastBandLeavesNothingForClose)
{
    line("a");
    run.report->endPage();
    // endPage() has already printed the footer, so close() must not open a page just to print
    // another.
    run.report->close();
    EXPECT_EQ(run.report->pageCount(), 1);
    EXPECT_EQ(countsOn(1), "1 lines, 1 bands");
}

TEST_F(Flow, PrintingNeedsAnOpenReportAndAKnownBand)
{
    EXPECT_THROW(run.report->print("?NOSUCH"), DefinitionError);
    // Build alone does not open a report, and printing to it throws before anything is laid out.
    auto unopened = Report::build("TEST$testrep", "FLOW$REPORT");
    EXPECT_THROW(unopened->print("?LINE"), std::logic_error);
}

// ---- drawing a placed page

// A text wider than its control is cut at the control's right edge (whole characters, so it
// never runs into the next column); a count is drawn in full, however many digits it has.
TEST(DrawnPage, ATooWideTextIsCutAtItsEdgeAndACountIsDrawnInFull)
{
    REQUIRE_POPPLER();
    QTemporaryDir out;
    const std::string pdf = (out.path() + "/page.pdf").toStdString();
    // The placed controls below hold pointers to these two, so they must live until the page has
    // been drawn.
    ReportControl name, count;
    name.font = count.font = {"Liberation Sans", 10, 400};
    count.type = ReportControlType::Count;
    PageLayout page;
    page.pageMils = QSize(8500, 11000);
    PlacedBand band;
    band.at = QRect(500, 500, 7500, 300);
    const std::string tooWide = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Both texts are wider than their boxes: 26 letters in 1000 and six digits in 313. Only the
    // control's type decides which of them is cut.
    band.controls = {{&name, QRect(500, 500, 1000, 208), tooWide}, {&count, QRect(3000, 500, 313, 208), "100001"}};
    page.bands = {band};
    {
        // The inner block ends the painter and then the writer, which completes the PDF; before
        // that the file could not be read back.
        QPdfWriter writer(QString::fromStdString(pdf));
        // At 1000 dots an inch one painter unit is a thousandth of an inch, the unit of the
        // layout. With no margins its origin is the corner of the sheet, so positions need no
        // conversion.
        writer.setResolution(1000);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        drawPage(painter, page);
    }
    const std::string text = reporttest::pdfText(pdf);
    EXPECT_NE(text.find("100001"), std::string::npos) << text;
    const auto at = text.find("ABCDEF");
    ASSERT_NE(at, std::string::npos) << text;
    // Takes the run of letters from the start of the name up to the first character that is not
    // one of them. If nothing follows, the length is huge and substr simply stops at the end of
    // the text.
    const std::string drawn = text.substr(at, text.find_first_not_of(tooWide, at) - at);
    EXPECT_LT(drawn.size(), tooWide.size()) << "cut at the edge";
    // The cut is right when the letters drawn fit into 1000 and one letter more would not.
    const QFontMetricsF metrics(pageFont(name.font));
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(drawn)), 1000);
    EXPECT_GT(metrics.horizontalAdvance(QString::fromStdString(tooWide.substr(0, drawn.size() + 1))), 1000)
        << "no more cut than needed";
}
