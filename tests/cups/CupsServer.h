#pragma once
// The private CUPS server that the printing tests print through (private-cupsd.sh starts it
// as a ctest fixture and points the tests at it with CUPS_SERVERROOT): its queues, and the
// jobs they received, read back from the server's page log and the PDFs cups-pdf wrote.

#include <QString>
#include <string>
#include <vector>

namespace cupstest {

struct Queue {
    std::string name;
    QString folder; // where cups-pdf writes the queue's jobs
};

// The server's queues: the default one, on Letter paper, then one on A4.
std::vector<Queue> queues();
Queue letterQueue();
Queue a4Queue();

// A job as the queue received it.
struct Job {
    int id = 0;
    std::string printer;
    std::string title;  // job-name
    std::string media;  // as the job asked for it ("Letter", "A4", "Env10")
    int copies = 1;
    int sheets = 0;     // the pages the server counted, all copies together
    QString pdf;        // what cups-pdf wrote: every copy, as CUPS made them
};

// The highest job number the server has given so far (0: none).
int lastJobId();

// Waits until the server has no job left to process (at most a minute) and returns the jobs
// after job `afterId` that it finished, in order.
std::vector<Job> jobsAfter(int afterId);

} // namespace cupstest
