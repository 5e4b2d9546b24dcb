/*
 * Collects the handles of windows asked for while the frame is not yet exposed and hands them over
 * in one set, once the frame is exposed or after 250 ms, whichever comes first.
 */
#include "AfterTheFrame.h"

#include <QEvent>
#include <QWindow>

namespace rt::qt {

namespace {
// Long enough for a loaded window manager to map the frame, short enough not to be seen.
constexpr int longestWaitMs = 250;
} // namespace

AfterTheFrame::AfterTheFrame(std::function<void(const std::set<int>&)> release) : release_(std::move(release))
{
    giveUp_.setSingleShot(true);
    giveUp_.setInterval(longestWaitMs);
    connect(&giveUp_, &QTimer::timeout, this, &AfterTheFrame::releaseAll);
}

void AfterTheFrame::frameShown(QWindow* frame)
{
    if (!frame || frame->isExposed())
        return;
    frame_ = frame;
    frame->installEventFilter(this);
    waiting_ = true;
    giveUp_.start();
}

bool AfterTheFrame::holdsBack(int handle)
{
    if (!waiting_)
        return false;
    held_.insert(handle);
    return true;
}

bool AfterTheFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frame_ && event->type() == QEvent::Expose && frame_->isExposed())
        QMetaObject::invokeMethod(this, &AfterTheFrame::releaseAll, Qt::QueuedConnection); // once it is drawn
    return false;
}

void AfterTheFrame::releaseAll()
{
    // Several exposes and the timer can each bring a call here; the first one does the work.
    if (!waiting_)
        return;
    waiting_ = false;
    giveUp_.stop();
    if (frame_)
        frame_->removeEventFilter(this);
    // waiting_ is already false and held_ empty when release_ runs, so holdsBack lets the same
    // handles through.
    std::set<int> held;
    held.swap(held_);
    if (!held.empty())
        release_(held);
}

} // namespace rt::qt
