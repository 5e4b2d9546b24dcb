// The minimal raw equivalent of the program's start: a program of its own that links Qt Widgets
// alone and shows a QMainWindow ("bare"), or one with the menu bar and status bar every frame
// has ("bare-menus": Qt's menu bar draws text, so it reads the desktop's fonts).

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <cstring>

#include "FirstExpose.h"

int main(int argc, char** argv)
{
    const bool menus = argc > 1 && std::strcmp(argv[1], "bare-menus") == 0;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    startup::watchForTheFrame();
    QMainWindow frame;
    frame.setObjectName("MAIN$bare");
    frame.resize(800, 600);
    if (menus) {
        for (const char* title : {"&File", "&Edit", "&Browse", "&Reports", "&Window", "&Help"})
            frame.menuBar()->addMenu(title)->addAction("Item");
        frame.statusBar()->showMessage("Ready");
    }
    frame.show();
    return app.exec();
}
