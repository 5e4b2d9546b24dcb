#pragma once
// What the shell's headless tests share: a headless user, and the record of what the frame starts.

#include <gtest/gtest.h>

#include "globals/Globals.h"
#include "app/Main.h"
#include "app/Splash.h"
#include "StartLog.h"
#include "testing/Headless.h"

namespace shelltest {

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
