/*
 * Each test begins with the shell's globals and start log reset, and teardown clears the procedure
 * starter so it cannot reach the next test.
 */
#include "ShellFixture.h"

#include <stdexcept>

namespace shelltest {

void ShellTest::SetUp()
{
    GLO::REQUEST = 0;
    GLO::RESPONSE = 0;
    GLO::PREVIEWREQ = 1;
    GLO::CLIENTWINDOW = 0;
    StartLog::get().reset();
}

void ShellTest::TearDown() { zavo::setProcedureStarter(nullptr); }

rt::Window& ShellTest::startMain()
{
    ui.start(&MAIN);
    rt::Window* w = frame();
    if (!w)
        throw std::runtime_error("MAIN opened no frame");
    return *w;
}

} // namespace shelltest
