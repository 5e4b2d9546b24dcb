// The people browse under the real widgets (offscreen): every key, the wheel and the scroll
// bar of its list move the page exactly as the same actions do in the headless front end, and
// the scroll bar's thumb shows the page's indicator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QWheelEvent>
#include <functional>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "SampleData.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/DataFile.h"
#include "qt/ListControl.h"
#include "qttesting/TestSession.h"
#include "testing/Headless.h"

namespace {

using BrowseWindow::LIST;
using rt::input::ScrollAction;
using rt::qt::ListControl;
using rt::qt::TestSession;
using rt::testing::Headless;

constexpr char Browse[] = "BROWSEBYNAME$BROWSEWINDOW";

// What the list shows after an action.
struct Shown {
    std::string firstRow;
    int highlighted = 0;
    int rows = 0;
    // 0 with the thumb at the top, 100 at the bottom.
    int thumb = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest prints a Shown through this when two differ; without it the message would show only
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << "{" << s.firstRow << ", row " << s.highlighted << " of " << s.rows << ", thumb " << s.thumb << "}";
}

// 120 is one notch of the wheel, positive away from the user, so -120 scrolls down a notch.
void wheelOver(QWidget* w, int delta)
{
    const QPointF at = QPointF(w->rect().center());
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// Press, move, release, as the mouse does it: setSliderPosition() counts as a drag only while the
// slider is down.
void dragThumb(QScrollBar* bar, int to)
{
    bar->setSliderDown(true);
    bar->setSliderPosition(to);
    bar->setSliderDown(false);
}

// One action of the user in both front ends. The two halves have to mean the same action, since
// the test compares what they leave on the screen.
struct Gesture {
    const char* name;
    std::function<void(Headless&, rt::Window&)> headless;
    std::function<void(ListControl&)> qt;
};

// The order is part of the test: each gesture starts from where the one before left the list, so
// "Up at the top" is at the top only because Ctrl+Home comes first.
std::vector<Gesture> gestures()
{
    // These helpers return lambdas that copy their arguments, because the gestures run long after
    // the helper has returned.
    auto key = [](int code, int character = 0) {
        return [code, character](Headless& h, rt::Window& w) { h.key(w, LIST, code, character); };
    };
    auto qtKey = [](Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        return [k, mods](ListControl& l) { QTest::keyClick(&l, k, mods); };
    };
    auto bar = [](ScrollAction a, int thumb = 0) {
        return [a, thumb](Headless& h, rt::Window& w) { h.scrollBar(w, LIST, a, thumb); };
    };
    // triggerAction() does what a click on the bar's arrows or its trough does, with no need to
    // find them on the screen.
    auto qtBar = [](QAbstractSlider::SliderAction a) { return [a](ListControl& l) { l.scrollBar()->triggerAction(a); }; };
    return {
        {"Ctrl+Home", key(rt::Key::CtrlHome), qtKey(Qt::Key_Home, Qt::ControlModifier)},
        {"Up at the top", key(rt::Key::Up), qtKey(Qt::Key_Up)},
        {"Down", key(rt::Key::Down), qtKey(Qt::Key_Down)},
        {"Page Down", key(rt::Key::PgDn), qtKey(Qt::Key_PageDown)},
        {"Down past the page",
         [](Headless& h, rt::Window& w) {
             // Twelve presses go past the bottom of an 11-row page wherever the highlight starts.
             for (int i = 0; i < 12; ++i)
                 h.key(w, LIST, rt::Key::Down);
         },
         [](ListControl& l) {
             for (int i = 0; i < 12; ++i)
                 QTest::keyClick(&l, Qt::Key_Down);
         }},
        {"wheel down", [](Headless& h, rt::Window& w) { h.wheel(w, LIST, -1); }, [](ListControl& l) { wheelOver(&l, -120); }},
        {"wheel up over the bar", [](Headless& h, rt::Window& w) { h.wheel(w, LIST, 1); },
         [](ListControl& l) { wheelOver(l.scrollBar(), 120); }},
        {"bar arrow down", bar(ScrollAction::LineDown), qtBar(QAbstractSlider::SliderSingleStepAdd)},
        {"bar page down", bar(ScrollAction::PageDown), qtBar(QAbstractSlider::SliderPageStepAdd)},
        {"bar page up", bar(ScrollAction::PageUp), qtBar(QAbstractSlider::SliderPageStepSub)},
        {"bar arrow up", bar(ScrollAction::LineUp), qtBar(QAbstractSlider::SliderSingleStepSub)},
        {"Page Up", key(rt::Key::PgUp), qtKey(Qt::Key_PageUp)},
        {"thumb to the middle", bar(ScrollAction::Thumb, 30), [](ListControl& l) { dragThumb(l.scrollBar(), 30); }},
        {"thumb to the bottom", bar(ScrollAction::Thumb, 100), [](ListControl& l) { dragThumb(l.scrollBar(), 100); }},
        {"Down at the bottom", key(rt::Key::Down), qtKey(Qt::Key_Down)},
        {"thumb to the top", bar(ScrollAction::Thumb, 0), [](ListControl& l) { dragThumb(l.scrollBar(), 0); }},
        {"Ctrl+End", key(rt::Key::CtrlEnd), qtKey(Qt::Key_End, Qt::ControlModifier)},
        {"the letter m", key('M', 'm'), qtKey(Qt::Key_M)},
        {"the letter w", key('W', 'w'), qtKey(Qt::Key_W)},
    };
}

// Fresh sample data for each test. The folder is a fixture member, so it outlasts the sessions,
// which are locals of the test bodies.
class BrowseUnderQt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        zavo::sample::Written written;
        ASSERT_TRUE(zavo::sample::writeSampleData(dir.path().toStdString(), 60, 7, written));
        rt::DataFile::setDirectory(dir.path().toStdString());
    }
    QTemporaryDir dir;
};

// Cell 1 is asked for only when there is a row; rows count from 1, cells from 0.
Shown shownByModel(const Headless& ui, const rt::Window& w)
{
    const auto rows = ui.listRows(w, LIST);
    return {rows.empty() ? std::string() : rt::clip(w.control(LIST)->source->cells(1).at(0)), w.selection(LIST),
            static_cast<int>(rows.size()), w.thumb(LIST)};
}

// Reads the same four values from the widget, where rows and columns both count from 1. The count
// stops at the first empty first column, so a row without a name would cut it short.
Shown shownByWidget(const ListControl& l)
{
    int rows = 0;
    while (!l.cellText(rows + 1, 1).isEmpty())
        ++rows;
    return {l.cellText(1, 1).trimmed().toStdString(), l.highlighted(), rows, l.scrollBar()->value()};
}

} // namespace

TEST_F(BrowseUnderQt, TheListMovesAsInTheHeadlessFrontEnd)
{
    const std::vector<Gesture> all = gestures();
    std::vector<Shown> underQt;
    int pageRows = 0;
    {
        // This block ends the Qt session before the headless one starts on the same files.
        TestSession qt;
        qt.start(BROWSEBYNAME);
        ListControl* list = qt.control<ListControl>(Browse, "?LIST");
        ASSERT_NE(list, nullptr);
        pageRows = list->visibleRows();
        ASSERT_GT(pageRows, 3);
        for (const Gesture& g : all) {
            g.qt(*list);
            // The browse has to finish its answer before the list is read; the fatal check also
            // makes sure underQt has one entry for each gesture below.
            ASSERT_TRUE(qt.settle()) << g.name;
            underQt.push_back(shownByWidget(*list));
        }
    }
    Headless ui;
    ui.start(BROWSEBYNAME);
    rt::Window* w = ui.window(Browse);
    ASSERT_NE(w, nullptr);
    {
        // The same number of rows as the real list showed; the first gesture reloads the page.
        rt::BatonGuard guard;
        // With another page size Page Down would land on another row, and the comparison below
        // would mean nothing.
        w->control(LIST)->rows = pageRows;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].headless(ui, *w);
        EXPECT_EQ(underQt[i], shownByModel(ui, *w)) << all[i].name;
    }
    // The gestures went through the interesting places.
    EXPECT_EQ(underQt.front().thumb, 0);
    // Counting from 0, entry 13 is "thumb to the bottom"; a gesture added before it shifts the
    // number.
    EXPECT_EQ(underQt[13].thumb, 100) << "thumb dragged to the bottom";
    EXPECT_EQ(underQt[13].highlighted, pageRows);
}

namespace {

// One key press as Qt reports it, with key code and text apart: 'm' and 'M' share Key_M and differ
// in text and Shift.
struct TypedKey {
    std::string name;
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

// Every key that types a character: printable ASCII, a few letters beyond it, the keypad.
std::vector<TypedKey> typedKeys()
{
    std::vector<TypedKey> keys;
    for (char c = ' '; c <= '~'; ++c) {
        const bool lower = c >= 'a' && c <= 'z';
        // Qt names a letter key by its capital; punctuation and digits by their own code.
        const auto key = static_cast<Qt::Key>(lower ? c - 'a' + 'A' : c);
        // The characters that need Shift on a US keyboard: '!' gets ShiftModifier, '1' does not.
        // So 'm' becomes Key_M with "m" and no modifier, 'M' becomes Key_M with "M" and Shift.
        const bool shifted = (c >= 'A' && c <= 'Z') || std::string_view("!\"#$%&()*+:<>?@^_{|}~").find(c) != std::string_view::npos;
        keys.push_back({std::string("'") + c + "'", key, QString(QChar(c)), shifted ? Qt::ShiftModifier : Qt::NoModifier});
    }
    keys.push_back({"e acute", Qt::Key_Eacute, QString::fromUtf8("é"), Qt::NoModifier});
    keys.push_back({"A ring", Qt::Key_Aring, QString::fromUtf8("Å"), Qt::ShiftModifier});
    keys.push_back({"sharp s", Qt::Key_ssharp, QString::fromUtf8("ß"), Qt::NoModifier});
    // Keypad digits have the same key codes as the top row; only KeypadModifier tells them apart.
    // With its text a keypad 0 is a character, not the Insert that shares the key.
    for (char d = '0'; d <= '9'; ++d)
        keys.push_back({std::string("keypad ") + d, static_cast<Qt::Key>(d), QString(QChar(d)), Qt::KeypadModifier});
    for (const auto& [key, text] : std::vector<std::pair<Qt::Key, const char*>>{
             {Qt::Key_Period, "."}, {Qt::Key_Minus, "-"}, {Qt::Key_Plus, "+"}, {Qt::Key_Asterisk, "*"}, {Qt::Key_Slash, "/"}})
        keys.push_back({std::string("keypad ") + text, key, text, Qt::KeypadModifier});
    return keys;
}

// Hidden windows are left out, since Qt lists them among the top-level widgets too. The title is
// part of an entry, so a changed title counts as a difference as well.
std::set<std::string> shownWindows()
{
    std::set<std::string> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.insert((w->objectName() + " \"" + w->windowTitle() + "\"").toStdString());
    return shown;
}

// Each key typed on `list` searches or does nothing: no window opens or closes (no form for
// Insert, Change or Delete, no envelope, no question).
void expectOnlySearches(TestSession& qt, ListControl* list, const char* where)
{
    const std::set<std::string> before = shownWindows();
    for (const TypedKey& k : typedKeys()) {
        list->setFocus();
        // sendKeyEvent() takes the text separately, so keys such as é arrive with exactly the
        // character they type.
        QTest::sendKeyEvent(QTest::Click, list, k.key, k.text, k.modifiers);
        ASSERT_TRUE(qt.settle()) << where << ": " << k.name;
        ASSERT_EQ(shownWindows(), before) << where << ": " << k.name;
    }
}

} // namespace

TEST_F(BrowseUnderQt, TypedCharactersOnlySearchTheBrowseAndTheRelationList)
{
    TestSession qt;
    qt.start(BROWSEBYNAME);
    ListControl* people = qt.control<ListControl>(Browse, "?LIST");
    ASSERT_NE(people, nullptr);
    expectOnlySearches(qt, people, "browse");
    // A fatal failure in a helper returns only from the helper, so the test has to stop itself.
    ASSERT_FALSE(HasFatalFailure());

    // The letter search still works: 'm' moves to the first name at or after "m".
    QTest::sendKeyEvent(QTest::Click, people, Qt::Key_M, "m", Qt::NoModifier);
    ASSERT_TRUE(qt.settle());
    EXPECT_GE(people->cellText(people->highlighted(), 1).trimmed().toUpper().toStdString(), "M");

    // The keypad's Insert is Insert.
    people->setFocus();
    // The keypad's 0 typed a character above; here the same key comes as Key_Insert with no text.
    QTest::sendKeyEvent(QTest::Click, people, Qt::Key_Insert, QString(), Qt::KeypadModifier);
    ASSERT_TRUE(qt.settle());
    ASSERT_NE(qt.window("UPDATEPROC$FORMWINDOW"), nullptr);
    QTest::mouseClick(qt.control<QPushButton>("UPDATEPROC$FORMWINDOW", "?CANCEL"), Qt::LeftButton);
    ASSERT_TRUE(qt.waitUntil([&] { return qt.window("UPDATEPROC$FORMWINDOW") == nullptr; }));
    ASSERT_TRUE(qt.settle());

    QTest::mouseClick(qt.control<QPushButton>(Browse, "?CHANGE"), Qt::LeftButton);
    ASSERT_TRUE(qt.settle());
    ListControl* relations = qt.control<ListControl>("UPDATEPROC$FORMWINDOW", "?LIST");
    ASSERT_NE(relations, nullptr);
    // With an empty relation list, Change and Delete would have nothing to open and the check
    // below would prove little.
    ASSERT_FALSE(relations->cellText(1, 1).trimmed().isEmpty()) << "the person has relations to act on";
    expectOnlySearches(qt, relations, "relation list");
}

// After a form or a question closes, keys typed go to the browse's list again: the browse gives
// the focus back to it. Before, the list lost the focus when its window stopped taking input
// and never got it back, so Insert, Delete and the letter search did nothing until a click.
TEST_F(BrowseUnderQt, TheListHasTheFocusAgainAfterAFormOrQuestionCloses)
{
    TestSession qt;
    qt.start(BROWSEBYNAME);
    ListControl* people = qt.control<ListControl>(Browse, "?LIST");
    ASSERT_NE(people, nullptr);
    // focusWidget() of a window is the child that gets the keys once the window is active, so the
    // check does not depend on the window being active.
    ASSERT_EQ(people->window()->focusWidget(), people) << "the browse starts with the list focused";

    struct Step {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* window;
        const char* closeWith;
    };
    // Both steps cancel, so the file stays as it was. Nothing sets the focus between them: the
    // second works only if the first gave it back.
    for (const Step& s : {Step{"Change, Cancel", Qt::Key_Return, Qt::ControlModifier, "UPDATEPROC$FORMWINDOW", "?CANCEL"},
                          Step{"Insert, Cancel", Qt::Key_Insert, Qt::NoModifier, "UPDATEPROC$FORMWINDOW", "?CANCEL"}}) {
        // The key goes to whichever widget holds the focus; sent straight to the list it would
        // work even with the focus lost.
        QTest::keyClick(people->window()->focusWidget(), s.key, s.modifiers);
        ASSERT_TRUE(qt.settle()) << s.name;
        auto* close = qt.control<QPushButton>(s.window, s.closeWith);
        ASSERT_NE(close, nullptr) << s.name << ": the form opened";
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(qt.settle()) << s.name;
        ASSERT_EQ(qt.window(s.window), nullptr) << s.name << ": the form closed";
        EXPECT_EQ(people->window()->focusWidget(), people) << s.name;
    }
}

TEST_F(BrowseUnderQt, NamesInEveryScriptShowAsTheirLetters)
{
    const std::vector<std::string> names = {"王小明", "山田太郎", "김민준"};
    {
        // The headless session stores the names and ends with this block, before the Qt session
        // opens the file.
        Headless ui;
        ui.start([&names] {
            zavo::usePeopleFile();
            for (const std::string& name : names) {
                clear(NPD);
                rt::assignText(NPD.NAME, name);
                zavo::peopleFile().add();
            }
            zavo::releasePeopleFile();
        });
    }
    TestSession qt;
    qt.start(BROWSEBYNAME);
    ListControl* list = qt.control<ListControl>(Browse, "?LIST");
    ASSERT_NE(list, nullptr);
    // They sort after the sample's Latin names: at the end of the list.
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(qt.settle());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Without a match row ends at rowCount() + 1, which the ASSERT below catches before that
        // row is read.
        int row = 1;
        while (row <= list->rowCount() && list->cellText(row, 1).trimmed() != QString::fromStdString(name))
            ++row;
        ASSERT_LE(row, list->rowCount()) << "the name is not in the list";
        // Every letter is drawn from a font that has it (glyph 0 is the box of a missing one),
        // and the letters Liberation lacks from the fallback the package recommends.
        QTextLayout layout(list->cellText(row, 1).trimmed(), list->font());
        // A QTextLayout has no glyphs until a line has been laid out; without these calls
        // glyphRuns() would be empty and no glyph would be checked.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList families;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            families << run.rawFont().familyName();
            for (quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << "a box in " << run.rawFont().familyName().toStdString();
        }
        // One run from this font is enough, but the font has to be installed on the machine that
        // runs the test.
        EXPECT_TRUE(families.contains("Noto Sans CJK SC", Qt::CaseInsensitive)) << families.join(", ").toStdString();
    }
}
