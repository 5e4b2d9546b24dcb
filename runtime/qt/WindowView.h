#pragma once
// The widgets of one open window: a frame (QMainWindow with an MDI area, menus and a status
// bar), a document window (a subwindow of the frame's MDI area) or an owned window (a
// top-level window of the frame). Built and brought up to date under the baton.
//
// Names, for tests that look for widgets: the window's top-level widget has the structure name
// as its objectName ("BROWSEBYNAME$BROWSEWINDOW"), every control widget and menu action its use
// name ("?LIST", "?GLO:PREVIEWREQ"), the scrolling body "ZavoScrollArea", the tool bar strip
// "ZavoToolBar", and the status bar zones "ZavoStatus1".. from the left.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "Resources.h"
#include "core/Model.h"

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QScrollArea;
class QWidget;

namespace rt {
class Window;
}

namespace rt::qt {

class ControlWidget;
class MenuBar;
class QtFrontEnd;
class StatusBar;

class WindowView : public QObject {
    Q_OBJECT
public:
    // Under the baton. `frame` is the frame's main window, or null when no frame is open.
    WindowView(QtFrontEnd& frontEnd, Window& window, QMainWindow* frame, QWidget* owner);
    ~WindowView() override;

    int handle() const { return handle_; }
    const std::string& structure() const { return structure_; }
    WindowType type() const { return type_; }

    // Brings every widget up to date with the model (under the baton).
    void sync(Window& window);
    // Windows that do not take input now are shown disabled.
    void setAcceptsInput(bool on);
    // The model made this window the active one.
    void bringForward();
    // A document: whether the work area shows it as its active one.
    bool inFront() const;

    QWidget* topLevel() const;          // what the user sees as the window
    QMainWindow* mainWindow() const;    // frames only
    QMdiArea* mdiArea() const;          // frames only
    QMdiSubWindow* subWindow() const;   // documents only
    QWidget* controlWidget(int field) const;
    // The view whose window holds `widget`, or null.
    static WindowView* of(const QWidget* widget);
    // Alt with `key` (a letter or digit) acts on the enabled, shown control whose mnemonic it
    // is; false when no control has it.
    bool pressMnemonic(int key);

    // Called by the window's widgets.
    void onCloseBox();
    // Qt activated this window; true when the model passed the activation on to another window
    // of its thread (a browse's form), which then comes forward.
    bool onActivated();
    // A document chosen in the frame's Window menu (frames only).
    void chooseDocument(QMdiSubWindow* sub);
    void onSubWindowActivated(QMdiSubWindow* sub);
    void showHelpText(const QString& text);

private:
    struct Slot {
        int field = 0;
        ControlType type = ControlType::String;
        bool toolbar = false;
        QPointer<QWidget> widget;
        ControlWidget* control = nullptr; // the same widget; valid while `widget` is
    };

    void buildContainer(Window& window, QMainWindow* frame);
    void buildFrame(Window& window);
    void buildBody(Window& window);
    void linkPrompts();
    void focusFromPrompt(int prompt);
    void placeWindow(const Window& window, QMainWindow* frame);
    QPoint clearOfOthers(QPoint origin) const;

    void syncControls(const Window& window);
    void fitBody(const Window& window);
    void syncScrollBars(const Window& window);
    void applyScrollPosition(int bar);
    void onBodyScrolled(int bar, int value);
    void syncFocus(const Window& window);
    void focusModelsControl();

    QtFrontEnd& frontEnd_;
    int handle_ = 0;
    std::string structure_;
    WindowType type_ = WindowType::Window;
    DialogUnits units_;
    QFont font_;

    QPointer<QWidget> top_;           // the QMainWindow, QMdiSubWindow or owned window
    QPointer<QMdiArea> mdi_;
    QWidget* body_ = nullptr;          // tool bar strip above the content
    QWidget* toolbar_ = nullptr;
    QScrollArea* scroll_ = nullptr;    // null when the body does not scroll
    QWidget* content_ = nullptr;       // the controls of the body lie here
    std::vector<Slot> slots_;
    MenuBar* menuBar_ = nullptr;          // frames only; owned by the main window
    std::unique_ptr<StatusBar> statusBar_; // frames only
    int modelScroll_[2] = {0, 0};
    int lastFocus_ = -1;
    bool acceptsInput_ = true;
    bool applyingScroll_ = false; // the bar moves to the model's position, not the user's
};

} // namespace rt::qt
