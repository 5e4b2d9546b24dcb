#include "CupsSubmission.h"

#include <cups/cups.h>

namespace rt::printing {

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
    return id > 0 ? std::string() : std::string(cupsLastErrorString());
}

} // namespace rt::printing
