#include "Runtime.h"

#include "WindowRegistry.h"

namespace rt {

void shutdownThreads()
{
    LogicalThreads::get().shutdown([] {
        WindowRegistry::get().clear();
        MessageBoxes::get().clear();
        forgetCursor();
    });
}

} // namespace rt
