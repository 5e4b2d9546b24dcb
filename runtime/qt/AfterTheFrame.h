#pragma once
// Windows opened while the frame waits for its first expose (the splash, opened at once by the
// frame's procedure) are made once the frame is on the screen: on a display the window manager
// maps one window at a time, and the frame, which the user waits for, goes first.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <set>

class QWindow;

namespace rt::qt {

class AfterTheFrame : public QObject {
public:
    // `release` is given the windows held back, to be synced now.
    explicit AfterTheFrame(std::function<void(const std::set<int>&)> release);

    // The frame's window is made and shown: windows that open after it wait for its first
    // expose, or for a short while at most (a frame that starts hidden is never exposed).
    void frameShown(QWindow* frame);
    // True when the window `handle` is to be made later; it is then held until the frame shows.
    bool holdsBack(int handle);
    bool holding() const { return !held_.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseAll();

    std::function<void(const std::set<int>&)> release_;
    QPointer<QWindow> frame_;
    QTimer giveUp_;
    bool waiting_ = false;
    std::set<int> held_;
};

} // namespace rt::qt
