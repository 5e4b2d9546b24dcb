#include "FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace rt::qt {

namespace {
// Joined at the latest when the program ends, whichever way it ends.
struct WarmUpThread {
    std::thread thread;
    ~WarmUpThread()
    {
        if (thread.joinable())
            thread.join();
    }
};

std::thread& warmUp()
{
    static WarmUpThread warmUp;
    return warmUp.thread;
}
} // namespace

void startFontWarmUp()
{
    // fontconfig makes its configuration once for the process (a second caller that comes
    // while it is being read makes its own and keeps the first one done).
    if (!warmUp().joinable())
        warmUp() = std::thread([] { FcInit(); });
}

void awaitFontWarmUp()
{
    if (warmUp().joinable())
        warmUp().join();
}

} // namespace rt::qt
