#pragma once
// One print job of a report: its pages, read back from their page images, sent to where
// printing goes (rt::printing), with the report's orientation, paper and copies.

#include <QPageSize>
#include <QSize>
#include <memory>
#include <string>
#include <vector>

#include "ReportDefinition.h"

namespace rt::printing {

struct PrintJob {
    std::string title;                  // the document name the printer shows
    std::string device;                 // blank: the chosen or the default printer
    Orientation orientation = Orientation::Portrait;
    int paper = 0;                      // Windows paper code; 0: the printer's default
    int copies = 1;
    std::vector<std::string> pages;     // page-image files, in printing order
};

// Prints the job; a job without pages prints nothing and counts as no job. Pages whose image
// cannot be read are left out. Returns the number of page images printed.
int print(const PrintJob& job);

// A print job that takes its pages as they are finished, so a long report printed directly
// reaches the printer while it runs instead of all at once when it closes. A thread of the
// job's own reads the pages back and draws them onto the printer, in order, so add() only
// queues the page; what that thread finds (unreadable pages, a printer that did not start) is
// told by end(), on the caller's thread. The job starts with its first readable page. Every job is a PDF until it ends: a file's is written under a
// name of its own, a printer's into a private spool file that goes to CUPS only then, so a job
// that does not end leaves nothing under the name of a finished one and prints nothing.
class PrintStream {
public:
    // What becomes of a page image once it has been sent.
    enum class SentPages {
        Keep,   // the caller's (a preview's listed pages)
        Delete, // the stream's: deleted once sent, unless a later copy still needs it, so a
                // long report printed directly holds on disk only the pages not yet sent
    };
    // `job.pages` is ignored: pages come through add().
    explicit PrintStream(PrintJob job, SentPages sent = SentPages::Keep);
    ~PrintStream();
    PrintStream(const PrintStream&) = delete;
    PrintStream& operator=(const PrintStream&) = delete;

    void add(const std::string& pageFile);
    // Finishes the job: waits until the queued pages and the further copies are drawn (a
    // printing thread that draws nothing for a minute is given up, and the job with it), then
    // hands the job on. Returns the number of page images printed (one copy's worth).
    int end();
    // The report was cancelled: the job is dropped, nothing of it reaches a printer or stays
    // on disk (the user hears of it when it would have been saved in the documents folder).
    // Destroying a stream before end() does the same, silently.
    void cancel();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The page size, in mils and in `orientation`, that a report with `paper` (a Windows paper
// code, 0 the default) gets from where printing now goes: the code's paper, else the chosen
// paper, else the printer's default paper, else US Letter (a PDF sink, a chosen file, or no
// printer on the system).
QSize pageSize(int paper, Orientation orientation, const std::string& device);

// The Windows paper codes the reports use, as page sizes; an invalid size for other codes.
QPageSize windowsPaper(int code);

} // namespace rt::printing
