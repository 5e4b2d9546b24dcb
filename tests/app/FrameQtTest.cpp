// The real frame under the Qt front end (offscreen): the menu bar the user sees, and what
// choosing from it does.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "FrameMenuTable.h"
#include "StartLog.h"
#include "globals/Globals.h"
#include "app/Main.h"
#include "browse/Browse.h"
#include "core/Runtime.h"
#include "qt/Resources.h"
#include "qttesting/TestSession.h"

using namespace shelltest;

namespace {
struct ShownEntry {
    QAction* action;
    int depth;
};

// Walks the tree depth-first and writes each menu before its own entries, which gives the order of
// frameMenu: File at 0, then Print Setup, the separator and Exit at 1, then Edit at 0.
void flatten(const QList<QAction*>& actions, int depth, std::vector<ShownEntry>& out)
{
    for (QAction* a : actions) {
        // The break ends this menu only. The caller's loop goes on with the next menu, so Help is
        // still read after a window list at the end of Window.
        if (a->objectName() == "ZavoWindowList")
            break; // the runtime's list of open windows follows
        out.push_back({a, depth});
        if (a->menu())
            flatten(a->menu()->actions(), depth + 1, out);
    }
}

class FrameQtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global outlives a test and ChoosingItemsReachesMain leaves it at 0, so it is set
        // before MAIN starts; the menu test expects the item to be checked.
        GLO::PREVIEWREQ = 1;
        StartLog::get().reset();
        qt.start(&MAIN);
        frame = qobject_cast<QMainWindow*>(qt.window(zavo::MainFrameStructure));
        // A fatal failure in SetUp makes gtest skip the test body, so the bodies can use frame
        // without a check.
        ASSERT_NE(frame, nullptr);
    }
    // The starter is shared by the whole process, so it is dropped here to keep it out of later
    // tests. This runs before the session member is destroyed.
    void TearDown() override { zavo::setProcedureStarter(nullptr); }

    // Gives null for a name that no action carries, and the callers use the result at once.
    QAction* item(const char* use) const { return frame->findChild<QAction*>(use); }

    rt::qt::TestSession qt;
    QMainWindow* frame = nullptr;
};
} // namespace

TEST_F(FrameQtTest, MenuBarShowsEveryEntryWithItsHelpText)
{
    EXPECT_EQ(frame->windowTitle(), "ZAVO Printing Support Tools Demo");
    std::vector<ShownEntry> shown;
    flatten(frame->menuBar()->actions(), 0, shown);
    // Fatal because the loop below indexes shown with positions taken from frameMenu.
    ASSERT_EQ(shown.size(), frameMenu.size());
    auto* firstZone = frame->findChild<QLabel*>("ZavoStatus1");
    ASSERT_NE(firstZone, nullptr);
    for (std::size_t i = 0; i < frameMenu.size(); ++i) {
        const MenuRow& want = frameMenu[i];
        QAction* got = shown[i].action;
        SCOPED_TRACE(std::string("entry ") + std::to_string(i) + " " + want.text);
        EXPECT_EQ(shown[i].depth, want.depth);
        EXPECT_EQ(got->objectName().toStdString(), want.use);
        EXPECT_EQ(got->isSeparator(), want.kind == Separator);
        EXPECT_EQ(got->menu() != nullptr, want.kind == Menu);
        EXPECT_EQ(got->isCheckable(), want.kind == Check);
        EXPECT_EQ(got->text().toStdString(), want.kind == Separator ? "" : want.text);
        EXPECT_EQ(got->statusTip().toStdString(), want.help);
        if (*want.help) {
            got->showStatusText(frame); // what highlighting it does
            EXPECT_EQ(firstZone->text().toStdString(), want.help);
        }
    }
    EXPECT_TRUE(item("?GLO:PREVIEWREQ")->isChecked());
}

TEST_F(FrameQtTest, ChoosingItemsReachesMain)
{
    item("?GLO:PREVIEWREQ")->trigger();
    ASSERT_TRUE(qt.waitUntil([] { return GLO::PREVIEWREQ == 0; }));
    // The global turning 0 does not by itself show that the menu has followed, so the session
    // settles before the check mark is read.
    ASSERT_TRUE(qt.settle());
    EXPECT_FALSE(item("?GLO:PREVIEWREQ")->isChecked());

    item("?BROWSENAMEITEM")->trigger();
    ASSERT_TRUE(qt.waitUntil([] { return StartLog::get().count(&BROWSEBYNAME) == 1; }));

    item("?EXIT")->trigger();
    EXPECT_TRUE(qt.waitUntil([this] { return qt.window(zavo::MainFrameStructure) == nullptr; }));
}

// The splash's picture is the program's own bitmap, read as one: Qt is not left to guess its
// format by loading every image-format plug-in (and the libraries they need) while the program
// starts.
TEST(SplashPicture, IsReadWithoutTheImageFormatPlugins)
{
    const rt::qt::ShownPicture picture = rt::qt::ShownPicture::load("ZAVOLOGO.BMP");
    EXPECT_EQ(picture.size(), QSize(400, 300));
    // Lists the files mapped into the whole process, so it has to be read after load(). A plug-in
    // brought in by an earlier test of the same run would show up here as well.
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("/imageformats/")) << "an image-format plugin was loaded";
}
