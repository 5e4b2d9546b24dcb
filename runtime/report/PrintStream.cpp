#include "Printing.h"

#include <QFile>
#include <cstdio>
#include <system_error>

#include "CupsSubmission.h"
#include "PrintJob.h"
#include "PrintRouting.h"
#include "PrintingThread.h"
#include "core/Events.h"
#include "core/LogicalThreads.h"
#include "core/MessageBoxes.h"
#include "core/Runtime.h"

namespace rt::printing {

namespace {

// The user hears of it from the printing (procedure) thread; a front-end thread cannot wait
// for a message box, so there it goes to the error output.
void tell(const std::string& text)
{
    if (thread() != 0)
        message(text, "Print", Stock::Exclamation);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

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
            const std::string failure = submitToCups(destination.printer.printerName(), destination.partFile, job,
                                                     paperOf(job, destination));
            if (failure.empty())
                QFile::remove(destination.partFile); // else the user may keep it (keepOrDrop)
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

    // The finished job that a printer did not take: offered to be kept in the documents folder
    // (named after the report, as when there is no printer), else dropped. A front-end thread
    // cannot ask, so there it is kept.
    void keepOrDrop(const std::string& failure)
    {
        const std::string told = "The report could not be printed: " + failure + ".";
        const bool keep = thread() == 0 ||
                          message(told + "\n\nKeep it as a PDF in your documents folder?", "Print", Stock::Question,
                                  Button::Yes | Button::No, Button::Yes) == Button::Yes;
        const QString kept = keep ? documentsName(job) : QString();
        const bool saved = keep && QFile::rename(destination.partFile, kept);
        released(kept);
        discard();
        if (thread() == 0)
            tell(told);
        if (saved)
            tell("The report was saved as " + kept.toStdString());
        else if (keep)
            tell("The report could not be saved as " + kept.toStdString() + ".");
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
    // The wait for the pages to be drawn and the hand-off to CUPS touch only the job: the
    // windows and the other procedures go on meanwhile.
    const bool complete = withoutBaton([&] { return printing.finish(printingStall); });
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
    if (const std::string failure = withoutBaton([&] { return d->publish(); }); !failure.empty()) {
        if (d->destination.file.isEmpty())
            d->keepOrDrop(failure);
        else {
            dropped(d->destination);
            tell("The report could not be printed: " + failure + ".");
        }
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

} // namespace rt::printing
