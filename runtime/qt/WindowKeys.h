#pragma once
// The keys the desktop gives to windows rather than to the focused field: Alt with a mnemonic
// letter acts on the active window's control of that mnemonic, else opens the frame's menu of
// it, and never types the letter; F10 opens the menu bar; Ctrl+F4 closes the active document
// window as its close box does.

#include <QObject>

class QKeyEvent;
class QWidget;

namespace rt::qt {

class QtFrontEnd;

class WindowKeys : public QObject {
    Q_OBJECT
public:
    // Watches every key of the application while it lives.
    explicit WindowKeys(QtFrontEnd& frontEnd);
    ~WindowKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void act(QWidget* receiver, const QKeyEvent& key);
    void openFrameMenu(int key);

    QtFrontEnd& frontEnd_;
};

} // namespace rt::qt
