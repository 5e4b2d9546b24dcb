#pragma once
// The runner that the three reports share: a report runs behind its progress window, driven by
// the window's timer, and either prints directly or hands its pages to the preview.
//
//   STARTING --window opened, first record read [windowOpened]--> RUNNING
//   STARTING --no first record [windowOpened]-------------------> ENDED (cancelled; never opened)
//   RUNNING  --timer: a batch of at most 25 [timerTick]---------> RUNNING
//   RUNNING  --batch meets the end of the records [timerTick]---> ENDED (completed)
//   RUNNING  --Cancel, or the window closed [cancel]------------> ENDED (cancelled)
//   ENDED    --completed and previewing [finish]----------------> PREVIEWING --> CLOSED
//   ENDED    --otherwise [finish]-------------------------------> CLOSED
//
// While RUNNING the people record buffer always holds the record that the next batch prints.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Binding.h"
#include "fields/zavod006.h"

namespace rt {
class Report;
}

namespace zavo {

// Where the records a report prints come from.
enum class RecordSource {
    PeopleScan,   // the people file, read in the order the report sets, a batch per timer tick
    RecordBuffer, // the person the caller left in the people record buffer, printed once
};

// What the progress total and each record read are counted in.
enum class ProgressMeasure {
    Records, // the number of records in the people file; one per record read
    Bytes,   // the people file's size in bytes; each record read adds its own bytes
};

// How the report decides whether to preview.
enum class PreviewChoice {
    MenuSwitch, // "Preview All Reports" (GLO::PREVIEWREQ) when the report starts
    AskUser,    // the "Preview" question, whose Cancel leaves at once
};

// A data file the report uses, taken and given back by the use-count rule.
struct FileUse {
    bool (*use)(); // false: the file cannot be used just now (the user has been told)
    void (*release)();
};

// The most pages one run writes: far above any report of the files (a million people without
// relations fill about 30,000), so a run that never meets the end of its records stops with a
// message instead of filling the disk with page images. Runs planned from now on take the
// limit set last (a test sets a small one).
inline constexpr int DefaultPageLimit = 100000;
int reportPageLimit();
void setReportPageLimit(int pages);

// What one report brings to the runner.
struct ReportPlan {
    std::string moduleKey;         // "ZAVODEMO$zavod006"
    std::string reportStructure;   // "REPORTBYNAME$REPORT"
    std::string progressStructure; // "REPORTBYNAME$PROGRESSWINDOW"
    // The report's controls bound to the record buffers; called on the report's own thread,
    // whose record buffers they must show.
    std::function<rt::Bindings()> bindings;
    std::vector<FileUse> files; // taken in this order, given back in the same order
    PreviewChoice preview = PreviewChoice::MenuSwitch;
    RecordSource source = RecordSource::PeopleScan;
    ProgressMeasure measure = ProgressMeasure::Records;
    // Sets the people file's order before the first read (people scans only).
    std::function<void()> setOrder;
    // What one repetition prints: the record now in the people record buffer.
    std::function<void(rt::Report&)> printRecord;
    int copies = 1;
    std::int16_t zoom = 100; // handed to PRINTPREVIEW
    // The most pages one run writes (reportPageLimit()).
    int pageLimit = reportPageLimit();
};

// Records printed per timer tick.
constexpr int BatchSize = 25;

// Field numbers of the progress window, the same in all three modules (made from their
// definitions by the build).
namespace ProgressWindow = fields::zavod006::REPORTBYNAME_PROGRESSWINDOW;

// The person's name and address lines, bound to the calling thread's people record buffer
// (every report shows them).
rt::Bindings personBindings();

// Runs the report of `plan` from its build to its return step; answers through GLO::RESPONSE
// (except when the user cancels the preview question, which leaves the globals as they were).
void runReport(const ReportPlan& plan);

// The paper a report's text names, applied after the report is opened: a known name sets its
// paper and the text becomes "Report"; any other text leaves both alone.
void applyPaperName(rt::Report& report);

} // namespace zavo
