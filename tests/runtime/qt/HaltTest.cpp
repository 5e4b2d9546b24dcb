// A halt ends the real program: its message is answered, runApplication returns 0 although the
// frame is still open (and refuses to be closed by anyone but its procedure).
//
// Its own program, since runApplication makes the process's one QApplication. Prints the
// plain closing line ("1 passed, 0 failed") that the test runners read.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "core/Runtime.h"
#include "core/Window.h"
#include "qt/Application.h"

namespace {

bool haltShown = false;

// The user: presses OK on the halt's message box as soon as it shows.
void answerMessages()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            haltShown = haltShown || box->text() == "The end.";
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
        }
}

void startTheUser()
{
    auto* user = new QTimer(qApp);
    QObject::connect(user, &QTimer::timeout, &answerMessages);
    user->start(20);
    // Whatever happens, the test ends: a program that does not end after its halt fails.
    QTimer::singleShot(15000, qApp, [] {
        std::printf("the program did not end after its halt\n0 passed, 1 failed\n");
        std::fflush(stdout);
        std::_Exit(1);
    });
}

void frameThatHalts()
{
    auto frame = rt::Window::build("QTTEST$qtfix", "FRAME$QTFRAME");
    frame->open();
    rt::halt("The end.");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qAddPreRoutine(&startTheUser);
    const int code = rt::qt::runApplication(argc, argv, &frameThatHalts);
    const bool passed = code == 0 && haltShown;
    std::printf("halt shown: %s, exit code %d\n%s\n", haltShown ? "yes" : "no", code,
                passed ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return passed ? 0 : 1;
}
