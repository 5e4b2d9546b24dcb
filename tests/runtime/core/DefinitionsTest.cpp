// A window definition whose values are wrong is refused when it is built, with the definition,
// the property and the value named; a good one reads every property it gives.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <string>

#include "core/Definitions.h"

using namespace rt;

namespace {

// Turns JSON text into a window definition through the parser under test. Text that is not a JSON
// object fails the expectation but does not stop here: an empty object is parsed instead, so the
// test can report a second failure. The source name given here is the one the refusal test looks
// for in the message, so the two must stay alike.
WindowDefinition parse(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_TRUE(doc.isObject()) << error.errorString().toStdString() << " in " << text;
    return parseWindowDefinition(doc.object().toVariantMap(), "TEST$inline FORM$WINDOW");
}

// Puts the given properties into a window with a single spin control. For "step": 0 the result is
// {"controls": [{"type": "spin", "use": "?S", "step": 0}]}. The properties must not be empty, or
// the comma before them would make the JSON invalid.
std::string control(const std::string& properties)
{
    return R"({"controls": [{"type": "spin", "use": "?S", )" + properties + "}]}";
}

struct BadValue {
    const char* name; // the case's name in the test list
    std::string json;
    const char* property; // named in the message, quoted
    const char* value;    // named in the message as the definition spells it
};

// The value is expected as compact JSON, so [1, 2, 3] is named as [1,2,3] and a text keeps its
// quotes. A list of the wrong length is named whole, as [5] is, but a wrong element is named
// alone: 1 for the range [5, 1]. A value inside a font is named by its inner property, weight.
const BadValue badValues[] = {
    {"alignment_not_one_of_the_three", control(R"("align": "centre")"), "align", "\"centre\""},
    {"range_of_one_number", control(R"("range": [5])"), "range", "[5]"},
    {"range_whose_high_is_below_its_low", control(R"("range": [5, 1])"), "range", "1"},
    {"range_of_texts", control(R"("range": ["1", "9"])"), "range", "\"1\""},
    {"flag_as_a_text", control(R"("disabled": "yes")"), "disabled", "\"yes\""},
    {"flag_as_a_number", control(R"("hidden": 1)"), "hidden", "1"},
    {"step_of_zero", control(R"("step": 0)"), "step", "0"},
    {"step_not_whole", control(R"("step": 1.5)"), "step", "1.5"},
    {"text_as_a_number", control(R"("text": 7)"), "text", "7"},
    {"control_type_unknown", R"({"controls": [{"type": "slider", "use": "?S"}]})", "type", "\"slider\""},
    {"measure_of_three_numbers", control(R"("at": [1, 2, 3])"), "at", "[1,2,3]"},
    {"measure_as_a_text", control(R"("at": [1, 2, "wide", 4])"), "at", "\"wide\""},
    {"colour_by_name", control(R"("fill": "red")"), "fill", "\"red\""},
    {"font_weight_out_of_range", control(R"("font": {"name": "Arial", "weight": 5000})"), "weight", "5000"},
    {"font_as_a_text", control(R"("font": "Arial")"), "font", "\"Arial\""},
    {"window_type_unknown", R"({"type": "dialog"})", "type", "\"dialog\""},
    {"timer_below_zero", R"({"timer": -1})", "timer", "-1"},
    {"status_zone_as_a_text", R"({"status": [-1, "wide"]})", "status", "\"wide\""},
    {"controls_as_an_object", R"({"controls": {"type": "button"}})", "controls", "{\"type\":\"button\"}"},
    {"menu_entry_of_two_kinds", R"({"menu": [{"menu": "&File", "item": "E&xit"}]})", "item", "\"E&xit\""},
    {"menu_action_as_a_text", R"({"menu": [{"item": "&Tile", "use": "?TILE", "std": "tile"}]})", "std", "\"tile\""},
    {"separator_given_as_false", R"({"menu": [{"separator": false}]})", "separator", "false"},
};

class BadWindowValue : public ::testing::TestWithParam<BadValue> {};

} // namespace

TEST_P(BadWindowValue, IsRefusedNamingTheDefinitionPropertyAndValue)
{
    const BadValue& c = GetParam();
    try {
        parse(c.json);
        // Reached if the parser accepted the value. An exception of another type is not caught
        // below, so it fails the test as well.
        FAIL() << "accepted " << c.json;
    } catch (const DefinitionError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("TEST$inline FORM$WINDOW"), std::string::npos) << text;
        // The quotes belong to the search: a short property such as at would otherwise be found
        // inside other words.
        EXPECT_NE(text.find('"' + std::string(c.property) + '"'), std::string::npos) << text;
        // The leading word ties the value to the complaint; a bare 1 could match a digit elsewhere
        // in the message.
        EXPECT_NE(text.find(std::string("not ") + c.value), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Definitions, BadWindowValue, ::testing::ValuesIn(badValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowDefinition, ReadsEveryValueItGives)
{
    const WindowDefinition w = parse(R"({"type": "document", "title": "T", "at": [1, null, 30, 40], "timer": 5,
        "status": [-1, 80], "font": {"name": "Arial", "size": 9, "weight": 700},
        "menu": [{"menu": "&File", "items": [{"item": "E&xit", "use": "?EXIT", "std": 3},
                                            {"separator": true, "text": "S", "use": "?SEP"}]}],
        "controls": [{"type": "spin", "use": "?S", "range": [-5, 9], "step": 2, "align": "right",
                      "disabled": true, "hidden": false, "fill": "#102030", "choices": "a|b"},
                     {"type": "box", "border": "#FFFFFF"}, {"type": "button", "use": "?B", "default": true}]})");
    EXPECT_EQ(w.type, WindowType::Document);
    // The null given for y is read as -1, while the three numbers beside it are kept.
    EXPECT_EQ((std::vector<int>{w.at.x, w.at.y, w.at.w, w.at.h}), (std::vector<int>{1, -1, 30, 40}));
    EXPECT_EQ(w.timer, 5);
    EXPECT_EQ(w.statusZones, (std::vector<int>{-1, 80}));
    EXPECT_EQ(w.font.weight, 700);
    ASSERT_EQ(w.menu.size(), 1u);
    ASSERT_EQ(w.menu[0].items.size(), 2u);
    // Menu entries are numbered downwards from -1 and controls upwards from 1. The File menu has
    // no use name and takes no number, so its first item gets -1 and the separator -2.
    EXPECT_EQ(w.menu[0].items[0].field, -1);
    EXPECT_EQ(w.menu[0].items[0].stdAction, 3);
    EXPECT_EQ(w.menu[0].items[1].kind, MenuEntry::Kind::Separator);
    EXPECT_EQ(w.menu[0].items[1].text, "S");
    EXPECT_EQ(w.menu[0].items[1].field, -2);
    ASSERT_EQ(w.controls.size(), 3u);
    const Control& spin = w.controls[0];
    EXPECT_EQ(spin.rangeLow, -5);
    EXPECT_EQ(spin.rangeHigh, 9);
    EXPECT_EQ(spin.step, 2);
    EXPECT_EQ(spin.align, Align::Right);
    // The definition says disabled and the control keeps the opposite, enabled.
    EXPECT_FALSE(spin.enabled);
    EXPECT_EQ(spin.fill, 0x102030u);
    EXPECT_EQ(spin.choices, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w.controls[1].field, 0) << "a control without a use name is not numbered";
    // The spin took 1 and the unnamed box took nothing, so the button is 2 although it is third in
    // the list.
    EXPECT_EQ(w.controls[2].field, 2);
    EXPECT_TRUE(w.controls[2].isDefault);
}
