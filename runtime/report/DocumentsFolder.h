#pragma once
// Names of the PDFs a job is written into when it goes to a file: the sink's numbered jobs and
// the user's documents folder, where a report is kept when no printer takes it.

#include <QString>
#include <set>
#include <string>

namespace rt::printing {

// Job n of the sink: "out.pdf", then "out-2.pdf", "out-3.pdf", ...
QString numberedPath(const QString& path, int job);

// A PDF in the user's documents folder named after the report ("Labels.pdf", "Labels-2.pdf",
// ...), never over an earlier one nor over one in `taken` (a report still running writes it);
// the name returned is added to `taken`.
QString documentsPdf(std::set<QString>& taken, const std::string& title);

} // namespace rt::printing
