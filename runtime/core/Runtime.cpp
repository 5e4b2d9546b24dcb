#include "Runtime.h"

#include "WindowRegistry.h"

namespace rt {

// What is global to the process, and why:
// - Runtime (here): the logical threads and the baton, the windows, the message boxes, the
//   clock, the cursor, the halt's shutdown steps, the installed front end, and the higher
//   layers' parts: the data files' store and folder (files/StoreChoice.cpp), the print
//   settings (report/PrintRouting.cpp).
// - Per logical thread (thread_local, gone with the thread): its current error
//   (core/Errors.cpp), its place among the logical threads (core/LogicalThreads.cpp), its
//   connections to the stores and the current records at its transaction's start (files/).
// - Numbering that must never repeat in a process: data files, opens and stored files
//   (files/DataFile.cpp, files/SqliteFile.cpp).
// - Caches of what never changes in a run: the definitions read, font families, resources,
//   page measures, the SQLite VFS chosen by a test, the SQLite store and the PostgreSQL stores
//   by URL (kept: open files refer to them); the page-image folders of the run
//   (report/PageImage.cpp).
// It is never destroyed: logical threads may outlive main().
Runtime& runtime()
{
    static Runtime* instance = new Runtime;
    return *instance;
}

RuntimePart& Runtime::adopt(std::unique_ptr<RuntimePart> part)
{
    std::lock_guard lock(partsMutex_);
    parts_.push_back(std::move(part));
    return *parts_.back();
}

void Runtime::reset()
{
    {
        BatonGuard guard;
        frontEnd_ = nullptr;
    }
    shutdownThreads();
    clock_.useManual(false);
}

void shutdownThreads()
{
    runtime().threads().shutdown([] {
        runtime().windows().clear();
        runtime().messageBoxes().clear();
        forgetCursor();
    });
}

} // namespace rt
