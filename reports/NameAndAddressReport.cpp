#include "data/Files.h"
#include "data/Records.h"
#include "report/Report.h"
#include "reports/ReportRunner.h"
#include "reports/Reports.h"

namespace {

// The relations of the person in the people record buffer: the run of CHI:FAMILYNBR_KE
// entries that share the person's family number, one detail line each. A failed read ends
// only this person's list.
void printRelations(rt::Report& report)
{
    rt::DataFile& relations = zavo::relationsFile();
    clear(CHI);
    CHI.FAMILYNBR = NPD.FAMILYNBR;
    relations.setFromBuffer(zavo::CHI_FAMILYNBR_KE());
    for (;;) {
        relations.next();
        if (rt::errorCode() != rt::Error::NoError || CHI.FAMILYNBR != NPD.FAMILYNBR)
            return;
        report.print("?DETAIL2");
    }
}

void printPerson(rt::Report& report)
{
    report.print("?DETAIL1");
    printRelations(report);
}

} // namespace

void REPORTBYNAME()
{
    zavo::ReportPlan plan;
    plan.moduleKey = "ZAVODEMO$zavod006";
    plan.reportStructure = "REPORTBYNAME$REPORT";
    plan.progressStructure = "REPORTBYNAME$PROGRESSWINDOW";
    plan.bindings = [] {
        rt::Bindings bindings = zavo::personBindings();
        bindings.emplace_back("?CHI:CHILDNAME", rt::bindText(CHI.CHILDNAME));
        return bindings;
    };
    plan.files = {{&zavo::usePeopleFile, &zavo::releasePeopleFile},
                  {&zavo::useRelationsFile, &zavo::releaseRelationsFile}};
    plan.preview = zavo::PreviewChoice::MenuSwitch;
    plan.source = zavo::RecordSource::PeopleScan;
    plan.measure = zavo::ProgressMeasure::Bytes;
    // The order the records lie in the file, not name order.
    plan.setOrder = [] { zavo::peopleFile().set(); };
    plan.printRecord = &printPerson;
    plan.copies = 1;
    plan.zoom = 150;
    zavo::runReport(plan);
}
