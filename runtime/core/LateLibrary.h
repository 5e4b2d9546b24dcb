#pragma once
// A shared library that only some of the program's work needs (the database server's client
// library, the print system's): it is opened the first time that work asks for it, so a start
// that never needs it does not wait for it and everything it pulls in to be loaded and bound.

#include <mutex>
#include <string>
#include <vector>

namespace rt {

class LateLibrary {
public:
    // `names`: the library's file names, tried in order (its versioned name first).
    explicit LateLibrary(std::vector<std::string> names);
    LateLibrary(const LateLibrary&) = delete;
    LateLibrary& operator=(const LateLibrary&) = delete;

    // Opens the library once, from any thread; false with the loader's reason when it cannot.
    bool load(std::string& problem);
    // The address of `name` in the library; ends the program when the library or the name is
    // missing, since only code that has checked load() may call into it.
    void* symbol(const char* name);

    template <class Function>
    Function* function(const char* name)
    {
        return reinterpret_cast<Function*>(symbol(name));
    }

private:
    void open();

    std::vector<std::string> names_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    std::string problem_;
};

} // namespace rt
