// Runs one report under the real windows on a sample people file, to look at its progress
// window and preview, or at the pages it prints:
//
//   reports_demo names|labels|envelope <people> [<pdf file>] [preview]
//
// With a PDF file the pages go there instead of the printer; with "preview" the pages go to
// the preview first (the envelope asks, as always). The sample file lives in a temporary
// folder that goes when the report ends.

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "globals/Globals.h"
#include "app/Main.h"
#include "core/Events.h"
#include "core/Window.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/DataFile.h"
#include "qt/Application.h"
#include "report/PageImage.h"
#include "report/Printing.h"
#include "reports/Reports.h"

namespace {

std::string reportName;
int people = 0;

const char* const Streets[] = {"Oak Street", "Mill Lane", "High Road", "Church Walk", "Station Road"};
const char* const Towns[] = {"Springfield", "Riverton", "Lakeside", "Hillcrest", "Fairview"};
const char* const Relations[] = {"Anna", "Ben", "Clara", "Daniel", "Emma", "Felix"};

void fillSampleFile()
{
    zavo::usePeopleFile();
    zavo::useRelationsFile();
    rt::logout(2, {&zavo::peopleFile(), &zavo::relationsFile()});
    for (int i = 0; i < people; ++i) {
        clear(NPD);
        rt::assignText(NPD.NAME, "Sample, Person " + std::to_string(i + 1));
        rt::assignText(NPD.ADDR1, std::to_string(10 + i) + " " + Streets[i % 5]);
        rt::assignText(NPD.ADDR2, Towns[i % 5]);
        rt::assignText(NPD.ADDR3, "District " + std::to_string(i % 9 + 1));
        NPD.FAMILYNBR = static_cast<std::int16_t>(i + 1);
        zavo::peopleFile().add();
        for (int r = 0; r < i % 3; ++r) {
            clear(CHI);
            CHI.FAMILYNBR = NPD.FAMILYNBR;
            rt::assignText(CHI.CHILDNAME, Relations[(i + r) % 6] + std::string(" ") + std::to_string(i + 1));
            zavo::relationsFile().add();
        }
    }
    rt::commit();
    zavo::releaseRelationsFile();
    zavo::releasePeopleFile();
}

void RUNREPORT()
{
    QTemporaryDir folder;
    rt::DataFile::setDirectory(folder.path().toStdString());
    fillSampleFile();
    if (reportName == "names") {
        REPORTBYNAME();
    } else if (reportName == "labels") {
        TWOUPLABELS();
    } else {
        // The browse hands the envelope the highlighted person in the record buffer.
        zavo::usePeopleFile();
        zavo::peopleFile().set(zavo::KEY_NAME());
        zavo::peopleFile().next();
        PRINTENVELOPE();
        zavo::releasePeopleFile();
    }
    std::printf("GLO:RESPONSE %d\n", static_cast<int>(GLO::RESPONSE));
}

rt::Window* frameWindow = nullptr;

// The program's own frame, so that the preview opens inside it as it does in the program; it
// starts the report on a thread of its own, as the Reports menu does, and closes when the
// report has returned.
void DEMO()
{
    auto frame = rt::Window::build(zavo::MainModuleKey, zavo::MainFrameStructure);
    frameWindow = frame.get();
    frame->open();
    while (frame->accept())
        if (frame->event() == rt::Event::OpenWindow)
            rt::start([] {
                RUNREPORT();
                frameWindow->post(rt::Event::CloseWindow);
            });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s names|labels|envelope <people> [<pdf file>] [preview]\n", argv[0]);
        return 2;
    }
    reportName = argv[1];
    people = std::atoi(argv[2]);
    if (argc > 3 && std::string(argv[3]) != "-")
        rt::printing::usePdfSink(argv[3]);
    GLO::PREVIEWREQ = argc > 4 && std::string(argv[4]) == "preview" ? 1 : 0;
    rt::pageimage::installPageMeasure();
    return rt::qt::runApplication(argc, argv, DEMO);
}
