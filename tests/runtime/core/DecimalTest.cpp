/*
 * Checks the small value types of the runtime: decimal numbers, their formatting by a picture,
 * text fields of fixed size, and a queue counted from 1. Most checks are about the edges, such as
 * rounding, overflow, division by zero, text cut inside a character and positions past the end. A
 * table of cases drives the formatting, and the other tests each work on values of their own.
 */
#include <gtest/gtest.h>

#include "core/Decimal.h"
#include "core/FixedText.h"
#include "core/Picture.h"
#include "core/Queue.h"

using rt::Dec;

// Dec takes the digits and the number of decimal places, so Dec(453, 1) is 45.3.
struct PictureCase {
    const char* name;
    Dec value;
    const char* picture;
    const char* shown;
};

class PictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, FormatsAsShown)
{
    const PictureCase& c = GetParam();
    EXPECT_EQ(rt::format(c.value, c.picture), c.shown);
}

// A value too wide for its picture turns into as many "#" as the picture has positions. A width
// too large for an int counts as no width, so 23 comes out without padding.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest,
    testing::Values(PictureCase{"percentWithBlank", Dec(453, 1), "N5.1", " 45.3"},
                    PictureCase{"percentFull", Dec(1000, 1), "N5.1", "100.0"},
                    PictureCase{"zero", Dec(0), "N5.1", "  0.0"},
                    PictureCase{"wholeRightAligned", Dec(23), "n3", " 23"},
                    PictureCase{"upperCaseSame", Dec(83), "N3", " 83"},
                    PictureCase{"tooWide", Dec(1234), "n3", "###"},
                    PictureCase{"negative", Dec(-5), "n3", " -5"},
                    PictureCase{"roundsToPicture", Dec(4536, 2), "N5.1", " 45.4"},
                    PictureCase{"widthBeyondAnIntIsNone", Dec(23), "n99999999999", "23"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decimal, StoresWithDestinationPlacesRounded)
{
    rt::Decimal<3, 2> factor = Dec(500) / Dec(600); // 0.8333...
    EXPECT_EQ(factor.text(), "0.83");
    factor = Dec(2) / Dec(3); // 0.666... rounds up
    EXPECT_EQ(factor.text(), "0.67");
    // Works on the stored 0.67 and not on 0.666..., so the result is exactly 67.
    rt::Decimal<3, 0> pct = factor.value() * Dec(100);
    EXPECT_EQ(pct.whole(), 67);
    rt::Decimal<5, 1> percentage = Dec(45) / Dec(99) * Dec(100); // 45.4545
    EXPECT_EQ(percentage.text(), "45.5");
}

TEST(Decimal, ClampsInsteadOfWrapping)
{
    // The first number counts all digits and the second those after the point, which makes 9.99
    // the largest value.
    rt::Decimal<3, 2> factor = Dec(1234, 2) ; // 12.34 does not fit 3 digits
    EXPECT_EQ(factor.text(), "9.99");
    rt::Decimal<3, 2> negative = Dec(-1234, 2);
    EXPECT_EQ(negative.text(), "-9.99");
    // Dividing by zero gives zero and doesn't stop the program.
    EXPECT_EQ((Dec(1) / Dec(0)).units, 0);
}

TEST(Picture, DeformatReadsLeadingNumber)
{
    EXPECT_EQ(rt::deformat("  150").whole(), 150);
    // Reading stops at the hyphen, so a range gives its first number.
    EXPECT_EQ(rt::deformat("12-14").whole(), 12);
    EXPECT_EQ(rt::deformat("abc").whole(), 0);
    EXPECT_EQ(rt::deformat("2.5").text(), "2.5");
}

TEST(FixedText, CutsAtCharacterBoundaryAndPads)
{
    // The field has no terminating null, so the checks pass its length of 5 explicitly.
    char field[5];
    rt::assignText(field, "abcdefg");
    EXPECT_EQ(std::string(field, 5), "abcde");
    rt::assignText(field, "ab");
    EXPECT_EQ(std::string(field, 5), "ab   ");
    // The letter takes two bytes and only one is left, so it is dropped whole and a blank fills
    // the place.
    rt::assignText(field, "abcd\xC3\xA9"); // "abcdé": é would straddle the end
    EXPECT_EQ(std::string(field, 5), "abcd ");
    EXPECT_EQ(rt::clippedText(field), "abcd");
}

TEST(Queue, OneBasedOperationsAndErrors)
{
    rt::Queue<int> q;
    q.add(10);
    q.add(30);
    q.buffer() = 20;
    // Inserts the buffer before the old second entry, which gives 10, 20, 30.
    q.addAt(2);
    ASSERT_EQ(q.count(), 3);
    q.get(2);
    EXPECT_EQ(q.buffer(), 20);
    EXPECT_EQ(rt::errorCode(), 0);
    q.get(4);
    EXPECT_EQ(rt::errorCode(), rt::Error::EntryNotFound);
    q.buffer() = 99;
    q.put(1);
    q.get(1);
    EXPECT_EQ(q.buffer(), 99);
    // The entries behind the removed one move up, so 20 is now at position 1.
    q.remove(1);
    q.get(1);
    EXPECT_EQ(q.buffer(), 20);
    q.free();
    EXPECT_EQ(q.count(), 0);
}
