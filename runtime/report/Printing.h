#pragma once
// Where printed pages go. A print job is one report's pages; the sink is chosen for the whole
// process and holds for every later job.

#include <string>

namespace rt::printing {

// Every later print job is written into a PDF. The first job goes to `pdfPath`; job n (n ≥ 2)
// goes to the same name with "-n" before the extension ("out.pdf" → "out-2.pdf"), so that a
// test can read each job back. Calling it again starts the numbering anew.
void usePdfSink(const std::string& pdfPath);

// The default: the report's device, else the chosen, else the default CUPS printer (the pages
// drawn by QPrinter into a PDF that goes to CUPS when the job ends; the copies CUPS makes). When the system has no printer at all, the job goes to a PDF in the user's
// documents folder, named after the report ("Labels.pdf", then "Labels-2.pdf", ... never over
// an earlier one), and the runtime says where (a message from the printing thread).
//
// A report without a paper of its own gets the chosen paper, else the printer's default paper
// as CUPS reports it; a PDF (the sink, the documents folder, a chosen file) gets US Letter.
void useSystemPrinter();

// What "&Print Setup ..." chose; it holds for later reports.
struct PrinterChoice {
    std::string printer; // blank: the system's default printer
    std::string paper;   // the paper's key as QPageSize names it ("A4", "Letter"); blank: the printer's default
    std::string file;    // not blank: print into this PDF file instead, each job anew
    friend bool operator==(const PrinterChoice&, const PrinterChoice&) = default;
};
void choose(const PrinterChoice& choice);
PrinterChoice choice();

// The file the last job went to, when it went to a file (blank otherwise).
std::string lastOutput();

// Jobs finished since the process started (for tests).
int jobsPrinted();

} // namespace rt::printing
