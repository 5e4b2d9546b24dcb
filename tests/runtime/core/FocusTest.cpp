// Which controls can take the focus: one rule for a window's first focus, for select, and for
// the focus a front end reports.

#include <gtest/gtest.h>

#include <string>

#include "core/Events.h"
#include "core/Focus.h"
#include "core/LogicalThreads.h"
#include "core/Window.h"
#include "testing/Headless.h"

using namespace rt;
using rt::testing::Headless;

namespace {
// The numbers that the named controls of the test form get, in the order they are declared.
constexpr int PROMPT = 1, NAME = 2, LIST = 3, OK = 4;

struct Case {
    const char* name;
    ControlType type;
    int field;
    bool enabled;
    bool hidden;
    bool takes;
};

// The first nine rows vary the kind with everything else in favour; the last four take a kind that
// would accept the focus, or nearly so, and spoil one condition: enabled, visible or numbered.
const Case cases[] = {
    {"button", ControlType::Button, 1, true, false, true},
    {"entry", ControlType::Entry, 1, true, false, true},
    {"list", ControlType::List, 1, true, false, true},
    {"combo", ControlType::Combo, 1, true, false, true},
    {"spin", ControlType::Spin, 1, true, false, true},
    {"image (the splash selects its picture)", ControlType::Image, 1, true, false, true},
    {"region", ControlType::Region, 1, true, false, true},
    {"prompt passes it on", ControlType::Prompt, 1, true, false, false},
    {"plain text", ControlType::String, 1, true, false, false},
    {"box", ControlType::Box, 1, true, false, false},
    {"disabled entry", ControlType::Entry, 1, false, false, false},
    {"hidden button", ControlType::Button, 1, true, true, false},
    {"unnamed button", ControlType::Button, 0, true, false, false},
};

// The test form, open until its timer fires.
void form()
{
    auto w = Window::build("TEST$testwin", "FORM$WINDOW");
    w->open();
    while (w->accept())
        if (w->event() == Event::Timer)
            w->post(Event::CloseWindow);
}
} // namespace

TEST(Focus, KindAndStateDecideWhetherAControlTakesIt)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Control control;
        control.type = c.type;
        control.field = c.field;
        control.enabled = c.enabled;
        control.hidden = c.hidden;
        EXPECT_EQ(takesFocus(control), c.takes);
        // The overload that takes a kind alone knows nothing of number or state, so it is compared
        // just where these do not forbid the focus. It accepts an entry, for instance, while a
        // disabled entry is refused.
        if (c.field > 0 && c.enabled && !c.hidden) {
            EXPECT_EQ(takesFocus(c.type), c.takes);
        }
    }
}

TEST(Focus, OpeningSelectingAndTheReportedFocusFollowTheSameRule)
{
    Headless ui;
    ui.start(form);
    Window* w = ui.window("FORM$WINDOW");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->focus(), NAME) << "the first focus skips the prompt";

    ui.focus(*w, PROMPT);
    EXPECT_EQ(w->focus(), NAME) << "a prompt reported focused is not taken";
    ui.focus(*w, OK);
    EXPECT_EQ(w->focus(), OK);

    {
        // The test's own thread changes the form's window here, so it holds the baton. The block
        // ends before settle, which gives the baton back for the form's thread to run.
        BatonGuard guard;
        w->disable(NAME);
        w->select(PROMPT);
    }
    ui.settle();
    EXPECT_EQ(w->focus(), LIST) << "past the prompt, the disabled entry and the box";
    ui.focus(*w, NAME);
    EXPECT_EQ(w->focus(), LIST) << "a disabled entry reported focused is not taken";

    {
        BatonGuard guard;
        // The entry can take the focus again, so ending on OK shows that the search goes forward
        // from the hidden list and does not fall back to an earlier control.
        w->enable(NAME);
        w->hide(LIST);
        w->select(LIST);
    }
    ui.settle();
    EXPECT_EQ(w->focus(), OK) << "a hidden list passes it on";
}
