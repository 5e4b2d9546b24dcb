#include "Printing.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <cstdio>
#include <mutex>

#include "PageImage.h"
#include "PrintJob.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "core/Runtime.h"

namespace rt::printing {

namespace {

enum class Sink { SystemPrinter, Pdf };

// Where printing goes, for the whole process. The Qt thread sets the chosen printer while
// report threads print, so the settings are guarded.
struct Settings {
    std::mutex mutex;
    Sink sink = Sink::SystemPrinter;
    QString pdfPath;
    int pdfJobs = 0;        // jobs written to the sink since usePdfSink
    std::string chosenPrinter;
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
// PDF the user can find instead, named after the report and never over an earlier one.
QString documentsPdf(const std::string& title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    QString base = QString::fromStdString(title.substr(0, title.find('$')));
    if (base.isEmpty())
        base = QStringLiteral("Report");
    for (int n = 1;; ++n) {
        const QString path = numberedPath(QDir(folder).filePath(base + ".pdf"), n);
        if (!QFileInfo::exists(path))
            return path;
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

// Where this job goes: a file (the PDF sink, or the documents folder when there is no
// printer), or a printer. Decided and counted under the settings' lock.
struct Destination {
    QString file;
    QPrinterInfo printer;
    bool toDocuments = false;
};

Destination destination(const PrintJob& job)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    Destination d;
    if (s.sink == Sink::Pdf) {
        d.file = numberedPath(s.pdfPath, ++s.pdfJobs);
        return d;
    }
    d.printer = printerInfo(job.device, s.chosenPrinter);
    if (d.printer.isNull()) {
        d.file = documentsPdf(job.title);
        d.toDocuments = true;
    }
    return d;
}

void finished(const Destination& d)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.jobs;
    s.lastOutput = d.file.toStdString();
}

void setUp(QPrinter& printer, const PrintJob& job, const Destination& d)
{
    if (!d.file.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(d.file);
    } else {
        printer.setPrinterName(d.printer.printerName());
    }
    printer.setDocName(QString::fromStdString(job.title));
    printer.setFullPage(true);
    const QPageSize paper = windowsPaper(job.paper);
    if (paper.isValid())
        printer.setPageSize(paper);
    else if (!d.file.isEmpty())
        printer.setPageSize(QPageSize(QPageSize::Letter));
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
        QPageSize size;
        Settings& s = settings();
        std::unique_lock<std::mutex> lock(s.mutex);
        const bool pdf = s.sink == Sink::Pdf;
        const std::string chosen = s.chosenPrinter;
        lock.unlock();
        if (!pdf) {
            const QPrinterInfo printer = printerInfo(device, chosen);
            if (!printer.isNull())
                size = printer.defaultPageSize();
        }
        mils = size.isValid() ? toMils(size) : QSize(8500, 11000);
    }
    if ((orientation == Orientation::Landscape) != (mils.width() > mils.height()))
        mils.transpose();
    return mils;
}

struct PrintStream::Private {
    PrintJob job;
    Destination destination;
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    std::vector<std::string> printed; // for the further copies of a printer that cannot copy
    int passes = 1;
    bool failed = false;
    bool ended = false;

    // Starts the job at its first page, so a report without pages prints no job at all.
    bool begin()
    {
        if (printer || failed)
            return !failed;
        destination = rt::printing::destination(job);
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setUp(*printer, job, destination);
        passes = printer->supportsMultipleCopies() ? 1 : std::max(1, job.copies);
        if (passes > 1)
            printer->setCopyCount(1);
        if (!painter.begin(printer.get())) {
            failed = true;
            tell("The report could not be printed: " +
                 (destination.file.isEmpty()
                      ? "the printer " + destination.printer.printerName().toStdString() + " did not start."
                      : "cannot write " + destination.file.toStdString() + "."));
        }
        return !failed;
    }

    void send(const Page& page)
    {
        if (sentPages++ > 0)
            printer->newPage();
        printPage(painter, *printer, page);
    }

    void resend(const std::string& file)
    {
        Page page;
        if (pageimage::load(file, page))
            send(page);
    }

    int sentPages = 0;
};

PrintStream::PrintStream(PrintJob job) : d(std::make_unique<Private>())
{
    d->job = std::move(job);
    d->job.pages.clear();
}

PrintStream::~PrintStream()
{
    if (d->printer && !d->failed && !d->ended) {
        d->painter.end();
        d->printer->abort();
    }
}

void PrintStream::add(const std::string& pageFile)
{
    if (d->ended)
        return;
    Page page;
    std::string why;
    if (!pageimage::load(pageFile, page, &why)) {
        // The other pages still print; this one is left out, and the user is told which.
        tell("The page " + clip(pageFile) + " could not be read (" + why + "); it is not printed.");
        return;
    }
    if (!d->begin())
        return;
    d->send(page);
    d->printed.push_back(pageFile);
}

int PrintStream::end()
{
    if (d->ended || !d->printer || d->failed) {
        d->ended = true;
        return 0;
    }
    d->ended = true;
    for (int pass = 1; pass < d->passes; ++pass)
        for (const std::string& file : d->printed)
            d->resend(file);
    d->painter.end();
    finished(d->destination);
    if (d->destination.toDocuments)
        tell("No printer is set up. The report was saved as " + d->destination.file.toStdString());
    return static_cast<int>(d->printed.size());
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

void setChosenPrinter(const std::string& printerName)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.chosenPrinter = printerName;
}

std::string chosenPrinter()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.chosenPrinter;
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
