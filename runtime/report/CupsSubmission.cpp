#include "CupsSubmission.h"

#include <cups/cups.h>

#include "core/LateLibrary.h"

namespace rt::printing {

namespace {
// libcups, with what it pulls in (TLS, Kerberos, Avahi), is opened at the first print to a
// queue rather than at every start of the program.
struct Cups {
    decltype(&::httpAssembleURI) assembleUri;
    decltype(&::ippNewRequest) newRequest;
    decltype(&::ippAddString) addString;
    decltype(&::ippDelete) deleteRequest;
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsPrintFile2) printFile;
};

// The library's functions, or nullptr with the loader's reason.
const Cups* cups(std::string& problem)
{
    static LateLibrary library({"libcups.so.2", "libcups.so"});
    if (!library.load(problem))
        return nullptr;
    static const Cups functions{
        library.function<decltype(::httpAssembleURI)>("httpAssembleURI"),
        library.function<decltype(::ippNewRequest)>("ippNewRequest"),
        library.function<decltype(::ippAddString)>("ippAddString"),
        library.function<decltype(::ippDelete)>("ippDelete"),
        library.function<decltype(::cupsDoRequest)>("cupsDoRequest"),
        library.function<decltype(::cupsLastError)>("cupsLastError"),
        library.function<decltype(::cupsLastErrorString)>("cupsLastErrorString"),
        library.function<decltype(::cupsAddOption)>("cupsAddOption"),
        library.function<decltype(::cupsFreeOptions)>("cupsFreeOptions"),
        library.function<decltype(::cupsPrintFile2)>("cupsPrintFile2"),
    };
    return &functions;
}

// What the server says about the queue itself ("The printer or class does not exist."); blank
// when it knows the queue. A job the queue did not take leaves libcups with the system's last
// error, which may be any stale one; the server's own answer tells the user what happened.
std::string askAboutQueue(const Cups& cups, const QString& printer)
{
    char uri[HTTP_MAX_URI];
    const QByteArray resource = "/printers/" + printer.toUtf8();
    cups.assembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, resource.constData());
    ipp_t* request = cups.newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
    cups.deleteRequest(cups.doRequest(CUPS_HTTP_DEFAULT, request, "/"));
    return cups.lastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? std::string(cups.lastErrorString()) : std::string();
}
} // namespace

std::string submitToCups(const QString& printer, const QString& pdf, const PrintJob& job, const QPageSize& paper)
{
    std::string problem;
    const Cups* loaded = cups(problem);
    if (!loaded)
        return "the print system's library cannot be loaded: " + problem;
    const Cups& cups = *loaded;
    cups_option_t* options = nullptr;
    int count = cups.addOption("media", paper.key().toUtf8().constData(), 0, &options);
    if (job.copies > 1) {
        count = cups.addOption("copies", std::to_string(job.copies).c_str(), count, &options);
        // Collated, as a report's copies are wanted; it also makes CUPS itself make the copies
        // for a printer that ignores a copy count (cups-pdf does).
        count = cups.addOption("Collate", "True", count, &options);
    }
    const int id = cups.printFile(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), pdf.toUtf8().constData(),
                                job.title.c_str(), count, options);
    cups.freeOptions(count, options);
    if (id > 0)
        return {};
    const std::string submitted = cups.lastErrorString();
    std::string said = askAboutQueue(cups, printer);
    if (said.empty())
        said = submitted;
    while (!said.empty() && (said.back() == '.' || said.back() == ' '))
        said.pop_back(); // the sentence it goes into has its own end
    return said;
}

} // namespace rt::printing
