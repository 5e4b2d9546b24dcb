#pragma once
// Where one job goes, decided from the process's print settings (Printing.h) when the job
// takes its first page: a file, written under a name of its own until the job ends, or a
// printer, through a private spool file.

#include <QPageSize>
#include <QPrinterInfo>
#include <QString>

#include "PrintJob.h"

namespace rt::printing {

struct Destination {
    QString file;           // the finished job's name
    QString partFile;       // the name it is written under until then (a printer's: a private file)
    QPrinterInfo printer;
    QPageSize paper;        // for a report that names none
    bool toDocuments = false;
};

// Decides and counts the job under the settings' lock.
Destination destination(const PrintJob& job);

// The job's file name is free again; a finished job also counts and becomes the last output.
void finished(const Destination& d);
void dropped(const Destination& d);

// A PDF name in the documents folder, named after the job's report, for a job that no printer
// took; taken until released.
QString documentsName(const PrintJob& job);
void released(const QString& file);

// The report's own paper, else the destination's.
QPageSize paperOf(const PrintJob& job, const Destination& d);

} // namespace rt::printing
