#pragma once
// The moment a start is over: the platform's first expose of the frame (the top-level widget
// named "MAIN$..."). The child writes it to its standard output and ends at once.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace startup {

inline double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

class FirstExpose : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            auto* widget = window ? QWidget::find(window->winId()) : nullptr;
            if (window && window->isExposed() && widget && widget->objectName().startsWith("MAIN$")) {
                std::printf("%.9f\n", now());
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return false;
    }
};

// Installed on the application as soon as it exists.
inline void watchForTheFrame() { QCoreApplication::instance()->installEventFilter(new FirstExpose); }

} // namespace startup
