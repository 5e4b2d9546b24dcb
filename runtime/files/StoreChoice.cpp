#include <atomic>

#include "files/FileDriver.h"
#include "files/SqliteFile.h"

namespace rt::files {

namespace {
std::atomic<Store*> gStore{nullptr};
std::atomic<std::uint64_t> gDirectoryGeneration{1};
} // namespace

Store& currentStore()
{
    Store* store = gStore.load();
    return store ? *store : sqliteStore();
}

void useStore(Store& store) { gStore = &store; }

std::uint64_t directoryGeneration() { return gDirectoryGeneration.load(); }
void bumpDirectoryGeneration() { ++gDirectoryGeneration; }

} // namespace rt::files
