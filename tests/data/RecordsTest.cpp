#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>

#include "TestData.h"
#include "TextWidths.h"

namespace {

TEST(Records, LayoutsAndBlankBuffers)
{
    // Fields in their declared order; a text of 25 characters has room for 25 of any script.
    EXPECT_EQ(offsetof(PeopleRecord, ADDR1), 100u);
    EXPECT_EQ(offsetof(PeopleRecord, FAMILYNBR), 400u);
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

// A people file as the program stored it when a character was a byte (texts cut to 25 bytes,
// the same tables, layout and indexes) opens without a word and reads as it was written.
TEST(Records, AFileWrittenBeforeCharactersCouldTakeMoreThanAByteStaysReadable)
{
    TempDir dir;
    rt::DataFile::setDirectory(dir.path());
    const std::string path = dir.file("ZAVODEM1.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE records(\"NAME\" TEXT COLLATE NOCASE, \"ADDR1\" TEXT COLLATE NOCASE, "
        "\"ADDR2\" TEXT COLLATE NOCASE, \"ADDR3\" TEXT COLLATE NOCASE, \"FAMILYNBR\" INTEGER);"
        "CREATE TABLE layout(descriptor TEXT);"
        "INSERT INTO layout VALUES('SQLITE;ZAVODEM1;102;NAME:T:0:25;ADDR1:T:25:25;ADDR2:T:50:25;ADDR3:T:75:25;"
        "FAMILYNBR:I:100:2');"
        "CREATE INDEX key1 ON records(\"NAME\");"
        "CREATE INDEX key2 ON records(\"FAMILYNBR\");"
        // "Åsa Öberg, Ängsvägen 12" and an address line cut at 25 bytes, as it was then.
        "INSERT INTO records VALUES('\xC3\x85sa \xC3\x96" "berg', '\xC3\x84ngsv\xC3\xA4gen 12', "
        "'\xC3\x85\xC3\x84\xC3\x96\xC3\xA5\xC3\xA4\xC3\xB6\xC3\x85\xC3\x84\xC3\x96\xC3\xA5\xC3\xA4\xC3\xB6', "
        "'', 7);";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    zavo::peopleFile().open();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    ASSERT_TRUE(findPerson("\xC3\x85sa \xC3\x96" "berg"));
    EXPECT_EQ(rt::clippedText(NPD.ADDR1), "\xC3\x84ngsv\xC3\xA4gen 12");
    EXPECT_EQ(rt::characterCount(rt::clippedText(NPD.ADDR2)), 12u);
    EXPECT_EQ(std::int16_t{NPD.FAMILYNBR}, 7); // a copy: the packed field may lie misaligned
    // And takes a whole line of such letters from now on.
    const std::string full = testing_texts::repeated("\xC3\x85", 25);
    rt::assignText(NPD.ADDR2, full);
    zavo::peopleFile().put();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    zavo::peopleFile().close();
    zavo::peopleFile().open();
    ASSERT_TRUE(findPerson("\xC3\x85sa \xC3\x96" "berg"));
    EXPECT_EQ(rt::clippedText(NPD.ADDR2), full);
    zavo::peopleFile().close();
}

} // namespace
