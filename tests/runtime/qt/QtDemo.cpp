// Opens the fixture windows under the real front end, to look at them: the frame with its
// menus and status bar, a browse with a few rows, a form, and a window with a tool bar.

#include <cstdio>

#include "core/Events.h"
#include "core/FixedText.h"
#include "core/Runtime.h"
#include "core/Window.h"
#include "qt/Application.h"

namespace {
constexpr char Module[] = "QTTEST$qtfix";

// Rows are numbered from 1, hence names[r - 1] below. rowCount() has to equal the number of names,
// as cells() does no range check. Row 2 gives "Baker, Bill", "20 Main Street", "Springfield" and
// "IL 62702".
struct People : rt::ListSource {
    int rowCount() const override { return 6; }
    std::vector<std::string> cells(int r) const override
    {
        static const char* names[] = {"Adams, Ann", "Baker, Bill", "Clark, Carol", "Dunn, David", "Evans, Eve", "Ford, Frank"};
        return {names[r - 1], std::to_string(10 * r) + " Main Street", "Springfield", "IL 6270" + std::to_string(r)};
    }
};

void runLoop(rt::Window& w)
{
    // The body is empty because these windows have nothing of their own to answer; accept()
    // returning false ends the procedure.
    while (w.accept()) {
    }
}

void BROWSE()
{
    // Declared before the window, which gets its address, so that it is destroyed after the
    // window.
    People people;
    auto w = rt::Window::build(Module, "LIST$DOCUMENT");
    w->setSource(1, &people);
    w->setSelection(1, 2);
    w->setThumb(1, 30);
    w->open();
    runLoop(*w);
}

void TOOLS()
{
    // The window is bound to these variables, so they too are declared ahead of it.
    std::string zoom = "100", pages = "All";
    int page = 1;
    auto w = rt::Window::build(Module, "TOOLS$WINDOW",
                               {{"?ZOOM", rt::bindString(zoom, 3)}, {"?PAGE", rt::bindInteger(page)}, {"?PGSTOPRINT", rt::bindString(pages, 32)}});
    w->open();
    runLoop(*w);
}

void FORM()
{
    char name[25], addr[25];
    rt::assignText(name, "Baker, Bill");
    rt::assignText(addr, "20 Main Street");
    auto w = rt::Window::build(Module, "FORM$WINDOW", {{"?NAME", rt::bindText(name)}, {"?ADDR1", rt::bindText(addr)}});
    w->open();
    runLoop(*w);
}

void MAIN()
{
    unsigned char preview = 1;
    auto frame = rt::Window::build(Module, "FRAME$QTFRAME", {{"?PREVIEW", rt::bindInteger(preview)}});
    frame->open();
    frame->setStatusText(1, "Demo");
    while (frame->accept()) {
        // The three procedures are started from the frame's own loop, once its OpenWindow event
        // has come, and the loop then goes on serving the frame.
        if (frame->event() == rt::Event::OpenWindow) {
            rt::start(BROWSE);
            rt::start(TOOLS);
            rt::start(FORM);
        }
    }
}
} // namespace

int main(int argc, char** argv) { return rt::qt::runApplication(argc, argv, MAIN); }
