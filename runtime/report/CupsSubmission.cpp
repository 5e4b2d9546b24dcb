#include "CupsSubmission.h"

#include <cups/cups.h>

namespace rt::printing {

namespace {
// What the server says about the queue itself ("The printer or class does not exist."); blank
// when it knows the queue. A job the queue did not take leaves libcups with the system's last
// error, which may be any stale one; the server's own answer tells the user what happened.
std::string askAboutQueue(const QString& printer)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? std::string(cupsLastErrorString()) : std::string();
}
} // namespace

std::string submitToCups(const QString& printer, const QString& pdf, const PrintJob& job, const QPageSize& paper)
{
    cups_option_t* options = nullptr;
    int count = cupsAddOption("media", paper.key().toUtf8().constData(), 0, &options);
    if (job.copies > 1) {
        count = cupsAddOption("copies", std::to_string(job.copies).c_str(), count, &options);
        // Collated, as a report's copies are wanted; it also makes CUPS itself make the copies
        // for a printer that ignores a copy count (cups-pdf does).
        count = cupsAddOption("Collate", "True", count, &options);
    }
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), pdf.toUtf8().constData(),
                                  job.title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (id > 0)
        return {};
    const std::string submitted = cupsLastErrorString();
    std::string said = askAboutQueue(printer);
    if (said.empty())
        said = submitted;
    while (!said.empty() && (said.back() == '.' || said.back() == ' '))
        said.pop_back(); // the sentence it goes into has its own end
    return said;
}

} // namespace rt::printing
