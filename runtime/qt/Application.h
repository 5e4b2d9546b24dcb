#pragma once
// The program's real windows: the Qt front end of the runtime.
//
//     int main(int argc, char** argv) { return rt::qt::runApplication(argc, argv, MAIN); }
//
// Finding the widgets of a window (for Qt offscreen tests, QT_QPA_PLATFORM=offscreen):
//   - a window's top-level widget (QMainWindow for a frame, QMdiSubWindow for a document,
//     a Qt::Window QWidget for an owned window) has the structure name as its objectName,
//     e.g. "BROWSEBYNAME$BROWSEWINDOW";
//   - each control's widget has its use name as objectName ("?LIST", "?NPD:NAME"): buttons are
//     QPushButton (text) or QToolButton (icon), entries QLineEdit, prompts and strings QLabel,
//     combos QComboBox, spin boxes QAbstractSpinBox, lists rt::qt::ListControl
//     (runtime/qt/ListControl.h: rowAt, rowRect, scrollBar), and boxes, images and regions plain
//     QWidgets;
//   - menu entries are QActions named by their use names ("?BROWSENAMEITEM");
//   - the scrolling body of a window with scroll bars is the QScrollArea "ZavoScrollArea", the
//     tool bar strip "ZavoToolBar", the status bar zones QLabels "ZavoStatus1", "ZavoStatus2", ..;
//   - message boxes are QMessageBoxes named "ZavoMessage"; the help window "ZavoHelp".
// rt::qt::TestSession (runtime/qttesting/TestSession.h) runs procedures under the Qt front end in a
// test and waits for them and for the widgets to settle.

#include <QString>

#include "core/Runtime.h"

namespace rt::qt {

// How the desktop knows the program. The id names its desktop entry and its icon in the icon
// theme; on X11 it is also the window class, by which a task bar matches windows to the entry.
struct ProgramIdentity {
    QString desktopId;  // reverse-DNS id, e.g. "org.example.Tool"; empty: Qt's defaults
    QString iconPath;   // icon of windows whose definition names none; empty: none
};

// Tells the Qt application (made already) how the desktop knows the program.
void takeIdentity(const ProgramIdentity& identity);

// Creates the QApplication, installs the Qt front end, starts `mainProcedure` as the first
// logical thread and runs Qt's event loop; the front end ticks the runtime's timers while a
// window has one.
// Returns 0 when `mainProcedure` returns (the other logical threads are then ended), the exit
// code of a halt, or 128 + the signal's number when SIGTERM, SIGINT or SIGHUP ended it (its
// procedures unwound as when the program ends).
int runApplication(int argc, char** argv, Procedure mainProcedure, const ProgramIdentity& identity = {});

// Restores the frame window if it is minimised and makes it the active window. Qt thread only
// (the single-instance code calls it when a second copy asks).
void raiseFrame();

} // namespace rt::qt
