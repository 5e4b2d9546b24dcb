// zavodemo-sample-data --people N (--dir DIR | --database URL) [--seed S]
// Creates the program's two data files in DIR (or as tables on the PostgreSQL server at URL),
// filled with N generated people.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SampleData.h"
#include "core/Errors.h"
#include "files/StoreChoice.h"

namespace {
// Returns 2 for a bad command line, so that main can pass it straight on; failures after the
// arguments are accepted give 1 instead.
int usage()
{
    std::fprintf(stderr, "usage: zavodemo-sample-data --people N (--dir DIR | --database URL) [--seed S]\n");
    return 2;
}

bool parseCount(const char* text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    // The number must run to the end of the text and not be negative: "12a" stops at the a, and
    // "-5" fails the last test.
    return end && *end == '\0' && out >= 0;
}
} // namespace

int main(int argc, char** argv)
{
    long long people = -1, seed = 1;
    std::string dir, url;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        // A count that does not parse matches none of the later options either, and so ends in
        // usage().
        if (option == "--people" && parseCount(argv[i + 1], people))
            continue;
        if (option == "--seed" && parseCount(argv[i + 1], seed))
            continue;
        if (option == "--dir") {
            dir = argv[i + 1];
            continue;
        }
        if (option == "--database") {
            url = argv[i + 1];
            continue;
        }
        return usage();
    }
    // Options come in pairs after the program name, so an even argc means one lacks its value. The
    // last test is true when both or neither of folder and database were given; exactly one is
    // required.
    if (argc % 2 == 0 || people < 0 || dir.empty() == url.empty())
        return usage();
    std::string problem;
    // Has to come before the writing, which goes to the store chosen here; url is empty when --dir
    // was given.
    if (!rt::files::chooseStore(url, problem)) {
        std::fprintf(stderr, "zavodemo-sample-data: %s\n", problem.c_str());
        return 1;
    }
    const std::string where = url.empty() ? dir : "the database server";
    std::error_code ec;
    if (!dir.empty())
        std::filesystem::create_directories(dir, ec);
    zavo::sample::Written written;
    if (!zavo::sample::writeSampleData(dir, people, static_cast<std::uint32_t>(seed), written)) {
        const std::string detail = rt::errorCode() == rt::Error::FileSystemError ? rt::fileError() : rt::error();
        std::fprintf(stderr, "zavodemo-sample-data: %s: %s (%d)\n", where.c_str(), detail.c_str(), rt::errorCode());
        return 1;
    }
    std::printf("%lld people and %lld relations written to %s\n", static_cast<long long>(written.people),
                static_cast<long long>(written.relations), where.c_str());
    return 0;
}
