#pragma once
// Procedures under the Qt front end in a test, with a QApplication made by the test's main():
//
//     rt::qt::TestSession qt;
//     qt.start(MYPROCEDURE);                       // runs until it waits for an event
//     auto* list = qt.control<rt::qt::ListControl>("MY$WINDOW", "?LIST");
//     QTest::keyClick(list, Qt::Key_Down);
//     qt.settle();                                 // the procedure handled it, widgets show it
//
// The runtime's clock is the real one; the front end ticks the windows' timers as the program's does.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/Runtime.h"

namespace rt::qt {

class QtFrontEnd;

class TestSession {
public:
    TestSession();  // installs the Qt front end
    ~TestSession(); // ends every logical thread, removes the windows

    // Starts `procedure` on a new logical thread and settles; throws std::runtime_error saying
    // what was seen when it does not settle (the test fails with that text).
    int start(Procedure procedure);
    // Processes Qt events until every logical thread waits with nothing to do and the widgets
    // show the model; false after `timeoutMs`, with what was seen in seen().
    [[nodiscard]] bool settle(int timeoutMs = 5000);
    // Processes Qt events until `condition` (read under the baton) holds; false after `timeoutMs`.
    [[nodiscard]] bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    // What the last settle that timed out saw: the logical threads, the front end, the windows.
    const std::string& seen() const { return seen_; }

    // The top-level widget of the newest open window built from `structure`.
    QWidget* window(std::string_view structure) const;
    // A control's widget by the window's structure and the control's use name.
    template <typename T = QWidget>
    T* control(std::string_view structure, std::string_view use) const
    {
        QWidget* w = window(structure);
        return w ? w->findChild<T*>(QString::fromUtf8(use.data(), static_cast<int>(use.size()))) : nullptr;
    }
    QtFrontEnd& frontEnd() const { return *frontEnd_; }

private:
    std::unique_ptr<QtFrontEnd> frontEnd_;
    std::string seen_;
};

} // namespace rt::qt
