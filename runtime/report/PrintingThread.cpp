/*
 * Replays a job's page images into a PDF on a second thread while the report is still producing
 * pages. The report's thread queues file names with add; sendAll takes them through next, starts
 * the painter at the first page it can read, and repeats the pages for further copies. One mutex
 * guards the queue, the flags and the progress count, while the messages, the printed list and the
 * started flag belong to the printing thread until it is joined. A job ends through finish, which
 * lets the queue drain, or through stop, which abandons it.
 */
#include "PrintingThread.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

#include "PageImage.h"
#include "core/FixedText.h"

namespace rt::printing {

namespace {

// Every job is first a PDF: a printer's goes to CUPS when it ends (submitToCups), and not at all when
// it is cancelled, which Qt's own CUPS printing cannot do once a job has begun.
void setUp(QPrinter& printer, const PrintJob& job, const Destination& d)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(d.partFile);
    printer.setDocName(QString::fromStdString(job.title));
    printer.setFullPage(true);
    printer.setPageSize(paperOf(job, d));
    printer.setPageOrientation(job.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setCopyCount(std::max(1, job.copies));
}

// One page unit is one thousandth of an inch from the paper's corner, whatever the printer's
// resolution; a page image of another paper size keeps its true size rather than stretching.
void printPage(QPainter& painter, QPrinter& printer, const Page& page)
{
    // A page 8500 thousandths wide at 1200 dots per inch becomes 8500 * 1200 / 1000 = 10200 dots.
    const QRectF target(0, 0, page.mils().width() * printer.logicalDpiX() / 1000.0,
                        page.mils().height() * printer.logicalDpiY() / 1000.0);
    pageimage::replay(painter, page, target);
}

} // namespace

std::string notStarted(const Destination& d)
{
    return "The report could not be printed: " +
           (d.file.isEmpty() ? "the printer " + d.printer.printerName().toStdString() + " did not start."
                             : "cannot write " + d.file.toStdString() + ".");
}

PrintingThread::PrintingThread(const PrintJob& job, const Destination& destination, int passes,
                               PrintStream::SentPages sent)
    : job_(job), destination_(destination), passes_(passes), sent_(sent), thread_([this] { run(); })
{
}

// A std::thread destroyed while joinable ends the program, so the thread is stopped and joined
// first; after finish the join does nothing.
PrintingThread::~PrintingThread()
{
    stop();
}

void PrintingThread::add(const std::string& pageFile)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(pageFile);
    }
    wake_.notify_one();
}

// The limit applies to each wait, not to the whole job: with a stall of 30 seconds, a hundred
// pages taking 20 seconds each still complete, because every page sent starts a new wait.
bool PrintingThread::finish(std::chrono::seconds stall)
{
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
    wake_.notify_one();
    bool complete = true;
    while (!done_) {
        const long seen = progress_;
        if (!progressed_.wait_for(lock, stall, [&] { return done_ || progress_ != seen; })) {
            stopping_ = true;
            wake_.notify_one();
            complete = false;
            break;
        }
    }
    // The printing thread needs this mutex to set done_, so joining while holding it would
    // deadlock.
    lock.unlock();
    join();
    return complete;
}

void PrintingThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    join();
}

void PrintingThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

std::string PrintingThread::next()
{
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || closing_ || !queue_.empty(); });
    // Stopping wins over queued pages, whereas closing ends the loop only once the queue is empty.
    // The blank result means the end, so a blank name must not be queued.
    if (stopping_ || queue_.empty())
        return {};
    std::string file = std::move(queue_.front());
    queue_.pop_front();
    return file;
}

bool PrintingThread::stopping()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

void PrintingThread::madeProgress()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++progress_;
    }
    progressed_.notify_one();
}

// An exception leaving a thread's function would end the program, so it becomes a message here and
// the job counts as not started.
void PrintingThread::run()
{
    try {
        sendAll();
    } catch (const std::exception& e) {
        messages_.push_back(std::string("The report could not be printed: ") + e.what() + ".");
        started_ = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    progressed_.notify_one();
}

void PrintingThread::sendAll()
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, job_, destination_);
    printer.setCopyCount(1); // CUPS makes a printer's copies; a PDF gets its pages that many times
    QPainter painter;
    for (std::string file = next(); !file.empty(); file = next()) {
        Page page;
        std::string why;
        if (!pageimage::load(file, page, &why)) {
            // The other pages still print; this one is left out, and the user is told which.
            messages_.push_back("The page " + clip(file) + " could not be read (" + why + "); it is not printed.");
            continue;
        }
        // The painter waits for a readable page, so a job without one never begins its output.
        if (!started_ && !begin(painter, printer))
            return;
        send(painter, printer, page);
        printed_.push_back(file);
        // With further passes the files are read again below, so they are deleted only when this
        // pass is the last.
        if (sent_ == PrintStream::SentPages::Delete && passes_ == 1)
            QFile::remove(QString::fromStdString(clip(file)));
    }
    // The loop above was the first pass: with passes_ at 3, pages 1 and 2 come out as 1 2, 1 2, 1
    // 2.
    for (int pass = 1; pass < passes_ && started_; ++pass)
        for (const std::string& file : printed_) {
            if (stopping())
                break;
            Page page;
            if (pageimage::load(file, page))
                send(painter, printer, page);
        }
    if (started_)
        painter.end();
}

bool PrintingThread::begin(QPainter& painter, QPrinter& printer)
{
    started_ = painter.begin(&printer);
    if (!started_)
        messages_.push_back(notStarted(destination_));
    return started_;
}

void PrintingThread::send(QPainter& painter, QPrinter& printer, const Page& page)
{
    // Beginning the painter already opens the first page; a new one is needed only before each
    // later page, further copies included.
    if (sentPages_++ > 0)
        printer.newPage();
    printPage(painter, printer, page);
    madeProgress();
}

} // namespace rt::printing
