#include "app/Entry.h"

#include <QCoreApplication>

#include <thread>

#include "globals/Globals.h"
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/DataStore.h"
#include "app/Main.h"
#include "app/SingleInstance.h"
#include "qt/Application.h"
#include "qt/FontWarmUp.h"
#include "qt/StartProblem.h"
#include "report/PageImage.h"

namespace zavo {

namespace {
// Lives for the whole run: the first copy's socket is served until the program ends.
SingleInstance& instance()
{
    static SingleInstance* single = new SingleInstance;
    return *single;
}

// Run by the Qt application's constructor, on the Qt thread. The listening starts with Qt's
// event loop, while MAIN builds the frame: a later copy started meanwhile waits at its claim.
void serveLaterCopies()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { instance().serve(); }, Qt::QueuedConnection);
}

// The id is the one the installed desktop entry, icon and metadata carry (set by the build).
rt::qt::ProgramIdentity identity()
{
    return {QStringLiteral(ZAVO_APP_ID), QStringLiteral(":/icons/ZEDIRO.svg")};
}

int runFirstInstance(int argc, char** argv)
{
    initialiseModules();
    rt::pageimage::installPageMeasure();
    // Old runs' page images are removed beside the start rather than before it.
    std::jthread sweep(&rt::pageimage::removeFoldersOfEndedRuns);
    qAddPreRoutine(&serveLaterCopies);
    return rt::qt::runApplication(argc, argv, &MAIN, identity());
}

// A store that cannot be used ends the run before anything else is shown or written; the user
// is told why, on screen too when the program was started from the menu.
int refuseStart(int argc, char** argv, const std::string& problem)
{
    instance().withdraw(); // a copy started while the message is up runs on its own
    rt::qt::tellStartProblem(argc, argv, QStringLiteral("ZAVO Printing Support Tools Demo"),
                             QString::fromStdString(problem), identity());
    return 1;
}
} // namespace

void initialiseModules()
{
    GLO::REQUEST = 0;
    GLO::RESPONSE = 0;
}

int programEntry(int argc, char** argv)
{
    // The platform's and the runtime's own start-up is done by the time main() runs. A password
    // on the command line leaves the process list as soon as the line is read. A request for
    // help or the version, or a command line that cannot be read, is answered before anything
    // else happens.
    const CommandLine line = readCommandLine(argc, argv);
    hidePasswords(argc, argv);
    if (line.request != CommandLine::Request::Run)
        return answerCommandLine(line);
    rt::qt::startFontWarmUp();
    // The store is chosen and opened only once this copy is known to run: a second copy raises
    // the first even while the server cannot be reached.
    const StoreRequest store = requestedStore(line.databaseUrl);
    if (instance().claim() == SingleInstance::Role::Second)
        return 0;
    chooseDataFolder(line);
    std::string problem;
    if (!chooseDataStore(store, problem))
        return refuseStart(argc, argv, problem);
    return runFirstInstance(argc, argv);
}

} // namespace zavo
