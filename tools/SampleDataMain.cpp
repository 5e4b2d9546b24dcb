// zavodemo-sample-data --people N --dir DIR [--seed S]
// Creates the program's two data files in DIR, filled with N generated people.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SampleData.h"
#include "core/Errors.h"

namespace {
int usage()
{
    std::fprintf(stderr, "usage: zavodemo-sample-data --people N --dir DIR [--seed S]\n");
    return 2;
}

bool parseCount(const char* text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end && *end == '\0' && out >= 0;
}
} // namespace

int main(int argc, char** argv)
{
    long long people = -1, seed = 1;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--people" && parseCount(argv[i + 1], people))
            continue;
        if (option == "--seed" && parseCount(argv[i + 1], seed))
            continue;
        if (option == "--dir") {
            dir = argv[i + 1];
            continue;
        }
        return usage();
    }
    if (argc % 2 == 0 || people < 0 || dir.empty())
        return usage();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    zavo::sample::Written written;
    if (!zavo::sample::writeSampleData(dir, people, static_cast<std::uint32_t>(seed), written)) {
        const std::string detail = rt::errorCode() == rt::Error::FileSystemError ? rt::fileError() : rt::error();
        std::fprintf(stderr, "zavodemo-sample-data: %s: %s (%d)\n", dir.c_str(), detail.c_str(), rt::errorCode());
        return 1;
    }
    std::printf("%lld people and %lld relations written to %s\n", static_cast<long long>(written.people),
                static_cast<long long>(written.relations), dir.c_str());
    return 0;
}
