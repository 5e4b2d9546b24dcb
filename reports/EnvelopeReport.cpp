#include "data/Files.h"
#include "data/Records.h"
#include "report/Report.h"
#include "reports/ReportRunner.h"
#include "reports/Reports.h"

namespace {

// The person the caller made current: the envelope neither reads nor checks the record.
void printEnvelope(rt::Report& report) { report.print("?DETAIL"); }

} // namespace

void PRINTENVELOPE()
{
    zavo::ReportPlan plan;
    plan.moduleKey = "ZAVODEMO$zavod001";
    plan.reportStructure = "PRINTENVELOPE$REPORT";
    plan.progressStructure = "PRINTENVELOPE$PROGRESSWINDOW";
    plan.bindings = &zavo::personBindings;
    plan.files = {{&zavo::usePeopleFile, &zavo::releasePeopleFile}};
    plan.preview = zavo::PreviewChoice::AskUser;
    plan.source = zavo::RecordSource::RecordBuffer;
    plan.printRecord = &printEnvelope;
    plan.copies = 2; // the paper comes from the report's text, "Envelope10"
    plan.zoom = 100;
    zavo::runReport(plan);
}
