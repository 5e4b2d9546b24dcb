// The request/response hand-shake as the shell's procedures perform it, and the client-area
// search.

#include "ShellFixture.h"
#include "globals/ClientWindow.h"
#include "globals/Handshake.h"
#include "core/Platform.h"

using namespace shelltest;

class RequestOnEntryTest : public ShellTest, public ::testing::WithParamInterface<std::int32_t> {};

// Whatever request a caller left, the splash serves it as its ordinary mode (it serves no
// request), both globals read 0 once it has started, and its close box reports "cancelled".
TEST_P(RequestOnEntryTest, SplashClearsTheGlobalsAndEndsCancelled)
{
    GLO::REQUEST = GetParam();
    GLO::RESPONSE = 77;
    ui.start(&SPLASH);
    ASSERT_NE(splash(), nullptr);
    EXPECT_EQ(GLO::REQUEST, 0);
    EXPECT_EQ(GLO::RESPONSE, 0);
    ui.closeBox(*splash());
    EXPECT_EQ(splash(), nullptr);
    EXPECT_EQ(GLO::RESPONSE, RESP::CANCELLED);
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestOnEntryTest,
                         ::testing::Values(REQ::NONE, REQ::INSERT, REQ::CHANGE, REQ::DELETE, REQ::SELECT, -1, 5, 1000));

TEST_F(ShellTest, MainClearsTheGlobalsOnEntry)
{
    GLO::REQUEST = 9;
    GLO::RESPONSE = 1;
    startMain();
    EXPECT_EQ(GLO::REQUEST, 0);
    EXPECT_EQ(GLO::RESPONSE, 0);
}

// A caller on its own thread hands the request over just before the call and reads the
// response just after it.
TEST_F(ShellTest, DirectCallHandsRequestAndResponseAcross)
{
    zavo::ProcedureState caller;
    std::int32_t requestSeenDuringCall = -1;
    bool returned = false;
    ui.start([&] {
        caller.ownResponse = RESP::COMPLETED;
        zavo::callWithRequest(caller, REQ::CHANGE, [&] {
            EXPECT_EQ(GLO::REQUEST, REQ::CHANGE);
            SPLASH();
        });
        requestSeenDuringCall = GLO::REQUEST;
        returned = true;
    });
    ASSERT_NE(splash(), nullptr);
    EXPECT_EQ(GLO::REQUEST, 0);
    EXPECT_FALSE(returned);
    ui.advance(500);
    EXPECT_TRUE(returned);
    EXPECT_EQ(requestSeenDuringCall, 0);
    EXPECT_EQ(caller.ownResponse, RESP::CANCELLED);
}

TEST_F(ShellTest, FindClientWindowFindsOnlyAScrollingClientArea)
{
    auto plain = rt::Window::build(zavo::SplashModuleKey, zavo::SplashStructure);
    auto frameWithArea = rt::Window::build(zavo::MainModuleKey, zavo::MainFrameStructure);
    ASSERT_EQ(plain->clientHandle(), 0);
    ASSERT_NE(frameWithArea->clientHandle(), 0);

    GLO::CLIENTWINDOW = 0;
    win::EnumChildWindows(static_cast<win::HWND>(plain->handle()), &FINDCLIENTWINDOW, 0);
    EXPECT_EQ(GLO::CLIENTWINDOW, 0);

    GLO::CLIENTWINDOW = 0;
    win::EnumChildWindows(static_cast<win::HWND>(frameWithArea->handle()), &FINDCLIENTWINDOW, 0);
    EXPECT_EQ(GLO::CLIENTWINDOW, frameWithArea->clientHandle());

    // Handed the window itself rather than a child, it goes on and stores nothing.
    GLO::CLIENTWINDOW = 0;
    EXPECT_NE(FINDCLIENTWINDOW(static_cast<win::HWND>(frameWithArea->handle()), 0), 0);
    EXPECT_EQ(GLO::CLIENTWINDOW, 0);
}
