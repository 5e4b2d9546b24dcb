#pragma once
// The program ended by the session (SIGTERM: a logout, `kill`; SIGHUP: its terminal went away;
// SIGINT: Ctrl+C) ends as File > Exit ends it: its procedures unwind, and what they keep on
// disk (an open preview's page images) goes with them. The signal handler only writes the
// signal's number into a pipe (all a handler may safely do); the Qt thread reads it and ends
// the program. A second such signal ends the process at once.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace rt::qt {

class EndOnSignals : public QObject {
public:
    // `end` runs on the Qt thread when the first of the signals arrives.
    explicit EndOnSignals(std::function<void()> end);
    ~EndOnSignals() override;

    // The signal that ended the program; 0 when none did.
    int received() const { return received_; }

private:
    void take();

    std::function<void()> end_;
    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};

} // namespace rt::qt
