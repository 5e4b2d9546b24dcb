#pragma once
// What the shell's tests share: a headless user, and a record of every procedure the frame
// starts on a thread of its own.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "app/Globals.h"
#include "app/Main.h"
#include "app/Splash.h"
#include "testing/Headless.h"

namespace shelltest {

struct StartRecord {
    void (*procedure)();
    std::size_t stackBytes;
    int thread; // what the start returned
};

// Watches the frame's starts. The splash runs for real; the menu's procedures are recorded
// and run as empty threads, so what is tested here is the frame's part of the story, not the
// browse's or the reports' (they have tests of their own).
class StartLog {
public:
    enum class Outcome { Starts, Fails };
    static StartLog& get();
    void reset(Outcome outcome = Outcome::Starts);
    const std::vector<StartRecord>& starts() const { return starts_; }
    int count(void (*procedure)()) const;

private:
    static int start(void (*procedure)(), std::size_t stackBytes);
    std::vector<StartRecord> starts_;
    Outcome outcome_ = Outcome::Starts;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts MAIN the way the program entry does, as the first logical thread.
    rt::Window& startMain();
    rt::Window* frame() const { return ui.window(zavo::MainFrameStructure); }
    rt::Window* splash() const { return ui.window(zavo::SplashStructure); }

    rt::testing::Headless ui;
};

} // namespace shelltest
