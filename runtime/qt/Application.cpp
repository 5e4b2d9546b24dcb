#include "Application.h"

#include <QApplication>
#include <QIcon>

#include "EndOnSignals.h"
#include "FontWarmUp.h"
#include "QtFrontEnd.h"
#include "Resources.h"

namespace rt::qt {

void takeIdentity(const ProgramIdentity& identity)
{
    if (!identity.desktopId.isEmpty()) {
        QGuiApplication::setDesktopFileName(identity.desktopId);
        QCoreApplication::setApplicationName(identity.desktopId);
    }
    if (!identity.iconPath.isEmpty())
        QApplication::setWindowIcon(iconAt(identity.iconPath));
}

int runApplication(int argc, char** argv, Procedure mainProcedure, const ProgramIdentity& identity)
{
    QApplication app(argc, argv);
    takeIdentity(identity);
    awaitFontWarmUp(); // the front end makes the first font
    app.setQuitOnLastWindowClosed(false); // the program ends when its first procedure returns
    // exit(), not quit(): quit() first asks every window to close, and ours refuse (their close
    // box belongs to their procedure), which would cancel the end after a halt.
    auto frontEnd = std::make_unique<QtFrontEnd>([] { QCoreApplication::exit(0); });
    EndOnSignals sessionEnd([] { QCoreApplication::exit(0); });
    {
        BatonGuard guard;
        rt::start(std::move(mainProcedure));
    }
    app.exec();

    const std::optional<int> halted = frontEnd->haltCode();
    {
        BatonGuard guard;
        installFrontEnd(nullptr);
    }
    // After a halt the halting thread waits for good and the files are closed already: the
    // other threads are left waiting rather than unwound a second time.
    if (!halted)
        shutdownThreads();
    frontEnd.reset();
    if (const int signal = sessionEnd.received())
        return 128 + signal; // as a shell tells a program ended by a signal
    return halted.value_or(0);
}

void raiseFrame()
{
    QtFrontEnd* fe = nullptr;
    {
        BatonGuard guard;
        fe = dynamic_cast<QtFrontEnd*>(frontEnd());
    }
    if (fe)
        fe->raiseFrame();
}

} // namespace rt::qt
