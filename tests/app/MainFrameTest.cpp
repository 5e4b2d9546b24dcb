// MAIN as the user meets it: the frame, its menu, what it starts, and how it ends.

#include <QTemporaryDir>
#include <set>

#include "ShellFixture.h"
#include "files/DataFile.h"
#include "browse/Browse.h"
#include "core/Events.h"
#include "reports/Reports.h"

using namespace shelltest;
namespace MF = zavo::MainFrame;

namespace {
// Reads the state through the menu entry's binding rather than from the global, so a test that
// looks at both sees whether they agree.
bool checked(rt::Window& frame) { return frame.menuEntry(MF::GLO_PREVIEWREQ)->binding.get() == "1"; }
} // namespace

TEST_F(ShellTest, FrameOpensAndStartsTheSplashOnce)
{
    rt::Window& main = startMain();
    EXPECT_TRUE(main.isOpen());
    EXPECT_NE(splash(), nullptr);
    // Fatal because starts()[0] is read next.
    ASSERT_EQ(StartLog::get().starts().size(), 1u);
    EXPECT_EQ(StartLog::get().starts()[0].procedure, &SPLASH);
    EXPECT_EQ(StartLog::get().starts()[0].stackBytes, 25000u);
    // Coming back to the frame refreshes it but starts no second splash.
    ui.activate(main);
    // The frame can only be activated anew after another window has been active, hence the detour
    // over the splash.
    ui.activate(*splash());
    ui.activate(main);
    EXPECT_EQ(StartLog::get().count(&SPLASH), 1);
}

TEST_F(ShellTest, PreviewAllReportsStartsCheckedAndToggles)
{
    rt::Window& main = startMain();
    EXPECT_EQ(GLO::PREVIEWREQ, 1);
    EXPECT_TRUE(checked(main));
    ui.choose(main, MF::GLO_PREVIEWREQ);
    EXPECT_EQ(GLO::PREVIEWREQ, 0);
    EXPECT_FALSE(checked(main));
    ui.choose(main, MF::GLO_PREVIEWREQ);
    EXPECT_EQ(GLO::PREVIEWREQ, 1);
    EXPECT_TRUE(checked(main));
    EXPECT_EQ(StartLog::get().starts().size(), 1u); // the splash only
}

TEST_F(ShellTest, BrowseByNameTwiceStartsTwoBrowses)
{
    rt::Window& main = startMain();
    ui.choose(main, MF::BROWSENAMEITEM);
    ui.choose(main, MF::BROWSENAMEITEM);
    EXPECT_EQ(StartLog::get().count(&BROWSEBYNAME), 2);
    // A set drops duplicates, so two browses started on one thread would leave a size of 1 and
    // fail the check below.
    std::set<int> threads;
    for (const StartRecord& s : StartLog::get().starts())
        if (s.procedure == &BROWSEBYNAME) {
            EXPECT_EQ(s.stackBytes, 25000u);
            threads.insert(s.thread);
        }
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads.count(0), 0u);
    EXPECT_EQ(GLO::REQUEST, 0); // each browse starts in its ordinary mode
}

// The same two choices with the real browse: two independent browse windows, each on its own
// thread, over the one people file.
TEST_F(ShellTest, BrowseByNameTwiceOpensTwoBrowseWindows)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Set before MAIN runs, so that the browses open their people file in the temporary folder and
    // not in the working directory.
    rt::DataFile::setDirectory(folder.path().toStdString());
    // Takes out the recording starter so that the chosen procedures really run and open windows;
    // it has to happen before MAIN starts anything.
    zavo::setProcedureStarter(nullptr);
    rt::Window& main = startMain();
    ui.choose(main, MF::BROWSENAMEITEM);
    ui.choose(main, MF::BROWSENAMEITEM);
    std::set<int> owners;
    // The frame is among the session's windows too, so only those built from the browse's
    // structure are counted.
    for (rt::Window* w : ui.windows())
        if (w->structure() == "BROWSEBYNAME$BROWSEWINDOW")
            owners.insert(w->ownerThread());
    EXPECT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners.count(main.ownerThread()), 0u);
    // The directory is a process-wide setting, and the temporary folder is deleted when the test
    // ends.
    rt::DataFile::setDirectory(".");
}

// One report item of the menu and the procedure it must start. The name becomes part of the gtest
// test name, as in Reports/ReportItemTest.StartsItsReportOnAThreadOfItsOwn/TwoUpLabels, so it may
// hold only letters, digits and underscores.
struct ReportItem {
    const char* name;
    int field;
    void (*procedure)();
};

class ReportItemTest : public ShellTest, public ::testing::WithParamInterface<ReportItem> {};

TEST_P(ReportItemTest, StartsItsReportOnAThreadOfItsOwn)
{
    rt::Window& main = startMain();
    ui.choose(main, GetParam().field);
    // The splash is start 0 and the chosen report start 1. The check is fatal because index 1 is
    // read below.
    ASSERT_EQ(StartLog::get().starts().size(), 2u);
    EXPECT_EQ(StartLog::get().starts()[1].procedure, GetParam().procedure);
    EXPECT_EQ(StartLog::get().starts()[1].stackBytes, 25000u);
    EXPECT_NE(StartLog::get().starts()[1].thread, 0);
    EXPECT_TRUE(main.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportItemTest,
                         ::testing::Values(ReportItem{"NameAndAddress", MF::REPORTNAMEITEM, &REPORTBYNAME},
                                           ReportItem{"TwoUpLabels", MF::_2UPLABELS, &TWOUPLABELS}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, FailedStartIsIgnored)
{
    // Has to come before startMain(), so that the splash's own start fails as well.
    StartLog::get().reset(StartLog::Outcome::Fails);
    rt::Window& main = startMain();
    EXPECT_EQ(splash(), nullptr);
    ui.choose(main, MF::BROWSENAMEITEM);
    ui.choose(main, MF::REPORTNAMEITEM);
    // A failed start is still logged: the splash, the browse and the report make 3.
    EXPECT_EQ(StartLog::get().starts().size(), 3u);
    EXPECT_TRUE(main.isOpen());
    EXPECT_TRUE(ui.messagesShown().empty());
    ui.choose(main, MF::GLO_PREVIEWREQ); // and the frame still answers
    EXPECT_EQ(GLO::PREVIEWREQ, 0);
}

TEST_F(ShellTest, StandardItemsAreTheRuntimesActions)
{
    struct Case {
        int field;
        int action;
    };
    const Case cases[] = {{MF::PRINTSETUP, rt::StdAction::PrintSetup}, {MF::CUT, rt::StdAction::Cut},
                          {MF::COPY, rt::StdAction::Copy},             {MF::PASTE, rt::StdAction::Paste},
                          {MF::TILE, rt::StdAction::Tile},             {MF::CASCADE, rt::StdAction::Cascade},
                          {MF::ARRANGE, rt::StdAction::Arrange},       {MF::HELPINDEX, rt::StdAction::HelpIndex},
                          {MF::HELPSEARCH, rt::StdAction::HelpSearch}, {MF::HELPONHELP, rt::StdAction::HelpOnHelp}};
    rt::Window& main = startMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The list of actions grows over the whole loop, so each choice is measured against the
        // length just before it: it must add exactly one entry, and that entry must be the
        // expected action.
        const std::size_t before = ui.standardActions().size();
        ui.choose(main, c.field);
        ASSERT_EQ(ui.standardActions().size(), before + 1);
        EXPECT_EQ(ui.standardActions().back(), c.action);
    }
    EXPECT_TRUE(main.isOpen());
    // Still just the splash: a standard item is carried out by the runtime and starts no
    // procedure.
    EXPECT_EQ(StartLog::get().starts().size(), 1u);
}

// The two ways a user can leave the frame; both must end in the same state.
enum class Way { ExitItem, CloseBox };

class EndTest : public ShellTest, public ::testing::WithParamInterface<Way> {};

TEST_P(EndTest, MainReturnsAndTheProgramEnds)
{
    rt::Window& main = startMain();
    EXPECT_FALSE(ui.programEnded());
    if (GetParam() == Way::ExitItem)
        ui.choose(main, MF::EXIT);
    else
        ui.closeBox(main);
    EXPECT_TRUE(ui.programEnded());
    // Looks the frame up afresh, because the reference in main may no longer be valid once the
    // window has closed.
    EXPECT_EQ(frame(), nullptr);
    // Leaving through the Exit item counts as cancelled too, just like the close box.
    EXPECT_EQ(GLO::RESPONSE, RESP::CANCELLED);
}

// The lambda names the cases, giving Ways/EndTest.MainReturnsAndTheProgramEnds/Exit and the same
// with CloseBox in place of bare indexes.
INSTANTIATE_TEST_SUITE_P(Ways, EndTest, ::testing::Values(Way::ExitItem, Way::CloseBox),
                         [](const auto& info) { return info.param == Way::ExitItem ? "Exit" : "CloseBox"; });
