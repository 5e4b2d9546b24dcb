/*
 * Checks how a report definition written in JSON becomes a ReportDefinition, and what a report
 * built from one offers its callers. Small inline definitions go through json() and parse(), and
 * are then either refused with an error that names their place or inspected for sizes, fonts and
 * field numbers. The later tests build whole reports by module and structure name and check their
 * bindings, paper text and numbering. The refused definitions sit in one table that feeds a
 * parameterized test, so covering another rule takes one more row.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "core/Definitions.h"
#include "report/Report.h"
#include "report/ReportDefinition.h"
#include "ReportTestSupport.h"

using namespace rt;

namespace {

// Malformed JSON is recorded as a failure, but the function still returns, with an empty object.
// An ASSERT cannot be used here, because gtest allows those only in functions returning void.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_FALSE(doc.isNull()) << error.errorString().toStdString() << " in " << text;
    return doc.object();
}

// BadDefinitionTest looks for these two names in the error text, so they must change together with
// it.
ReportDefinition parse(const char* text)
{
    return parseReportDefinition(json(text), "TEST$inline", "INLINE$REPORT");
}

// The name also becomes the test's name once its spaces and punctuation are replaced, so two rows
// must still differ after that: gtest refuses duplicates.
struct BadDefinition {
    const char* name;
    const char* json;
    const char* message;   // part of the error's text
};

// Parsing ends at the first error thrown, so a row should hold a single mistake; with a second one
// the message might be about the wrong property.
const BadDefinition badDefinitions[] = {
    {"unknown report property", R"({"detail": [0,0,100,100], "paper": 9})", "unknown property \"paper\""},
    {"missing detail area", R"({"bands": []})", "detail area"},
    {"orientation", R"({"detail": [0,0,100,100], "orientation": "sideways"})", "orientation"},
    {"unknown band property",
     R"({"detail": [0,0,100,100], "bands": [{"kind": "header", "colour": "#000000"}]})", "unknown property \"colour\""},
    {"unknown band kind", R"({"detail": [0,0,100,100], "bands": [{"kind": "trailer"}]})", "unknown band kind"},
    {"detail band with a position",
     R"({"detail": [0,0,100,100], "bands": [{"kind": "detail", "use": "?D", "at": [0, 10, 100, 10]}]})", "the flow places"},
    {"detail band without a use name", R"({"detail": [0,0,100,100], "bands": [{"kind": "detail"}]})", "needs a use name"},
    {"second page header",
     R"({"detail": [0,0,100,100], "bands": [{"kind": "header"}, {"kind": "header"}]})", "second page header"},
    {"unknown control property",
     R"({"detail": [0,0,100,100], "bands": [{"kind": "detail", "use": "?D", "controls": [
          {"type": "string", "text": "x", "bold": true}]}]})", "unknown property \"bold\""},
    {"unknown control type",
     R"({"detail": [0,0,100,100], "bands": [{"kind": "detail", "use": "?D", "controls": [{"type": "line"}]}]})",
     "unknown report control type"},
    {"field without a picture",
     R"({"detail": [0,0,100,100], "bands": [{"kind": "detail", "use": "?D", "controls": [
          {"type": "field", "use": "?F"}]}]})", "needs a picture"},
    {"count of a band that does not exist",
     R"({"detail": [0,0,100,100], "bands": [{"kind": "groupfooter", "controls": [
          {"type": "count", "use": "?C", "picture": "n3", "counts": "?NOWHERE"}]}]})", "which is no detail band"},
    {"unknown font property",
     R"({"detail": [0,0,100,100], "font": {"name": "Arial", "italic": true}})", "unknown property \"italic\""},
    {"colour", R"({"detail": [0,0,100,100], "bands": [{"kind": "form", "controls": [
          {"type": "box", "border": "black", "at": [0,0,10,10]}]}]})", "colour must be #RRGGBB"},
    {"measure", R"({"detail": [0,0,100,100], "bands": [{"kind": "form", "controls": [
          {"type": "box", "at": [0,0,"wide",10]}]}]})", "thousandths of an inch"},
    {"title as a number", R"({"detail": [0,0,100,100], "title": 5})", "\"title\": takes a text, not 5"},
    {"font weight out of range", R"({"detail": [0,0,100,100], "font": {"weight": 1001}})", "not 1001"},
    {"font size as a text", R"({"detail": [0,0,100,100], "font": {"size": "big"}})", "not \"big\""},
    {"bands as an object", R"({"detail": [0,0,100,100], "bands": {"kind": "form"}})", "\"bands\": takes a list"},
};

class BadDefinitionTest : public ::testing::TestWithParam<BadDefinition> {};

} // namespace

TEST_P(BadDefinitionTest, IsRefusedWithItsPlaceNamed)
{
    // Only a DefinitionError counts as a refusal. An exception of another type leaves the test
    // body, and gtest reports it as a failure.
    try {
        parse(GetParam().json);
        // FAIL records the failure and returns from the test, so an accepted definition never gets
        // as far as the checks of the message.
        FAIL() << "accepted";
    } catch (const DefinitionError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("TEST$inline INLINE$REPORT"), std::string::npos) << text;
        EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Definitions, BadDefinitionTest, ::testing::ValuesIn(badDefinitions),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // gtest takes only letters, digits and underscores in a parameter's
                             // name: "count of a band that does not exist" becomes
                             // "count_of_a_band_that_does_not_exist". The cast matters because
                             // std::isalnum is undefined for negative char values.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(ReportDefinition, DefaultSizesFitTheContents)
{
    // The first two controls give only a position, so their width and height have to come from the
    // font and the text or picture; the third gives all four numbers.
    const ReportDefinition d = parse(R"({"detail": [500, 1500, 10000, 6000],
        "font": {"name": "Arial", "size": 10, "weight": 400},
        "bands": [{"kind": "detail", "use": "?D", "controls": [
            {"type": "string", "use": "?S", "text": "Name and Address Report", "at": [100, 50]},
            {"type": "field", "use": "?F", "picture": "s25", "at": [100, 300], "font": {"size": 20, "weight": 700}},
            {"type": "count", "use": "?N", "picture": "n3", "at": [5000, 0, 313, 208]}]}]})");
    const BandDefinition& band = d.bands.at(0);
    const ReportControl& title = band.controls.at(0);
    const ReportControl& field = band.controls.at(1);
    // A 10-point line is about 0.15 in high; 23 characters of Arial about 1.8 in wide.
    EXPECT_NEAR(title.at.height(), 155, 15);
    EXPECT_NEAR(title.at.width(), 1800, 200);
    // The definition says Arial, but the font used is Liberation Sans, whose characters have the
    // same widths. Sizes worked out for Arial therefore still hold.
    EXPECT_EQ(title.font.family, "Liberation Sans");
    EXPECT_EQ(field.font.points, 20);
    EXPECT_EQ(field.font.weight, 700);
    EXPECT_EQ(field.font.family, "Liberation Sans") << "a control's font inherits what it does not name";
    // Reckons at least 70 thousandths of an inch a position at 10 points, doubled for 20 points:
    // the field must be wider than 3500.
    EXPECT_GT(field.at.width(), 25 * 2 * 70) << "25 positions of a 20-point font";
    EXPECT_EQ(band.controls.at(2).at, QRect(5000, 0, 313, 208)) << "a given size is kept";
    EXPECT_EQ(band.width, 10000) << "a band is as wide as the detail area unless told";
    // QRect::bottom() is y + height - 1, so one is added to get the real lower edge: a field at y
    // 300 and 400 high has bottom() 699 and needs a band 700 high.
    EXPECT_EQ(band.height, field.at.bottom() + 1) << "and as high as its lowest control";
    // Strings and counts are numbered along with the fields, in the order they are written.
    EXPECT_EQ((std::vector<int>{title.field, field.field, band.controls.at(2).field}), (std::vector<int>{1, 2, 3}));
}

// A definition may ask for a picture or a font far larger than any page: its size stays a
// number no larger than a thousand inches instead of overflowing.
TEST(ReportDefinition, AnAbsurdPictureOrFontGetsABoundedSize)
{
    // At some 70 thousandths of an inch a position, the picture's 999999999 positions would come
    // to about 70 billion, far past the 2147483647 a 32-bit int can hold. The font size overflows
    // the height in the same way.
    const ReportDefinition d = parse(R"({"detail": [0, 0, 8000, 10000],
        "font": {"name": "Arial", "size": 10, "weight": 400},
        "bands": [{"kind": "detail", "use": "?D", "controls": [
            {"type": "field", "use": "?WIDE", "picture": "n999999999", "at": [0, 0]},
            {"type": "string", "use": "?TALL", "text": "x", "at": [0, 0], "font": {"size": 2000000000}}]}]})");
    // The lower limits matter as much as the upper ones: a product that wrapped round could come
    // out negative and still pass the test against a million.
    for (const ReportControl& c : d.bands.at(0).controls) {
        EXPECT_GT(c.at.width(), 0) << c.use;
        EXPECT_LE(c.at.width(), 1'000'000) << c.use;
        EXPECT_GT(c.at.height(), 0) << c.use;
        EXPECT_LE(c.at.height(), 1'000'000) << c.use;
    }
}

TEST(ReportDefinition, BindingsNameFieldsOfTheReport)
{
    // A binding whose name matches no field of the report is refused when the report is built,
    // instead of being ignored, and so is an unknown structure name.
    reporttest::PersonBuffer buffer;
    EXPECT_NO_THROW(Report::build("ZAVODEMO$zavod006", "REPORTBYNAME$REPORT", buffer.allBindings()));
    char other[10];
    EXPECT_THROW(Report::build("ZAVODEMO$zavod006", "REPORTBYNAME$REPORT", {{"?NPD:FAMILYNBR", bindText(other)}}),
                 DefinitionError);
    EXPECT_THROW(Report::build("ZAVODEMO$zavod006", "NOSUCH$REPORT"), DefinitionError);
}

TEST(ReportDefinition, PaperNameIsTheReportText)
{
    // The envelope names its paper and the listing names none, which gives an empty text rather
    // than an error.
    EXPECT_EQ(Report::build("ZAVODEMO$zavod001", "PRINTENVELOPE$REPORT")->text(), "Envelope10");
    EXPECT_EQ(Report::build("ZAVODEMO$zavod006", "REPORTBYNAME$REPORT")->text(), "");
    auto labels = Report::build("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT");
    EXPECT_EQ(labels->paper(), 0);
    EXPECT_EQ(labels->copies(), 1);
}

// The procedures and the preview refer to report controls by these numbers.
TEST(ReportDefinition, TheReportsNumberTheirFieldsInDefinitionOrder)
{
    struct Case {
        const char* module;
        const char* structure;
        std::vector<std::string> uses;   // field 1, 2, ...
    };
    // A use name may occur twice in one report: in the labels "?NPD:NAME" is field 1 and also
    // field 6, the count in the group footer. The number tells them apart, the name does not.
    const Case cases[] = {
        {"ZAVODEMO$zavod006", "REPORTBYNAME$REPORT",
         {"?STRING5", "?STRING6", "?STRING7", "?STRING8", "?STRING9", "?NPD:ADDR1", "?NPD:NAME", "?NPD:ADDR2",
          "?NPD:ADDR3", "?CHI:CHILDNAME"}},
        {"ZAVODEMO$zavod001", "PRINTENVELOPE$REPORT", {"?STRING1", "?NPD:NAME", "?NPD:ADDR1", "?NPD:ADDR2", "?NPD:ADDR3"}},
        {"ZAVODEMO$zavod007", "TWOUPLABELS$REPORT",
         {"?NPD:NAME", "?NPD:ADDR1", "?NPD:ADDR2", "?NPD:ADDR3", "?STRING6", "?NPD:NAME"}},
    };
    // Numbers run on from band to band without starting again. Controls whose field is 0 have no
    // number and leave no gap, so the next number is always one more than the names gathered so
    // far.
    for (const Case& c : cases) {
        const auto report = Report::build(c.module, c.structure);
        const ReportDefinition& d = report->definition();
        std::vector<std::string> uses;
        for (const BandDefinition& band : d.bands)
            for (const ReportControl& control : band.controls)
                if (control.field > 0) {
                    EXPECT_EQ(control.field, static_cast<int>(uses.size()) + 1);
                    uses.push_back(control.use);
                }
        EXPECT_EQ(uses, c.uses) << c.structure;
    }
}
