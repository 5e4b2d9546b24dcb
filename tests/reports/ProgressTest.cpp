/*
 * Checks the running percentage, the paper names and the look of the progress windows, each from a
 * table of cases. The first two groups drive zavo::Progress and applyPaperName without opening a
 * window, comparing the final state with the row. The last group builds the progress window of
 * each report procedure and compares it with the field numbers in zavo::ProgressWindow. The groups
 * meet at the bar: the arithmetic yields a width from 0 to 100, and the window must offer a trough
 * of that width.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "core/Window.h"
#include "report/Report.h"
#include "reports/Progress.h"
#include "reports/ReportRunner.h"
#include "testing/Headless.h"

namespace {

// One run of the counter: `reads` are added in order to a count that should reach `total`, and
// `text` and `barWidth` are what must stand after the last one.
struct ProgressCase {
    const char* name;
    std::int64_t total;
    std::vector<std::int64_t> reads;
    std::string text;
    int barWidth;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProgressCase; failures then show the case name instead of raw bytes.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressCases : public ::testing::TestWithParam<ProgressCase> {};

// The number is right-aligned in five characters, so the text keeps its length from "  0.0%" to
// "100.0%".
TEST_P(ProgressCases, ShowsThePercentageInFivePositions)
{
    const ProgressCase& c = GetParam();
    zavo::Progress progress;
    progress.start(c.total);
    for (std::int64_t amount : c.reads)
        progress.add(amount);
    EXPECT_EQ(progress.text(), c.text);
    EXPECT_EQ(progress.barWidth(), c.barWidth);
}

// Text and bar round differently: 4525 of 10000 is 45.25 %, shown as 45.3 with a bar of 45, and
// 999 of 1000 gives 99.9 with a bar of 99. Thirty reads against a total of 20 would be 150 % but
// stop at 100, and a total of 0 counts as complete.
INSTANTIATE_TEST_SUITE_P(
    Progress, ProgressCases,
    ::testing::Values(
        ProgressCase{"OneLeadingBlank", 1000, {453}, " 45.3% Completed", 45},
        ProgressCase{"HalfRoundsUp", 10000, {4525}, " 45.3% Completed", 45},
        ProgressCase{"FirstRecordOfABigFile", 1000000, {102}, "  0.0% Completed", 0},
        ProgressCase{"BarIsCutNotRounded", 1000, {999}, " 99.9% Completed", 99},
        ProgressCase{"AllDone", 23, std::vector<std::int64_t>(23, 1), "100.0% Completed", 100},
        ProgressCase{"UnderstatedTotalStopsAt100", 20, std::vector<std::int64_t>(30, 1), "100.0% Completed", 100},
        ProgressCase{"NoTotalIsPastTheEnd", 0, {1}, "100.0% Completed", 100}),
    [](const auto& info) { return std::string(info.param.name); });

// The result of add() tells whether there is something new to show: 1 of 2 and 2 of 2 do, a third
// read does not.
TEST(Progress, NoLongerChangesOnceComplete)
{
    zavo::Progress progress;
    progress.start(2);
    EXPECT_TRUE(progress.add(1));
    EXPECT_TRUE(progress.add(1));
    EXPECT_FALSE(progress.add(1)); // a record past an understated total: nothing to show
    EXPECT_EQ(progress.text(), "100.0% Completed");
}

struct PaperCase {
    const char* name;
    const char* text;
    int paper;          // 0: the printer's default, left alone
    const char* after;  // the report's text afterwards
};
void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }

class PaperNames : public ::testing::TestWithParam<PaperCase> {};

// The match is on the whole text and minds case. A match sets the paper and replaces the text with
// "Report"; without one, both stay as they were, so "A4" alone keeps paper 0.
TEST_P(PaperNames, ExactNamesSetThePaperAndBecomeReport)
{
    const PaperCase& c = GetParam();
    rt::testing::Headless ui;
    auto report = rt::Report::build("ZAVODEMO$zavod007", "TWOUPLABELS$REPORT");
    report->setText(c.text);
    zavo::applyPaperName(*report);
    EXPECT_EQ(report->paper(), c.paper);
    EXPECT_EQ(report->text(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Paper, PaperNames,
    ::testing::Values(PaperCase{"A4Portrait", "A4 Portrait", 9, "Report"},
                      PaperCase{"A4LandscapeIsTheSamePaper", "A4 Landscape", 9, "Report"},
                      PaperCase{"Envelope10", "Envelope10", 20, "Report"},
                      PaperCase{"PortraitLegal", "Portrait Legal", 5, "Report"},
                      PaperCase{"OtherCaseIsNoName", "envelope10", 0, "envelope10"},
                      PaperCase{"PartOfANameIsNoName", "A4", 0, "A4"},
                      PaperCase{"NoText", "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The three modules' progress windows are one design; the runner relies on their numbers.
class ProgressWindows : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgressWindows, MatchTheNumbersAndLookTheRunnerUses)
{
    rt::testing::Headless ui;
    const std::string module = GetParam();
    // The last branch takes every other module, so a module added to the list below needs its own
    // branch here or it is looked up as PRINTENVELOPE.
    const std::string procedure = module == "ZAVODEMO$zavod006"   ? "REPORTBYNAME"
                                  : module == "ZAVODEMO$zavod007" ? "TWOUPLABELS"
                                                                  : "PRINTENVELOPE";
    auto w = rt::Window::build(module, procedure + "$PROGRESSWINDOW");
    using namespace zavo::ProgressWindow;
    EXPECT_EQ(w->fieldOf("?PROGRESS:USERSTRING"), PROGRESS_USERSTRING);
    EXPECT_EQ(w->fieldOf("?PROGRESS:THERMOMETER"), PROGRESS_THERMOMETER);
    EXPECT_EQ(w->fieldOf("?PROGRESS:PCTTEXT"), PROGRESS_PCTTEXT);
    EXPECT_EQ(w->fieldOf("?PROGRESS:CANCEL"), PROGRESS_CANCEL);
    EXPECT_EQ(w->title(), "Progress...");
    EXPECT_EQ(w->timer(), 1);
    const rt::Rect at = w->geometry();
    EXPECT_EQ(at.x, -1) << "centred";
    EXPECT_EQ(at.y, -1) << "centred";
    EXPECT_EQ(at.w, 142);
    EXPECT_EQ(at.h, 59);
    EXPECT_EQ(w->text(PROGRESS_CANCEL), "Cancel");

    // The red bar lies on the silver trough, exactly as wide at 100 %, inside the white box.
    std::vector<const rt::Control*> boxes;
    // The indexes used below follow the order of controls(): white box, silver trough, red bar.
    for (const rt::Control& c : w->controls())
        if (c.type == rt::ControlType::Box)
            boxes.push_back(&c);
    // An ASSERT, because the lines after it index three boxes and must not run with fewer.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0]->fill, 0xFFFFFFu);
    EXPECT_EQ(boxes[0]->border, 0x000000u);
    EXPECT_EQ(boxes[1]->fill, 0xC0C0C0u);
    EXPECT_EQ(boxes[1]->border, 0x000000u);
    EXPECT_EQ(boxes[2]->field, PROGRESS_THERMOMETER);
    EXPECT_EQ(boxes[2]->fill, 0xFF0000u);
    EXPECT_FALSE(boxes[2]->border.has_value());
    EXPECT_EQ(boxes[2]->at.x, boxes[1]->at.x);
    // At 100 units wide, one unit stands for one percent, so a barWidth() of 45 can serve as the
    // width unchanged.
    EXPECT_EQ(boxes[2]->at.w, 100);
    EXPECT_EQ(boxes[1]->at.w, 100);
    EXPECT_EQ(w->control(PROGRESS_PCTTEXT)->align, rt::Align::Center);
    EXPECT_EQ(w->control(PROGRESS_USERSTRING)->align, rt::Align::Center);
}

// These cases go by index, since the '$' in the keys is not allowed in a GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Reports, ProgressWindows,
                         ::testing::Values("ZAVODEMO$zavod006", "ZAVODEMO$zavod007", "ZAVODEMO$zavod001"));

} // namespace
