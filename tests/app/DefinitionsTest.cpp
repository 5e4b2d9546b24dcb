// The definitions the shell builds its windows from, against the field numbers its code uses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameMenuTable.h"
#include "app/Main.h"
#include "app/Splash.h"
#include "core/Model.h"
#include "core/Window.h"
#include "testing/Headless.h"

using rt::MenuEntry;
using shelltest::frameMenu;
using shelltest::MenuRow;

namespace {
// Lists the menu tree in the order a reader meets it, each entry before its own items: a File
// entry holding Exit, followed by Edit, gives File 0, Exit 1, Edit 0. The result points into
// `entries`, so the menu must outlive it unchanged.
void flatten(const std::vector<MenuEntry>& entries, int depth, std::vector<std::pair<const MenuEntry*, int>>& out)
{
    for (const MenuEntry& m : entries) {
        out.emplace_back(&m, depth);
        flatten(m.items, depth + 1, out);
    }
}
} // namespace

TEST(ShellDefinitions, FrameMenuMatchesTheFieldNumbersTextsAndActions)
{
    // Declared before the window, so it is destroyed after it and the runtime is reset last.
    rt::testing::Headless ui;
    auto frame = rt::Window::build(zavo::MainModuleKey, zavo::MainFrameStructure);
    std::vector<std::pair<const MenuEntry*, int>> shown;
    flatten(frame->menu(), 0, shown);
    // This has to stop the test on a mismatch, because the loop indexes `shown` by the table's
    // size and would run past a shorter menu.
    ASSERT_EQ(shown.size(), frameMenu.size());
    for (std::size_t i = 0; i < frameMenu.size(); ++i) {
        const MenuRow& want = frameMenu[i];
        const MenuEntry& got = *shown[i].first;
        SCOPED_TRACE(std::string("entry ") + std::to_string(i) + " " + want.text);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.field, want.field);
        EXPECT_EQ(got.use, want.use);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.help, want.help);
        EXPECT_EQ(got.stdAction, want.stdAction);
        EXPECT_EQ(shown[i].second, want.depth);
        // An entry with an empty use name cannot be looked up by name; for the others the name
        // must lead back to the same field number.
        if (*want.use) {
            EXPECT_EQ(frame->fieldOf(want.use), want.field);
        }
    }
}

TEST(ShellDefinitions, FrameWindow)
{
    rt::testing::Headless ui;
    auto frame = rt::Window::build(zavo::MainModuleKey, zavo::MainFrameStructure);
    EXPECT_EQ(frame->type(), rt::WindowType::Frame);
    EXPECT_EQ(frame->title(), "ZAVO Printing Support Tools Demo");
    const rt::Rect at = frame->geometry();
    // Comparing the four measures as one vector makes a failure print them together.
    EXPECT_EQ((std::vector<int>{at.x, at.y, at.w, at.h}), (std::vector<int>{0, 0, 311, 168}));
    EXPECT_EQ(frame->icon(), "ZEDIRO.ICO");
    // The first zone takes the rest of the width.
    EXPECT_EQ(frame->statusZones(), (std::vector<int>{-1, 80, 120, 45}));
    EXPECT_TRUE(frame->controls().empty());
}

TEST(ShellDefinitions, SplashWindow)
{
    rt::testing::Headless ui;
    auto splash = rt::Window::build(zavo::SplashModuleKey, zavo::SplashStructure);
    EXPECT_EQ(splash->type(), rt::WindowType::Window);
    EXPECT_EQ(splash->title(), "");
    const rt::Rect at = splash->geometry();
    // No position of its own: the runtime centres it.
    EXPECT_EQ((std::vector<int>{at.x, at.y, at.w, at.h}), (std::vector<int>{-1, -1, 185, 130}));
    EXPECT_EQ(splash->timer(), 500);
    EXPECT_FALSE(splash->hasScrollBars());
    ASSERT_EQ(splash->controls().size(), 1u);
    // Ties the name in the definition to the constant the splash code uses; if they drift apart,
    // the code addresses another control or none.
    EXPECT_EQ(splash->fieldOf("?IMAGE1"), zavo::SplashWindow::IMAGE1);
    const rt::Control* image = splash->control(zavo::SplashWindow::IMAGE1);
    // Stops here on null, since the checks below dereference the control.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, rt::ControlType::Image);
    EXPECT_EQ(image->imageFile, "ZAVOLOGO.BMP");
    // The image starts in the window's top left corner, and its width and height stay at -1
    // instead of a fixed size.
    EXPECT_EQ((std::vector<int>{image->at.x, image->at.y, image->at.w, image->at.h}),
              (std::vector<int>{0, 0, -1, -1}));
}
