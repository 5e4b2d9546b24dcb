// The splash window: up at once when the frame opens, gone exactly five seconds later,
// whatever the user does meanwhile.

#include "ShellFixture.h"
#include "core/Events.h"
#include "core/Runtime.h"

using namespace shelltest;

TEST_F(ShellTest, SplashClosesItselfAfterFiveSecondsWhateverTheUserDoes)
{
    rt::Window& main = startMain();
    ASSERT_NE(splash(), nullptr);
    rt::Window& logo = *splash();
    EXPECT_EQ(logo.focus(), zavo::SplashWindow::IMAGE1);
    EXPECT_EQ(logo.control(zavo::SplashWindow::IMAGE1)->imageFile, "ZAVOLOGO.BMP");

    ui.advance(200);
    ui.click(logo, zavo::SplashWindow::IMAGE1, 20, 20);
    ui.advance(100);
    ui.activate(main); // away to the frame and back
    ui.advance(100);
    ui.activate(logo);
    EXPECT_EQ(ui.active(), &logo);
    ui.advance(99);
    ASSERT_EQ(rt::clock(), 499);
    EXPECT_NE(splash(), nullptr) << "still up at 4.99 s";
    EXPECT_EQ(logo.focus(), zavo::SplashWindow::IMAGE1);

    ui.advance(1);
    EXPECT_EQ(splash(), nullptr) << "gone at 5.00 s";
    EXPECT_EQ(GLO::RESPONSE, RESP::CANCELLED);
    EXPECT_TRUE(main.isOpen());
    EXPECT_EQ(ui.active(), &main);
    EXPECT_EQ(rt::runtime().threads().liveThreads(), 1); // only MAIN is left
}
