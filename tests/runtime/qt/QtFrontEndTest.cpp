// The Qt front end against the headless one: the same user action, done on the real widgets
// and through the headless front end, gives the procedure the same events; and the widgets
// follow what the procedure changes.

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Events.h"
#include "core/Window.h"
#include "core/WindowRegistry.h"
#include "qt/ListControl.h"
#include "qttesting/TestSession.h"
#include "testing/Headless.h"
#include "TextWidths.h"
#include "core/Runtime.h"

namespace rt {
// Events compare whole, for the checks below.
bool operator==(const EventRecord& a, const EventRecord& b)
{
    // Defined inside namespace rt so that comparing two std::vector<EventRecord> finds it by
    // argument-dependent lookup. A field added to EventRecord has to be added here as well, or
    // differences in it go unnoticed.
    return a.code == b.code && a.field == b.field && a.keyCode == b.keyCode && a.keyChar == b.keyChar &&
           a.mouseX == b.mouseX && a.mouseY == b.mouseY;
}
} // namespace rt

using namespace rt;
using rt::qt::ListControl;
using rt::qt::TestSession;
using rt::testing::Headless;

namespace {
constexpr char Module[] = "QTTEST$qtfix";
constexpr char Frame[] = "FRAME$QTFRAME";
constexpr char Browse[] = "LIST$DOCUMENT";
constexpr char Form[] = "FORM$WINDOW";
constexpr char Tools[] = "TOOLS$WINDOW";
// Fields of the fixture windows.
constexpr int LIST = 1, INSERT = 2;
// The headless actions and the event checks name a control by these numbers, while the widget side
// finds it by its use name, such as "?NAME". Both must mean the same control, so a change in the
// fixture's field order has to be followed here.
constexpr int NAME = 2, ADDR1 = 4, ACTIONMESSAGE = 5, OK = 6, CANCEL = 7;
constexpr int FULLWIDTH = 1, ZOOM = 2, PAGE = 4, REGION = 8;
// The two menu items have negative numbers, unlike the controls above.
constexpr int PREVIEW = -9, RUN = -11;

struct People : ListSource {
    int count = 12;
    int rowCount() const override { return count; }
    std::vector<std::string> cells(int r) const override
    {
        // The text depends on the row number alone, so a test can predict it: row 2 is "Person 2",
        // "Street 2" and two empty cells.
        return {"Person " + std::to_string(r), "Street " + std::to_string(r), "", ""};
    }
};

// A procedure that opens one fixture window and records every event it is given.
struct Recorder {
    std::string structure;
    std::vector<EventRecord> seen;
    People people;
    TextField<25> name, addr1;
    std::string zoom = "100", pages = "All";
    int page = 1;
    unsigned char preview = 1;
    // Called on the procedure's thread, after the event has been recorded. Set it before the
    // procedure is started; an empty function means the events are just recorded.
    std::function<void(Window&)> react; // the procedure's answer to each event
    // Stays 0 until message() has returned a button, which is what the message box tests wait for.
    int answer = 0;

    explicit Recorder(std::string s) : structure(std::move(s)) {}

    // Ties the controls to this object's own members, so variables() can read what the user
    // entered. The Recorder must therefore stay in place while its window is open, which is why
    // the tests start it through std::ref and not as a copy. The browse has no bound variables and
    // gets an empty list.
    Bindings bindings()
    {
        if (structure == Form)
            return {{"?NAME", bindText(name)}, {"?ADDR1", bindText(addr1)}};
        if (structure == Tools)
            return {{"?ZOOM", bindString(zoom, 3)}, {"?PAGE", bindInteger(page)}, {"?PGSTOPRINT", bindString(pages, 32)}};
        if (structure == Frame)
            return {{"?PREVIEW", bindInteger(preview)}};
        return {};
    }

    // The procedure itself: it blanks the texts, builds the window, opens it and then stays in the
    // accept loop until accept() returns false. For the browse, the rows and the highlight are set
    // before open(), so the first display already has them, and the alert keys are set after it.
    void operator()()
    {
        assignText(name, "");
        assignText(addr1, "");
        auto w = Window::build(Module, structure, bindings());
        if (structure == Browse) {
            w->setSource(LIST, &people);
            w->setSelection(LIST, 1);
        }
        w->open();
        if (structure == Browse)
            for (int key : {int(Key::MouseLeft2), Key::Insert, Key::Delete, Key::CtrlEnter})
                w->setAlert(LIST, key);
        while (w->accept()) {
            // Recorded before react runs, so the event is in the list even while react is still
            // waiting, for example in a message box.
            seen.push_back(w->current());
            if (react)
                react(*w);
        }
    }

    // What the procedure's variables hold, to compare after the same action.
    std::string variables() const
    {
        // The bars keep neighbouring values apart: without them "ab" and "" would compare equal to
        // "a" and "b". The variables of the other windows are included too; they keep their
        // starting values and so do not disturb the comparison.
        return clippedText(name) + "|" + clippedText(addr1) + "|" + zoom + "|" + std::to_string(page) + "|" +
               clip(pages) + "|" + std::to_string(preview);
    }
};

// The events after the first `from`, without focus moves (clicking a widget also focuses it).
std::vector<EventRecord> eventsAfter(const std::vector<EventRecord>& all, std::size_t from)
{
    std::vector<EventRecord> out;
    // Focus moves are dropped wherever they stand, not just at the start. With five events, from =
    // 3 and a Selected at index 3, the result is the event at index 4 alone. A `from` at or past
    // the end gives an empty list.
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].code != Event::Selected)
            out.push_back(all[i]);
    return out;
}

std::string describe(const std::vector<EventRecord>& events)
{
    std::string s;
    // One group per event, for the failure message: code 1 in field 2 with no key and no mouse
    // position reads "{1 f2 k0 c0 @0,0} ".
    for (const EventRecord& e : events)
        s += "{" + std::to_string(e.code) + " f" + std::to_string(e.field) + " k" + std::to_string(e.keyCode) + " c" +
             std::to_string(e.keyChar) + " @" + std::to_string(e.mouseX) + "," + std::to_string(e.mouseY) + "} ";
    return s;
}

// Looks a control up by its use name and notes a failed check when it is not there. ASSERT_NE
// cannot be used here, since it needs a function returning void, so a null pointer still reaches
// the caller; tests that keep the pointer for long check it again.
template <typename T = QWidget>
T* widget(TestSession& qt, const char* structure, const char* use)
{
    T* w = qt.control<T>(structure, use);
    EXPECT_NE(w, nullptr) << use;
    return w;
}

ListControl* list(TestSession& qt) { return widget<ListControl>(qt, Browse, "?LIST"); }

// Qt counts wheel turns in eighths of a degree, 120 to a notch, and a negative value turns towards
// the user. So -120 here matches h.wheel(..., -1) on the headless side. sendEvent delivers the
// event before it returns.
void wheelOver(QWidget* w, int delta)
{
    const QPointF at = QPointF(w->rect().center());
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void dragThumb(QScrollBar* bar, int to)
{
    // The position is set while the slider is held down, so that the bar sees a drag, and letting
    // go afterwards gives the release. Setting the value directly would skip both.
    bar->setSliderDown(true);
    bar->setSliderPosition(to);
    bar->setSliderDown(false);
}

// A real double click: press, release, double-click press, release.
void doubleClick(QWidget* w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    // In Qt this event takes the place of the second press, so the widget first sees a complete
    // single click. The headless case does the same with clickRow followed by doubleClickRow.
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// The message boxes up at the moment, in the order of the top-level windows.
std::vector<QWidget*> shownBoxes()
{
    std::vector<QWidget*> boxes;
    // The object name tells the front end's message boxes from other top-level windows. The
    // visibility check leaves out a box that has been closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ZavoMessage" && w->isVisible())
            boxes.push_back(w);
    return boxes;
}

// The message box up at the moment (the last when there are several), or null.
QMessageBox* shownBox()
{
    const std::vector<QWidget*> boxes = shownBoxes();
    return boxes.empty() ? nullptr : qobject_cast<QMessageBox*>(boxes.back());
}

// The pixel that lies in dialog unit `du` of a window with `perUnit` pixels to the unit.
int pixelIn(int du, double perUnit) { return static_cast<int>(std::ceil(du * perUnit)); }

// One user action told twice, once for each front end. The test runs both versions on a fresh
// procedure and compares what the procedure was given.
struct GestureCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    const char* name;
    const char* structure;
    std::function<void(Headless&, Window&)> headless;
    std::function<void(TestSession&, Window&)> qt; // the window is for reading units only
};

// The table behind the parameterised test; a new entry is a new test. The two actions of an entry
// must stand for the same gesture, and the headless one has to give at least one event that is not
// a focus move, or the test fails.
const std::vector<GestureCase>& gestureCases()
{
    using SA = input::ScrollAction;
    static const std::vector<GestureCase> cases = {
        {"down", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::Down); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_Down); }},
        {"up", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::Up); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_Up); }},
        {"page_down", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::PgDn); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_PageDown); }},
        {"page_up", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::PgUp); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_PageUp); }},
        {"ctrl_home", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::CtrlHome); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_Home, Qt::ControlModifier); }},
        {"ctrl_end", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::CtrlEnd); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_End, Qt::ControlModifier); }},
        {"letter", Browse, [](Headless& h, Window& w) { h.key(w, LIST, 'M', 'm'); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_M); }},
        {"insert", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::Insert); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_Insert); }},
        {"delete", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::Delete); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_Delete); }},
        {"ctrl_enter", Browse, [](Headless& h, Window& w) { h.key(w, LIST, Key::CtrlEnter); },
         [](TestSession& qt, Window&) { QTest::keyClick(list(qt), Qt::Key_Return, Qt::ControlModifier); }},
        {"wheel_down", Browse, [](Headless& h, Window& w) { h.wheel(w, LIST, -1); },
         [](TestSession& qt, Window&) { wheelOver(list(qt), -120); }},
        {"wheel_up_over_bar", Browse, [](Headless& h, Window& w) { h.wheel(w, LIST, 1); },
         [](TestSession& qt, Window&) { wheelOver(list(qt)->scrollBar(), 120); }},
        {"bar_line_down", Browse, [](Headless& h, Window& w) { h.scrollBar(w, LIST, SA::LineDown); },
         [](TestSession& qt, Window&) { list(qt)->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"bar_line_up", Browse, [](Headless& h, Window& w) { h.scrollBar(w, LIST, SA::LineUp); },
         [](TestSession& qt, Window&) { list(qt)->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"bar_page_down", Browse, [](Headless& h, Window& w) { h.scrollBar(w, LIST, SA::PageDown); },
         [](TestSession& qt, Window&) { list(qt)->scrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"bar_page_up", Browse, [](Headless& h, Window& w) { h.scrollBar(w, LIST, SA::PageUp); },
         [](TestSession& qt, Window&) { list(qt)->scrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); }},
        {"thumb_released", Browse, [](Headless& h, Window& w) { h.scrollBar(w, LIST, SA::Thumb, 70); },
         [](TestSession& qt, Window&) { dragThumb(list(qt)->scrollBar(), 70); }},
        {"row_clicked", Browse, [](Headless& h, Window& w) { h.clickRow(w, LIST, 2); },
         [](TestSession& qt, Window&) { QTest::mouseClick(list(qt), Qt::LeftButton, {}, list(qt)->rowRect(2).center()); }},
        {"row_double_clicked", Browse,
         [](Headless& h, Window& w) {
             // The single click comes first because a real double click begins with one, and the
             // procedure hears of both.
             h.clickRow(w, LIST, 3);
             h.doubleClickRow(w, LIST, 3);
         },
         [](TestSession& qt, Window&) { doubleClick(list(qt), list(qt)->rowRect(3).center()); }},
        {"button_pressed", Form, [](Headless& h, Window& w) { h.press(w, CANCEL); },
         [](TestSession& qt, Window&) { QTest::mouseClick(widget<QPushButton>(qt, Form, "?CANCEL"), Qt::LeftButton); }},
        {"entry_typed_then_enter", Form,
         [](Headless& h, Window& w) {
             // Here Enter completes the entry, while the next case completes it by moving the
             // focus away.
             h.edit(w, NAME, "Smith");
             h.key(w, NAME, Key::Enter);
         },
         [](TestSession& qt, Window&) {
             QTest::keyClicks(widget<QLineEdit>(qt, Form, "?NAME"), "Smith");
             QTest::keyClick(widget<QLineEdit>(qt, Form, "?NAME"), Qt::Key_Return);
         }},
        {"entry_typed_then_left", Form,
         [](Headless& h, Window& w) {
             h.type(w, ADDR1, "Main St");
             h.focus(w, NAME);
         },
         [](TestSession& qt, Window&) {
             // The entry needs the focus before typing so that Shift+Tab really leaves it, going
             // back to the name. The focus events this adds are filtered out by eventsAfter.
             widget<QLineEdit>(qt, Form, "?ADDR1")->setFocus();
             QTest::keyClicks(widget<QLineEdit>(qt, Form, "?ADDR1"), "Main St");
             QTest::keyClick(widget<QLineEdit>(qt, Form, "?ADDR1"), Qt::Key_Tab, Qt::ShiftModifier);
         }},
        {"icon_button_pressed", Tools, [](Headless& h, Window& w) { h.press(w, FULLWIDTH); },
         [](TestSession& qt, Window&) { QTest::mouseClick(widget<QAbstractButton>(qt, Tools, "?FULLWIDTH"), Qt::LeftButton); }},
        {"combo_choice_picked", Tools, [](Headless& h, Window& w) { h.chooseChoice(w, ZOOM, 3); },
         [](TestSession& qt, Window&) {
             auto* combo = widget<QComboBox>(qt, Tools, "?ZOOM");
             // Qt counts choices from 0, so index 2 is the headless choice 3. Changing the index
             // from code does not emit activated(), which Qt keeps for the user's own choice, so
             // the next line emits it by hand.
             combo->setCurrentIndex(2);
             emit combo->activated(2);
         }},
        {"spin_arrow", Tools, [](Headless& h, Window& w) { h.spin(w, PAGE, 1); },
         [](TestSession& qt, Window&) { QTest::keyClick(widget<QAbstractSpinBox>(qt, Tools, "?PAGE"), Qt::Key_Up); }},
        {"region_clicked", Tools, [](Headless& h, Window& w) { h.click(w, REGION, 30, 20); },
         [](TestSession& qt, Window& w) {
             // The headless click is given in dialog units and the real one in pixels, so the
             // point is converted with the units of the window under test. The event must then
             // report 30 and 20 again.
             const QPoint at(pixelIn(30, w.duX()), pixelIn(20, w.duY()));
             QTest::mouseClick(widget(qt, Tools, "?REGION"), Qt::LeftButton, {}, at);
         }},
        {"menu_item_chosen", Frame, [](Headless& h, Window& w) { h.choose(w, RUN); },
         [](TestSession& qt, Window&) { qt.window(Frame)->findChild<QAction*>("?RUN")->trigger(); }},
        {"check_item_toggled", Frame, [](Headless& h, Window& w) { h.choose(w, PREVIEW); },
         [](TestSession& qt, Window&) { qt.window(Frame)->findChild<QAction*>("?PREVIEW")->trigger(); }},
    };
    return cases;
}

struct Outcome {
    std::vector<EventRecord> events;
    std::string variables;
};

// Starts the procedure, notes how many events opening the window gave, does the action and returns
// what came after. If the window is not there the outcome is empty, which the test reports as a
// failure.
Outcome underHeadless(const GestureCase& c)
{
    Recorder procedure(c.structure);
    Headless ui;
    ui.start(std::ref(procedure));
    Window* w = ui.window(c.structure);
    if (!w)
        return {};
    const std::size_t from = procedure.seen.size();
    c.headless(ui, *w);
    return {eventsAfter(procedure.seen, from), procedure.variables()};
}

// The same steps as underHeadless, but the procedure runs on a thread of its own, so its data is
// read under the baton and the action is followed by settle().
Outcome underQt(const GestureCase& c)
{
    Recorder procedure(c.structure);
    TestSession qt; // ends the procedure's thread before the procedure goes
    qt.start(std::ref(procedure));
    std::size_t from = 0;
    Window* w = nullptr;
    {
        // Held just for these two reads. It has to be released before the action, as the
        // procedure's thread must run to answer it.
        BatonGuard guard;
        from = procedure.seen.size();
        w = runtime().windows().activeWindow();
    }
    if (!w || !qt.window(c.structure))
        return {};
    c.qt(qt, *w);
    // Waits until the procedure has dealt with the action; without it the events could be read too
    // early.
    EXPECT_TRUE(qt.settle());
    // Declared last, so it is released first, before the session ends the procedure's thread. The
    // returned lists are built before that, still under the guard.
    BatonGuard guard;
    return {eventsAfter(procedure.seen, from), procedure.variables()};
}

} // namespace

class SameEventsAsHeadless : public ::testing::TestWithParam<GestureCase> {};

TEST_P(SameEventsAsHeadless, ForTheSameUserAction)
{
    const GestureCase& c = GetParam();
    // Each run has its own procedure and front end, and the headless one is gone before the Qt one
    // starts.
    const Outcome expected = underHeadless(c);
    const Outcome shown = underQt(c);
    // Two empty lists would be equal and prove nothing, so an action without events stops the test
    // here.
    ASSERT_FALSE(expected.events.empty()) << "the headless action gave no event";
    EXPECT_EQ(shown.events, expected.events) << "qt: " << describe(shown.events) << "\nheadless: " << describe(expected.events);
    EXPECT_EQ(shown.variables, expected.variables);
}

// The suffix comes from the case's name, so a single case can be run by filter, for example
// QtFrontEnd/SameEventsAsHeadless.ForTheSameUserAction/page_down.
INSTANTIATE_TEST_SUITE_P(QtFrontEnd, SameEventsAsHeadless, ::testing::ValuesIn(gestureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtFrontEnd, ListShowsThePageAndFollowsThumbAndHighlight)
{
    Recorder procedure(Browse);
    TestSession qt; // ends the procedure's thread before the procedure goes
    // The procedure answers a scroll with values unlike anything the widget would reach by itself,
    // thumb 40 and row 3, so the checks below can tell who moved them.
    procedure.react = [](Window& w) {
        if (w.event() == Event::ScrollDown) {
            w.setThumb(LIST, 40);
            w.setSelection(LIST, 3);
        }
    };
    qt.start(std::ref(procedure));
    ListControl* l = list(qt);
    ASSERT_NE(l, nullptr);
    // Rows and columns both count from 1 here, as they do in ListSource::cells.
    EXPECT_EQ(l->cellText(2, 1), "Person 2");
    EXPECT_EQ(l->cellText(2, 2), "Street 2");
    EXPECT_EQ(l->highlighted(), 1);
    EXPECT_EQ(l->scrollBar()->value(), 0);
    QTest::keyClick(l, Qt::Key_Down);
    ASSERT_TRUE(qt.settle());
    // The bar does not move by itself; it goes where the procedure put the thumb.
    EXPECT_EQ(l->scrollBar()->value(), 40);
    EXPECT_EQ(l->highlighted(), 3);
    l->scrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Read straight after the action, with no settle() in between, so a move made by the bar
    // itself would show.
    EXPECT_EQ(l->scrollBar()->sliderPosition(), 40);
}

TEST(QtFrontEnd, ListReportsTheRowsItCanShow)
{
    Recorder procedure(Browse);
    TestSession qt; // ends the procedure's thread before the procedure goes
    procedure.react = [](Window& w) {
        // The Insert button serves as the trigger for making the list lower, to 50 units.
        if (w.event() == Event::Accepted && w.field() == INSERT)
            w.setPosition(LIST, Rect{5, 5, 350, 50});
    };
    qt.start(std::ref(procedure));
    ListControl* l = list(qt);
    ASSERT_NE(l, nullptr);
    // Takes the row count from the window model, under the baton, whereas visibleRows() asks the
    // widget. The test is about the two agreeing before and after the size changes.
    auto modelRows = [&] {
        BatonGuard guard;
        return runtime().windows().activeWindow()->rowCount(LIST);
    };
    const int tall = modelRows();
    EXPECT_EQ(tall, l->visibleRows());
    EXPECT_GE(l->rowRect(tall).bottom(), l->rowRect(1).top());
    // The last row counted must fit in the widget completely; a row cut off at the bottom does not
    // count.
    EXPECT_LE(l->rowRect(tall).bottom(), l->height());
    QTest::mouseClick(widget<QPushButton>(qt, Browse, "?INSERT"), Qt::LeftButton);
    ASSERT_TRUE(qt.settle());
    EXPECT_LT(modelRows(), tall);
    EXPECT_EQ(modelRows(), l->visibleRows());
}

TEST(QtFrontEnd, ControlsFollowTheModelInDialogUnits)
{
    Recorder procedure(Form);
    TestSession qt; // ends the procedure's thread before the procedure goes
    // The Cancel button is just the trigger here: the procedure changes several controls in one
    // answer and keeps the window open.
    procedure.react = [](Window& w) {
        if (w.event() == Event::Accepted && w.field() == CANCEL) {
            w.hide(OK);
            w.disable(ADDR1);
            w.setText(ACTIONMESSAGE, "Record will be Added");
            w.setText(NAME, "Jones");
            w.setTitle("Changed title");
        }
    };
    qt.start(std::ref(procedure));
    double duX = 0, duY = 0;
    {
        // The units are copied out under the baton, and the checks after this block work with the
        // copies.
        BatonGuard guard;
        duX = runtime().windows().activeWindow()->duX();
        duY = runtime().windows().activeWindow()->duY();
    }
    // The window's units come from its font, as on the desktop.
    const QFontMetricsF fm(qt.window(Form)->font());
    // A vertical unit is an eighth of the font's height, so a font 16 pixels high gives 2 pixels
    // to the unit.
    EXPECT_NEAR(duY, fm.height() / 8.0, 0.01);
    EXPECT_GT(duX, 1.0);
    auto* ok = widget<QPushButton>(qt, Form, "?OK");
    // Position and size are each converted and rounded on their own. With units of 1.75 by 2
    // pixels the button at 5, 70 sized 40 by 12 becomes 9, 140 sized 70 by 24.
    EXPECT_EQ(ok->geometry(), QRect(std::lround(5 * duX), std::lround(70 * duY), std::lround(40 * duX), std::lround(12 * duY)));
    EXPECT_TRUE(ok->isDefault());
    auto* message = widget<QLabel>(qt, Form, "?ACTIONMESSAGE");
    EXPECT_TRUE(message->alignment() & Qt::AlignHCenter);
    // A prompt's mnemonic takes the focus to the entry after it.
    EXPECT_EQ(widget<QLabel>(qt, Form, "?NAME:PROMPT")->buddy(), widget(qt, Form, "?NAME"));

    QTest::mouseClick(widget<QPushButton>(qt, Form, "?CANCEL"), Qt::LeftButton);
    ASSERT_TRUE(qt.settle());
    // The same pointers are used as before the click: the widgets must be changed in place, not
    // made anew.
    EXPECT_TRUE(ok->isHidden());
    EXPECT_FALSE(widget(qt, Form, "?ADDR1")->isEnabled());
    EXPECT_EQ(message->text(), "Record will be Added");
    EXPECT_EQ(widget<QLineEdit>(qt, Form, "?NAME")->text(), "Jones");
    EXPECT_EQ(qt.window(Form)->windowTitle(), "Changed title");
}

// The entry of a 25-character field takes 25 characters of any script, a paste or a keystroke
// beyond them is cut (Qt's own maximum would count UTF-16 units), and the variable keeps what
// the entry shows.
TEST(QtFrontEnd, AnEntryTakesItsWidthInCharactersOfAnyScript)
{
    Recorder procedure(Form);
    TestSession qt;
    qt.start(std::ref(procedure));
    auto* entry = widget<QLineEdit>(qt, Form, "?NAME");
    // Each case gives a text to put in and the part of it that a field of 25 characters keeps. One
    // entry serves for the whole list, so it is cleared at the start of each turn.
    for (const auto& c : testing_texts::textWidthCases(25)) {
        SCOPED_TRACE(c.name);
        entry->clear();
        entry->setFocus();
        entry->insert(QString::fromStdString(c.typed)); // a paste
        EXPECT_EQ(entry->text().toStdString(), c.kept);
        QTest::keyClicks(entry, "z"); // one keystroke more
        const std::string afterKey = entry->text().toStdString();
        // With 24 characters kept there is room for the "z" and it is added; with 25 the entry is
        // full and the key changes nothing.
        EXPECT_EQ(afterKey, characterCount(c.kept) < 25 ? c.kept + "z" : c.kept);
        ASSERT_TRUE(qt.settle());
        // Lives until the end of this turn of the loop, so the procedure can run again during the
        // next one.
        BatonGuard guard;
        EXPECT_EQ(clippedText(procedure.name), afterKey);
    }
    // Typed in the middle, the characters that do not fit are the ones typed.
    entry->setText(QString::fromStdString(testing_texts::repeated("\xF0\x9F\x98\x80", 25)));
    // Cursor positions count UTF-16 units, two to each of these characters. The full entry is thus
    // 25 characters but 50 units, and a cursor still at 2 afterwards shows that the refused key
    // did not move it.
    entry->setCursorPosition(2); // after the first emoji
    QTest::keyClicks(entry, "z");
    EXPECT_EQ(entry->text().toStdString(), testing_texts::repeated("\xF0\x9F\x98\x80", 25));
    EXPECT_EQ(entry->cursorPosition(), 2);
}

TEST(QtFrontEnd, MessageBoxAnswersAndDisablesOnlyItsThread)
{
    Recorder form(Form), browse(Browse);
    TestSession qt; // ends the procedure's thread before the procedure goes
    // message() returns only when the box is answered, so this procedure stays inside react, with
    // answer still 0, while the test looks at the box.
    form.react = [&form](Window& w) {
        if (w.event() == Event::Accepted && w.field() == OK)
            form.answer = message("Save the changes?", "Update Cancelled", Stock::Question,
                                  Button::Yes | Button::No | Button::Cancel, Button::No);
    };
    qt.start(std::ref(browse));
    qt.start(std::ref(form));
    QTest::mouseClick(widget<QPushButton>(qt, Form, "?OK"), Qt::LeftButton);
    ASSERT_TRUE(qt.settle());
    QMessageBox* box = shownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Save the changes?");
    EXPECT_EQ(box->windowTitle(), "Update Cancelled");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->buttons().size(), 3);
    // No was passed as the default button, so Enter means No, while Escape means Cancel.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
    EXPECT_FALSE(widget(qt, Form, "?NAME")->isEnabled());
    EXPECT_TRUE(list(qt)->isEnabled()); // the browse's thread waits for nothing

    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    // The answer is stored on the procedure's thread, so the test waits for it and does not read
    // it straight after the click. The settle() that follows lets the form become enabled again.
    ASSERT_TRUE(qt.waitUntil([&] { return form.answer != 0; }));
    EXPECT_EQ(form.answer, Button::Yes);
    ASSERT_TRUE(qt.settle());
    EXPECT_TRUE(widget(qt, Form, "?NAME")->isEnabled());
}

// Two threads' boxes up at once: answering one with the keyboard leaves the other active, so
// the next key answers it.
TEST(QtFrontEnd, TheRemainingMessageBoxIsActiveAfterTheOtherIsAnswered)
{
    Recorder first(Form), second(Form);
    TestSession qt; // ends the procedures' threads before the procedures go
    for (Recorder* form : {&first, &second}) {
        // Captures the pointer by value: the loop variable is gone by the time the later events
        // arrive.
        form->react = [form](Window& w) {
            if (w.event() == Event::Accepted && w.field() == OK)
                form->answer = message("No printer is set up.", "Print", Stock::Exclamation, Button::Ok, Button::Ok);
        };
        qt.start(std::ref(*form));
        QTest::mouseClick(widget<QPushButton>(qt, Form, "?OK"), Qt::LeftButton);
        // Waits for this form's box to be up before the next form is started, so the boxes open
        // one after the other.
        ASSERT_TRUE(qt.settle());
    }
    ASSERT_EQ(shownBoxes().size(), 2u);
    for (int answered = 1; answered <= 2; ++answered) {
        // The test does not assume which box is active first. It sends the key to whichever window
        // is active and counts the answers: the sum is 1 after the first turn and 2 after the
        // second.
        QWidget* box = QApplication::activeWindow();
        ASSERT_NE(box, nullptr) << "no active window with " << shownBoxes().size() << " boxes up";
        ASSERT_EQ(box->objectName(), "ZavoMessage") << "the active window is " << box->windowTitle().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(qt.waitUntil([&] { return (first.answer != 0) + (second.answer != 0) == answered; }));
        ASSERT_TRUE(qt.settle());
        QTest::qWait(50); // the window system's activation after the close
    }
    EXPECT_TRUE(shownBoxes().empty());
}

TEST(QtFrontEnd, CloseBoxClosesThroughTheProcedure)
{
    Recorder procedure(Form);
    TestSession qt; // ends the procedure's thread before the procedure goes
    qt.start(std::ref(procedure));
    ASSERT_NE(qt.window(Form), nullptr);
    // Stands for the user's click on the close box. The procedure must get a CloseWindow event for
    // it and leave its accept loop, so the window goes because the procedure ended.
    qt.window(Form)->close();
    ASSERT_TRUE(qt.settle());
    BatonGuard guard;
    EXPECT_TRUE(std::any_of(procedure.seen.begin(), procedure.seen.end(),
                            [](const EventRecord& e) { return e.code == Event::CloseWindow; }));
    // Together with the next check this shows that the procedure has really returned: no window is
    // left open and its thread has finished.
    EXPECT_TRUE(runtime().windows().openWindows().empty());
    EXPECT_EQ(runtime().threads().liveThreads(), 0);
}

TEST(QtFrontEnd, CheckItemShowsItsVariable)
{
    Recorder procedure(Frame);
    TestSession qt; // ends the procedure's thread before the procedure goes
    qt.start(std::ref(procedure));
    // Menu items are found by object name, which is their use name.
    QAction* check = qt.window(Frame)->findChild<QAction*>("?PREVIEW");
    ASSERT_NE(check, nullptr);
    // The variable starts at 1, so the item starts checked; triggering it must turn off both.
    EXPECT_TRUE(check->isChecked());
    check->trigger();
    ASSERT_TRUE(qt.settle());
    EXPECT_FALSE(check->isChecked());
    QAction* separator = qt.window(Frame)->findChild<QAction*>("?ITEM17");
    ASSERT_NE(separator, nullptr);
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_TRUE(separator->text().isEmpty());
}

TEST(QtFrontEnd, ScrollingBodyMapsPositionsBothWays)
{
    Recorder procedure(Tools);
    TestSession qt; // ends the procedure's thread before the procedure goes
    procedure.react = [](Window& w) {
        // The full-width button is the trigger for scrolling from the procedure's side. Axis 1 is
        // the vertical one and 0 the horizontal one, and 255 is the far end, whatever the bar's
        // range in pixels.
        if (w.event() == Event::Accepted && w.field() == FULLWIDTH)
            w.setScrollPos(1, 255);
    };
    qt.start(std::ref(procedure));
    auto* area = qt.control<QScrollArea>(Tools, "ZavoScrollArea");
    ASSERT_NE(area, nullptr);
    QScrollBar* v = area->verticalScrollBar();
    QScrollBar* h = area->horizontalScrollBar();
    // Both bars need some way to go; with content that fitted the window, the checks below would
    // pass without testing anything.
    ASSERT_GT(v->maximum(), 0);
    ASSERT_GT(h->maximum(), 0);
    QTest::mouseClick(widget<QAbstractButton>(qt, Tools, "?FULLWIDTH"), Qt::LeftButton);
    ASSERT_TRUE(qt.settle());
    EXPECT_EQ(v->value(), v->maximum());

    // Now the other direction: the bar is moved on the screen and the model must follow. For a
    // maximum of 301 the value is 150, and 150 / 301 * 255 gives about 127, within the 2 allowed.
    h->setValue(h->maximum() / 2);
    ASSERT_TRUE(qt.settle());
    int position = 0;
    {
        BatonGuard guard;
        position = runtime().windows().activeWindow()->scrollPos(0);
    }
    EXPECT_NEAR(position, 128, 2); // half way, as far as the bar's steps allow

    // A click lands in units of the scrolled content, not of the visible part.
    double duX = 0, duY = 0;
    {
        BatonGuard guard;
        duX = runtime().windows().activeWindow()->duX();
        duY = runtime().windows().activeWindow()->duY();
    }
    QWidget* region = widget(qt, Tools, "?REGION");
    // The click is worked out as a pixel of the content and then made relative to the region,
    // since mouseClick expects the widget's own coordinates. The event must give back 150 and 100
    // although both bars have been moved.
    const QPoint inContent(pixelIn(150, duX), pixelIn(100, duY));
    QTest::mouseClick(region, Qt::LeftButton, {}, inContent - region->pos());
    ASSERT_TRUE(qt.settle());
    BatonGuard guard;
    // Nothing is done after the click, so its event is the last one recorded.
    EXPECT_EQ(procedure.seen.back().field, REGION);
    EXPECT_EQ(procedure.seen.back().mouseX, 150);
    EXPECT_EQ(procedure.seen.back().mouseY, 100);
}

TEST(QtFrontEnd, MessageBoxIsWideEnoughForItsCaption)
{
    Recorder form(Form);
    TestSession qt;
    // Much longer than the message text, so a box sized by its text alone would be too narrow.
    constexpr char caption[] = "ZAVO Printing Support Tools Demo";
    form.react = [&form, &caption](Window& w) {
        if (w.event() == Event::Accepted && w.field() == OK)
            form.answer = message("Disk error.", caption, Stock::Exclamation, Button::Ok, Button::Ok);
    };
    qt.start(std::ref(form));
    QTest::mouseClick(widget<QPushButton>(qt, Form, "?OK"), Qt::LeftButton);
    ASSERT_TRUE(qt.settle());
    QMessageBox* box = shownBox();
    ASSERT_NE(box, nullptr);
    // The caption in a bold title font, with room for the window's icon and close box.
    QFont title = box->font();
    title.setBold(true);
    // The title bar is drawn by the window system and cannot be measured here, so a bold version
    // of the box's font stands in for it, with 60 pixels added for the icon and close box.
    EXPECT_GE(box->width(), QFontMetrics(title).horizontalAdvance(caption) + 60) << "box " << box->width() << " px";
    // And the text is still whole.
    auto* text = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(box->rect().contains(QRect(text->mapTo(box, QPoint(0, 0)), text->size())));
    // The box is answered so that message() returns and the procedure's thread can end before the
    // Recorder is destroyed.
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(qt.waitUntil([&] { return form.answer != 0; }));
}

// Making a frame's menu bar reads no image-format plugin (they cost a good part of the start):
// the menu bar's extension button still has its icon.
TEST(QtFrontEnd, AMenuBarIsMadeWithoutTheImageFormatPlugins)
{
    rt::qt::TestSession qt;
    QMainWindow frame;
    QMenuBar* bar = frame.menuBar();
    bar->addMenu("&File")->addAction("E&xit");
    // On Linux this lists the files mapped into the process, so a loaded plugin shows by its path.
    // It covers the whole process: a plugin loaded by an earlier test counts too. It is read
    // before the icon is fetched below, so it shows the state after making the menu bar alone.
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("/imageformats/")) << "an image-format plugin was loaded";
    const QIcon extension = bar->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar);
    EXPECT_FALSE(extension.pixmap(16, 16).isNull());
}

// A window opened together with the frame (as the splash is) is made only once the frame has
// been exposed: the window system shows the frame, which the user waits for, first.
TEST(QtFrontEnd, AWindowOpenedWithTheFrameIsMadeOnceTheFrameShows)
{
    // An event filter that writes down the order in which windows appear. Expose goes to the
    // QWindow and Show to the QWidget, so both kinds are watched. It returns false throughout, so
    // the events go on to their receivers unchanged.
    struct FirstShown : QObject {
        std::vector<std::string> order;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<QWindow*>(watched);
            // Expose is also sent when a window stops being visible, hence the isExposed() test.
            if (event->type() == QEvent::Expose && window && window->isExposed())
                order.push_back("exposed " + window->objectName().toStdString());
            auto* widget = qobject_cast<QWidget*>(watched);
            // Show reaches child widgets too; isWindow() leaves those out.
            if (event->type() == QEvent::Show && widget && widget->isWindow())
                order.push_back("shown " + widget->objectName().toStdString());
            return false;
        }
    } seen;
    // Installed before the procedure starts, so that the first windows are not missed.
    qApp->installEventFilter(&seen);
    Recorder form(Form);
    auto both = [&form] {
        auto frame = Window::build(Module, Frame, {{"?PREVIEW", bindInteger(form.preview)}});
        frame->open();
        // Called directly, not started, so the form runs on the frame's thread with no accept() of
        // the frame in between. The frame is closed once the form's loop has ended.
        form(); // opens its window in the same turn, then runs its loop
        frame->close();
    };
    TestSession qt;
    qt.start(both);
    ASSERT_NE(qt.window(Form), nullptr) << "the form was never made";
    ASSERT_NE(qt.window(Frame), nullptr);
    qApp->removeEventFilter(&seen);
    // Gives the index of the first entry that begins with the text, or the size of the list when
    // there is none. That is why the frame's index is checked against the size before the two are
    // compared.
    const auto at = [&seen](const std::string& what) {
        return std::find_if(seen.order.begin(), seen.order.end(),
                            [&what](const std::string& s) { return s.rfind(what, 0) == 0; }) -
               seen.order.begin();
    };
    const auto frameExposed = at("exposed " + std::string(Frame));
    const auto formShown = at("shown " + std::string(Form));
    ASSERT_LT(frameExposed, static_cast<long>(seen.order.size())) << "the frame was never exposed";
    EXPECT_LT(frameExposed, formShown) << "the form showed before the frame was on the screen";
    // Once made it is the active window, as if it had been made with the frame.
    ASSERT_TRUE(qt.waitUntil([&qt] { return QApplication::activeWindow() == qt.window(Form); }));
}
