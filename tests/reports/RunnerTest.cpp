// The runner that the reports share, driven through the labels report (progress in records)
// and the name and address report (progress in bytes).

#include <QDir>
#include <QFile>
#include <algorithm>
#include <ostream>

#include "ReportFixture.h"
#include "globals/Globals.h"
#include "core/Events.h"
#include "core/Input.h"
#include "core/Runtime.h"
#include "reports/ReportRunner.h"
#include "reports/Reports.h"

namespace reports_test {
namespace {

using zavo::ProgressWindow::PROGRESS_CANCEL;
// Control numbers in the preview window: PGSTOPRINT takes the typed page selection, and
// ZOOMEDIMAGE holds the path of the page image on show.
constexpr int PAGECOUNT = 9, PGSTOPRINT = 10, PRINT = 12, CLOSE = 13, ZOOMEDIMAGE = 18;

// Counts records by the word "Person", which each name made by storeNumbered contains once. It
// therefore serves the name and address report as well as the labels.
int labelsOn(const PrintedJob& job)
{
    int n = 0;
    for (const PrintedPage& page : job.pages)
        n += static_cast<int>(std::count_if(page.words.begin(), page.words.end(),
                                            [](const Word& w) { return w.text == "Person"; }));
    return n;
}

// The number printed after "Printed:" in the labels' group footer.
std::string countOn(const PrintedJob& job)
{
    // Writing i + 1 < size() keeps the look at the next word in range and also holds for a page
    // without words, where size() - 1 would wrap around to a huge number.
    for (const PrintedPage& page : job.pages)
        for (std::size_t i = 0; i + 1 < page.words.size(); ++i)
            if (page.words[i].text == "Printed:")
                return page.words[i + 1].text;
    // Without a footer the result is empty, which equals none of the expected counts.
    return {};
}

struct BatchCase {
    const char* name;
    int people;
    int ticks; // timer ticks until the report has completed
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class Batches : public ReportTest, public ::testing::WithParamInterface<BatchCase> {};

// With 25 records to a tick, 1 and 25 people take one tick and 26 take two. The case of exactly 25
// also shows that the end is noticed in the tick that prints the last record and needs no empty
// tick after it.
TEST_P(Batches, EachTickPrintsAtMost25Records)
{
    const BatchCase& c = GetParam();
    GLO::PREVIEWREQ = 0;
    storeNumbered(c.people);
    startReport(&TWOUPLABELS);
    ASSERT_NE(progressWindow(), nullptr);
    // Runs up to the tick before the last and checks that the report is still going. Together with
    // the single tick expected below, this pins the number from both sides: neither sooner nor
    // later.
    if (c.ticks > 1) {
        ui.advance(c.ticks - 1);
        EXPECT_NE(progressWindow(), nullptr) << "finished before tick " << c.ticks;
    }
    EXPECT_EQ(ticksToFinish(), 1);
    EXPECT_EQ(GLO::RESPONSE, RESP::COMPLETED);
    ASSERT_EQ(jobsPrinted(), 1);
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    EXPECT_EQ(labelsOn(printed), c.people);
    // Compares the report's own count with the labels really found on the pages.
    EXPECT_EQ(countOn(printed), std::to_string(c.people));
}

INSTANTIATE_TEST_SUITE_P(Runner, Batches,
                         ::testing::Values(BatchCase{"OneRecord", 1, 1}, BatchCase{"ExactlyOneBatch", 25, 1},
                                           BatchCase{"OneMoreThanABatch", 26, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, EmptyFileOpensNoReport)
{
    // No people file at all: the first procedure that uses it creates it empty.
    startReport(&TWOUPLABELS);
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(previewWindow(), nullptr);
    // A run with nothing to print answers as cancelled, although nobody pressed anything.
    EXPECT_EQ(GLO::RESPONSE, RESP::CANCELLED);
    EXPECT_EQ(jobsPrinted(), 0);
    EXPECT_EQ(rt::runtime().threads().liveThreads(), 0);
}

// The user ends the run before the first timer tick, when the first record has been read.
struct StopCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it can't capture and get the screen and
    // the window as arguments.
    void (*stop)(Screen& ui, rt::Window& progress);
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopBeforeFirstTick : public ReportTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopBeforeFirstTick, PrintsNothingAndOffersNoPreview)
{
    // Five records fit into one tick, so a single tick that got through after the stop would print
    // the whole report. PREVIEWREQ is left as the fixture has it, with the preview on.
    storeNumbered(5);
    startReport(&TWOUPLABELS);
    ASSERT_NE(progressWindow(), nullptr);
    GetParam().stop(ui, *progressWindow());
    EXPECT_EQ(progressWindow(), nullptr);
    // The window has already gone; these ticks show that nothing is left that could still open a
    // preview or print.
    ui.advance(5);
    EXPECT_EQ(previewWindow(), nullptr);
    EXPECT_EQ(GLO::RESPONSE, RESP::CANCELLED);
    EXPECT_EQ(jobsPrinted(), 0);
    EXPECT_EQ(rt::runtime().threads().liveThreads(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, StopBeforeFirstTick,
    ::testing::Values(StopCase{"CancelButton", [](Screen& ui, rt::Window& w) { ui.press(w, PROGRESS_CANCEL); }},
                      StopCase{"CloseBox", [](Screen& ui, rt::Window& w) { ui.closeBox(w); }},
                      // The tick already queued behind the Cancel must not print the report.
                      StopCase{"CancelAheadOfATick",
                               [](Screen& ui, rt::Window& w) {
                                   {
                                       // Holding the baton keeps the report's thread from running
                                       // between the two events, so the button press and the tick
                                       // are both queued before it handles either. The inner block
                                       // gives the baton back before settle lets the queue be
                                       // worked off.
                                       rt::BatonGuard guard;
                                       rt::input::pressButton(w, PROGRESS_CANCEL);
                                       rt::runtime().clock().advance(1);
                                       rt::runtime().clock().tickTimers();
                                   }
                                   ui.settle();
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that reaches its page limit stops with a message and prints nothing, previewing or not.
TEST_F(ReportTest, ARunStopsAtItsPageLimitWithAMessage)
{
    storeNumbered(60);
    // Both ways are tried because the pages go to different places: to image files for a preview,
    // and straight to the job without one.
    for (const int preview : {0, 1}) {
        GLO::PREVIEWREQ = preview;
        zavo::setReportPageLimit(1);
        startReport(&TWOUPLABELS); // 60 labels: three pages
        // Put back before the run goes on, so that a failed assertion below can't leave the limit
        // of 1 to later tests. The message still speaks of 1 page, so the run goes by the limit in
        // force when it started.
        zavo::setReportPageLimit(zavo::DefaultPageLimit);
        ui.advance(3);
        const rt::MessageRequest* box = ui.messageBox();
        ASSERT_NE(box, nullptr) << "preview " << preview;
        EXPECT_EQ(box->caption, "Report Stopped");
        EXPECT_EQ(box->text, "The report stopped after 1 pages, more than the files can fill.  Nothing was printed.");
        ui.answer(rt::Button::Ok);
        EXPECT_EQ(progressWindow(), nullptr);
        EXPECT_EQ(previewWindow(), nullptr);
        EXPECT_EQ(GLO::RESPONSE, RESP::CANCELLED);
        // The page finished before the limit was reached must not stay behind as an image.
        EXPECT_EQ(pageImagesOnDisk(), 0);
        EXPECT_EQ(jobsPrinted(), 0);
    }
}

TEST_F(ReportTest, CancelWhilePreviewingDropsThePagesAlreadyRendered)
{
    storeNumbered(60);
    startReport(&TWOUPLABELS);
    ui.advance(1); // 25 labels: the first page of 22 is done
    // 22 of the 25 labels fill page one, and the other 3 are on a page not yet finished. Checking
    // the image here gives the zero after the Cancel its meaning: there was something to remove.
    EXPECT_EQ(pageImagesOnDisk(), 1);
    ui.press(*progressWindow(), PROGRESS_CANCEL);
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(previewWindow(), nullptr);
    EXPECT_EQ(GLO::RESPONSE, RESP::CANCELLED);
    EXPECT_EQ(pageImagesOnDisk(), 0);
    EXPECT_EQ(jobsPrinted(), 0);
}

TEST_F(ReportTest, CancelWhilePrintingDirectlyLeavesNoFinishedLookingJob)
{
    GLO::PREVIEWREQ = 0;
    // 200 records take 8 ticks, so the run is well under way but not near its end when it is
    // cancelled after 3.
    storeNumbered(200);
    startReport(&TWOUPLABELS);
    ui.advance(3); // 75 labels: three pages have gone to the job
    ui.press(*progressWindow(), PROGRESS_CANCEL);
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(GLO::RESPONSE, RESP::CANCELLED);
    EXPECT_EQ(jobsPrinted(), 0);
    // The first pattern also matches names that go on after ".pdf", and the second matches part
    // files that start with a dot. QDir lists such names only when QDir::Hidden is given.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf*", ".*.part"}, QDir::Files | QDir::Hidden), QStringList())
        << "no PDF, finished or part-written";
}

TEST_F(ReportTest, PercentageFromZeroToHundredInFivePositions)
{
    GLO::PREVIEWREQ = 0;
    storeNumbered(53); // 24 of 53 read is 45.28 %
    startReport(&TWOUPLABELS);
    EXPECT_EQ(progressWindow()->title(), "Printing Report");
    ticksToFinish();
    const auto& seen = ui.progressSeen();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), (Screen::Progress{"0.0% Completed", 0}));
    EXPECT_NE(std::find(seen.begin(), seen.end(), Screen::Progress{" 45.3% Completed", 45}), seen.end());
    EXPECT_EQ(seen.back(), (Screen::Progress{"100.0% Completed", 100}));
    // Starts at the second entry because the opening "0.0% Completed" is not padded and has 14
    // characters. Each later text has 16, with the number filled to five positions as in " 45.3"
    // or "100.0", and the bar may stand still but not go back.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].text.size(), std::string(" 45.3% Completed").size()) << seen[i].text;
        EXPECT_GE(seen[i].barWidth, seen[i - 1].barWidth);
    }
}

TEST_F(ReportTest, RecordsBeyondAnUnderstatedTotalStillPrint)
{
    GLO::PREVIEWREQ = 0;
    storeNumbered(20); // the total is 20 when the report starts
    startReport(&TWOUPLABELS);
    std::vector<Person> late;
    // The names run from Person 021 to Person 030, after all those stored before. As the labels go
    // by name, the new records still lie ahead of the run's reading position.
    for (int i = 21; i <= 30; ++i)
        late.push_back({"Person 0" + std::to_string(i), "Late Street", "Town", "Country", 0});
    store(late);
    ticksToFinish();
    // 30 records against a total of 20 would come to 150 %, but the display stops at 100.
    EXPECT_EQ(ui.progressSeen().back(), (Screen::Progress{"100.0% Completed", 100}));
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    EXPECT_EQ(labelsOn(printed), 30);
    EXPECT_EQ(countOn(printed), "30");
}

TEST_F(ReportTest, ByteProgressStaysBelowHundredWhenTheFileHasBytesOfItsOwn)
{
    GLO::PREVIEWREQ = 0;
    storeNumbered(30);
    startReport(&REPORTBYNAME);
    ticksToFinish();
    EXPECT_EQ(GLO::RESPONSE, RESP::COMPLETED);
    const Screen::Progress last = ui.progressSeen().back();
    // The run is complete and still ends below 100, because the file's size includes bytes that
    // belong to no record.
    EXPECT_LT(last.barWidth, 100);
    EXPECT_NE(last.text, "100.0% Completed");
    EXPECT_NE(last.text, "0.0% Completed");
    SKIP_WITHOUT_POPPLER();
    EXPECT_EQ(labelsOn(job()), 30); // every person printed all the same
}

// What the preview answers decides what reaches the printer.
struct PreviewCase {
    const char* name;
    const char* pagesToPrint; // typed into "Pages to Print" first; null: left at "All"
    int button;
    int jobs;
    int pages;
};
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class PreviewAnswers : public ReportTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewAnswers, PrintOnlyWhenThePreviewSaysSo)
{
    const PreviewCase& c = GetParam();
    storeNumbered(23);
    startReport(&TWOUPLABELS);
    EXPECT_EQ(progressWindow()->title(), "Generating Report");
    ticksToFinish();
    rt::Window* preview = previewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(PAGECOUNT), "of  2");
    // The path is kept now because the preview and its controls are gone once the button is
    // pressed, and the file must be checked again then.
    const QString image = QString::fromStdString(preview->control(ZOOMEDIMAGE)->imageFile);
    EXPECT_TRUE(QFile::exists(image)) << image.toStdString();
    EXPECT_EQ(jobsPrinted(), 0);
    if (c.pagesToPrint)
        ui.type(*preview, PGSTOPRINT, c.pagesToPrint);
    ui.press(*preview, c.button);
    EXPECT_EQ(previewWindow(), nullptr);
    EXPECT_EQ(rt::runtime().threads().liveThreads(), 0);
    EXPECT_EQ(GLO::RESPONSE, RESP::COMPLETED); // the report's own: it ran to the end
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_EQ(pageImagesOnDisk(), 0) << "page images outlived the report";
    ASSERT_EQ(jobsPrinted(), c.jobs);
    if (c.jobs == 0)
        return;
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_EQ(static_cast<int>(printed.pages.size()), c.pages);
    // The footer stands on the second page, so it is on the last page printed whether the job
    // holds both pages or only the second. For "PrintTheSecondPage" this shows that the right page
    // was chosen.
    EXPECT_TRUE(printed.pages.back().has("Printed:"));
}

INSTANTIATE_TEST_SUITE_P(Runner, PreviewAnswers,
                         ::testing::Values(PreviewCase{"PrintAll", nullptr, PRINT, 1, 2},
                                           PreviewCase{"PrintTheSecondPage", "2", PRINT, 1, 1},
                                           PreviewCase{"Close", nullptr, CLOSE, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, WithoutPreviewGoesStraightToThePrinter)
{
    GLO::PREVIEWREQ = 0;
    storeNumbered(23);
    GLO::REQUEST = REQ::DELETE; // not a request a report serves
    GLO::RESPONSE = RESP::COMPLETED;
    startReport(&TWOUPLABELS);
    // Both globals are cleared when the report starts, whatever the caller left in them. The
    // response is set again only at the end.
    EXPECT_EQ(GLO::REQUEST, 0);
    EXPECT_EQ(GLO::RESPONSE, 0);
    // Goes one tick at a time, so that a preview opening at any point of the run would be seen.
    while (progressWindow()) {
        ui.advance(1);
        EXPECT_EQ(previewWindow(), nullptr);
    }
    EXPECT_EQ(GLO::RESPONSE, RESP::COMPLETED);
    ASSERT_EQ(jobsPrinted(), 1);
    SKIP_WITHOUT_POPPLER();
    EXPECT_EQ(job().pages.size(), 2u);
}

} // namespace
} // namespace reports_test
