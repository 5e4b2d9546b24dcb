#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Definitions.h"
#include "core/LogicalThreads.h"
#include "core/Events.h"
#include "testing/Headless.h"
#include "core/Runtime.h"

using namespace rt;
using rt::testing::Headless;

namespace {
constexpr int NAME = 2, LIST = 3, OK = 4;

struct Rows : ListSource {
    std::vector<std::string> rows;
    int rowCount() const override { return static_cast<int>(rows.size()); }
    std::vector<std::string> cells(int r) const override { return {rows.at(r - 1)}; }
};

// A small form that records every event it is given.
struct FormProcedure {
    std::vector<EventRecord> seen;
    char name[10];
    Rows rows;
    int answer = 0;

    void operator()()
    {
        assignText(name, "start");
        auto w = Window::build("TEST$testwin", "FORM$WINDOW", {{"?NAME", bindText(name)}});
        w->setSource(LIST, &rows);
        w->open();
        w->setAlert(LIST, Key::Insert);
        while (w->accept()) {
            seen.push_back(w->current());
            if (w->event() == Event::Accepted && w->field() == OK)
                answer = message("Sure?", "Question", Stock::Question, Button::Yes | Button::No, Button::No);
            if (w->event() == Event::Timer)
                w->post(Event::CloseWindow);
        }
    }
    bool saw(int code, int field = -1) const
    {
        for (const auto& e : seen)
            if (e.code == code && (field < 0 || e.field == field))
                return true;
        return false;
    }
};
} // namespace

TEST(Definitions, NumbersNamedControlsAndMenuEntries)
{
    Headless ui;
    auto form = Window::build("TEST$testwin", "FORM$WINDOW");
    EXPECT_EQ(form->fieldOf("?NAME:PROMPT"), 1);
    EXPECT_EQ(form->fieldOf("?NAME"), NAME);
    EXPECT_EQ(form->fieldOf("?LIST"), LIST); // the unnamed box takes no number
    EXPECT_EQ(form->fieldOf("?OK"), OK);
    auto frame = Window::build("TEST$testwin", "FRAME$APP");
    EXPECT_EQ(frame->fieldOf("?FILE"), -1);
    EXPECT_EQ(frame->fieldOf("?EXIT"), -2);
    EXPECT_EQ(frame->fieldOf("?PREVIEW"), -3);
    EXPECT_EQ(frame->fieldOf("?TILE"), -4);
    EXPECT_NE(frame->clientHandle(), 0);
}

TEST(Definitions, UnknownPropertyOrStructureIsAnError)
{
    Headless ui;
    EXPECT_THROW(Window::build("TEST$testwin", "BAD$WINDOW"), DefinitionError);
    EXPECT_THROW(Window::build("TEST$testwin", "NONE$WINDOW"), DefinitionError);
    EXPECT_THROW(Window::build("TEST$nomodule", "FORM$WINDOW"), DefinitionError);
    EXPECT_THROW(Window::build("TEST$testwin", "FORM$WINDOW", {{"?NOSUCH", Binding{}}}), DefinitionError);
}

TEST(EventLoop, OpenWindowFirstThenUserEventsInOrder)
{
    FormProcedure form; // outlives the headless run, which ends the form's thread
    Headless ui;
    ui.start(std::ref(form));
    Window* w = ui.window("FORM$WINDOW");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->text(NAME), "start"); // open redisplays bound controls
    ui.type(*w, NAME, "Smith");
    EXPECT_EQ(clippedText(form.name), "Smith");
    ui.key(*w, LIST, Key::Insert, 0);
    ui.key(*w, LIST, Key::Down, 0);
    ui.key(*w, LIST, 'M', 'M');
    ui.key(*w, LIST, Key::CtrlEnd, 0);
    ASSERT_GE(form.seen.size(), 6u);
    EXPECT_EQ(form.seen[0].code, Event::OpenWindow);
    std::vector<int> codes;
    for (const auto& e : form.seen)
        if (e.code != Event::Selected)
            codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int>{Event::OpenWindow, Event::Accepted, Event::AlertKey, Event::ScrollDown,
                                       Event::AlertKey, Event::ScrollBottom}));
    EXPECT_EQ(form.seen.back().field, LIST);
}

TEST(EventLoop, MessageBoxWaitsForTheAnswerWhileOthersRun)
{
    FormProcedure first, second; // outlive the headless run, which ends their threads
    Headless ui;
    ui.start(std::ref(first));
    Window* w1 = ui.window("FORM$WINDOW");
    ui.start(std::ref(second));
    Window* w2 = ui.window("FORM$WINDOW");
    ASSERT_NE(w1, w2);
    ui.press(*w1, OK);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->text, "Sure?");
    EXPECT_EQ(ui.messageBox()->defaultButton, Button::No);
    // The first window takes no input while its box is up; the second still does.
    ui.type(*w1, NAME, "ignored");
    EXPECT_EQ(clippedText(first.name), "start");
    ui.type(*w2, NAME, "other");
    EXPECT_EQ(clippedText(second.name), "other");
    ui.answer(Button::Yes);
    EXPECT_EQ(first.answer, Button::Yes);
    EXPECT_EQ(ui.messageBox(), nullptr);
}

TEST(EventLoop, TimerFiresAfterItsPeriodAndCloseEndsTheLoop)
{
    FormProcedure form;
    Headless ui;
    ui.start(std::ref(form));
    ui.advance(49);
    EXPECT_FALSE(form.saw(Event::Timer));
    EXPECT_EQ(ui.count("FORM$WINDOW"), 1);
    ui.advance(1);
    EXPECT_TRUE(form.saw(Event::Timer));
    EXPECT_EQ(ui.count("FORM$WINDOW"), 0);
    EXPECT_EQ(runtime().threads().liveThreads(), 0);
}

// The real front end ticks on its own timer, which drifts against the clock's centiseconds: a
// tick seen a little after a turn was due must not push every later turn back, or a report
// paced by its timer loses a turn now and then.
TEST(EventLoop, ATickSeenLateCostsTheTimerNoTurn)
{
    struct TimerCounter {
        int turns = 0;
        void operator()()
        {
            auto w = Window::build("TEST$testwin", "FORM$WINDOW");
            w->open();
            w->setTimer(2);
            while (w->accept())
                if (w->event() == Event::Timer)
                    ++turns;
        }
    } counter;
    Headless ui;
    ui.start(std::ref(counter));
    auto tickAt = [&](std::int64_t t) {
        {
            BatonGuard hold;
            runtime().clock().advance(t - runtime().clock().now());
            runtime().clock().tickTimers();
        }
        ui.settle();
    };
    // Due at 2, 4, 6, 8: the tick for 4 comes at 5, the one for 6 on time.
    for (const std::int64_t t : {2, 5, 6, 8})
        tickAt(t);
    EXPECT_EQ(counter.turns, 4);
    // After a long stall it catches up by one turn (at 101), then keeps its period.
    for (const std::int64_t t : {100, 101, 102, 103})
        tickAt(t);
    EXPECT_EQ(counter.turns, 7);
    tickAt(104);
    EXPECT_EQ(counter.turns, 8);
    ui.closeBox(*ui.window("FORM$WINDOW"));
}

TEST(EventLoop, CheckItemFlipsItsVariableAndExitClosesTheFrame)
{
    Headless ui;
    unsigned char preview = 1;
    bool returned = false;
    ui.start([&] {
        auto w = Window::build("TEST$testwin", "FRAME$APP", {{"?PREVIEW", bindInteger(preview)}});
        w->open();
        while (w->accept()) {
        }
        returned = true;
    });
    Window* frame = ui.window("FRAME$APP");
    ui.choose(*frame, -3);
    EXPECT_EQ(preview, 0);
    ui.choose(*frame, -3);
    EXPECT_EQ(preview, 1);
    ui.choose(*frame, -4);
    EXPECT_EQ(ui.standardActions(), std::vector<int>{StdAction::Tile});
    ui.choose(*frame, -2);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(ui.programEnded());
}

TEST(Threads, StartedProceduresRunOnlyWhenOthersWait)
{
    Headless ui;
    std::vector<int> order;
    ui.start([&] {
        order.push_back(1);
        {
            BatonGuard* none = nullptr;
            (void)none;
        }
        const int n = rt::start([&] { order.push_back(3); });
        EXPECT_GT(n, 1);
        order.push_back(2); // the new thread cannot run before this one waits or ends
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
