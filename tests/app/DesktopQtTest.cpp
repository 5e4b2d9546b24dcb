// The program as the user meets it under the real widgets (offscreen), with sample people:
// the keys the desktop gives to windows (Alt with a mnemonic, F10, Ctrl+F4).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "BatonWaits.h"
#include "SampleData.h"
#include "app/Main.h"
#include "browse/Browse.h"
#include "core/Window.h"
#include "core/WindowRegistry.h"
#include "files/DataFile.h"
#include "globals/Globals.h"
#include "qt/ListControl.h"
#include "qt/Application.h"
#include "qt/QtFrontEnd.h"
#include "qttesting/TestSession.h"
#include "core/Runtime.h"

namespace {

constexpr char Browse[] = "BROWSEBYNAME$BROWSEWINDOW";
constexpr char PersonForm[] = "UPDATEPROC$FORMWINDOW";

class DesktopQtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        zavo::sample::Written written;
        ASSERT_TRUE(zavo::sample::writeSampleData(dir.path().toStdString(), 40, 7, written));
        rt::DataFile::setDirectory(dir.path().toStdString());
        GLO::PREVIEWREQ = 1;
        qt.start(&MAIN);
        frame = qobject_cast<QMainWindow*>(qt.window(zavo::MainFrameStructure));
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    rt::qt::ListControl* openBrowse()
    {
        frame->findChild<QAction*>("?BROWSENAMEITEM")->trigger();
        EXPECT_TRUE(qt.waitUntil([this] { return qt.window(Browse) != nullptr; })) << "the browse did not open";
        EXPECT_TRUE(qt.settle()) << qt.seen();
        auto* list = qt.control<rt::qt::ListControl>(Browse, "?LIST");
        if (list)
            list->setFocus();
        return list;
    }
    QLineEdit* openPersonForm()
    {
        openBrowse();
        QTest::mouseClick(qt.control<QPushButton>(Browse, "?CHANGE"), Qt::LeftButton);
        EXPECT_TRUE(qt.settle()) << qt.seen();
        return qt.control<QLineEdit>(PersonForm, "?NPD:NAME");
    }
    // The name of the menu that is open now, empty when none is.
    static std::string openMenu()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu ? menu->objectName().toStdString() : std::string();
    }
    static void closeMenu()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    QTemporaryDir dir;
    rt::qt::TestSession qt;
    QMainWindow* frame = nullptr;
};

} // namespace

TEST_F(DesktopQtTest, AltWithAControlsMnemonicActsOnThatControl)
{
    rt::qt::ListControl* list = openBrowse();
    ASSERT_NE(list, nullptr);
    const std::string highlighted = list->cellText(list->highlighted(), 1).toStdString();
    QTest::keyClick(list, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(qt.settle());
    // Envelope asks whether to preview; the Edit menu stays shut and the list did not search.
    EXPECT_EQ(openMenu(), "");
    bool asked = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        asked = asked || (w->objectName() == "ZavoMessage" && w->isVisible());
    EXPECT_TRUE(asked) << "Alt+E presses Envelope";
    EXPECT_EQ(list->cellText(list->highlighted(), 1).toStdString(), highlighted);
}

TEST_F(DesktopQtTest, AltWithoutSuchAControlOpensTheFramesMenuAndNeverTypes)
{
    QLineEdit* name = openPersonForm();
    ASSERT_NE(name, nullptr);
    const std::string before = name->text().toStdString();
    ASSERT_FALSE(before.empty());
    const struct {
        Qt::Key key;
        const char* menu;
    } cases[] = {{Qt::Key_F, "?FILEMENU"}, {Qt::Key_E, "?EDITMENU"}, {Qt::Key_B, "?BROWSEMENU"},
                 {Qt::Key_R, "?REPORTMENU"}, {Qt::Key_Q, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        name->setFocus();
        name->selectAll(); // typing would replace the whole name
        QTest::keyClick(name, c.key, Qt::AltModifier);
        EXPECT_TRUE(qt.settle()) << qt.seen();
        EXPECT_EQ(openMenu(), c.menu);
        EXPECT_EQ(name->text().toStdString(), before);
        closeMenu();
        EXPECT_TRUE(qt.settle()) << qt.seen();
    }
}

TEST_F(DesktopQtTest, F10OpensTheMenuBarAndCtrlF4ClosesTheActiveDocument)
{
    rt::qt::ListControl* list = openBrowse();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_F10);
    EXPECT_EQ(openMenu(), "?FILEMENU");
    closeMenu();
    ASSERT_TRUE(qt.settle());

    list->setFocus();
    QTest::keyClick(list, Qt::Key_F4, Qt::ControlModifier);
    // The browse gets the close event of its close box and ends.
    EXPECT_TRUE(qt.waitUntil([this] { return qt.window(Browse) == nullptr; }));
    EXPECT_NE(qt.window(zavo::MainFrameStructure), nullptr);
}

namespace {
// The message box shown now with `caption`, or null.
QMessageBox* shownBox(const char* caption)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == caption)
            return box;
    return nullptr;
}

void press(QMessageBox* box, QMessageBox::StandardButton which)
{
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}
} // namespace

TEST_F(DesktopQtTest, ExitWithUnsavedTypingInAFormAsksTheFormsQuestionFirst)
{
    QLineEdit* name = openPersonForm();
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, "x");
    ASSERT_TRUE(qt.settle());

    frame->findChild<QAction*>("?EXIT")->trigger();
    ASSERT_TRUE(qt.waitUntil([] { return shownBox("Update Cancelled") != nullptr; }));
    press(shownBox("Update Cancelled"), QMessageBox::Cancel);
    ASSERT_TRUE(qt.settle());
    // Cancel keeps the form, its typing and the program.
    EXPECT_NE(qt.window(zavo::MainFrameStructure), nullptr);
    ASSERT_NE(qt.window(PersonForm), nullptr);
    EXPECT_TRUE(name->text().endsWith("x"));

    // The close box asks the same; No drops the typing and the program ends.
    frame->close();
    ASSERT_TRUE(qt.waitUntil([] { return shownBox("Update Cancelled") != nullptr; }));
    press(shownBox("Update Cancelled"), QMessageBox::No);
    EXPECT_TRUE(qt.waitUntil([this] { return qt.window(zavo::MainFrameStructure) == nullptr; }));
}

TEST_F(DesktopQtTest, EditMenuCutsCopiesAndPastesInTheFormsFocusedField)
{
    QLineEdit* name = openPersonForm();
    ASSERT_NE(name, nullptr);
    const QString original = name->text();
    auto choose = [this](const char* item) {
        // The user goes to the frame's menu: the frame becomes the active window.
        frame->activateWindow();
        QApplication::setActiveWindow(frame);
        frame->findChild<QAction*>(item)->trigger();
        EXPECT_TRUE(qt.settle()) << qt.seen();
    };
    name->setFocus();
    name->selectAll();
    choose("?COPY");
    EXPECT_EQ(QApplication::clipboard()->text(), original);

    name->setFocus();
    name->setSelection(0, 5);
    choose("?CUT");
    EXPECT_EQ(QApplication::clipboard()->text(), original.left(5));
    EXPECT_EQ(name->text(), original.mid(5));

    QApplication::clipboard()->setText("Zed ");
    name->setFocus();
    name->setCursorPosition(0);
    choose("?PASTE");
    EXPECT_EQ(name->text(), "Zed " + original.mid(5));
    // The variable follows what the field shows.
    EXPECT_TRUE(qt.waitUntil([&] {
        rt::Window* form = nullptr;
        for (rt::Window* w : rt::runtime().windows().openWindows())
            form = w->structure() == PersonForm ? w : form;
        return form && QString::fromStdString(form->text(form->fieldOf("?NPD:NAME"))).trimmed() ==
                           ("Zed " + original.mid(5)).trimmed();
    }));
}

TEST_F(DesktopQtTest, TileLeavesEveryDocumentWhollyInsideTheWorkArea)
{
    ASSERT_NE(openBrowse(), nullptr);
    frame->findChild<QAction*>("?BROWSENAMEITEM")->trigger();
    ASSERT_TRUE(qt.waitUntil([] {
        int browses = 0;
        for (rt::Window* w : rt::runtime().windows().openWindows())
            browses += w->structure() == Browse;
        return browses == 2;
    }));
    ASSERT_TRUE(qt.settle());
    frame->findChild<QAction*>("?TILE")->trigger();
    ASSERT_TRUE(qt.settle());
    auto* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->subWindowList().size(), 2);
    for (QMdiSubWindow* document : area->subWindowList())
        EXPECT_TRUE(area->viewport()->rect().contains(document->geometry()))
            << document->geometry().x() << "," << document->geometry().y() << " " << document->width() << " x "
            << document->height() << " in " << area->viewport()->width() << " x " << area->viewport()->height();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

TEST_F(DesktopQtTest, AMinimisedDocumentChosenInTheWindowMenuIsShownAgainAndActive)
{
    ASSERT_NE(openBrowse(), nullptr);
    ASSERT_NE(openBrowse(), nullptr);
    auto* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->subWindowList().size(), 2);
    QMdiSubWindow* first = area->subWindowList().front();
    first->showMinimized();
    ASSERT_TRUE(qt.settle());
    QMenu* windowMenu = nullptr;
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
        if (menu->menuAction()->text() == "&Window")
            windowMenu = menu;
    ASSERT_NE(windowMenu, nullptr);
    emit windowMenu->aboutToShow(); // the list of documents is made as the menu opens
    QAction* item = nullptr;
    for (QAction* a : windowMenu->actions())
        if (a->text().startsWith("&1 "))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(qt.settle());
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(area->activeSubWindow(), first);
}

// A browse opened from the frame's menu while a form has the keyboard takes it, also when the
// front end looks at the active window between the browse's opening and the making of its
// widgets (a sync under way or a timer's tick on a loaded machine; the keys stayed in the form).
TEST_F(DesktopQtTest, ABrowseOpenedFromTheMenuOverAFormTakesTheKeyboard)
{
    ASSERT_NE(openPersonForm(), nullptr);
    QWidget* form = qt.window(PersonForm);
    ASSERT_TRUE(qt.waitUntil([form] { return QApplication::activeWindow() == form; })) << "the form has the keyboard";
    const auto browses = [] {
        int open = 0;
        for (rt::Window* w : rt::runtime().windows().openWindows())
            open += w->structure() == Browse;
        return open;
    };
    frame->findChild<QAction*>("?BROWSENAMEITEM")->trigger();
    // The procedures run on while the Qt thread handles nothing: the new browse is the model's
    // active window before its widgets are made.
    ASSERT_TRUE(watchBaton([&] { return browses() == 2; }, std::chrono::seconds(20)).over);
    qt.frontEnd().followInputStates();
    ASSERT_TRUE(qt.settle()) << qt.seen();
    auto* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->subWindowList().size(), 2);
    QMdiSubWindow* opened = area->subWindowList().back();
    EXPECT_TRUE(qt.waitUntil([this] { return QApplication::activeWindow() == frame; }))
        << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
    EXPECT_EQ(area->activeSubWindow(), opened);
    EXPECT_TRUE(opened->isAncestorOf(QApplication::focusWidget())) << "the keyboard in the new browse";
}

TEST_F(DesktopQtTest, ADocumentNeverOpensLargerThanTheWorkArea)
{
    // A frame smaller than the browse and the preview ask for, as at scale 2 on a small screen:
    // each opens inside the work area, its caption and close box in sight.
    frame->showNormal();
    frame->resize(420, 300);
    ASSERT_TRUE(qt.settle());
    auto* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    const QRect room = area->viewport()->rect();
    ASSERT_NE(openBrowse(), nullptr);
    frame->findChild<QAction*>("?REPORTNAMEITEM")->trigger();
    ASSERT_TRUE(qt.waitUntil([this] { return qt.window("PRINTPREVIEW$PREVIEWWINDOW") != nullptr; }));
    ASSERT_TRUE(qt.settle());
    ASSERT_EQ(area->subWindowList().size(), 2);
    for (QMdiSubWindow* document : area->subWindowList())
        EXPECT_TRUE(room.contains(document->geometry()))
            << document->objectName().toStdString() << " at " << document->geometry().x() << ","
            << document->geometry().y() << " " << document->width() << " x " << document->height() << " in "
            << room.width() << " x " << room.height();
}

TEST_F(DesktopQtTest, TheSplashIsASplashWindowCentredWithTheWholeLogo)
{
    QWidget* splash = qt.window("SPLASH$WINDOW");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->windowType(), Qt::SplashScreen);
    const QRect screen = splash->screen()->availableGeometry();
    EXPECT_LE((splash->frameGeometry().center() - screen.center()).manhattanLength(), 2)
        << "splash at " << splash->frameGeometry().x() << "," << splash->frameGeometry().y() << " "
        << splash->frameGeometry().width() << " x " << splash->frameGeometry().height();
    QWidget* logo = qt.control("SPLASH$WINDOW", "?IMAGE1");
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(splash->rect().contains(QRect(logo->mapTo(splash, QPoint(0, 0)), logo->size())));
    EXPECT_GE(logo->width(), 400);
    EXPECT_GE(logo->height(), 300);
    // Without a caption bar it has a one-pixel border, the logo inside it.
    EXPECT_EQ(logo->mapTo(splash, QPoint(0, 0)), QPoint(1, 1));
    const QImage shown = splash->grab().toImage();
    const QColor dark = splash->palette().color(QPalette::Dark);
    for (const QPoint edge : {QPoint(0, shown.height() / 2), QPoint(shown.width() / 2, 0),
                              QPoint(shown.width() - 1, shown.height() / 2), QPoint(shown.width() / 2, shown.height() - 1)})
        EXPECT_EQ(shown.pixelColor(edge).rgb(), dark.rgb()) << "no border at " << edge.x() << "," << edge.y();
}

// Answering a question of one of two browses leaves that browse active with its list focused:
// while the asking browse takes no input the focus does not slip into the other one, which
// would make it the active document (keys then went to the wrong window).
TEST_F(DesktopQtTest, AnsweringAQuestionLeavesTheAskingDocumentActive)
{
    ASSERT_NE(openBrowse(), nullptr);
    rt::qt::ListControl* asking = openBrowse();
    ASSERT_NE(asking, nullptr);
    ASSERT_TRUE(qt.settle());
    QTest::keyClick(asking, Qt::Key_Delete);
    ASSERT_TRUE(qt.waitUntil([] { return shownBox("Confirm Delete") != nullptr; }));
    press(shownBox("Confirm Delete"), QMessageBox::Cancel);
    ASSERT_TRUE(qt.settle());
    ASSERT_EQ(shownBox("Confirm Delete"), nullptr);
    auto* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->activeSubWindow(), nullptr);
    EXPECT_TRUE(area->activeSubWindow()->isAncestorOf(asking));
    EXPECT_EQ(asking->window()->focusWidget(), asking);
}

// The help window is a window of its own, not one the frame owns: the frame and its menu bar
// come in front of it, and a second start brings the frame (or the form the user was in)
// forward, not the help.
TEST_F(DesktopQtTest, TheHelpWindowIsNotOwnedByTheFrameAndASecondStartLeavesItBehind)
{
    QAction* contents = frame->findChild<QAction*>("?HELPINDEX");
    ASSERT_NE(contents, nullptr);
    const auto showHelp = [&] {
        contents->trigger();
        EXPECT_TRUE(qt.settle()) << qt.seen();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ZavoHelp" && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    const auto activeAfterASecondStart = [] {
        rt::qt::raiseFrame(); // what a second start asks of the running copy
        QTest::qWait(50);
        return QApplication::activeWindow();
    };
    QWidget* help = showHelp();
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->windowHandle(), nullptr);
    EXPECT_EQ(help->windowHandle()->transientParent(), nullptr) << "the window manager keeps it above the frame";
    EXPECT_EQ(QApplication::activeWindow(), help) << "Help > Contents shows it in front";
    EXPECT_EQ(activeAfterASecondStart(), frame);

    ASSERT_NE(openPersonForm(), nullptr);
    ASSERT_EQ(showHelp(), help);
    EXPECT_EQ(activeAfterASecondStart(), qt.window(PersonForm));
    EXPECT_TRUE(help->isVisible()) << "it stays open behind";
}
