#include <gtest/gtest.h>

#include <cstring>

#include "TestData.h"

namespace {

TEST(Records, LayoutsAndBlankBuffers)
{
    EXPECT_EQ(offsetof(PeopleRecord, FAMILYNBR), 100u);
    EXPECT_EQ(offsetof(RelationRecord, CHILDNAME), 2u);
    PeopleRecord blank;
    std::memset(&blank, ' ', sizeof blank);
    blank.FAMILYNBR = 0;
    EXPECT_EQ(std::memcmp(&NPD, &blank, sizeof blank), 0); // as every thread finds it
    EXPECT_EQ(zavo::KEY_NAME().label(), "NPD:KEY_NAME");
    EXPECT_EQ(zavo::NPD_FAMILYNBR_KE().label(), "NPD:FAMILYNBR_KE");
    EXPECT_EQ(zavo::CHI_FAMILYNBR_KE().label(), "CHI:FAMILYNBR_KE");
    EXPECT_EQ(zavo::peopleFile().name(), "ZAVODEM1");
    EXPECT_EQ(zavo::relationsFile().name(), "ZAVODEM2");
}

TEST(Records, AFamilysRelationsAreTheRunOfItsNumberInNameOrder)
{
    TempDir dir;
    rt::DataFile::setDirectory(dir.path());
    seed({{"Lowest", -32768, {"Zed", "amy", "Bob"}},
          {"Alone", 5, {}},
          {"Next", 6, {"Only"}},
          {"Highest", 32767, {"Last"}},
          {"First form person", 0, {"Added to one"}},
          {"Second form person", 0, {"Added to the other"}}});
    lookAtFiles([] {
        EXPECT_EQ(relationsOf(-32768), (std::vector<std::string>{"amy", "Bob", "Zed"}));
        EXPECT_TRUE(relationsOf(5).empty()); // stops at the first relation of family 6
        EXPECT_EQ(rt::errorCode(), 0);
        EXPECT_EQ(rt::clippedText(CHI.CHILDNAME), "Only");
        EXPECT_EQ(relationsOf(32767), (std::vector<std::string>{"Last"}));
        EXPECT_EQ(rt::errorCode(), rt::Error::EndOfFile);
        // Two people of family 0 share their relations.
        EXPECT_EQ(relationsOf(0), (std::vector<std::string>{"Added to one", "Added to the other"}));
        // Reading backward from the highest name of a family gives its last relation.
        clearHigh(CHI);
        CHI.FAMILYNBR = -32768;
        zavo::relationsFile().setFromBuffer(zavo::CHI_FAMILYNBR_KE());
        zavo::relationsFile().previous();
        EXPECT_EQ(rt::clippedText(CHI.CHILDNAME), "Zed");
        return 0;
    });
}

} // namespace
