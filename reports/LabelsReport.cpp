/*
 * Prints one label for each record of the people file in name order; the code only fills in a
 * plan, and runReport drives the scan and calls printLabel for the record in the buffer.
 */
#include "data/Files.h"
#include "data/Records.h"
#include "report/Report.h"
#include "reports/ReportRunner.h"
#include "reports/Reports.h"

namespace {

void printLabel(rt::Report& report) { report.print("?LABEL"); }

} // namespace

void TWOUPLABELS()
{
    zavo::ReportPlan plan;
    plan.moduleKey = "ZAVODEMO$zavod007";
    plan.reportStructure = "TWOUPLABELS$REPORT";
    plan.progressStructure = "TWOUPLABELS$PROGRESSWINDOW";
    plan.bindings = &zavo::personBindings;
    plan.files = {{&zavo::usePeopleFile, &zavo::releasePeopleFile}};
    plan.preview = zavo::PreviewChoice::MenuSwitch;
    plan.source = zavo::RecordSource::PeopleScan;
    // Each record read counts as 1 against the file's record count: 50 of 200 shows 25.0%.
    plan.measure = zavo::ProgressMeasure::Records;
    plan.setOrder = [] { zavo::peopleFile().set(zavo::KEY_NAME()); };
    plan.printRecord = &printLabel;
    plan.copies = 1;
    plan.zoom = 100;
    zavo::runReport(plan);
}
