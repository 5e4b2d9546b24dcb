#pragma once
// The headless front end: the runtime's model with no widgets, driven by a test as a user
// would drive the real window, on a clock that only the test moves. Every user action posts
// what the Qt front end would post for it and then waits until the program has settled
// (every logical thread waits again), so tests never sleep.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/FrontEnd.h"
#include "core/Input.h"
#include "core/Runtime.h"
#include "core/Window.h"

namespace rt::testing {

struct ShownMessage {
    std::string text;
    std::string caption;
    std::string icon;
    int buttons = 0;
    int defaultButton = 0;
};

class Headless : public FrontEnd {
public:
    Headless();   // installs itself with a manual clock at 0
    ~Headless() override; // puts the runtime back as a run starts (rt::Runtime::reset)

    // ---- running the program
    // Starts `procedure` on a new logical thread and waits until the program settles.
    int start(Procedure procedure);
    // Waits until every logical thread waits with nothing to do; throws when it does not
    // settle within a few seconds (a procedure that never waits again).
    void settle();
    // Moves the clock on by `centiseconds`, one hundredth at a time, delivering timer events.
    void advance(int centiseconds);

    // ---- what the user sees
    std::vector<Window*> windows() const;             // open windows, oldest first
    Window* window(std::string_view structure) const; // the newest open one built from it
    int count(std::string_view structure) const;      // how many are open
    Window* active() const;
    // A list's rows as shown: the cells of each row joined by " | ", trailing blanks removed.
    std::vector<std::string> listRows(const Window& window, int field) const;
    // The pending message box (oldest first), or null.
    const MessageRequest* messageBox() const;
    // Every message box shown so far, in order.
    const std::vector<ShownMessage>& messagesShown() const { return shown_; }
    const std::vector<int>& standardActions() const { return actions_; }
    bool halted() const { return halted_; }
    bool programEnded() const { return programEnded_; }

    // ---- what the user does (each settles afterwards)
    void choose(Window& window, int menuField);
    void press(Window& window, int field);
    void edit(Window& window, int field, std::string_view text); // typing, no accept
    void accept(Window& window, int field);
    void type(Window& window, int field, std::string_view text);  // edit, then accept
    void key(Window& window, int field, int keyCode, int keyChar = 0);
    void clickRow(Window& window, int field, int row);
    void doubleClickRow(Window& window, int field, int row);
    void wheel(Window& window, int field, int notches);
    void scrollBar(Window& window, int field, input::ScrollAction action, int thumb = 0);
    void click(Window& window, int field, int x, int y);
    void focus(Window& window, int field);
    void activate(Window& window);
    void closeBox(Window& window);
    void spin(Window& window, int field, int steps);
    void chooseChoice(Window& window, int field, int choice);
    void scrollClient(Window& window, int bar, int position);
    // Answers the oldest pending message box; throws when there is none.
    void answer(int button);

    // Windows opened from now on measure in dialog units of `x` by `y` pixels, as a real front
    // end's font gives them (the default is the model's own).
    void setDialogUnits(double x, double y) { units_ = {x, y}; }

    // ---- FrontEnd
    void windowOpened(Window& window) override;
    void windowClosed(Window&) override {}
    void windowChanged(Window&) override {}
    void messageRequested(MessageRequest& request) override;
    void standardAction(Window& window, int action) override;
    void cursorChanged() override {}
    void endProgram(int exitCode) override;
    void mainReturned() override;

private:
    std::vector<ShownMessage> shown_;
    std::vector<int> actions_;
    bool halted_ = false;
    bool programEnded_ = false;
    std::optional<std::pair<double, double>> units_;
};

} // namespace rt::testing
