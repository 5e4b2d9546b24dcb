// The program as shipped, plus socket commands that let a test see and change its frame from
// another process:
//   "state"        answers "frame=<0|1> minimised=<0|1> active=<0|1> activations=<n> preview=<0|1>"
//   "minimise"     minimises the frame, as the user would
//   "choose USE"   chooses the frame's menu entry USE ("?REPORTNAMEITEM"), as the user would

#include <QAction>
#include <QApplication>
#include <QMainWindow>

#include "app/Entry.h"
#include "app/SingleInstance.h"
#include "core/LogicalThreads.h"
#include "qt/QtFrontEnd.h"

namespace {

QMainWindow* frameWidget()
{
    rt::qt::QtFrontEnd* frontEnd = nullptr;
    {
        rt::BatonGuard guard;
        frontEnd = dynamic_cast<rt::qt::QtFrontEnd*>(rt::frontEnd());
    }
    return frontEnd ? frontEnd->frame() : nullptr;
}

std::optional<QByteArray> testCommand(const QByteArray& command)
{
    static int activations = 0;
    QMainWindow* frame = frameWidget();
    if (command == "activate")
        ++activations;
    if (command == "minimise" && frame)
        frame->showMinimized();
    if (command.startsWith("choose ") && frame)
        if (QAction* entry = frame->findChild<QAction*>(QString::fromUtf8(command.mid(7))))
            entry->trigger();
    if (command != "state")
        return std::nullopt;
    bool preview = false;
    for (QWidget* w : QApplication::allWidgets())
        preview = preview || w->objectName() == "PRINTPREVIEW$PREVIEWWINDOW";
    return QStringLiteral("frame=%1 minimised=%2 active=%3 activations=%4 preview=%5\n")
        .arg(frame ? 1 : 0)
        .arg(frame && frame->isMinimized() ? 1 : 0)
        .arg(frame && frame->isActiveWindow() ? 1 : 0)
        .arg(activations)
        .arg(preview ? 1 : 0)
        .toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    zavo::SingleInstance::setExtraCommands(&testCommand);
    return zavo::programEntry(argc, argv);
}
