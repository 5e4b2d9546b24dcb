// The reports on a large people file, run as the program runs them: on a logical thread of
// their own with the real clock, and a front-end loop that lets the timers tick every 10 ms
// (as the Qt front end does). Measured per run: the wall time against the pace the timer and
// the batch of 25 set, the work done inside each tick, the pages, and the growth of the
// resident set. Beside them, in the same run, the raw equivalent of the work: the same rows
// read with plain SQLite and the same lines painted into page images or a PDF directly.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <malloc.h>
#include <unistd.h>

#include "globals/Globals.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "core/Input.h"
#include "core/Runtime.h"
#include "core/Window.h"
#include "core/WindowRegistry.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/DataFile.h"
#include "report/PageImage.h"
#include "report/Printing.h"
#include "report/Report.h"
#include "reports/ReportRunner.h"
#include "reports/Reports.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto TickPeriod = std::chrono::milliseconds(10);
constexpr int PRINT = 12; // the preview's Print button

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `procedure` on a logical thread and waits until it has ended.
void runToEnd(rt::Procedure procedure)
{
    rt::LogicalThreads& threads = rt::runtime().threads();
    std::unique_lock<std::mutex> lock(threads.baton());
    rt::start(std::move(procedure));
    while (threads.liveThreads() > 0)
        threads.waitIdle(lock, 1000);
}

// One data folder per size, filled once: n people, and two relations for every second family.
class DataFolders {
public:
    std::string folder(int people)
    {
        auto it = folders_.find(people);
        if (it != folders_.end())
            return it->second->path().toStdString();
        auto dir = std::make_unique<QTemporaryDir>();
        rt::DataFile::setDirectory(dir->path().toStdString());
        runToEnd([people] { fill(people); });
        return folders_.emplace(people, std::move(dir)).first->second->path().toStdString();
    }

private:
    static void fill(int people)
    {
        zavo::usePeopleFile();
        zavo::useRelationsFile();
        rt::logout(2, {&zavo::peopleFile(), &zavo::relationsFile()});
        for (int i = 0; i < people; ++i) {
            clear(NPD);
            rt::assignText(NPD.NAME, "Person " + std::to_string((i * 7919) % people));
            rt::assignText(NPD.ADDR1, std::to_string(i) + " Long Street Name");
            rt::assignText(NPD.ADDR2, "Some Town");
            rt::assignText(NPD.ADDR3, "Some County");
            NPD.FAMILYNBR = static_cast<std::int16_t>(i % 30000);
            zavo::peopleFile().add();
            if (i % 2 == 0)
                for (const char* relation : {"First Relation", "Second Relation"}) {
                    clear(CHI);
                    CHI.FAMILYNBR = NPD.FAMILYNBR;
                    rt::assignText(CHI.CHILDNAME, relation);
                    zavo::relationsFile().add();
                }
        }
        rt::commit();
        zavo::releaseRelationsFile();
        zavo::releasePeopleFile();
    }
    std::map<int, std::unique_ptr<QTemporaryDir>> folders_;
};

DataFolders& data()
{
    static DataFolders folders;
    return folders;
}

rt::Window* openWindow(std::string_view structure)
{
    for (rt::Window* w : rt::runtime().windows().openWindows())
        if (w->structure() == structure)
            return w;
    return nullptr;
}

struct RunFigures {
    int ticks = 0;           // ticks that ran a batch
    double generateMs = 0;   // start to the last page (the preview open, or the job printed)
    double printMs = 0;      // Print pressed in the preview to the job printed
    std::vector<double> tickMs; // the work inside each tick that ran a batch; the last one also finishes
    long rssGrowthKiB = 0;
    int pages = 0;
};

// One report from its start to its end, with the timer ticking every 10 ms.
RunFigures runReport(void (*report)(), bool preview, const std::string& pdf)
{
    rt::LogicalThreads& threads = rt::runtime().threads();
    rt::printing::usePdfSink(pdf);
    GLO::PREVIEWREQ = preview ? 1 : 0;
    RunFigures f;
    // Give freed memory back first, so that the growth is memory this run really holds.
    malloc_trim(0);
    const long rssBefore = residentKiB();
    long rssPeak = rssBefore;
    const auto start = Clock::now();
    auto next = start;
    {
        std::unique_lock<std::mutex> lock(threads.baton());
        rt::start(report);
        threads.waitIdle(lock, 10000);
    }
    rt::Window* previewWindow = nullptr;
    for (;;) {
        next += TickPeriod;
        std::this_thread::sleep_until(next);
        std::unique_lock<std::mutex> lock(threads.baton());
        const bool running = openWindow(std::string(report == &REPORTBYNAME ? "REPORTBYNAME" : "TWOUPLABELS") +
                                        "$PROGRESSWINDOW") != nullptr;
        const auto t0 = Clock::now();
        rt::runtime().clock().tickTimers();
        threads.waitIdle(lock, 10000);
        const double work = ms(Clock::now() - t0);
        rssPeak = std::max(rssPeak, residentKiB());
        if (running) {
            ++f.ticks;
            f.tickMs.push_back(work);
        }
        previewWindow = openWindow("PRINTPREVIEW$PREVIEWWINDOW");
        if (previewWindow || threads.liveThreads() == 0)
            break;
    }
    f.generateMs = ms(Clock::now() - start);
    if (previewWindow) {
        const std::string count = [&] {
            rt::BatonGuard guard;
            return previewWindow->text(9); // "of  n"
        }();
        f.pages = std::atoi(count.c_str() + 3);
        const auto t0 = Clock::now();
        rt::input::pressButton(*previewWindow, PRINT);
        std::unique_lock<std::mutex> lock(threads.baton());
        while (threads.liveThreads() > 0)
            threads.waitIdle(lock, 1000);
        f.printMs = ms(Clock::now() - t0);
        rssPeak = std::max(rssPeak, residentKiB());
    }
    f.rssGrowthKiB = rssPeak - rssBefore;
    return f;
}

void report(benchmark::State& state, void (*procedure)(), bool preview)
{
    const int people = static_cast<int>(state.range(0));
    rt::DataFile::setDirectory(data().folder(people));
    QTemporaryDir out;
    RunFigures f;
    for (auto _ : state)
        f = runReport(procedure, preview, (out.path() + "/report.pdf").toStdString());
    const int expectedTicks = (people + 24) / 25; // the last batch meets the end
    state.counters["ticks"] = f.ticks;
    state.counters["pace_ms"] = f.generateMs;
    state.counters["pace_raw_ms"] = expectedTicks * 10.0;
    state.counters["pace_ratio"] = f.generateMs / (expectedTicks * 10.0);
    // The batches, without the last tick, which also finishes the report (the last page, and
    // the preview's first page or the print job's end).
    std::vector<double> batches(f.tickMs.begin(), f.tickMs.empty() ? f.tickMs.end() : f.tickMs.end() - 1);
    std::sort(batches.begin(), batches.end());
    double sum = 0;
    for (double b : batches)
        sum += b;
    state.counters["tick_work_mean_ms"] = batches.empty() ? 0 : sum / batches.size();
    state.counters["tick_work_p99_ms"] = batches.empty() ? 0 : batches[batches.size() * 99 / 100];
    state.counters["tick_work_max_ms"] = batches.empty() ? 0 : batches.back();
    state.counters["finish_ms"] = f.tickMs.empty() ? 0 : f.tickMs.back();
    state.counters["print_ms"] = f.printMs;
    state.counters["pages"] = f.pages;
    state.counters["rss_growth_MiB"] = f.rssGrowthKiB / 1024.0;
}

void BM_NameAndAddressPreviewed(benchmark::State& s) { report(s, &REPORTBYNAME, true); }
void BM_NameAndAddressPrinted(benchmark::State& s) { report(s, &REPORTBYNAME, false); }
void BM_LabelsPreviewed(benchmark::State& s) { report(s, &TWOUPLABELS, true); }
void BM_LabelsPrinted(benchmark::State& s) { report(s, &TWOUPLABELS, false); }

// ---- one batch of the name and address report, taken apart

// The parts of a batch, each over the whole file on a logical thread, per 25 people: reading
// the people in file order, reading each person's run of relations, and laying out and
// recording the bands (the report's own share, measured as the whole minus the reads).
void BM_NameAndAddressBatchParts(benchmark::State& state)
{
    const int people = static_cast<int>(state.range(0));
    rt::DataFile::setDirectory(data().folder(people));
    double peopleMs = 0, relationsMs = 0, wholeMs = 0;
    for (auto _ : state) {
        runToEnd([&] {
            zavo::usePeopleFile();
            zavo::useRelationsFile();
            rt::DataFile& file = zavo::peopleFile();
            rt::DataFile& relations = zavo::relationsFile();
            auto readRelations = [&](auto&& each) {
                clear(CHI);
                CHI.FAMILYNBR = NPD.FAMILYNBR;
                relations.setFromBuffer(zavo::CHI_FAMILYNBR_KE());
                for (relations.next(); rt::errorCode() == 0 && CHI.FAMILYNBR == NPD.FAMILYNBR; relations.next())
                    each();
            };
            file.send("QUICKSCAN=on");
            auto t0 = Clock::now();
            file.set();
            for (file.next(); rt::errorCode() == 0; file.next()) {
            }
            peopleMs = ms(Clock::now() - t0);
            t0 = Clock::now();
            file.set();
            for (file.next(); rt::errorCode() == 0; file.next())
                readRelations([] {});
            relationsMs = ms(Clock::now() - t0) - peopleMs;
            auto report = rt::Report::build("ZAVODEMO$zavod006", "REPORTBYNAME$REPORT",
                                            {{"?NPD:NAME", rt::bindText(NPD.NAME)},
                                             {"?NPD:ADDR1", rt::bindText(NPD.ADDR1)},
                                             {"?NPD:ADDR2", rt::bindText(NPD.ADDR2)},
                                             {"?NPD:ADDR3", rt::bindText(NPD.ADDR3)},
                                             {"?CHI:CHILDNAME", rt::bindText(CHI.CHILDNAME)}});
            rt::PageImageList pages;
            report->setPreview(&pages);
            report->open();
            t0 = Clock::now();
            file.set();
            for (file.next(); rt::errorCode() == 0; file.next()) {
                report->print("?DETAIL1");
                readRelations([&] { report->print("?DETAIL2"); });
            }
            report->endPage();
            wholeMs = ms(Clock::now() - t0);
            file.send("QUICKSCAN=off");
            report->close();
            zavo::releaseRelationsFile();
            zavo::releasePeopleFile();
        });
    }
    const double batches = (people + 24) / 25;
    state.counters["people_reads_ms"] = peopleMs / batches;
    state.counters["relation_reads_ms"] = relationsMs / batches;
    state.counters["bands_and_pages_ms"] = (wholeMs - peopleMs - relationsMs) / batches;
    state.counters["batch_ms"] = wholeMs / batches;
}

// ---- the raw equivalent: plain SQLite rows painted straight onto pages

enum class Target { PageImages, Pdf };

// Reads the people file's rows with plain SQLite and paints `perPage` lines a page, as page
// images written to a folder or as pages of one PDF. Returns the pages painted.
int rawRun(const std::string& database, int perPage, Target target, const QString& outDir)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM records ORDER BY rowid", -1, &stmt, nullptr);
    QFont font("Liberation Sans");
    font.setPixelSize(139); // 10 points in thousandths of an inch
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<QPainter> pdfPainter;
    if (target == Target::Pdf) {
        pdf = std::make_unique<QPdfWriter>(outDir + "/raw.pdf");
        pdf->setResolution(1000);
        pdf->setPageOrientation(QPageLayout::Landscape);
        pdfPainter = std::make_unique<QPainter>(pdf.get());
        pdfPainter->setFont(font);
    }
    int pages = 0, line = 0;
    QPicture picture;
    std::unique_ptr<QPainter> picturePainter;
    auto endPage = [&] {
        ++pages;
        if (target == Target::PageImages) {
            picturePainter->end();
            picture.save(outDir + QString("/page%1.pic").arg(pages));
            picturePainter.reset();
        } else {
            pdf->newPage();
        }
        line = 0;
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (target == Target::PageImages && !picturePainter) {
            picture = QPicture();
            picturePainter = std::make_unique<QPainter>(&picture);
            picturePainter->setFont(font);
        }
        QPainter& p = target == Target::Pdf ? *pdfPainter : *picturePainter;
        const int y = 1500 + line * 229;
        for (int column = 0; column < 4; ++column)
            p.drawText(QPoint(500 + column * 2500, y),
                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column))));
        if (++line == perPage)
            endPage();
    }
    if (line > 0 || (target == Target::PageImages && picturePainter))
        endPage();
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return pages;
}

void raw(benchmark::State& state, Target target)
{
    const int people = static_cast<int>(state.range(0));
    rt::DataFile::setDirectory(data().folder(people));
    const std::string database = zavo::peopleFile().path();
    int pages = 0;
    double total = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        const auto t0 = Clock::now();
        pages = rawRun(database, 27, target, out.path());
        total = ms(Clock::now() - t0);
    }
    state.counters["pages"] = pages;
    state.counters["per_25_records_ms"] = total / ((people + 24) / 25);
}

void BM_RawRowsToPageImages(benchmark::State& s) { raw(s, Target::PageImages); }
void BM_RawRowsToPdf(benchmark::State& s) { raw(s, Target::Pdf); }

constexpr int Small = 10000, Large = 100000;
#define REPORT_BENCH(f) BENCHMARK(f)->Arg(Small)->Arg(Large)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()
REPORT_BENCH(BM_NameAndAddressPreviewed);
REPORT_BENCH(BM_NameAndAddressPrinted);
REPORT_BENCH(BM_LabelsPreviewed);
REPORT_BENCH(BM_LabelsPrinted);
REPORT_BENCH(BM_NameAndAddressBatchParts);
REPORT_BENCH(BM_RawRowsToPageImages);
REPORT_BENCH(BM_RawRowsToPdf);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    rt::pageimage::installPageMeasure();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
