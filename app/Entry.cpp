#include "app/Entry.h"

#include <QCoreApplication>

#include <cstdio>

#include "globals/Globals.h"
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/DataStore.h"
#include "app/Main.h"
#include "app/SingleInstance.h"
#include "qt/Application.h"
#include "report/PageImage.h"

namespace zavo {

namespace {
// Lives for the whole run: the first copy's socket is served until the program ends.
SingleInstance& instance()
{
    static SingleInstance* single = new SingleInstance;
    return *single;
}

// Run by the Qt application's constructor, on the Qt thread, before MAIN starts.
void serveLaterCopies() { instance().serve(); }

int runFirstInstance(int argc, char** argv)
{
    initialiseModules();
    rt::pageimage::installPageMeasure();
    rt::pageimage::removeFoldersOfEndedRuns();
    qAddPreRoutine(&serveLaterCopies);
    // The id is the one the installed desktop entry, icon and metadata carry (set by the build).
    const rt::qt::ProgramIdentity identity{QStringLiteral(ZAVO_APP_ID), QStringLiteral(":/icons/ZEDIRO.svg")};
    return rt::qt::runApplication(argc, argv, &MAIN, identity);
}
} // namespace

void initialiseModules()
{
    GLO::REQUEST = 0;
    GLO::RESPONSE = 0;
}

int programEntry(int argc, char** argv)
{
    // The platform's and the runtime's own start-up is done by the time main() runs. A request
    // for help or the version, or a command line that cannot be read, is answered before
    // anything else happens.
    const CommandLine line = readCommandLine(argc, argv);
    if (line.request != CommandLine::Request::Run)
        return answerCommandLine(line);
    chooseDataFolder(line);
    // A store that cannot be used ends the run before anything is shown or written.
    std::string problem;
    if (!chooseDataStore(line.databaseUrl, problem)) {
        std::fprintf(stderr, "zavodemo: %s\n", problem.c_str());
        return 1;
    }
    // The instance question comes before anything is shown.
    if (instance().claim() == SingleInstance::Role::Second)
        return 0;
    return runFirstInstance(argc, argv);
}

} // namespace zavo
