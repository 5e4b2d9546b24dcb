// The three reports through a real CUPS queue (the private server of tests/cups), printed
// directly and from the preview: what reaches the queue is one job with the report's name, its
// pages, its orientation and its paper.

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <ostream>

#include "CupsServer.h"
#include "ReportFixture.h"
#include "globals/Globals.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "data/Records.h"
#include "preview/Fields.h"
#include "report/Printing.h"
#include "reports/Reports.h"

namespace reports_test {
namespace {

constexpr double PointsPerInch = 72.0;

int countOf(const PrintedPage& page, const std::string& word)
{
    return static_cast<int>(std::count_if(page.words.begin(), page.words.end(), [&](const Word& w) { return w.text == word; }));
}

// A line of text runs across a portrait sheet, or up it when the page was turned for landscape.
bool turned(const PrintedPage& page, const std::string& word)
{
    const Word* w = page.find(word);
    return w && (w->bottom - w->y) > (w->right - w->x);
}

enum class Report { NameAndAddress, Labels, Envelope };
enum class Via { Direct, Preview };

struct QueueCase {
    const char* name;
    Report report;
    Via via;
    int people;
    const char* pagesToPrint;   // typed into the preview; null: all
    int pages;                  // of one copy
    int copies;
    std::string title;
    std::string media;
    bool landscape;
    std::string turnedWord;     // a word to tell the orientation by
    std::string firstPageHas, lastPageHas;
};
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class ThroughTheQueue : public ReportTest, public ::testing::WithParamInterface<QueueCase> {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        rt::printing::useSystemPrinter();
        rt::printing::choose({});
        firstJob = cupstest::lastJobId();
    }
    void TearDown() override
    {
        rt::printing::usePdfSink((dir.path() + "/stray.pdf").toStdString());
        ReportTest::TearDown();
    }

    void run(const QueueCase& c)
    {
        storeNumbered(c.people);
        if (c.report == Report::Envelope) {
            ui.start([] {
                clear(NPD);
                rt::assignText(NPD.NAME, "Eve Envelope");
                rt::assignText(NPD.ADDR3, "Mailshire");
                PRINTENVELOPE();
            });
            ui.answer(c.via == Via::Preview ? rt::Button::Yes : rt::Button::No);
        } else {
            GLO::PREVIEWREQ = c.via == Via::Preview;
            startReport(c.report == Report::Labels ? &TWOUPLABELS : &REPORTBYNAME);
        }
        ticksToFinish();
        if (c.via == Via::Direct)
            return;
        rt::Window* preview = previewWindow();
        ASSERT_NE(preview, nullptr);
        if (c.pagesToPrint)
            ui.type(*preview, PreviewFields::PGSTOPRINT, c.pagesToPrint);
        ui.press(*preview, PreviewFields::PRINT);
    }

    int firstJob = 0;
};

TEST_P(ThroughTheQueue, OneJobWithTheReportsPagesNameAndPaper)
{
    const QueueCase& c = GetParam();
    run(c);
    const auto jobs = cupstest::jobsAfter(firstJob);
    ASSERT_EQ(jobs.size(), 1u) << "one job";
    const cupstest::Job& job = jobs[0];
    EXPECT_EQ(job.printer, cupstest::letterQueue().name) << "the default queue";
    EXPECT_EQ(job.title, c.title);
    EXPECT_EQ(job.media, c.media);
    EXPECT_EQ(job.copies, c.copies);
    EXPECT_EQ(job.sheets, c.pages * c.copies);
    const PrintedJob printed = readPrinted(job.pdf.toStdString());
    // CUPS makes the copies for cups-pdf, which writes them all into the one PDF.
    ASSERT_EQ(static_cast<int>(printed.pages.size()), c.pages * c.copies) << job.pdf.toStdString();
    for (const PrintedPage& page : printed.pages) {
        // The paper, as a portrait sheet; a landscape report is turned onto it.
        const double shortSide = c.media == "Env10" ? 4.125 : 8.5, longSide = c.media == "Env10" ? 9.5 : 11;
        EXPECT_NEAR(page.width, shortSide * PointsPerInch, 1.0);
        EXPECT_NEAR(page.height, longSide * PointsPerInch, 1.0);
    }
    const PrintedPage& first = printed.pages.front();
    EXPECT_NE(first.text.find(c.firstPageHas), std::string::npos) << first.text;
    EXPECT_EQ(turned(first, c.turnedWord), c.landscape) << "orientation";
    EXPECT_NE(printed.pages.back().text.find(c.lastPageHas), std::string::npos) << printed.pages.back().text;
    EXPECT_EQ(printed.pages.back().text, printed.pages[c.pages - 1].text) << "a copy is the same pages again";
    if (c.report == Report::NameAndAddress) {
        int people = 0;
        for (const PrintedPage& page : printed.pages)
            people += countOf(page, "Person");
        EXPECT_EQ(people, c.people);
    }
}

// 40 people make three pages of the listing; 70 labels four pages (22 a page).
INSTANTIATE_TEST_SUITE_P(
    Reports, ThroughTheQueue,
    ::testing::Values(
        QueueCase{"NameAndAddressDirect", Report::NameAndAddress, Via::Direct, 40, nullptr, 3, 1, "Name and Address Report", "Letter", true, "Address1", "Person 040", "Person 001"},
        QueueCase{"NameAndAddressPreviewed", Report::NameAndAddress, Via::Preview, 40, nullptr, 3, 1, "Name and Address Report", "Letter", true, "Address1", "Person 040", "Person 001"},
        QueueCase{"LabelsDirect", Report::Labels, Via::Direct, 23, nullptr, 2, 1, "Labels", "Letter", false, "Person", "Person 001", "Labels Printed:"},
        QueueCase{"LabelsPreviewed", Report::Labels, Via::Preview, 23, nullptr, 2, 1, "Labels", "Letter", false, "Person", "Person 001", "Labels Printed:"},
        QueueCase{"LabelsPagesTwoAndFourOfFour", Report::Labels, Via::Preview, 70, "2,4", 2, 1, "Labels", "Letter", false, "Person", "Person 023", "Labels Printed:"},
        QueueCase{"EnvelopeDirect", Report::Envelope, Via::Direct, 1, nullptr, 1, 2, "Envelope", "Env10", true, "Eve", "Eve Envelope", "Mailshire"},
        QueueCase{"EnvelopePreviewed", Report::Envelope, Via::Preview, 1, nullptr, 1, 2, "Envelope", "Env10", true, "Eve", "Eve Envelope", "Mailshire"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reports_test
