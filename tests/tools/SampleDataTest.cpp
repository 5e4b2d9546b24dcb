/*
 * Checks the sample data generator in two ways: by calling writeSampleData in the test's own
 * process and reading both files back, and by running the built tool through the shell and looking
 * at its exit status. The read-back goes record by record through NPD and CHI, which hold the
 * current record after each next().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "Station.h"
#include "SampleData.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"

namespace {

TEST(SampleData, PeopleWithOwnFamiliesAndUpToFourRelations)
{
    TempDir dir;
    zavo::sample::Written written;
    ASSERT_TRUE(zavo::sample::writeSampleData(dir.path(), 300, 7, written)) << rt::fileError();
    EXPECT_EQ(written.people, 300);

    zavo::peopleFile().open();
    zavo::relationsFile().open();
    ASSERT_EQ(rt::errorCode(), 0);
    std::set<std::int16_t> families;
    std::set<std::string> names;
    zavo::peopleFile().set();
    // A non-zero error code ends the loop, whatever its cause, so a read that broke off early
    // shows only in the count of 300 below.
    for (zavo::peopleFile().next(); rt::errorCode() == 0; zavo::peopleFile().next()) {
        families.insert(std::int16_t{NPD.FAMILYNBR}); // a copy: the packed field may lie misaligned
        names.insert(rt::clippedText(NPD.NAME));
        for (const auto* line : {&NPD.NAME, &NPD.ADDR1, &NPD.ADDR2, &NPD.ADDR3})
            EXPECT_FALSE(rt::clippedText(*line).empty());
    }
    EXPECT_EQ(families.size(), 300u);
    EXPECT_EQ(families.count(0), 0u); // 0 is what the forms give
    EXPECT_GT(names.size(), 250u);    // generated, not one name repeated

    std::map<std::int16_t, int> perFamily;
    zavo::relationsFile().set();
    for (zavo::relationsFile().next(); rt::errorCode() == 0; zavo::relationsFile().next())
        ++perFamily[std::int16_t{CHI.FAMILYNBR}];
    // The relations found must add up to the number the writer reported, and each must carry a
    // family number that some person has.
    int total = 0, most = 0;
    for (const auto& [family, count] : perFamily) {
        EXPECT_TRUE(families.count(family));
        total += count;
        most = std::max(most, count);
    }
    EXPECT_EQ(total, written.relations);
    EXPECT_EQ(most, 4);
    EXPECT_LT(perFamily.size(), 300u); // some have none
    zavo::peopleFile().close();
    zavo::relationsFile().close();
}

TEST(SampleData, TheToolWritesAFolderAndRefusesBadArguments)
{
    TempDir dir;
    const std::string tool = SAMPLE_TOOL;
    const std::string folder = dir.file("demo");
    EXPECT_EQ(std::system((tool + " --people 5 --dir " + folder + " >/dev/null").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/ZAVODEM1.db"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/ZAVODEM2.db"));
    // In turn: no people count, a count that is not a number, neither folder nor database, and an
    // option left without its value.
    for (const char* args : {"", " --people x --dir d", " --people 5", " --dir d --people"})
        EXPECT_EQ(WEXITSTATUS(std::system((tool + args + " 2>/dev/null").c_str())), 2) << args;
}

} // namespace
