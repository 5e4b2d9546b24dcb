#include "PrintRouting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <mutex>
#include <set>

#include "DocumentsFolder.h"
#include "Printing.h"
#include "core/Runtime.h"

namespace rt::printing {

namespace {

enum class Sink { SystemPrinter, Pdf };

// Where printing goes, for the whole process, owned by the runtime. The Qt thread sets the
// choice while report threads print, so the settings are guarded.
struct Settings final : RuntimePart {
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

Settings& settings() { return runtime().part<Settings>(); }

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

} // namespace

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
        d.file = documentsPdf(s.filesBeingWritten, job.title);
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

QString documentsName(const PrintJob& job)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return documentsPdf(s.filesBeingWritten, job.title);
}

void released(const QString& file)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.filesBeingWritten.erase(file);
}

QPageSize paperOf(const PrintJob& job, const Destination& d)
{
    const QPageSize paper = windowsPaper(job.paper);
    return paper.isValid() ? paper : d.paper;
}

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
