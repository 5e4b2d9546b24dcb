#pragma once
// The runtime as the procedures use it: logical threads with one baton, message boxes and the
// halt, the cursor and the clock. Each part has a header of its own; front ends include the
// parts they use.
//
// One object owns every part that is global to the process (Runtime, reached by rt::runtime()):
// the logical threads and their baton, the windows, the message boxes, the clock and the
// installed front end; and, through RuntimePart, what a higher layer keeps for the whole run
// (the data files' store and folder, the print settings). Runtime::reset puts the state of a
// run back as a run starts, between tests. What is global besides, and why, is listed in
// Runtime.cpp.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Clock.h"
#include "Cursor.h"
#include "Halt.h"
#include "LogicalThreads.h"
#include "MessageBoxes.h"
#include "WindowRegistry.h"

namespace rt {

class FrontEnd;

// Something a higher layer keeps for the whole process (a choice made at the program's start
// or in "Print Setup ...": the data files' store and folder, the print settings), owned by the
// runtime. The core knows it only through this interface, so no include runs up the layer
// line. A part is no business of Runtime::reset: what it holds was chosen for the process (by
// a test: for the test, which puts it back).
class RuntimePart {
public:
    virtual ~RuntimePart() = default;
};

class Runtime {
public:
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    LogicalThreads& threads() { return threads_; }
    WindowRegistry& windows() { return windows_; }
    MessageBoxes& messageBoxes() { return messageBoxes_; }
    Clock& clock() { return clock_; }
    // The mouse cursor's designator (rt::setCursor) and what rt::halt runs before the end
    // (rt::addShutdownHook): the state behind those free functions.
    std::string& cursor() { return cursor_; }
    std::vector<std::function<void()>>& shutdownHooks() { return shutdownHooks_; }

    // The installed front end; nullptr when none is. Replaced only before any procedure runs
    // or under the baton.
    FrontEnd* frontEnd() const { return frontEnd_; }
    void installFrontEnd(FrontEnd* frontEnd) { frontEnd_ = frontEnd; }

    // The higher layer's part of type P, made on first use (P needs a default constructor).
    template <typename P>
    P& part()
    {
        static P& made = static_cast<P&>(adopt(std::make_unique<P>()));
        return made;
    }

    // Back to how a run starts, between the runs of a test and between tests: the front end
    // uninstalled, every logical thread ended and joined, the windows, message boxes and cursor
    // forgotten, the clock the real one.
    void reset();

private:
    Runtime() = default;
    friend Runtime& runtime();
    RuntimePart& adopt(std::unique_ptr<RuntimePart> part);

    LogicalThreads threads_;
    WindowRegistry windows_;
    MessageBoxes messageBoxes_;
    Clock clock_;
    std::string cursor_;
    std::vector<std::function<void()>> shutdownHooks_;
    FrontEnd* frontEnd_ = nullptr;
    std::mutex partsMutex_;
    std::vector<std::unique_ptr<RuntimePart>> parts_;
};

// The runtime: the one way to its parts.
Runtime& runtime();

// Ends every logical thread (the waiting ones unwind with rt::Terminated), joins them and
// forgets their windows, message boxes and cursor, so that the next run starts afresh.
void shutdownThreads();

} // namespace rt
