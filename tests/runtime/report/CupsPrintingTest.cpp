// The report engine printing through real CUPS queues (the private server of tests/cups): the
// paper a report without one of its own gets, and where the choice of "Print Setup" sends it.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPrinterInfo>
#include <gtest/gtest.h>

#include "CupsServer.h"
#include "report/PageLayout.h"
#include "report/Printing.h"
#include "report/Report.h"
#include "ReportTestSupport.h"
#include "core/Events.h"
#include "core/LogicalThreads.h"
#include "testing/Headless.h"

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

// ---- a queue that goes away while a report runs

namespace {

// Runs lpadmin on the private server; its error output, or blank when it did it.
std::string lpadmin(const QStringList& args)
{
    const QString tool = QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin", "/sbin"});
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? std::string()
                                                                         : "lpadmin: " + p.readAllStandardError().toStdString();
}

std::string addQueue(const QString& name)
{
    const std::string failure = lpadmin({"-p", name, "-E", "-v", "cups-pdf:/" + name, "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"});
    return failure.empty() ? failure
                           : lpadmin({"-p", name, "-E", "-v", "cups-pdf:/" + name, "-P", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"});
}

} // namespace

struct KeepCase {
    const char* name;
    int answer; // to "Keep it as a PDF ...?"
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class QueueGone : public CupsPrinting, public ::testing::WithParamInterface<KeepCase> {
protected:
    void SetUp() override
    {
        CupsPrinting::SetUp();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(tmp.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // A spool folder of this test's own: other tests printing meanwhile spool into theirs.
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        ASSERT_EQ(addQueue(queue), "");
    }
    void TearDown() override
    {
        lpadmin({"-x", queue}); // gone already, as a rule
        qputenv("HOME", oldHome);
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        CupsPrinting::TearDown();
    }
    QStringList documents() const { return QDir(home.path() + "/Documents").entryList({"*.pdf"}, QDir::Files); }

    const QString queue = QStringLiteral("ZavoGoing");
    QTemporaryDir home;
    QTemporaryDir tmp;
    QByteArray oldHome;
    QByteArray oldTmp;
};

TEST_P(QueueGone, MidRunTheUserHearsWhatCupsSaidAndMayKeepTheReport)
{
    printing::choose({queue.toStdString(), "", ""});
    rt::testing::Headless ui;
    std::string deleted;
    ui.start([&] {
        auto report = Report::build("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT", npd.personBindings());
        report->open();
        for (int i = 1; i <= 40; ++i) {
            const auto p = reporttest::numberedPerson(i);
            npd.set(p.name, p.addr1, p.addr2, p.addr3);
            report->print("?LABEL");
            if (i == 35) // the first pages have gone to the job: the queue is deleted now
                deleted = lpadmin({"-x", queue});
        }
        report->close();
    });
    ASSERT_EQ(deleted, "");
    ASSERT_NE(ui.messageBox(), nullptr) << "nothing was said";
    const std::string said = ui.messageBox()->text;
    EXPECT_NE(said.find("the printer " + queue.toStdString() + " did not take it"), std::string::npos) << said;
    EXPECT_EQ(said.find("No such file or directory"), std::string::npos) << said;
    // What the server says of a queue it no longer has.
    EXPECT_NE(said.find("did not take it (The printer or class does not exist)."), std::string::npos) << said;
    EXPECT_NE(said.find("Keep it as a PDF in your documents folder?"), std::string::npos) << said;
    ui.answer(GetParam().answer);
    if (GetParam().answer == rt::Button::Yes) {
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(documents(), QStringList{"Labels.pdf"});
        EXPECT_NE(ui.messageBox()->text.find(home.path().toStdString() + "/Documents/Labels.pdf"), std::string::npos)
            << ui.messageBox()->text;
        EXPECT_EQ(reporttest::pdfInfo((home.path() + "/Documents/Labels.pdf").toStdString()).pages, 2) << "40 labels";
        ui.answer(rt::Button::Ok);
    } else {
        EXPECT_TRUE(documents().isEmpty());
    }
    EXPECT_EQ(ui.messageBox(), nullptr);
    EXPECT_TRUE(QDir(tmp.path()).entryList({"zavo-job-*"}, QDir::Files).isEmpty()) << "a spool file stayed";
}

INSTANTIATE_TEST_SUITE_P(Answers, QueueGone, ::testing::Values(KeepCase{"kept", rt::Button::Yes}, KeepCase{"dropped", rt::Button::No}),
                         [](const auto& info) { return std::string(info.param.name); });
