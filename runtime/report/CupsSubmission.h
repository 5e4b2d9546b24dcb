#pragma once
// Handing a finished job's PDF to a CUPS queue.

#include <QPageSize>
#include <QString>
#include <string>

#include "PrintJob.h"

namespace rt::printing {

// Sends `pdf` to the queue `printer` with the job's title and copies on `paper`. Blank, or
// what CUPS said went wrong.
std::string submitToCups(const QString& printer, const QString& pdf, const PrintJob& job, const QPageSize& paper);

} // namespace rt::printing
