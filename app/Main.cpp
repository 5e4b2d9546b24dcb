#include "app/Main.h"

#include <memory>

#include "globals/Handshake.h"
#include "app/Refresh.h"
#include "app/Splash.h"
#include "browse/Browse.h"
#include "core/Events.h"
#include "core/Runtime.h"
#include "core/Window.h"
#include "reports/Reports.h"

namespace zavo {

namespace {
int startOnNewThread(void (*procedure)(), std::size_t stackBytes) { return rt::start(procedure, stackBytes); }

ProcedureStarter starter = &startOnNewThread;

// The frame's procedure: its state and the local routines of its event loop.
class MainFrameProcedure {
public:
    void run()
    {
        build();
        ExitPoint exitPoint([this] { exitSteps(); });
        takeOverRequest(state_);
        frame_->open();
        state_.windowOpened = true;
        while (frame_->accept())
            takeEvent();
    }

private:
    void build()
    {
        frame_ = rt::Window::build(MainModuleKey, MainFrameStructure,
                                   {{"?GLO:PREVIEWREQ", rt::bindInteger(GLO::PREVIEWREQ)}});
    }

    void takeEvent()
    {
        // Whatever is not handled here (the standard actions, the check item, closing) is the
        // runtime's default processing when the loop asks for the next event.
        switch (frame_->event()) {
        case rt::Event::OpenWindow:
            windowOpened();
            break;
        case rt::Event::GainFocus:
            focusGained(*frame_, state_);
            break;
        case rt::Event::Accepted:
            itemChosen(frame_->field());
            break;
        }
    }

    void windowOpened()
    {
        startProcedure(&SPLASH, ProcedureStack);
        initialise(*frame_, state_);
    }

    void itemChosen(int field)
    {
        switch (field) {
        case MainFrame::BROWSENAMEITEM:
            startFromMenu(&BROWSEBYNAME);
            break;
        case MainFrame::REPORTNAMEITEM:
            startFromMenu(&REPORTBYNAME);
            break;
        case MainFrame::_2UPLABELS:
            startFromMenu(&TWOUPLABELS);
            break;
        }
    }

    // A procedure that cannot be started is ignored: the frame carries on and shows nothing.
    void startFromMenu(void (*procedure)())
    {
        startProcedure(procedure, ProcedureStack);
        state_.currentRequest = state_.entryRequest;
        refresh(*frame_, state_);
    }

    void exitSteps()
    {
        if (state_.windowOpened)
            frame_->close();
        handBackResponse(state_);
        frame_.reset();
    }

    ProcedureState state_;
    std::unique_ptr<rt::Window> frame_;
};
} // namespace

void setProcedureStarter(ProcedureStarter replacement) { starter = replacement ? replacement : &startOnNewThread; }

int startProcedure(void (*procedure)(), std::size_t stackBytes) { return starter(procedure, stackBytes); }

} // namespace zavo

void MAIN() { zavo::MainFrameProcedure().run(); }
