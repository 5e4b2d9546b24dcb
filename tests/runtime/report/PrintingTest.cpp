/*
 * Runs whole reports and looks at what reaches the printer, reading the resulting PDFs back as
 * text, page sizes and pixels. A report is opened, fed by filling the buffer its bindings refer to
 * and printing a band for each record, and then closed, which finishes the job. Without a preview
 * list its pages go to the printer while it is still running; with one they collect in the list,
 * and close prints them only if setPrintPreviewed was called before. The last tests leave the test
 * sink for the system printer and check what happens when there is none.
 */
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QPrinterInfo>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include "core/Events.h"
#include "report/PageImage.h"
#include "report/PageLayout.h"
#include "report/Printing.h"
#include "report/Report.h"
#include "BatonWaits.h"
#include "ReportTestSupport.h"
#include "report/PrintJob.h"
#include "testing/Headless.h"

using namespace rt;
using reporttest::PdfSinkTest;
using reporttest::PersonBuffer;

namespace {

// Where pdftotext finds a word on page `page`: its left edge and top, in points.
QPointF wordAt(const std::string& pdf, int page, const QString& word)
{
    // With -bbox pdftotext writes each word as an element that carries its box in points, and the
    // final dash sends the result to standard output.
    const QString html = QString::fromStdString(reporttest::run(
        "pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), QString::fromStdString(pdf), "-"}));
    // The word has to fill the whole element, so a part of a longer word does not match. If it
    // stands on the page more than once, the first one counts.
    const QRegularExpression re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>" + QRegularExpression::escape(word) + "</word>");
    const auto m = re.match(html);
    // A missing word gives -1,-1, which is far from every position expected here, so the
    // comparison fails instead of passing by chance.
    return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// pdftotext -layout spreads words apart as they stand on the page.
bool containsWords(const std::string& text, const QString& words)
{
    // The order matters: escape first turns each blank into a backslash and a blank, and that pair
    // is then replaced by a pattern for any run of white space. Replaced first, the pattern would
    // itself be escaped and match only its own characters.
    QString pattern = QRegularExpression::escape(words);
    pattern.replace("\\ ", "\\s+");
    return QString::fromStdString(text).contains(QRegularExpression(pattern));
}

// Points outside the image count as blank, so strayInk can look at the neighbours of an edge pixel
// without checks of its own.
bool inked(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
}

int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += inked(image, x, y);
    return n;
}

// Inked pixels of `a` with no ink within a pixel of them in `b`: rasterizers place glyph
// edges a pixel apart, nothing more.
int strayInk(const QImage& a, const QImage& b)
{
    // Works in one direction only: ink in b that a lacks is not counted. Callers therefore compare
    // both ways, and make sure there is ink at all, since an empty a always gives 0.
    int stray = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!inked(a, x, y))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = inked(b, x + dx, y + dy);
            stray += !near;
        }
    return stray;
}

// Supplies the person buffer and a labels report to the tests; jobs(), pdf() and the output folder
// come from the base class.
class Printing : public PdfSinkTest {
protected:
    PersonBuffer npd;

    // Returns the report still open, with its last page perhaps part filled, so that each test
    // chooses how it ends: close, endPage first, or destruction. Without a preview list the pages
    // are printed directly.
    std::unique_ptr<Report> labels(int people, PageImageList* preview = nullptr)
    {
        auto report = Report::build("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT", npd.personBindings());
        report->open();
        // Set before the first label, so that every page of the report lands in the list.
        report->setPreview(preview);
        for (int i = 1; i <= people; ++i) {
            const auto p = reporttest::numberedPerson(i);
            // The report was built with bindings to this one buffer, so each person has to be
            // filled in before the band is printed.
            npd.set(p.name, p.addr1, p.addr2, p.addr3);
            report->print("?LABEL");
        }
        return report;
    }
};

} // namespace

TEST_F(Printing, TheListingPrintsLandscapeWithEveryLineWhereItWasLaidOut)
{
    REQUIRE_POPPLER();
    auto report = Report::build("ZAVODEMO$zavod006", "REPORTBYNAME$REPORT", npd.allBindings());
    report->open();
    // A device name of nothing but blanks, as a text field of fixed length holds it when empty.
    // The job must still come out.
    report->setDevice(std::string(32, ' '));
    for (int i = 1; i <= 30; ++i) {
        const auto p = reporttest::numberedPerson(i);
        npd.set(p.name, p.addr1, p.addr2, p.addr3);
        report->print("?DETAIL1");
        assignText(npd.childName, "Relation " + std::to_string(i));
        report->print("?DETAIL2");
    }
    report->close();
    EXPECT_EQ(jobs(), 1);
    EXPECT_EQ(printing::lastOutput(), pdf(1));
    const auto info = reporttest::pdfInfo(pdf(1));
    EXPECT_EQ(info.pages, report->pageCount());
    // At least two pages are needed for the header check below to look at another page than the
    // first.
    EXPECT_GE(info.pages, 2);
    // Letter paper on its side: 11 inches are 792 points and 8.5 inches are 612.
    EXPECT_EQ(info.pageSize, "792 x 612 pts (letter)");
    const std::string page1 = reporttest::pdfText(pdf(1), 1);
    EXPECT_TRUE(contains(page1, "Name and Address Report"));
    EXPECT_TRUE(contains(page1, "Person 01"));
    EXPECT_TRUE(contains(page1, "Relation 1"));
    EXPECT_TRUE(contains(reporttest::pdfText(pdf(1), info.pages), "Name and Address Report")) << "the header on every page";
    EXPECT_TRUE(contains(reporttest::pdfText(pdf(1), info.pages), "Person 30"));
    // Positions on paper: a mil is a thousandth of an inch, 0.072 points.
    const QPointF heading = wordAt(pdf(1), 1, "Address1");
    // 500 + 2552 is 3052 mils, or 219.7 points from the left edge. The top is expected at 1229
    // mils, or 88.5 points.
    EXPECT_NEAR(heading.x(), (500 + 2552) * 0.072, 1.0);
    EXPECT_NEAR(heading.y(), (500 + 729) * 0.072, 2.5);
    EXPECT_NEAR(wordAt(pdf(1), 1, "Relation").x(), (500 + 1635) * 0.072, 1.0);
}

TEST_F(Printing, TheEnvelopeGoesOutInTwoCopiesOnEnvelopePaper)
{
    REQUIRE_POPPLER();
    auto report = Report::build("ZAVODEMO$zavod001", "PRINTENVELOPE$REPORT", npd.personBindings());
    report->open();
    report->setCopies(2);
    // Paper 20 is 4125 by 9500 mils, as PaperCodesGiveTheirPages shows. The report lays it on its
    // side, so the page becomes 684 points wide and 297 high.
    report->setPaper(20);
    npd.set("Ana Kovac", "Trg 1", "1000 Ljubljana", "Slovenia");
    report->print("?DETAIL");
    report->close();
    ASSERT_EQ(jobs(), 1);
    const auto info = reporttest::pdfInfo(pdf(1));
    EXPECT_EQ(info.pages, 2) << "a PDF makes no copies itself, so the pages go twice";
    // Only the first 13 characters, the size itself, are compared, so a paper name that may follow
    // does not matter.
    EXPECT_EQ(info.pageSize.substr(0, 13), "684 x 297 pts");
    // Both copies must carry the address at the same place: 3958 mils are 285 points and 1563 mils
    // are 112.5.
    for (int page : {1, 2}) {
        EXPECT_TRUE(contains(reporttest::pdfText(pdf(1), page), "Ana Kovac"));
        const QPointF name = wordAt(pdf(1), page, "Ana");
        EXPECT_NEAR(name.x(), 3958 * 0.072, 1.0);
        EXPECT_NEAR(name.y(), 1563 * 0.072, 2.5);
    }
}

TEST_F(Printing, PaperCodesGiveTheirPages)
{
    struct Case {
        int paper;
        QSize mils;
    };
    // Code 0 has to give letter size, the others their own paper. All sizes are in mils, with the
    // width first.
    for (const Case c : {Case{9, {8268, 11693}}, Case{5, {8500, 14000}}, Case{20, {4125, 9500}}, Case{0, {8500, 11000}}}) {
        auto report = Report::build("TEST$testrep", "BOX$REPORT");
        // The page's layout is asked for after close, so the report is told to keep its layouts.
        report->setPageLayouts(Report::PageLayouts::Keep);
        PageImageList list;
        report->open();
        report->setPaper(c.paper);
        // With a preview list the page is laid out but no job is printed.
        report->setPreview(&list);
        report->print("?BOX");
        report->close();
        EXPECT_EQ(report->page(1).pageMils, c.mils) << "paper " << c.paper;
    }
}

TEST_F(Printing, EveryJobGoesToAFileOfItsOwn)
{
    REQUIRE_POPPLER();
    // The report is a temporary here, so it is closed and destroyed before the next one starts.
    labels(3)->close();
    labels(30)->close();
    EXPECT_EQ(jobs(), 2);
    EXPECT_EQ(reporttest::pdfInfo(pdf(1)).pages, 1);
    // A page takes 22 labels, so 30 people fill one page and put eight labels and the footer on a
    // second.
    EXPECT_EQ(reporttest::pdfInfo(pdf(2)).pages, 2);
    EXPECT_EQ(printing::lastOutput(), pdf(2));
    EXPECT_TRUE(containsWords(reporttest::pdfText(pdf(2), 2), "Labels Printed: 30"));
}

TEST_F(Printing, AReportWithNoPagesPrintsNoJob)
{
    auto report = Report::build("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT", npd.personBindings());
    report->open();
    report->close();
    EXPECT_EQ(jobs(), 0);
    EXPECT_EQ(report->pageCount(), 0) << "no labels, so no group and no footer";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pdf(1))));
}

// ---- previewing

TEST_F(Printing, PreviewedPagesPrintOnlyWhenAskedAndInListOrder)
{
    REQUIRE_POPPLER();
    PageImageList list;
    auto dropped = labels(50, &list);
    dropped->close();
    // 50 labels make three pages: 22, 22 and 6.
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(jobs(), 0) << "closing a previewed report prints nothing by itself";

    PageImageList chosen;
    auto report = labels(50, &chosen);
    // Finishes the part-filled last page, so that all three are in the list while the report is
    // still open and the choice can be made.
    report->endPage();
    ASSERT_EQ(chosen.count(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(pageimage::isPageImage(pageimage::pathOf(chosen.at(i))));
    // The preview keeps pages 3 and 1, in that order.
    chosen.remove(2);
    // Moves page 3 to the front. After the first remove the list holds 1 and 3; get fetches entry
    // 2, which is page 3, into the list's buffer, remove takes it out, and addAt puts the buffer
    // back in at place 1. The copy in third is kept to check that.
    chosen.get(2);
    const PageImageEntry third = chosen.buffer();
    chosen.remove(2);
    chosen.addAt(1);
    ASSERT_EQ(pageimage::pathOf(chosen.at(1)), pageimage::pathOf(third));
    report->setPrintPreviewed(true);
    report->close();
    ASSERT_EQ(jobs(), 1);
    EXPECT_EQ(reporttest::pdfInfo(pdf(1)).pages, 2);
    // The footer with the total stands on the report's last page, so finding it on the first
    // printed page proves the new order.
    EXPECT_TRUE(containsWords(reporttest::pdfText(pdf(1), 1), "Labels Printed: 50"));
    EXPECT_TRUE(contains(reporttest::pdfText(pdf(1), 2), "Person 01"));
}

// Printing a long previewed report keeps the front end from the baton no longer than a
// glance: the pages are drawn and handed on while the windows go on.
TEST_F(Printing, PrintingPreviewedPagesLetsTheWindowsGoOn)
{
    PageImageList one;
    auto report = labels(20, &one);
    report->endPage();
    ASSERT_GE(one.count(), 1);
    printing::PrintJob job;
    job.title = "Labels";
    // One page image named 300 times makes a long job without a long report. The file belongs to
    // the report, which therefore stays open until the job has printed.
    job.pages.assign(300, pageimage::pathOf(one.at(1)));

    rt::testing::Headless ui;
    bool printed = false;
    int pages = 0;
    {
        // The guard covers only the start of the procedure. It is gone before the watching begins,
        // so the waits measured are not caused by this thread holding the baton itself.
        BatonGuard guard;
        rt::start([&] {
            pages = printing::print(job);
            // Set last, so the page count is already stored when the watching ends.
            printed = true;
        });
    }
    const BatonWaits waits = watchBaton([&] { return printed; }, std::chrono::seconds(120));
    ASSERT_TRUE(waits.over) << "300 pages did not print within two minutes";
    EXPECT_EQ(pages, 300);
    // Keeps the measured time with the test's results even when the limit is met, so a slow growth
    // can be seen.
    RecordProperty("longest_baton_wait_ms", static_cast<int>(waits.longest.count()));
    // The limit applies to the longest single wait, not to the sum of them: many short waits are
    // allowed.
    EXPECT_LT(waits.longest.count(), 100) << "the front end waited " << waits.longest.count()
                                          << " ms for the baton while 300 pages printed (" << waits.waits << " waits)";
    report->close();
}

// A page image damaged after the preview showed it prints nothing, and the user is told which;
// the other pages print.
TEST_F(Printing, ADamagedPageIsLeftOutWithAMessage)
{
    REQUIRE_POPPLER();
    PageImageList list;
    auto report = labels(50, &list);
    report->endPage();
    ASSERT_EQ(list.count(), 3);
    const std::string damaged = pageimage::pathOf(list.at(2));
    {
        QFile f(QString::fromStdString(damaged));
        // ReadWrite leaves the content in place. WriteOnly would empty the file on opening, and
        // the resize would then only fill it up again with new bytes.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The header takes 16 bytes, so 24 bytes of commands are left, fewer than the header's
        // count calls for.
        ASSERT_TRUE(f.resize(40)); // cut inside its commands
    }
    report->setPrintPreviewed(true);
    ::testing::internal::CaptureStderr(); // outside a procedure the message goes there
    report->close();
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(jobs(), 1);
    // Two of three pages: the second is left out, and the third still prints after it.
    EXPECT_EQ(reporttest::pdfInfo(pdf(1)).pages, 2);
    EXPECT_NE(told.find("The page " + damaged + " could not be read"), std::string::npos) << told;
    EXPECT_NE(told.find("it is not printed"), std::string::npos) << told;
}

TEST_F(Printing, PageImagesGoWithTheReportHoweverItEnds)
{
    // The lists are declared outside the block and outlive the reports. They hold only the names
    // of the files, not the files, so the names can still be looked up afterwards.
    PageImageList closed, abandoned;
    {
        auto report = labels(30, &closed);
        report->close();
        auto unfinished = labels(30, &abandoned);
        unfinished->endPage();
        // Closing alone does not remove the images. They last as long as the report object, so a
        // preview can go on showing them.
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(pageimage::pathOf(closed.at(1)))));
    }
    for (const PageImageList* list : {&closed, &abandoned})
        for (int i = 1; i <= list->count(); ++i) {
            const std::string file = pageimage::pathOf(list->at(i));
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file))) << file;
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(QString::fromStdString(file)).absolutePath()));
        }
    EXPECT_EQ(jobs(), 0) << "a report destroyed without close prints nothing";
}

// Printed directly, each page image is deleted once it has gone to the printer (the job's
// printing thread sends it soon after it is finished): disk use stays at the pages not yet
// sent however long the report, and every page still prints.
TEST_F(Printing, APageImagePrintedDirectlyIsDeletedOnceSent)
{
    REQUIRE_POPPLER();
    QTemporaryDir temp; // where this report's page-image folder goes
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    // Qt takes its temporary directory from this variable, so it has to be set before the report
    // is built and makes its folder.
    qputenv("TMPDIR", temp.path().toUtf8());
    // Puts the variable back however the test is left, also when an assertion returns early.
    // Locals are destroyed in reverse order, so the report goes first, then this, and the
    // directory last.
    struct Restore {
        QByteArray value;
        ~Restore() { value.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", value); }
    } restore{tmpBefore};
    auto pageImages = [&] {
        int n = 0;
        for (QDirIterator it(temp.path(), {"*.pic"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        return n;
    };
    // 113 labels: five pages of 22 and three labels on the sixth, which has no file yet because it
    // is not finished.
    auto report = labels(22 * 5 + 3); // five pages finished and sent, a sixth being drawn
    QDeadlineTimer deadline(10000);
    // Sending runs on another thread, so the test waits for the count to fall to zero, for ten
    // seconds at most.
    while (pageImages() > 0 && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(pageImages(), 0);
    report->close();
    EXPECT_EQ(pageImages(), 0);
    EXPECT_EQ(jobs(), 1);
    EXPECT_EQ(reporttest::pdfInfo(pdf(1)).pages, 6);
}

// The pages printed directly reach the job in the order they were finished, however far the
// printing lags behind the report; a report given up before its end leaves nothing behind.
TEST_F(Printing, PagesPrintedDirectlyKeepTheirOrderAndAnAbandonedJobLeavesNothing)
{
    REQUIRE_POPPLER();
    constexpr int pages = 40;
    // Destroys the report without close while pages may still be waiting for the printer.
    labels(22 * pages).reset(); // pages queued for the printer, never closed
    EXPECT_EQ(jobs(), 0);
    // Hidden files are listed as well, so a part-written job under a hidden name would be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "no job, finished or part-written";

    auto report = labels(22 * pages);
    report->close();
    ASSERT_EQ(jobs(), 1);
    const std::string printed = printing::lastOutput();
    // The labels fill exactly 40 pages, so the footer needs one more.
    ASSERT_GT(report->pageCount(), pages);
    ASSERT_EQ(reporttest::pdfInfo(printed).pages, report->pageCount());
    // Looks for the eleventh person of each page: number 11 on page 1, 33 on page 2 and 869 on
    // page 40. A page out of its place would hold other numbers.
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(contains(reporttest::pdfText(printed, page), "Person " + std::to_string(22 * (page - 1) + 11)))
            << "page " << page;
}

TEST_F(Printing, APrintedPageIsThePreviewedImage)
{
    REQUIRE_POPPLER();
    PageImageList list;
    auto report = labels(5, &list);
    // The part-filled page has to be finished before the list has an entry to load.
    report->endPage();
    // What the preview shows: the page image replayed at 100 dpi.
    Page picture;
    ASSERT_TRUE(pageimage::load(pageimage::pathOf(list.at(1)), picture));
    QImage shown(850, 1100, QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        QPainter p(&shown);
        pageimage::replay(p, picture, QRectF(0, 0, 850, 1100));
    }
    report->setPrintPreviewed(true);
    report->close();
    // Drawn at 100 dpi, like the image above, so the two can be compared pixel by pixel.
    const QImage printed = reporttest::pdfPage(pdf(1), 1, 100, folder.path()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(printed.size(), shown.size());
    // Two blank pictures would pass both comparisons below, so there must be real ink first.
    EXPECT_GT(inkedPixels(shown), 1000);
    EXPECT_EQ(strayInk(shown, printed), 0) << "the printed page has ink only where the preview has";
    EXPECT_EQ(strayInk(printed, shown), 0) << "and the preview only where the printed page has";
}

// ---- the system printer

// With no printer on the system the reports become PDFs in the user's documents folder.
class NoPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A real printer would receive these jobs, so the tests are skipped where there is one.
        if (!QPrinterInfo::defaultPrinter().isNull())
            GTEST_SKIP() << "this machine has a printer";
        oldHome = qgetenv("HOME");
        // Moves the documents folder into a temporary directory, so the tests neither write among
        // the user's files nor find older reports there.
        qputenv("HOME", home.path().toUtf8());
        printing::useSystemPrinter();
        printing::choose({});
        // The counter runs on from earlier tests, so the tests compare with its value at the
        // start.
        before = printing::jobsPrinted();
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too. The old value is then still null and HOME,
        // which was not changed, is left alone.
        if (!oldHome.isNull())
            qputenv("HOME", oldHome);
        // Undoes useSystemPrinter, so that tests which run later print into the test sink again.
        reporttest::useTestSink();
    }

    // Runs the labels for `people` people on a procedure thread, printed directly, and ends
    // them as `ending`.
    void printLabels(int people, Report::Ending ending)
    {
        // The numbers are captured by value, because the procedure runs on its own thread and must
        // not depend on this call's arguments.
        ui.start([this, people, ending] {
            auto report = Report::build("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT", npd.personBindings());
            report->open();
            for (int i = 1; i <= people; ++i) {
                const auto p = reporttest::numberedPerson(i);
                npd.set(p.name, p.addr1, p.addr2, p.addr3);
                report->print("?LABEL");
            }
            // Read before close, so it counts the pages finished while the report was still
            // running.
            pagesSent = report->pageCount();
            report->close(ending);
        });
    }
    QStringList documents() const { return QDir(home.path() + "/Documents").entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir home;
    QByteArray oldHome;
    int before = 0;
    int pagesSent = 0;
    rt::testing::Headless ui;
    PersonBuffer npd;
};

TEST_F(NoPrinter, TheReportBecomesAPdfOnLetterNamedAfterTheReportAndTheUserIsTold)
{
    REQUIRE_POPPLER();
    printLabels(30, Report::Ending::Completed);
    // The procedure stops at this message until it is answered. Without it the lines below would
    // have no box to read.
    ASSERT_NE(ui.messageBox(), nullptr);
    const std::string expected = QDir(home.path()).filePath("Documents/Labels.pdf").toStdString();
    EXPECT_EQ(printing::lastOutput(), expected);
    EXPECT_TRUE(contains(ui.messageBox()->text, expected)) << ui.messageBox()->text;
    EXPECT_EQ(ui.messageBox()->icon, Stock::Exclamation);
    ui.answer(Button::Ok);
    EXPECT_EQ(printing::jobsPrinted(), before + 1);
    const auto info = reporttest::pdfInfo(expected);
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.pageSize, "612 x 792 pts (letter)");
    EXPECT_EQ(info.title, "Labels");

    // The same report again, so its first choice of name is already taken.
    printLabels(3, Report::Ending::Completed);
    ui.answer(Button::Ok);
    EXPECT_EQ(printing::lastOutput(), QDir(home.path()).filePath("Documents/Labels-2.pdf").toStdString())
        << "never over an earlier report";
    // The list is sorted by name, and a hyphen comes before a full stop, hence this order.
    EXPECT_EQ(documents(), QStringList({"Labels-2.pdf", "Labels.pdf"}));
}

TEST_F(NoPrinter, ACancelledReportLeavesNoFileAndSaysItWasCancelled)
{
    // 100 labels make four full pages and part of a fifth, so there is output to take back when
    // the report is cancelled.
    printLabels(100, Report::Ending::Cancelled);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_GE(pagesSent, 4) << "pages had gone to the PDF before the cancel";
    EXPECT_TRUE(contains(ui.messageBox()->text, "cancelled")) << ui.messageBox()->text;
    EXPECT_FALSE(contains(ui.messageBox()->text, "saved as")) << ui.messageBox()->text;
    ui.answer(Button::Ok);
    // A cancelled job does not count as printed.
    EXPECT_EQ(printing::jobsPrinted(), before);
    EXPECT_EQ(documents(), QStringList()) << "neither the report's name nor a part-written file";
}
