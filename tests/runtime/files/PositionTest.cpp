// Position texts come back from procedures (and a browse keeps them in padded fields), so the
// decoder takes only what the driver itself could have given.

#include <gtest/gtest.h>

#include <string>

#include "files/Record.h"

namespace {

// A name of 25 characters and a 16-bit family number; key 1 on the name, key 2 on both.
const rt::FileDecl& people()
{
    static const rt::FileDecl decl = [] {
        rt::FileDecl d;
        d.name = "PEOPLE";
        d.recordSize = 25 * rt::MaxCharacterBytes + 2;
        d.fields = {{"NAME", rt::FieldType::Text, 0, 25},
                    {"FAMILYNBR", rt::FieldType::Int16, 25 * rt::MaxCharacterBytes, 2}};
        d.keys = {{"KEY_NAME", {1}}, {"KEY_FAMILY", {2, 1}}};
        return d;
    }();
    return decl;
}

const std::string smith = "536d697468"; // "Smith" in hex, as the driver writes it

struct PositionCase {
    const char* name;
    int key;
    std::string text;
    bool accepted;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class PositionText : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionText, IsTakenOnlyWhenTheDriverCouldHaveGivenIt)
{
    const PositionCase& c = GetParam();
    rt::files::Values values;
    std::int64_t rowid = 0;
    ASSERT_EQ(rt::files::decodePosition(c.text, people(), c.key, values, rowid), c.accepted);
    if (c.accepted) {
        const std::string again = rt::files::encodePosition(c.key, values, rowid);
        EXPECT_LE(again.size(), rt::files::MaxPositionLength);
        rt::files::Values back;
        std::int64_t backRow = 0;
        ASSERT_TRUE(rt::files::decodePosition(again, people(), c.key, back, backRow));
        EXPECT_EQ(back, values);
        EXPECT_EQ(backRow, rowid);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PositionText,
    ::testing::Values(
        PositionCase{"a_name_and_its_row", 1, "1:" + smith + "|42", true},
        PositionCase{"padded_as_a_field_keeps_it", 1, "1:" + smith + "|42" + std::string(200, ' '), true},
        PositionCase{"both_ends_of_a_family_number", 2, "2:-32768|" + smith + "|1", true},
        PositionCase{"another_keys_position", 1, "2:7|" + smith + "|1", false},
        PositionCase{"family_number_beyond_16_bits", 2, "2:32768|" + smith + "|1", false},
        PositionCase{"family_number_far_beyond", 2, "2:-9223372036854775808|" + smith + "|1", false},
        PositionCase{"longer_than_the_driver_gives", 1, "1:" + smith + "|" + std::string(300, '0') + "42", false},
        PositionCase{"a_name_longer_than_its_field", 1, "1:" + std::string(2 * 25 * rt::MaxCharacterBytes + 2, 'a') + "|1", false},
        PositionCase{"odd_hex", 1, "1:536|1", false},
        PositionCase{"no_row", 1, "1:" + smith + "|", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
