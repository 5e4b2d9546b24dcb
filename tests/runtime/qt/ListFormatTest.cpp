/*
 * Checks that parseListFormat turns a list's format text into columns in the order written, that
 * showCell renders a value through a column's picture, and that a malformed text throws
 * DefinitionError.
 */
#include <gtest/gtest.h>

#include "core/Definitions.h"
#include "core/ListFormat.h"

using namespace rt;

TEST(ListFormat, ColumnsOfTheBrowseAndTheRelationList)
{
    const auto browse = parseListFormat("100L(1)|~NAME~@s25@100L(1)|~ADDR1~@s25@100L(1)|~ADDR2~@s25@100L(1)|~ADDR3~@s25@");
    ASSERT_EQ(browse.size(), 4u);
    const char* headers[] = {"NAME", "ADDR1", "ADDR2", "ADDR3"};
    for (std::size_t i = 0; i < browse.size(); ++i) {
        EXPECT_EQ(browse[i].width, 100);
        EXPECT_EQ(browse[i].align, Align::Left);
        EXPECT_EQ(browse[i].indent, 1);
        EXPECT_TRUE(browse[i].rightLine);
        EXPECT_EQ(browse[i].header, headers[i]);
        EXPECT_EQ(browse[i].picture, "s25");
    }
    const auto relations = parseListFormat("80L(1)~Relation~@s20@");
    ASSERT_EQ(relations.size(), 1u);
    EXPECT_EQ(relations[0].width, 80);
    EXPECT_FALSE(relations[0].rightLine);
    EXPECT_EQ(relations[0].header, "Relation");
    EXPECT_EQ(relations[0].picture, "s20");
}

TEST(ListFormat, AlignmentsAndOptionalParts)
{
    // The first column has neither indent nor header, which come back as 0 and empty text.
    const auto columns = parseListFormat("30R@n3@40C(2)|@N5.1@");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].align, Align::Right);
    EXPECT_EQ(columns[0].indent, 0);
    EXPECT_EQ(columns[0].header, "");
    EXPECT_EQ(columns[1].align, Align::Center);
    EXPECT_EQ(columns[1].indent, 2);
    EXPECT_TRUE(columns[1].rightLine);
    EXPECT_EQ(showCell(columns[1], "7"), "7.0");
    // The picture s5 cuts the eight letters to the first five.
    EXPECT_EQ(showCell(parseListFormat("10L@s5@")[0], "abcdefgh  "), "abcde");
}

TEST(ListFormat, MalformedFormatsAreDefinitionErrors)
{
    // In order: no width, an unknown alignment letter, an unclosed indent, an unclosed header, an
    // unclosed picture, an empty picture, no picture at all.
    for (const char* bad : {"L(1)@s5@", "100X@s5@", "100L(1@s5@", "100L~NAME@s5@", "100L~NAME~@s25", "100L~A~@@", "100L"})
        EXPECT_THROW(parseListFormat(bad), DefinitionError) << bad;
}
