/*
 * Opens a shared library at its first use through load(), which symbol() goes through as well, and
 * keeps the handle or the first reason for failure for later callers.
 */
#include "core/LateLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace rt {

LateLibrary::LateLibrary(std::vector<std::string> names) : names_(std::move(names)) {}

void LateLibrary::open()
{
    for (const std::string& name : names_) {
        if ((handle_ = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL)))
            return;
        if (problem_.empty()) // the versioned name's reason says most
            if (const char* why = ::dlerror())
                problem_ = why;
    }
    if (problem_.empty())
        problem_ = "no library named";
}

bool LateLibrary::load(std::string& problem)
{
    // Callers that arrive during the attempt wait for it to end. A failure is final too: later
    // calls report the same problem and do not try again.
    std::call_once(opened_, [this] { open(); });
    if (!handle_)
        problem = problem_;
    return handle_ != nullptr;
}

void* LateLibrary::symbol(const char* name)
{
    std::string problem;
    if (!load(problem)) {
        std::fprintf(stderr, "zavodemo: %s is needed but cannot be loaded: %s\n", names_.front().c_str(),
                     problem.c_str());
        std::abort();
    }
    void* address = ::dlsym(handle_, name);
    if (!address) {
        std::fprintf(stderr, "zavodemo: %s has no %s\n", names_.front().c_str(), name);
        std::abort();
    }
    return address;
}

} // namespace rt
