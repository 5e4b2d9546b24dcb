/*
 * Opens a window and dispatches its events one by one until accept() returns false. The request is
 * taken over before the window opens and the response handed back after it closes, both through
 * the shared state_.
 */
#include "app/Splash.h"

#include <memory>

#include "globals/Handshake.h"
#include "app/Refresh.h"
#include "core/Events.h"
#include "core/Window.h"

namespace zavo {

namespace {
class SplashProcedure {
public:
    void run()
    {
        window_ = rt::Window::build(SplashModuleKey, SplashStructure);
        ExitPoint exitPoint([this] { exitSteps(); });
        takeOverRequest(state_);
        window_->open();
        state_.windowOpened = true;
        while (window_->accept())
            takeEvent();
    }

private:
    void takeEvent()
    {
        switch (window_->event()) {
        case rt::Event::OpenWindow:
            windowOpened();
            break;
        case rt::Event::GainFocus:
            focusGained(*window_, state_);
            break;
        case rt::Event::Timer:
            // The window's only timer event comes five seconds after it opened; clicks and
            // focus changes leave it to that.
            window_->post(rt::Event::CloseWindow);
            break;
        }
    }

    void windowOpened()
    {
        initialise(*window_, state_);
        window_->select(SplashWindow::IMAGE1);
    }

    void exitSteps()
    {
        // run() sets the flag only once open() has returned, so an open() that throws does not
        // lead to close().
        if (state_.windowOpened)
            window_->close();
        handBackResponse(state_);
        window_.reset();
    }

    ProcedureState state_;
    std::unique_ptr<rt::Window> window_;
};
} // namespace

} // namespace zavo

// The temporary lives until run() returns, so each call starts with fresh state.
void SPLASH() { zavo::SplashProcedure().run(); }
