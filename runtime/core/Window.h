#pragma once
// A window, frame or owned window built from its stored definition, with its controls, menu
// and event queue. Procedures use it from their own logical thread; front ends read it while
// holding the baton.
//
// The event loop of a procedure:
//
//     while (window->accept()) {          // waits for the next event (the baton is released)
//         switch (window->event()) { ... }
//         if (...) window->cycle();        // skip the default processing of this event
//         if (...) window->breakLoop();    // leave the loop
//     }
//
// Default processing of an event runs when the procedure asks for the next one: the close
// events close the window and end the loop; an accepted menu item performs its standard
// action or flips its check variable.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

namespace rt {

class Window {
public:
    // Builds the structure `structure` of the definitions of `moduleKey` ("ZAVODEMO$zavod002").
    // `bindings` bind controls (and check items) by use name. Throws rt::DefinitionError when
    // the definition is missing or names an unknown property.
    static std::unique_ptr<Window> build(std::string_view moduleKey, std::string_view structure,
                                         Bindings bindings = {});
    ~Window(); // closes the window if it is still open

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- life
    void open();   // shows it, redisplays the bound controls, posts OpenWindow first
    void close();  // hides it; the loop ends
    bool isOpen() const { return open_; }

    // ---- event loop
    bool accept();
    void cycle() { cycled_ = true; }
    void breakLoop() { loopEnded_ = true; cycled_ = true; }
    // Posts an event to this window's queue (from any logical thread or front end).
    void post(int event, int field = 0, int keyCode = 0, int keyChar = 0);
    const EventRecord& current() const { return current_; }
    int event() const { return current_.code; }
    int field() const { return current_.field; }
    int keyCode() const { return current_.keyCode; }
    int keyChar() const { return current_.keyChar; }
    int mouseX() const { return current_.mouseX; }
    int mouseY() const { return current_.mouseY; }

    // ---- focus and display
    int focus() const { return focus_; }
    // Gives the focus to `field` (a prompt passes it on to the next control that can take it)
    // and posts Selected to the control that got it.
    void select(int field);
    // The accept pass over every field; posts Completed once all have accepted their values.
    void selectAll();
    // Redisplays bound controls from their variables (0: all of them).
    void display(int field = 0);

    // ---- controls, by field number (an unknown field is ignored, and reads give defaults)
    std::string text(int field) const;
    void setText(int field, std::string_view text);
    bool enabled(int field) const;
    void enable(int field, bool on = true);
    void disable(int field) { enable(field, false); }
    bool hidden(int field) const;
    void hide(int field, bool on = true);
    void unhide(int field) { hide(field, false); }
    Rect position(int field) const;
    void setPosition(int field, Rect rect);
    void setCursor(int field, std::string_view cursor);
    std::string cursor(int field) const;
    void setChoices(int field, std::vector<std::string> choices);
    int thumb(int field) const;
    void setThumb(int field, int position);
    int selection(int field) const;
    void setSelection(int field, int row);
    int rowCount(int field) const;   // rows a list can show now
    void setAlert(int field, int keyCode);
    void setRange(int field, int low, int high);
    void setImage(int field, std::string_view file);
    void setTip(int field, std::string_view tip); // what a reader names the control by
    void setDefaultButton(int field);
    void setSource(int field, ListSource* source);
    void setBinding(int field, Binding binding);
    int fieldOf(std::string_view use) const; // 0 when no control or menu entry has that name

    // ---- the window itself
    std::string title() const { return title_; }
    void setTitle(std::string_view title);
    int timer() const { return timer_; }
    void setTimer(int centiseconds);
    WindowType type() const { return type_; }
    Rect geometry() const { return at_; }
    const Font& font() const { return font_; }
    std::string icon() const { return icon_; }
    const std::vector<int>& statusZones() const { return statusZones_; }
    std::string statusText(int zone) const;
    void setStatusText(int zone, std::string_view text);
    bool hasScrollBars() const { return hscroll_ || vscroll_; }
    bool scrollBarsOn() const { return scrollBarsOn_; }
    void setScrollBars(bool on);
    int scrollPos(int bar) const { return scrollPos_[bar ? 1 : 0]; }    // 0..255
    void setScrollPos(int bar, int position);
    std::string moduleKey() const { return moduleKey_; }
    std::string structure() const { return structure_; }

    // System handles (16-bit), as the platform calls see them.
    int handle() const { return handle_; }
    int clientHandle() const { return clientHandle_; } // 0 when it has no scrolling client area

    // ---- for front ends and the runtime
    const std::vector<Control>& controls() const { return controls_; }
    Control* control(int field);
    const Control* control(int field) const;
    const std::vector<MenuEntry>& menu() const { return menu_; }
    MenuEntry* menuEntry(int field);
    int ownerThread() const { return thread_; }
    std::uint64_t revision() const { return revision_; }
    bool hasPendingEvents() const { return !queue_.empty(); }
    bool hasPending(int event) const;
    const EventRecord& lastPosted() const { return queue_.back(); }
    EventRecord& lastPosted() { return queue_.back(); }
    void setFocusField(int field) { focus_ = field; changed(); }
    // Pixels per dialog unit, measured by the front end from the window font (headless: fixed).
    double duX() const { return duX_; }
    double duY() const { return duY_; }
    // Called by the runtime whenever a property changed.
    void changed();

private:
    friend class WindowMeasure;
    friend class Clock;
    Window() = default;
    // Is the window's timer due at `now`? Then its next turn is reckoned.
    bool timerTurn(std::int64_t now);
    // Binds the control or check item named `use`; throws rt::DefinitionError when none is.
    void bind(const std::string& use, Binding binding);
    void defaultProcessing(const EventRecord& e);
    void closeNow();

    double duX_ = 1.5, duY_ = 1.625;
    std::int64_t nextTimerDue_ = 0;
    std::string moduleKey_, structure_;
    WindowType type_ = WindowType::Window;
    std::string title_;
    Rect at_;
    Font font_;
    std::string icon_;
    int timer_ = 0;
    bool hscroll_ = false, vscroll_ = false, scrollBarsOn_ = true;
    int scrollPos_[2] = {0, 0};
    std::vector<int> statusZones_;
    std::vector<std::string> statusTexts_;
    std::vector<Control> controls_;
    std::vector<MenuEntry> menu_;

    std::deque<EventRecord> queue_;
    EventRecord current_;
    bool hasCurrent_ = false;
    bool cycled_ = false;
    bool loopEnded_ = false;
    bool closeKept_ = false; // a close event was cycled: the window may still close on its own
    bool open_ = false;
    int focus_ = 0;
    int thread_ = 0;
    int handle_ = 0;
    int clientHandle_ = 0;
    std::uint64_t revision_ = 0;
};

// What a front end tells a window it shows besides the user's input (rt::input): the pixels of
// the window's dialog unit, measured from its font. Only front ends use it.
class WindowMeasure {
public:
    static void setDialogUnits(Window& window, double x, double y)
    {
        window.duX_ = x;
        window.duY_ = y;
    }
};

} // namespace rt
