// A library opened when first needed: found by its first name that loads, or refused with the
// loader's reason; its functions are the library's own.

#include <gtest/gtest.h>

#include <cstring>

#include "core/LateLibrary.h"

namespace {

struct OpenCase {
    const char* name;
    std::vector<std::string> names;
    bool loads;
    const char* reasonHolds; // for one that does not
};

class LateLibraryOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(LateLibraryOpen, LoadsOrSaysWhy)
{
    const OpenCase& c = GetParam();
    rt::LateLibrary library(c.names);
    std::string problem;
    EXPECT_EQ(library.load(problem), c.loads);
    if (c.loads)
        EXPECT_TRUE(problem.empty()) << problem;
    else
        EXPECT_NE(problem.find(c.reasonHolds), std::string::npos) << problem;
    // Asked again (the library is opened once), the answer is the same.
    std::string again;
    EXPECT_EQ(library.load(again), c.loads);
    EXPECT_EQ(again, problem);
}

const OpenCase OpenCases[] = {
    {"Installed", {"libz.so.1"}, true, ""},
    {"VersionedNameMissingPlainNameThere", {"libz.so.99", "libz.so.1"}, true, ""},
    // The reason names the versioned name, the one an installation would have.
    {"NotInstalled", {"libzavo-absent.so.3", "libzavo-absent.so"}, false, "libzavo-absent.so.3"},
};
INSTANTIATE_TEST_SUITE_P(Names, LateLibraryOpen, ::testing::ValuesIn(OpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LateLibrary, ItsFunctionsAreTheLibrarysOwn)
{
    rt::LateLibrary library({"libz.so.1"});
    auto* version = library.function<const char*()>("zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::strncmp(version(), "1.", 2), 0) << version();
}

TEST(LateLibraryDeathTest, CallingIntoALibraryThatIsNotThereEndsTheProgramSayingWhich)
{
    rt::LateLibrary library({"libzavo-absent.so.3"});
    EXPECT_DEATH(library.symbol("anything"), "libzavo-absent.so.3 is needed but cannot be loaded");
}

} // namespace
