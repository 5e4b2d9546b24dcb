#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "report/Report.h"
#include "reports/Progress.h"
#include "reports/ReportRunner.h"
#include "testing/Headless.h"

namespace {

struct ProgressCase {
    const char* name;
    std::int64_t total;
    std::vector<std::int64_t> reads;
    std::string text;
    int barWidth;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressCases : public ::testing::TestWithParam<ProgressCase> {};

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
