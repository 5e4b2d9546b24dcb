// The report engine printing through real CUPS queues (the private server of tests/cups): the
// paper a report without one of its own gets, and where the choice of "Print Setup" sends it.

#include <QFileInfo>
#include <QPrinterInfo>
#include <gtest/gtest.h>

#include "CupsServer.h"
#include "report/PageLayout.h"
#include "report/Printing.h"
#include "report/Report.h"
#include "ReportTestSupport.h"

using namespace rt;
using reporttest::PersonBuffer;

namespace {

class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        printing::useSystemPrinter();
        printing::choose({});
        firstJob = cupstest::lastJobId();
    }
    void TearDown() override
    {
        printing::choose({});
        reporttest::useTestSink();
    }

    // 30 labels: two pages. Returns the first page's size as the report drew it.
    QSize printLabels(Report::Ending ending = Report::Ending::Completed)
    {
        auto report = Report::build("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT", npd.personBindings());
        report->setPageLayouts(Report::PageLayouts::Keep);
        report->open();
        for (int i = 1; i <= 30; ++i) {
            const auto p = reporttest::numberedPerson(i);
            npd.set(p.name, p.addr1, p.addr2, p.addr3);
            report->print("?LABEL");
        }
        report->close(ending);
        return report->pageCount() > 0 ? report->page(1).pageMils : QSize();
    }

    PersonBuffer npd;
    int firstJob = 0;
};

TEST_F(CupsPrinting, TheServersQueuesAreThePrinters)
{
    EXPECT_EQ(QPrinterInfo::defaultPrinter().printerName().toStdString(), cupstest::letterQueue().name);
    EXPECT_EQ(QPrinterInfo::defaultPrinter().defaultPageSize().key(), "Letter");
    EXPECT_EQ(QPrinterInfo::printerInfo(QString::fromStdString(cupstest::a4Queue().name)).defaultPageSize().key(), "A4");
}

struct ChoiceCase {
    const char* name;
    bool toA4Queue;       // else the default, Letter queue
    std::string paper;    // chosen in Print Setup; blank: the printer's default
    QSize pageMils;       // what the report draws
    std::string media;    // what the job asks for
    std::string pdfSize;  // what the queue made of it
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class PaperOfTheQueue : public CupsPrinting, public ::testing::WithParamInterface<ChoiceCase> {};

// A report that names no paper gets the chosen printer's default paper, as CUPS reports it, on
// the pages it draws and for the job; a paper chosen with the printer beats that default.
TEST_P(PaperOfTheQueue, ALabelReportDrawsAndPrintsOnIt)
{
    const ChoiceCase& c = GetParam();
    const cupstest::Queue queue = c.toA4Queue ? cupstest::a4Queue() : cupstest::letterQueue();
    if (c.toA4Queue || !c.paper.empty())
        printing::choose({c.toA4Queue ? queue.name : std::string(), c.paper, {}});
    EXPECT_EQ(printLabels(), c.pageMils);
    const auto jobs = cupstest::jobsAfter(firstJob);
    ASSERT_EQ(jobs.size(), 1u) << "one job";
    EXPECT_EQ(jobs[0].printer, queue.name);
    EXPECT_EQ(jobs[0].title, "Labels");
    EXPECT_EQ(jobs[0].media, c.media);
    const auto info = reporttest::pdfInfo(jobs[0].pdf.toStdString());
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.pageSize, c.pdfSize);
    EXPECT_NE(reporttest::pdfText(jobs[0].pdf.toStdString(), 2).find("Labels Printed:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PaperOfTheQueue,
    ::testing::Values(ChoiceCase{"DefaultQueue", false, "", {8500, 11000}, "Letter", "612 x 792 pts (letter)"},
                      ChoiceCase{"ChosenA4Queue", true, "", {8268, 11693}, "A4", "595 x 842 pts (A4)"},
                      ChoiceCase{"ChosenA4QueueOnLegal", true, "Legal", {8500, 14000}, "Legal", "612 x 1008 pts"},
                      ChoiceCase{"DefaultQueueOnA4", false, "A4", {8268, 11693}, "A4", "595 x 842 pts (A4)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pages go into a private spool file while the report runs; CUPS gets it only when it ends.
TEST_F(CupsPrinting, ACancelledReportReachesNoQueueAndNoSpoolFileStays)
{
    QTemporaryDir tmp;
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toUtf8());
    printLabels(Report::Ending::Cancelled);
    EXPECT_TRUE(cupstest::jobsAfter(firstJob).empty());
    printLabels();
    EXPECT_EQ(cupstest::jobsAfter(firstJob).size(), 1u);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    if (tmpBefore.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpBefore);
}

TEST_F(CupsPrinting, PrintToFileWritesTheChosenFileAndNothingReachesAQueue)
{
    QTemporaryDir folder;
    const QString file = folder.path() + "/chosen.pdf";
    printing::choose({cupstest::a4Queue().name, "", file.toStdString()});
    EXPECT_EQ(printLabels(), QSize(8500, 11000)) << "a file is on Letter";
    EXPECT_EQ(printing::lastOutput(), file.toStdString());
    auto info = reporttest::pdfInfo(file.toStdString());
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.title, "Labels");

    printing::choose({"", "A4", file.toStdString()});
    printLabels();
    info = reporttest::pdfInfo(file.toStdString());
    EXPECT_EQ(info.pageSize, "595 x 842 pts (A4)") << "the next report writes the chosen file anew";
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"chosen.pdf"});
    EXPECT_TRUE(cupstest::jobsAfter(firstJob).empty());
}

} // namespace
