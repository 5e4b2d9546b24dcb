/*
 * Ends the program from the thread that calls halt(): the registered hooks run in the order they
 * were added, the front end is told, and Terminated unwinds the caller's stack.
 */
#include "Halt.h"

#include <vector>

#include "Events.h"
#include "FrontEnd.h"
#include "LogicalThreads.h"
#include "MessageBoxes.h"
#include "Runtime.h"

namespace rt {

namespace {
std::vector<std::function<void()>>& shutdownHooks() { return runtime().shutdownHooks(); }
} // namespace

void halt(std::string_view text)
{
    message(text, "ZAVO Printing Support Tools Demo", Stock::Exclamation, Button::Ok, Button::Ok);
    runShutdownHooks();
    if (FrontEnd* fe = frontEnd())
        fe->endProgram(0);
    throw Terminated{};
}

void addShutdownHook(std::function<void()> hook) { shutdownHooks().push_back(std::move(hook)); }

void runShutdownHooks()
{
    // The hooks stay registered, so a second call runs them again.
    for (auto& hook : shutdownHooks())
        hook();
}

} // namespace rt
