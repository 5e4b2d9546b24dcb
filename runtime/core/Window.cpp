/*
 * Turns a stored definition into a live window and runs the event queue of the procedure that uses
 * it. Events collect in queue_ through post(); accept() first finishes the previous event with
 * defaultProcessing(), then waits for the next and hands it out as current_. Closing goes through
 * closeNow(), which empties the queue and tells the WindowRegistry. Property changes mostly end in
 * changed(), which counts them in revision_ and tells the front end while the window is open. A
 * window is built first and opened later, and open() ties it to the calling logical thread.
 */
#include "Window.h"

#include <algorithm>

#include "Definitions.h"
#include "Events.h"
#include "Focus.h"
#include "FrontEnd.h"
#include "Clock.h"
#include "Image.h"
#include "LogicalThreads.h"
#include "WindowRegistry.h"
#include "Runtime.h"

namespace rt {

namespace {
// Searches depth first and stops at the first entry with the name. The binding is moved only on a
// match, so after a miss in one submenu it is still whole for the next.
bool bindMenu(std::vector<MenuEntry>& entries, const std::string& use, Binding& binding)
{
    for (MenuEntry& m : entries) {
        if (m.use == use) {
            m.binding = std::move(binding);
            return true;
        }
        if (bindMenu(m.items, use, binding))
            return true;
    }
    return false;
}
} // namespace

// The definition is copied, so what a procedure changes later stays with this window. Bindings
// come before the handles: an unknown name throws before any handle names the half-built window.
std::unique_ptr<Window> Window::build(std::string_view moduleKey, std::string_view structure, Bindings bindings)
{
    const WindowDefinition& def = windowDefinition(moduleKey, structure);
    std::unique_ptr<Window> w(new Window);
    w->moduleKey_ = moduleKey;
    w->structure_ = structure;
    w->type_ = def.type;
    w->title_ = def.title;
    w->at_ = def.at;
    w->font_ = def.font;
    w->icon_ = def.icon;
    w->timer_ = def.timer;
    w->hscroll_ = def.hscroll;
    w->vscroll_ = def.vscroll;
    w->statusZones_ = def.statusZones;
    w->statusTexts_.resize(def.statusZones.size());
    w->menu_ = def.menu;
    w->controls_ = def.controls;
    for (auto& [use, binding] : bindings)
        w->bind(use, std::move(binding));
    WindowRegistry& windows = runtime().windows();
    w->handle_ = windows.newHandle(*w);
    // The client area gets a handle of its own only in a frame or a window with a scroll bar; both
    // handles lead back to this window.
    if (w->hscroll_ || w->vscroll_ || w->type_ == WindowType::Frame)
        w->clientHandle_ = windows.newHandle(*w);
    return w;
}

// Controls are searched before the menu, so a control wins over a menu entry of the same name.
void Window::bind(const std::string& use, Binding binding)
{
    for (Control& c : controls_)
        if (c.use == use) {
            c.binding = std::move(binding);
            return;
        }
    if (!bindMenu(menu_, use, binding))
        throw DefinitionError(moduleKey_ + " " + structure_ + ": binding for unknown control " + use);
}

// An open window is closed the usual way first, so that the registry can activate another;
// destroyed() then drops the handles, which would otherwise point to freed memory.
Window::~Window()
{
    if (open_)
        close();
    runtime().windows().destroyed(*this);
}

// The revision rises for a closed window too, though the front end hears nothing of it until the
// window is open.
void Window::changed()
{
    ++revision_;
    if (open_)
        if (FrontEnd* fe = frontEnd())
            fe->windowChanged(*this);
}

// ---- life

void Window::open()
{
    if (open_)
        return;
    thread_ = rt::thread();
    // Set before display(), because changed() reaches the front end only for an open window.
    open_ = true;
    loopEnded_ = false;
    display();
    // Put at the front, ahead of events posted before the window was opened, so the procedure
    // meets OpenWindow first.
    queue_.push_front(EventRecord{Event::OpenWindow});
    // The first control that can take the focus has it, as in any dialog.
    auto first = std::find_if(controls_.begin(), controls_.end(), [](const Control& c) { return takesFocus(c); });
    if (first != controls_.end())
        focus_ = first->field;
    nextTimerDue_ = runtime().clock().now() + timer_;
    runtime().windows().opened(*this);
}

void Window::close()
{
    if (!open_)
        return;
    closeNow();
}

// The state is settled before the registry is told, since closed() calls the front end and may
// post to other windows. With open_ false, a further close() does nothing.
void Window::closeNow()
{
    open_ = false;
    loopEnded_ = true;
    closeKept_ = false;
    queue_.clear();
    runtime().windows().closed(*this);
}

// ---- event loop

bool Window::accept()
{
    // The previous event is finished only now, when the procedure has had its chance to call
    // cycle(). A cycled close event is noted instead as a wish to stay open.
    if (hasCurrent_ && !cycled_)
        defaultProcessing(current_);
    else if (hasCurrent_ && open_ && (current_.code == Event::CloseWindow || current_.code == Event::CloseDown))
        closeKept_ = true; // refused, unless what it posted (a save, as OK) closes it after all
    hasCurrent_ = false;
    cycled_ = false;
    if (loopEnded_ || !open_)
        return false;
    // A refusal is reported only once the queue is empty, because an event still waiting may close
    // the window. Reported earlier, it would end the closing of the frame too soon.
    if (closeKept_ && queue_.empty()) {
        closeKept_ = false;
        runtime().windows().closeRefused(*this);
    }
    runtime().threads().waitUntil([this] { return !queue_.empty() || !open_; });
    // The wait also ends when the window has been closed, and then there is no event to hand out.
    if (!open_ || queue_.empty())
        return false;
    current_ = queue_.front();
    queue_.pop_front();
    hasCurrent_ = true;
    return true;
}

void Window::post(int event, int field, int keyCode, int keyChar)
{
    EventRecord e;
    e.code = event;
    e.field = field;
    e.keyCode = keyCode;
    e.keyChar = keyChar;
    queue_.push_back(e);
    // Before the first open() the window has no thread to wake, and the event just stays queued.
    // Later this wakes the owner waiting in accept().
    if (thread_)
        runtime().threads().notify(thread_);
}

bool Window::hasPending(int event) const
{
    return std::any_of(queue_.begin(), queue_.end(), [event](const EventRecord& e) { return e.code == event; });
}

void Window::defaultProcessing(const EventRecord& e)
{
    // A frame with other windows open stays open here; the registry posts CloseWindow to it again
    // once it is the last.
    if (e.code == Event::CloseWindow || e.code == Event::CloseDown) {
        // The frame goes last: every other window is closed as its own close box would.
        if (type_ == WindowType::Frame && runtime().windows().closeOthersFirst(*this))
            return;
        closeNow();
        return;
    }
    // Menu entries have negative field numbers, so an accepted control needs nothing more here.
    if (e.code != Event::Accepted || e.field >= 0)
        return;
    MenuEntry* entry = menuEntry(e.field);
    if (!entry)
        return;
    // A value other than "1" counts as off: "0" becomes "1", and "1" becomes "0". A check entry
    // without a binding goes on to its standard action.
    if (entry->kind == MenuEntry::Kind::Check && entry->binding) {
        entry->binding.set(entry->binding.get() == "1" ? "0" : "1");
        changed();
        return;
    }
    // Posted rather than closed at once, so that the procedure sees the close event and can still
    // cycle it.
    if (entry->stdAction == StdAction::Close) {
        post(Event::CloseWindow);
        return;
    }
    if (entry->stdAction != 0)
        if (FrontEnd* fe = frontEnd())
            fe->standardAction(*this, entry->stdAction);
}

// ---- focus and display

void Window::select(int field)
{
    // A prompt (or a plain text) passes the focus on to the next control that can take it.
    const Control* chosen = focusFrom(controls_, field);
    // When no control can take the focus, it stays where it was and no Selected is posted.
    if (!chosen)
        return;
    focus_ = chosen->field;
    post(Event::Selected, focus_);
    changed();
}

void Window::selectAll() { post(Event::Completed); }

// Copies from the variables into the texts, the opposite way to setText(). Controls without a
// binding keep their text.
void Window::display(int field)
{
    for (Control& c : controls_) {
        if ((field != 0 && c.field != field) || !c.binding)
            continue;
        c.text = c.binding.get();
    }
    changed();
}

// ---- controls

Control* Window::control(int field)
{
    // 0 and the negative numbers of menu entries never name a control. Callers take nullptr as an
    // unknown field.
    if (field <= 0)
        return nullptr;
    for (Control& c : controls_)
        if (c.field == field)
            return &c;
    return nullptr;
}

const Control* Window::control(int field) const { return const_cast<Window*>(this)->control(field); }

namespace {
MenuEntry* findEntry(std::vector<MenuEntry>& entries, int field)
{
    for (MenuEntry& m : entries) {
        if (m.field == field)
            return &m;
        if (MenuEntry* inner = findEntry(m.items, field))
            return inner;
    }
    return nullptr;
}
// 0 can mean "not found" because menu entries are numbered below zero. An entry without a name is
// passed over, but its submenu is still searched.
int findUse(const std::vector<MenuEntry>& entries, std::string_view use)
{
    for (const MenuEntry& m : entries) {
        if (!m.use.empty() && m.use == use)
            return m.field;
        if (int f = findUse(m.items, use))
            return f;
    }
    return 0;
}
} // namespace

MenuEntry* Window::menuEntry(int field) { return field < 0 ? findEntry(menu_, field) : nullptr; }

int Window::fieldOf(std::string_view use) const
{
    for (const Control& c : controls_)
        if (!c.use.empty() && c.use == use)
            return c.field;
    return findUse(menu_, use);
}

std::string Window::text(int field) const
{
    const Control* c = control(field);
    return c ? c->text : std::string();
}

void Window::setText(int field, std::string_view text)
{
    if (Control* c = control(field)) {
        c->text = text;
        // Only the types the user enters a value in write back to their variable; without this the
        // next display() would bring the old value back. For other types the text changes alone.
        if (c->binding && (c->type == ControlType::Entry || c->type == ControlType::Combo || c->type == ControlType::Spin))
            c->binding.set(text);
        changed();
    }
}

bool Window::enabled(int field) const
{
    const Control* c = control(field);
    return c && c->enabled;
}

void Window::enable(int field, bool on)
{
    // Setting the state it already has changes nothing, so repeated calls neither raise the
    // revision nor trouble the front end.
    if (Control* c = control(field); c && c->enabled != on) {
        c->enabled = on;
        changed();
    }
}

bool Window::hidden(int field) const
{
    const Control* c = control(field);
    return c && c->hidden;
}

void Window::hide(int field, bool on)
{
    if (Control* c = control(field); c && c->hidden != on) {
        c->hidden = on;
        changed();
    }
}

Rect Window::position(int field) const
{
    const Control* c = control(field);
    return c ? c->at : Rect{};
}

void Window::setPosition(int field, Rect rect)
{
    if (Control* c = control(field)) {
        c->at = rect;
        changed();
    }
}

void Window::setCursor(int field, std::string_view cursor)
{
    if (Control* c = control(field)) {
        c->cursor = cursor;
        changed();
    }
}

std::string Window::cursor(int field) const
{
    const Control* c = control(field);
    return c ? c->cursor : std::string();
}

void Window::setChoices(int field, std::vector<std::string> choices)
{
    if (Control* c = control(field)) {
        c->choices = std::move(choices);
        changed();
    }
}

int Window::thumb(int field) const
{
    const Control* c = control(field);
    return c ? c->thumb : 0;
}

void Window::setThumb(int field, int position)
{
    if (Control* c = control(field)) {
        c->thumb = position;
        changed();
    }
}

int Window::selection(int field) const
{
    const Control* c = control(field);
    return c ? c->selection : 0;
}

void Window::setSelection(int field, int row)
{
    if (Control* c = control(field)) {
        c->selection = row;
        changed();
    }
}

int Window::rowCount(int field) const
{
    const Control* c = control(field);
    if (!c)
        return 0;
    if (c->rows > 0)
        return c->rows;
    // Before a front end has measured the list: one row per 8 dialog units below a header
    // of 10, the same rule the headless front end shows.
    const int h = c->at.h > 0 ? c->at.h : 80;
    // With no height known, 80 gives (80 - 10) / 8 = 8 rows; a height of 12 gives 0, raised to 1
    // so that a list never counts as having no rows.
    return std::max(1, (h - 10) / 8);
}

void Window::setAlert(int field, int keyCode)
{
    if (Control* c = control(field)) {
        c->alerts.insert(keyCode);
        changed();
    }
}

void Window::setRange(int field, int low, int high)
{
    if (Control* c = control(field)) {
        c->rangeLow = low;
        c->rangeHigh = high;
        changed();
    }
}

void Window::setImage(int field, std::string_view file)
{
    if (Control* c = control(field)) {
        // Uses the pixels per dialog unit known at this moment: the defaults, until the front end
        // has measured the font.
        setPicture(*c, file, duX_, duY_);
        changed();
    }
}

void Window::setTip(int field, std::string_view tip)
{
    if (Control* c = control(field); c && c->tip != tip) {
        c->tip = tip;
        changed();
    }
}

void Window::setDefaultButton(int field)
{
    // The flag is cleared on the other controls in the same pass, so the default moves; field 0
    // leaves none.
    for (Control& c : controls_)
        c.isDefault = c.field == field && field != 0;
    changed();
}

// The window keeps only the pointer, so the source must outlive its use by the control.
void Window::setSource(int field, ListSource* source)
{
    if (Control* c = control(field)) {
        c->source = source;
        changed();
    }
}

void Window::setBinding(int field, Binding binding)
{
    if (Control* c = control(field)) {
        // The text shown stays as it is until display() reads the new variable.
        c->binding = std::move(binding);
        changed();
    }
}

// ---- window

void Window::setTitle(std::string_view title)
{
    title_ = title;
    changed();
}

void Window::setTimer(int centiseconds)
{
    timer_ = centiseconds;
    // The period starts afresh from now, dropping what was left of the old one. A period of 0 or
    // less stops the timer, as timerTurn() then refuses.
    nextTimerDue_ = runtime().clock().now() + centiseconds;
    if (FrontEnd* fe = frontEnd())
        fe->modelChanged();
}

bool Window::timerTurn(std::int64_t now)
{
    if (timer_ <= 0 || now < nextTimerDue_)
        return false;
    // The next turn is due a period after this one was due, not after it was seen: the front
    // end's ticks and this clock's whole centiseconds drift against each other, and a tick seen
    // a little late must not cost the next turn. After a longer stall the timer catches up by
    // one turn, never in a burst.
    const std::int64_t next = nextTimerDue_ + timer_;
    // With a period of 100 and a turn due at 1000, a tick at 1003 sets the next to 1100. If that
    // is seen only at 1350, 1200 has passed too, so the next is due at once and the one after at
    // 1450.
    nextTimerDue_ = next < now ? now : next;
    return true;
}

std::string Window::statusText(int zone) const
{
    return zone >= 0 && zone < static_cast<int>(statusTexts_.size()) ? statusTexts_[zone] : std::string();
}

void Window::setStatusText(int zone, std::string_view text)
{
    if (zone < 0)
        return;
    // Writing past the last zone makes room: zone 3 with two texts grows the list to four, the new
    // ones empty.
    if (zone >= static_cast<int>(statusTexts_.size()))
        statusTexts_.resize(zone + 1);
    statusTexts_[zone] = text;
    changed();
}

void Window::setScrollBars(bool on)
{
    scrollBarsOn_ = on;
    changed();
}

void Window::setScrollPos(int bar, int position)
{
    // Any bar number but 0 means the second bar; a position of 300 is stored as 255.
    scrollPos_[bar ? 1 : 0] = std::clamp(position, 0, 255);
    changed();
}

} // namespace rt
