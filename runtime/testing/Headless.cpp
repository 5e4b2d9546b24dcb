/*
 * Drives the runtime's model from a test. Each user action goes through the input functions and is
 * followed by a wait on the baton until the logical threads are idle, so a test reads the model at
 * rest. In the other direction the runtime calls the front end methods, which mostly record what
 * happened for the test to look at afterwards. The constructor installs the object in the shared
 * runtime and the destructor resets that runtime, so two of these must not overlap.
 */
#include "Headless.h"

#include <stdexcept>

#include "core/Clock.h"
#include "core/FixedText.h"
#include "core/MessageBoxes.h"
#include "core/WindowRegistry.h"
#include "core/Runtime.h"

namespace rt::testing {

namespace {
constexpr int settleTimeoutMs = 20000;
}

Headless::Headless()
{
    installFrontEnd(this);
    runtime().clock().useManual(true);
}

Headless::~Headless() { runtime().reset(); }

int Headless::start(Procedure procedure)
{
    int number = 0;
    {
        // The guard's scope ends before settle(), which locks the baton itself.
        BatonGuard guard;
        number = rt::start(std::move(procedure));
    }
    settle();
    return number;
}

void Headless::settle()
{
    LogicalThreads& threads = runtime().threads();
    std::unique_lock<std::mutex> lock(threads.baton());
    // The limit holds for one wait, not for the whole test; running out of it becomes an
    // exception, so a looping procedure fails the test instead of hanging it.
    if (!threads.waitIdle(lock, settleTimeoutMs))
        throw std::runtime_error("the program did not settle: a procedure never waited again");
}

void Headless::advance(int centiseconds)
{
    LogicalThreads& threads = runtime().threads();
    // Each hundredth is a full round of clock, timers and waiting, so what a tick sets off at 100
    // has finished before the clock shows 101. One jump of the whole span would run those steps
    // together. Zero or a negative count does nothing.
    for (int i = 0; i < centiseconds; ++i) {
        std::unique_lock<std::mutex> lock(threads.baton());
        runtime().clock().advance(1);
        runtime().clock().tickTimers();
        if (!threads.waitIdle(lock, settleTimeoutMs))
            throw std::runtime_error("the program did not settle after a timer tick");
    }
}

std::vector<Window*> Headless::windows() const { return runtime().windows().openWindows(); }

Window* Headless::window(std::string_view structure) const
{
    const auto& open = runtime().windows().openWindows();
    // The registry lists the oldest first, so searching from the back finds the newest match.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->structure() == structure)
            return *it;
    return nullptr;
}

int Headless::count(std::string_view structure) const
{
    int n = 0;
    for (Window* w : runtime().windows().openWindows())
        n += w->structure() == structure;
    return n;
}

Window* Headless::active() const { return runtime().windows().activeWindow(); }

std::vector<std::string> Headless::listRows(const Window& window, int field) const
{
    std::vector<std::string> rows;
    const Control* c = window.control(field);
    // An unknown field and a control without a source both give no rows, just as an empty list
    // does.
    if (!c || !c->source)
        return rows;
    for (int r = 1; r <= c->source->rowCount(); ++r) {
        std::string line;
        const auto cells = c->source->cells(r);
        // Cells are clipped before joining and the line again after it: "Ann  " and an empty cell
        // make "Ann | ", which ends as "Ann |".
        for (std::size_t i = 0; i < cells.size(); ++i)
            line += (i ? " | " : "") + clip(cells[i]);
        rows.push_back(clip(line));
    }
    return rows;
}

const MessageRequest* Headless::messageBox() const
{
    const auto& m = runtime().messageBoxes().pending();
    // Passing over answered requests makes a following answer() reach the next box.
    for (const MessageRequest* r : m)
        if (!r->answered)
            return r;
    return nullptr;
}

void Headless::choose(Window& w, int f) { input::chooseMenu(w, f); settle(); }
void Headless::press(Window& w, int f) { input::pressButton(w, f); settle(); }
void Headless::edit(Window& w, int f, std::string_view t) { input::editText(w, f, t); settle(); }
void Headless::accept(Window& w, int f) { input::acceptField(w, f); settle(); }
void Headless::type(Window& w, int f, std::string_view t)
{
    // Both inputs go in before the one settle(), unlike edit() followed by accept(), where the
    // program runs in between.
    input::editText(w, f, t);
    input::acceptField(w, f);
    settle();
}
void Headless::key(Window& w, int f, int k, int c) { input::key(w, f, k, c); settle(); }
void Headless::clickRow(Window& w, int f, int r) { input::clickRow(w, f, r); settle(); }
void Headless::doubleClickRow(Window& w, int f, int r) { input::doubleClickRow(w, f, r); settle(); }
void Headless::wheel(Window& w, int f, int n) { input::wheel(w, f, n); settle(); }
void Headless::scrollBar(Window& w, int f, input::ScrollAction a, int t) { input::scrollBar(w, f, a, t); settle(); }
void Headless::click(Window& w, int f, int x, int y) { input::click(w, f, x, y); settle(); }
void Headless::focus(Window& w, int f) { input::focus(w, f); settle(); }
void Headless::activate(Window& w) { input::activate(w); settle(); }
void Headless::closeBox(Window& w) { input::closeBox(w); settle(); }
void Headless::spin(Window& w, int f, int s) { input::spin(w, f, s); settle(); }
void Headless::chooseChoice(Window& w, int f, int c) { input::choose(w, f, c); settle(); }
void Headless::scrollClient(Window& w, int b, int p) { input::scrollClient(w, b, p); settle(); }

void Headless::answer(int button)
{
    const MessageRequest* box = messageBox();
    if (!box)
        throw std::runtime_error("no message box to answer");
    input::answer(box->id, button);
    settle();
}

void Headless::messageRequested(MessageRequest& r)
{
    shown_.push_back(ShownMessage{r.text, r.caption, r.icon, r.buttons, r.defaultButton});
}

void Headless::standardAction(Window& window, int action)
{
    actions_.push_back(action);
    // Close also posts an event to the window, so the program can react; other actions are just
    // recorded.
    if (action == StdAction::Close)
        window.post(0x201);
}

void Headless::endProgram(int) { halted_ = true; }

void Headless::mainReturned() { programEnded_ = true; }

void Headless::windowOpened(Window& window)
{
    // Without setDialogUnits() the window keeps the model's own units; windows already open are
    // not touched.
    if (units_)
        WindowMeasure::setDialogUnits(window, units_->first, units_->second);
}

} // namespace rt::testing
