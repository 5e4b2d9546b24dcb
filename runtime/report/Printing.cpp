#include "Printing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "PageImage.h"
#include "PrintJob.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "core/Runtime.h"

namespace rt::printing {

namespace {

enum class Sink { SystemPrinter, Pdf };

// Where printing goes, for the whole process. The Qt thread sets the choice while report
// threads print, so the settings are guarded.
struct Settings {
    std::mutex mutex;
    Sink sink = Sink::SystemPrinter;
    QString pdfPath;
    int pdfJobs = 0;        // jobs written to the sink since usePdfSink
    PrinterChoice choice;
    std::set<QString> filesBeingWritten; // documents-folder names taken by jobs still running
    int fileJobs = 0;       // for the names files are written under until their job ends
    std::string lastOutput;
    int jobs = 0;
};

Settings& settings()
{
    static Settings s;
    return s;
}

// From the units the paper is defined in (inches for US papers, millimetres for ISO ones),
// which QPageSize keeps exactly, unlike its sizes in points.
QSize toMils(const QPageSize& size)
{
    const QSizeF s = size.definitionSize();
    double perUnit = 1000.0 / 72.0;
    switch (size.definitionUnits()) {
    case QPageSize::Millimeter: perUnit = 1000.0 / 25.4; break;
    case QPageSize::Inch: perUnit = 1000.0; break;
    case QPageSize::Cicero: perUnit = 1000.0 * 12 * 1.07 / 72.0; break;
    case QPageSize::Didot: perUnit = 1000.0 * 1.07 / 72.0; break;
    case QPageSize::Pica: perUnit = 1000.0 / 6.0; break;
    case QPageSize::Point: break;
    }
    return QSize(qRound(s.width() * perUnit), qRound(s.height() * perUnit));
}

// Job n of the sink: "out.pdf", then "out-2.pdf", "out-3.pdf", ...
QString numberedPath(const QString& path, int job)
{
    if (job <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return info.dir().filePath(info.completeBaseName() + "-" + QString::number(job) + suffix);
}

// With no printer on the system Qt's printing would print nothing at all; the pages go to a
// PDF the user can find instead, named after the report and never over an earlier one, nor
// over one that a report still running is writing. Called under the settings' lock.
QString documentsPdf(Settings& s, const std::string& title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    QString base = QString::fromStdString(title);
    base.replace('/', '-');
    if (base.isEmpty())
        base = QStringLiteral("Report");
    for (int n = 1;; ++n) {
        const QString path = numberedPath(QDir(folder).filePath(base + ".pdf"), n);
        if (!QFileInfo::exists(path) && !s.filesBeingWritten.contains(path)) {
            s.filesBeingWritten.insert(path);
            return path;
        }
    }
}

QPrinterInfo printerInfo(const std::string& device, const std::string& chosen)
{
    const std::string name = !device.empty() ? device : chosen;
    if (!name.empty()) {
        const QPrinterInfo named = QPrinterInfo::printerInfo(QString::fromStdString(name));
        if (!named.isNull())
            return named;
    }
    return QPrinterInfo::defaultPrinter();
}

// A paper by its key ("A4", "Letter", "Env10"): the printer's own when it has one of that key,
// else Qt's standard paper; invalid when neither knows the key.
QPageSize paperByKey(const std::string& key, const QPrinterInfo& printer)
{
    const QString k = QString::fromStdString(key);
    for (const QPageSize& size : printer.supportedPageSizes())
        if (size.key() == k)
            return size;
    for (int id = 0; id <= QPageSize::LastPageSize; ++id)
        if (QPageSize::key(QPageSize::PageSizeId(id)) == k)
            return QPageSize(QPageSize::PageSizeId(id));
    return {};
}

// Where printing goes now, for a report whose device is `device`: a file or a printer, and the
// paper a report that names none gets there.
struct Route {
    enum class To { Sink, ChosenFile, Printer, Documents } to = To::Printer;
    QPrinterInfo printer;
    QString file;           // a chosen file
    QPageSize paper;
};

Route route(const Settings& s, const std::string& device)
{
    Route r;
    const PrinterChoice& choice = s.choice;
    const bool chosenHere = device.empty();
    if (s.sink == Sink::Pdf) {
        r.to = Route::To::Sink;
    } else if (chosenHere && !choice.file.empty()) {
        r.to = Route::To::ChosenFile;
        r.file = QString::fromStdString(choice.file);
    } else {
        r.printer = printerInfo(device, chosenHere ? choice.printer : std::string());
        r.to = r.printer.isNull() ? Route::To::Documents : Route::To::Printer;
    }
    // The chosen paper goes with the choice: not to the tests' sink nor to a report's own device,
    // and not to another printer than the chosen one (gone since, so the default stands in).
    const bool chosenPrinterStands = r.to != Route::To::Printer || choice.printer.empty() ||
                                     r.printer.printerName().toStdString() == choice.printer;
    if (chosenHere && r.to != Route::To::Sink && chosenPrinterStands && !choice.paper.empty())
        r.paper = paperByKey(choice.paper, r.printer);
    if (!r.paper.isValid() && r.to == Route::To::Printer)
        r.paper = r.printer.defaultPageSize();
    if (!r.paper.isValid())
        r.paper = QPageSize(QPageSize::Letter);
    return r;
}

// Where this job goes: a file (written under a name of its own until the job ends) or a
// printer. Decided and counted under the settings' lock.
struct Destination {
    QString file;           // the finished job's name
    QString partFile;       // the name it is written under until then (a printer's: a private file)
    QPrinterInfo printer;
    QPageSize paper;        // for a report that names none
    bool toDocuments = false;
};

Destination destination(const PrintJob& job)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Route r = route(s, job.device);
    Destination d;
    d.paper = r.paper;
    switch (r.to) {
    case Route::To::Sink: d.file = numberedPath(s.pdfPath, ++s.pdfJobs); break;
    case Route::To::ChosenFile: d.file = r.file; break;
    case Route::To::Documents:
        d.file = documentsPdf(s, job.title);
        d.toDocuments = true;
        break;
    case Route::To::Printer: d.printer = r.printer; break;
    }
    if (!d.file.isEmpty()) {
        const QFileInfo info(d.file);
        d.partFile = info.dir().filePath("." + info.fileName() + "." + QString::number(++s.fileJobs) + ".part");
    } else {
        QTemporaryFile spool(QDir::temp().filePath("zavo-job-XXXXXX.pdf")); // owner-only
        spool.setAutoRemove(false);
        if (spool.open())
            d.partFile = spool.fileName();
    }
    return d;
}

// Hands a finished job's PDF to the CUPS printer; blank, or what went wrong.
std::string submit(const Destination& d, const PrintJob& job, const QPageSize& paper)
{
    cups_option_t* options = nullptr;
    int count = cupsAddOption("media", paper.key().toUtf8().constData(), 0, &options);
    if (job.copies > 1) {
        count = cupsAddOption("copies", std::to_string(job.copies).c_str(), count, &options);
        // Collated, as a report's copies are wanted; it also makes CUPS itself make the copies
        // for a printer that ignores a copy count (cups-pdf does).
        count = cupsAddOption("Collate", "True", count, &options);
    }
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, d.printer.printerName().toUtf8().constData(),
                                  d.partFile.toUtf8().constData(), job.title.c_str(), count, options);
    cupsFreeOptions(count, options);
    return id > 0 ? std::string() : std::string(cupsLastErrorString());
}

void finished(const Destination& d)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.jobs;
    s.lastOutput = d.file.toStdString();
    s.filesBeingWritten.erase(d.file);
}

void dropped(const Destination& d)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.filesBeingWritten.erase(d.file);
}

QPageSize paperOf(const PrintJob& job, const Destination& d)
{
    const QPageSize paper = windowsPaper(job.paper);
    return paper.isValid() ? paper : d.paper;
}

// Every job is first a PDF: a printer's goes to CUPS when it ends (submit), and not at all when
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
    const QRectF target(0, 0, page.mils().width() * printer.logicalDpiX() / 1000.0,
                        page.mils().height() * printer.logicalDpiY() / 1000.0);
    pageimage::replay(painter, page, target);
}

// The user hears of it from the printing (procedure) thread; a front-end thread cannot wait
// for a message box, so there it goes to the error output.
void tell(const std::string& text)
{
    if (thread() != 0)
        message(text, "Print", Stock::Exclamation);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

QPageSize windowsPaper(int code)
{
    switch (code) {
    case 5: return QPageSize(QPageSize::Legal);
    case 9: return QPageSize(QPageSize::A4);
    case 20: return QPageSize(QPageSize::Envelope10);
    default: return QPageSize();
    }
}

// The reports' papers by their exact measures (QPageSize keeps #10 envelopes in rounded
// millimetres).
static QSize windowsPaperMils(int code)
{
    switch (code) {
    case 5: return {8500, 14000};
    case 9: return {8268, 11693};
    case 20: return {4125, 9500};
    default: return {};
    }
}

QSize pageSize(int paper, Orientation orientation, const std::string& device)
{
    QSize mils = windowsPaperMils(paper);
    if (mils.isEmpty()) {
        Settings& s = settings();
        std::lock_guard<std::mutex> lock(s.mutex);
        mils = toMils(route(s, device).paper);
    }
    if ((orientation == Orientation::Landscape) != (mils.width() > mils.height()))
        mils.transpose();
    return mils;
}

namespace {

std::string notStarted(const Destination& d)
{
    return "The report could not be printed: " +
           (d.file.isEmpty() ? "the printer " + d.printer.printerName().toStdString() + " did not start."
                             : "cannot write " + d.file.toStdString() + ".");
}

// The pages of a job printed on a thread of its own, so that replaying them onto the printer
// (the PDF engine's text and compression) is not done by the report's thread while it runs.
// The thread owns the printer and its painter; the two threads share only what the mutex
// guards. Messages are kept for the report's thread, which alone may show them.
class PrintingThread {
public:
    PrintingThread(const PrintJob& job, const Destination& destination, int passes, PrintStream::SentPages sent)
        : job_(job), destination_(destination), passes_(passes), sent_(sent), thread_([this] { run(); })
    {
    }
    ~PrintingThread() { stop(); }
    PrintingThread(const PrintingThread&) = delete;
    PrintingThread& operator=(const PrintingThread&) = delete;

    void add(const std::string& pageFile)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(pageFile);
        }
        wake_.notify_one();
    }

    // Lets the thread send what is queued and the further copies, then joins it. A thread that
    // sends nothing for `stall` is stopped: the job is then incomplete (false).
    bool finish(std::chrono::seconds stall)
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
        lock.unlock();
        join();
        return complete;
    }

    // Ends the thread at the next page, sending nothing more.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        join();
    }

    // After the thread ended:
    int printed() const { return static_cast<int>(printed_.size()); }
    bool started() const { return started_; }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // The next page to send; blank when the thread is to end.
    std::string next()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || closing_ || !queue_.empty(); });
        if (stopping_ || queue_.empty())
            return {};
        std::string file = std::move(queue_.front());
        queue_.pop_front();
        return file;
    }

    bool stopping()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    void madeProgress()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++progress_;
        }
        progressed_.notify_one();
    }

    void run()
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

    void sendAll()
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
            if (!started_ && !begin(painter, printer))
                return;
            send(painter, printer, page);
            printed_.push_back(file);
            if (sent_ == PrintStream::SentPages::Delete && passes_ == 1)
                QFile::remove(QString::fromStdString(clip(file)));
        }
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

    // The job starts with its first readable page, so a job of none prints nothing.
    bool begin(QPainter& painter, QPrinter& printer)
    {
        started_ = painter.begin(&printer);
        if (!started_)
            messages_.push_back(notStarted(destination_));
        return started_;
    }

    void send(QPainter& painter, QPrinter& printer, const Page& page)
    {
        if (sentPages_++ > 0)
            printer.newPage();
        printPage(painter, printer, page);
        madeProgress();
    }

    const PrintJob job_;
    const Destination destination_;
    const int passes_;
    const PrintStream::SentPages sent_;

    std::mutex mutex_;
    std::condition_variable wake_;       // a page queued, the job closing or stopped
    std::condition_variable progressed_; // a page sent, or the thread done
    std::deque<std::string> queue_;
    bool closing_ = false;
    bool stopping_ = false;
    bool done_ = false;
    long progress_ = 0;

    // The thread's own until it ends.
    bool started_ = false;
    int sentPages_ = 0;
    std::vector<std::string> printed_; // for the further copies of a PDF, which cannot copy
    std::vector<std::string> messages_;

    std::thread thread_; // last: starts once everything it uses is there
};

// How long the end of a job waits for a printing thread that sends nothing at all.
constexpr std::chrono::seconds printingStall{60};

} // namespace

struct PrintStream::Private {
    PrintJob job;
    Destination destination;
    std::unique_ptr<PrintingThread> printing;
    PrintStream::SentPages sent = PrintStream::SentPages::Keep;
    bool failed = false;
    bool ended = false;

    // Where the job goes is decided with its first page, so a report without pages prints no job.
    bool begin()
    {
        if (printing || failed)
            return !failed;
        destination = rt::printing::destination(job);
        if (destination.partFile.isEmpty()) {
            failed = true;
            dropped(destination);
            tell(notStarted(destination));
            return false;
        }
        // CUPS makes a printer's copies; a PDF file gets its pages that many times.
        const int passes = destination.file.isEmpty() ? 1 : std::max(1, job.copies);
        try {
            printing = std::make_unique<PrintingThread>(job, destination, passes, sent);
        } catch (const std::system_error& e) {
            failed = true;
            discard();
            tell(std::string("The report could not be printed: ") + e.what() + ".");
        }
        return !failed;
    }

    // The finished file takes its name only now (a chosen file is written anew by each job); a
    // printer's job goes to CUPS. Blank, or what went wrong.
    std::string publish()
    {
        const QString& file = destination.file;
        if (file.isEmpty()) {
            const std::string failure = submit(destination, job, paperOf(job, destination));
            QFile::remove(destination.partFile);
            return failure.empty() ? failure
                                   : "the printer " + destination.printer.printerName().toStdString() +
                                         " did not take it (" + failure + ")";
        }
        QFile::remove(file);
        return QFile::rename(destination.partFile, file) ? std::string() : "cannot write " + file.toStdString();
    }

    // Ends a job that did not finish: nothing of it is kept, nothing reaches a printer.
    void drop()
    {
        ended = true;
        if (!printing)
            return;
        printing->stop();
        discard();
    }

    void discard()
    {
        QFile::remove(destination.partFile);
        dropped(destination);
    }
};

PrintStream::PrintStream(PrintJob job, SentPages sent) : d(std::make_unique<Private>())
{
    d->job = std::move(job);
    d->job.pages.clear();
    d->sent = sent;
}

PrintStream::~PrintStream()
{
    if (!d->ended)
        d->drop();
}

void PrintStream::add(const std::string& pageFile)
{
    if (!d->ended && d->begin())
        d->printing->add(pageFile);
}

int PrintStream::end()
{
    if (d->ended || !d->printing) {
        d->ended = true;
        return 0;
    }
    d->ended = true;
    PrintingThread& printing = *d->printing;
    const bool complete = printing.finish(printingStall);
    for (const std::string& text : printing.messages())
        tell(text);
    if (!complete) {
        d->discard();
        tell("The report could not be printed: its pages did not reach the printer.");
        return 0;
    }
    if (!printing.started()) {
        d->discard(); // no readable page: no job
        return 0;
    }
    if (const std::string failure = d->publish(); !failure.empty()) {
        dropped(d->destination);
        tell("The report could not be printed: " + failure + ".");
        return 0;
    }
    finished(d->destination);
    if (d->destination.toDocuments)
        tell("No printer is set up. The report was saved as " + d->destination.file.toStdString());
    return printing.printed();
}

void PrintStream::cancel()
{
    if (d->ended)
        return;
    const bool begun = d->printing != nullptr;
    d->drop();
    if (begun && d->destination.toDocuments)
        tell("The report was cancelled. No PDF was saved.");
}

int print(const PrintJob& job)
{
    PrintStream stream(job);
    for (const std::string& file : job.pages)
        stream.add(file);
    return stream.end();
}

void usePdfSink(const std::string& pdfPath)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = Sink::Pdf;
    s.pdfPath = QString::fromStdString(pdfPath);
    s.pdfJobs = 0;
}

void useSystemPrinter()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = Sink::SystemPrinter;
}

void choose(const PrinterChoice& choice)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.choice = choice;
}

PrinterChoice choice()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.choice;
}

std::string lastOutput()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lastOutput;
}

int jobsPrinted()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.jobs;
}

} // namespace rt::printing
